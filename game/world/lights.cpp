/*
 * Fills the light table from a part's light file, keeping only records with a flare type and
 * grouping them by that type. LoadLights fetches the bytes and LoadLightsFromBytes sorts and
 * places them; the BSP tree must be ready first, since each light's leaf is looked up in it.
 */
#include "game/world/lights.h"

#include "common/byte_reader.h"
#include "game/base/file_rows.h"
#include "game/base/log.h"
#include "game/world/bsp_tree.h"
#include "game/world/world_types.h"
#include "platform/files.h"

#include <vector>

void LoadLightsFromBytes(LightTable& table, const BspTree& tree, std::span<const uint8_t> bytes)
{
    const std::vector<LightRecord> records = ReadLightFile(bytes);
    int n = 0;
    // One pass per type does the grouping. The limit spans all passes: 60 lights of type 1 and 50
    // of type 2 leave room for 39 of type 2 and none later.
    for (uint8_t type = 1; type <= kFlareTypes; ++type) {
        for (std::size_t i = 0; i < records.size() && n < kMaxLights; ++i) {
            const LightRecord& record = records[i];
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
        // Empty bytes still go through the load below, which resets the count to 0 instead of
        // keeping an earlier part's lights.
        bytes.clear();
    }
    LoadLightsFromBytes(table, tree, bytes);
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Pocet svetel s koronou: %d", table.lightCount);
}
