// Base textures from the image files named by the level file, and the lightmaps of
// maps\<level><part>lightmapdata.dat.

#include "game/base/file_rows.h"
#include "game/base/log.h"
#include "game/base/settings.h"
#include "game/world/map.h"
#include "platform/files.h"
#include "platform/image/image.h"

#include <cstdio>
#include <string>

namespace {

constexpr gfx::Color kTextureColorKey = 0xFF0000FF; // opaque pure blue becomes transparent
constexpr uint8_t kLightmapDarkening = 60;

std::string Printf(const char* format, const char* text, int number)
{
    char buffer[160];
    if (text)
        std::snprintf(buffer, sizeof buffer, format, text);
    else
        std::snprintf(buffer, sizeof buffer, format, number);
    return buffer;
}

// The size the textureDetail setting asks for.
uint32_t DetailSize(uint32_t size, uint8_t textureDetail)
{
    switch (textureDetail) {
    case 0: return size;
    case 1: return size > 2 ? size / 2 : size;
    case 2: return size > 4 ? size / 4 : size;
    default: return 1;
    }
}

} // namespace

// The replacement texture textura.bmp as the first texture that needed it found it, for the others
// of the same LoadMapTextures (a level whose textures are missing takes it for each of them): read,
// checked and decoded once.
struct ReplacementTexture {
    bool looked = false;
    std::string path;
    FileRead status = FileRead::Missing;
    bool found = false;
    platform::image::ImageInfo info;
    bool prepared = false; // `pixels` made (when it was first needed)
    platform::image::TexturePixels pixels;
};

bool Map::LoadMapTextures(std::span<const std::string> names)
{
    LogInfo("\tNahravani textur...");
    ReplacementTexture replacement;
    for (uint32_t i = 0; i < textureCount && i < names.size(); ++i) {
        const std::string& name = names[i];
        LogDetail("%d. TEXTURA %s", int(i), Html(name).c_str());
        if (i < textures.size()) {
            ReleaseTexture(textures[i]);
            LoadTexture(i, name, replacement);
        }
    }
    LogInfo("\tNahravani textur OK");
    return true;
}

// The search order: Textures\jpg\<name>.jpg, Textures\<name>.bmp, Textures\tex<i>.bmp,
// Textures\tex<i>.jpg, then the replacement textura.bmp. A name that is not a plain file name is
// never looked up (it would leave the data folder).
void Map::LoadTexture(uint32_t index, const std::string& name, ReplacementTexture& replacement)
{
    const bool plain = platform::IsPlainFileName(name);
    const std::string candidates[4] = {
        plain ? platform::DataFilePath("Textures\\jpg", name + ".jpg") : std::string(),
        plain ? platform::DataFilePath("Textures", name + ".bmp") : std::string(),
        platform::GamePath(Printf("Textures\\tex%d.bmp", nullptr, int(index))),
        platform::GamePath(Printf("Textures\\tex%d.jpg", nullptr, int(index))),
    };
    platform::image::ImageFile file;
    bool found = false;
    for (const std::string& candidate : candidates) {
        if (candidate.empty())
            continue;
        // A file that is there but cannot be read is named before the search goes on.
        const FileRead status = platform::CheckDataFile(candidate);
        if (LogUnusableFile(candidate, status) || status == FileRead::Missing)
            continue;
        if (platform::image::ReadImageFile(candidate, &file, nullptr)) {
            found = true;
            break;
        }
    }
    const bool replaced = !found;
    bool firstReplacement = false;
    if (replaced) {
        LogWarning("Chyba - neexistuje soubor textury %s", Html(name).c_str());
        firstReplacement = !replacement.looked;
        if (firstReplacement) {
            replacement.looked = true;
            replacement.path = platform::GamePath("textura.bmp");
            replacement.status = platform::CheckDataFile(replacement.path);
            replacement.found = platform::image::ReadImageFile(replacement.path, &file, nullptr);
            replacement.info = file.info;
        }
        LogUnusableFile("textura.bmp", replacement.status);
        found = replacement.found;
        if (!found)
            LogError("Chyba - neexistuje soubor nahradni textury.");
    }
    const platform::image::ImageInfo& info = replaced ? replacement.info : file.info;
    const uint8_t detail = Setup().textureDetail;
    platform::image::TextureLoad load;
    load.width = DetailSize(info.width, detail);
    load.height = DetailSize(info.height, detail);
    load.mipLevels = 0;
    load.format = gfx::Format::R5G6B5;
    load.pool = gfx::Pool::Managed;
    load.colorKey = kTextureColorKey;
    LogDetail("2");
    bool created = false;
    if (found && device && !replaced) {
        created = platform::image::CreateTextureFromImage(*device, file, load, &textures[index], nullptr);
    } else if (found && device) {
        // Made from the file read above, then kept for every other missing texture of the level
        // (whose load is the same: the file's size at the same detail).
        if (firstReplacement)
            replacement.prepared =
                platform::image::PrepareTexturePixels(*device, file, load, &replacement.pixels, nullptr);
        created = replacement.prepared &&
                  platform::image::CreateTextureFromPixels(*device, replacement.pixels, &textures[index], nullptr);
    }
    if (!created) {
        LogError("Chyba pri ladovani textury.");
        textures[index].reset();
    }
    LogDetail("3");
}

bool Map::ReloadMapTextures()
{
    std::vector<uint8_t> bytes;
    std::vector<std::string> names;
    const bool read = platform::ReadGameFile(MapFileName(levelNumber, levelPart, "level"), kMaxLevelMapFileBytes,
                                             bytes) == FileRead::Ok;
    ByteReader file(bytes);
    if (!read || !file.Skip(kLevelHeaderBytes) || !ReadTextureNames(file, textureCount, names)) {
        LogError("Chyba - nelze znovu nacist textury mapy.");
        return false;
    }
    return LoadMapTextures(names);
}

bool Map::LoadLightmaps()
{
    for (gfx::TexturePtr& slot : lightmapTextures)
        ReleaseTexture(slot);
    const std::string name = MapFileName(levelNumber, levelPart, "lightmapdata");
    std::vector<uint8_t> bytes;
    const FileRead read = platform::ReadGameFile(name, kLightmapSlots * kLightmapBlockBytes, bytes);
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Inicializace lightmap...");
    // Blocks past the hundredth are not used (and not read).
    if (read != FileRead::Ok && read != FileRead::TooLarge) {
        LogUnusableFile(name, read);
        LogError("Chyba - nelze otevrit soubor %s, mapa bude bez lightmap.", Html(name).c_str());
        bytes.clear();
    }
    const SetupRecord& setup = Setup();
    const DeviceCapabilityFlags& caps = Capabilities();
    const bool darken = !(caps.addsigned2x && caps.multitexture);
    const std::vector<LightmapBlock> blocks = ReadLightmapFile(bytes, kLightmapSlots);
    for (uint32_t n = 0; n < blocks.size(); ++n) {
        if (setup.lighting && !CreateLightmap(n, blocks[n], darken)) {
            lightmapCount = n;
            UpdateLightmapRunCount();
            return false;
        }
    }
    lightmapCount = uint32_t(blocks.size());
    UpdateLightmapRunCount();
    return true;
}

// One lightmap texture from a block of the lightmap file.
bool Map::CreateLightmap(uint32_t index, LightmapBlock block, bool darken)
{
    gfx::TexturePtr& slot = lightmapTextures[index];
    if (!device || device->CreateTexture(kLightmapSize, kLightmapSize, 0, 0, gfx::Format::X8R8G8B8, gfx::Pool::Managed,
                                         &slot) != gfx::Result::Ok) {
        LogError("Chyba pri inicializaci lightmap.");
        slot.reset();
        return false;
    }
    LogDetail("Lightmapa %d vytvorena.", int(index));
    gfx::LockedRect locked;
    if (slot->LockRect(0, &locked, 0) != gfx::Result::Ok || !locked.bits) {
        LogError("Chyba pri zapisovani lightmap.");
        return false;
    }
    LogDetail("Lightmapa %d zamknuta.", int(index));
    LogDetail("Plneni lightmapy %d...", int(index));
    auto level = [darken](uint8_t v) -> uint32_t {
        if (!darken)
            return v;
        return v < kLightmapDarkening ? 0u : uint32_t(v - kLightmapDarkening);
    };
    for (int y = 0; y < kLightmapSize; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + std::ptrdiff_t(y) * locked.pitch);
        for (int x = 0; x < kLightmapSize; ++x) {
            const uint8_t* texel = block.data() + LightmapTexelOffset(x, y);
            row[x] = 0xFF000000u | level(texel[0]) << 16 | level(texel[1]) << 8 | level(texel[2]);
        }
    }
    slot->UnlockRect(0);
    LogDetail("Lightmapa %d je hotova.", int(index));
    return true;
}

void Map::UpdateLightmapRunCount()
{
    uint32_t runs = lightmapCount;
    for (const LevelPolygon& p : polygons)
        if (!(p.flags & kPolygonHidden) && p.vertexCount > 0)
            runs = std::max<uint32_t>(runs, uint32_t(p.lightmap) + 1);
    lightmapRuns_ = std::min<uint32_t>(runs, kLightmapSlots);
}
