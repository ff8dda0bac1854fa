#include "game/world/lights.h"

#include "common/byte_reader.h"
#include "game/base/file_rows.h"
#include "game/base/log.h"
#include "game/world/bsp_tree.h"
#include "game/world/world_types.h"
#include "platform/files.h"

#include <vector>

namespace {

constexpr std::size_t kFlareTypeOffset = 26;

struct LightRecord {
    uint8_t flareType = 0;
    double x = 0, y = 0, z = 0;
};

LightRecord ReadRecord(std::span<const uint8_t> record)
{
    ByteReader r(record);
    LightRecord light;
    r.Skip(kFlareTypeOffset);
    r.Read(light.flareType);
    r.Read(light.x);
    r.Read(light.y);
    r.Read(light.z);
    return light;
}

} // namespace

void LoadLightsFromBytes(LightTable& table, const BspTree& tree, std::span<const uint8_t> bytes)
{
    const std::size_t records = bytes.size() / kLightRecordBytes;
    int n = 0;
    for (uint8_t type = 1; type <= kFlareTypes; ++type) {
        for (std::size_t i = 0; i < records && n < kMaxLights; ++i) {
            const LightRecord record = ReadRecord(bytes.subspan(i * kLightRecordBytes, kLightRecordBytes));
            if (record.flareType != type)
                continue;
            Light& light = table.lights[std::size_t(n++)];
            light.x = float(record.x);
            light.y = float(record.y);
            light.z = float(record.z);
            light.flareType = record.flareType;
            light.leaf = tree.FindLeaf(light.x, light.y, light.z);
        }
    }
    table.lightCount = uint16_t(n);
}

void LoadLights(LightTable& table, const BspTree& tree, int32_t levelNumber, int32_t levelPart)
{
    LogInfo("Inicializace svetel...");
    const std::string name = MapFileName(levelNumber, levelPart, "lights");
    std::vector<uint8_t> bytes;
    const FileRead read = platform::ReadGameFile(name, kMaxLightsFileBytes, bytes);
    if (read != FileRead::Ok) {
        LogUnusableFile(name, read);
        LogError("Chyba - nelze otevrit soubor %s, mapa bude bez svetel.", Html(name).c_str());
        bytes.clear();
    }
    LoadLightsFromBytes(table, tree, bytes);
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Pocet svetel s koronou: %d", table.lightCount);
}
