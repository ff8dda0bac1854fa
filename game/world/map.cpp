#include "game/world/map.h"

#include "game/base/file_rows.h"
#include "game/base/log.h"
#include "platform/files.h"

#include <algorithm>

namespace {

bool InLevelSpace(const std::array<int32_t, 3>& p)
{
    auto within = [](int32_t v) { return v >= -kLevelCoordinateLimit && v <= kLevelCoordinateLimit; };
    return within(p[0]) && within(p[1]) && within(p[2]) && p[1] >= kLevelLowestY;
}

// Single rejected polygons are listed up to this many rows; a summary row follows.
constexpr uint32_t kRejectRowsListed = 10;

} // namespace

MapLayout MapLayoutFor(bool dynamicVertexBuffer, bool dynamicIndexBuffer)
{
    if (dynamicIndexBuffer)
        return dynamicVertexBuffer ? MapLayout::GatheredIndexed : MapLayout::StaticIndexed;
    return dynamicVertexBuffer ? MapLayout::GatheredVertices : MapLayout::StaticWithOwnIndex;
}

std::unique_ptr<Map> LoadMap(gfx::Device* device, int32_t levelNumber, int32_t levelPart)
{
    return std::make_unique<Map>(device, levelNumber, levelPart);
}

Map::Map(gfx::Device* device_, int32_t levelNumber_, int32_t levelPart_)
    : levelNumber(levelNumber_), levelPart(levelPart_), device(device_)
{
    LogInfo("Nahravani sceny...");
    const std::string name = MapFileName(levelNumber, levelPart, "level");
    LogDetail("Cteni ze souboru %s...", Html(name).c_str());
    std::vector<uint8_t> bytes;
    const FileRead read = platform::ReadGameFile(name, kMaxLevelMapFileBytes, bytes);
    if (read != FileRead::Ok) {
        LogUnusableFile(name, read);
        LogError("Chyba - nelze otevrit soubor %s, mapa bude prazdna.", Html(name).c_str());
        bytes.clear();
    }
    const char* fault = bytes.empty() ? nullptr : LoadLevelFile(bytes);
    if (fault) {
        LogError("Chyba - poskozeny soubor %s (%s), mapa bude prazdna.", Html(name).c_str(), fault);
        polygons.clear();
        textures.clear();
        polygonCount = vertexCount = textureCount = totalIndexCount = 0;
        startPosition = goalPosition = {};
    }
    if (polygonCount == 0)
        LogError("Chyba - mapa %s nema zadne polygony, tuto cast nelze dokoncit.", Html(name).c_str());

    bspTree = std::make_unique<BspTree>(levelNumber, levelPart);
    CheckPolygonLeaves();
    UpdateLightmapRunCount();
    BuildGatherData();

    if (!CreateMapVertexBuffer()) {
        LogError("Chyba pri vytvareni vertex bufferu!");
        return;
    }
    if (!CreateMapIndexBuffer())
        return;
    if (!LoadLightmaps()) {
        LogError("Chyba pri vytvareni lightmap!");
        return;
    }
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Scena byla uspesne nahrana do pameti.");
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Polygonu: %d, Vertexu: %d, Indexu: %d, Textur: %d Lightmap: %d", polygonCount,
            vertexCount, totalIndexCount, textureCount, lightmapCount);
}

// Header, texture names, polygons, start and goal, in the file's order. A file shorter than its
// header announces, or with more than 199 textures, is refused before anything is loaded from
// it; a start or goal outside the level space after it. The fault is the reason for the log, and
// the caller then empties the map.
const char* Map::LoadLevelFile(std::span<const uint8_t> bytes)
{
    LevelFile file;
    const LevelFileRead read = ReadLevelFile(bytes, file);
    if (read.fault != LevelFileFault::None || read.textureCount > kMaxLevelTextures)
        return "kratsi nez udava hlavicka nebo prilis mnoho textur";
    polygonCount = read.polygonCount;
    vertexCount = read.vertexCount;
    textureCount = read.textureCount;

    LogInfo("Alokace %d B pameti pro textury...", 4 * textureCount);
    textures.clear();
    textures.resize(textureCount);
    for (gfx::TexturePtr& slot : lightmapTextures)
        ReleaseTexture(slot);
    LoadMapTextures(file.textureNames);

    polygons = std::move(file.polygons);
    CheckPolygons();
    totalIndexCount = 0;
    for (const LevelPolygon& p : polygons)
        totalIndexCount += p.indexCount;

    startPosition = file.start;
    goalPosition = file.goal;
    LogDetail("Start: [%d, %d, %d], Cil: [%d, %d, %d]", startPosition[0], startPosition[1], startPosition[2],
              goalPosition[0], goalPosition[1], goalPosition[2]);
    if (!InLevelSpace(startPosition) || !InLevelSpace(goalPosition))
        return "start nebo cil mimo prostor mapy";
    return nullptr;
}

// A polygon that cannot be drawn safely is kept in the list (indices of later polygons stay) but
// emptied and hidden: no vertices, no indices, never drawn.
void Map::RejectPolygon(std::size_t index, const char* reason)
{
    LevelPolygon& p = polygons[index];
    if (rejectedPolygons_ < kRejectRowsListed)
        LogError("Chyba - polygon %d nelze vykreslit (%s).", int(index), reason);
    ++rejectedPolygons_;
    p.vertexCount = 0;
    p.indexCount = 0;
    p.flags |= kPolygonHidden;
}

// Counts and indices of each polygon, the texture and lightmap order the run tables rely on, and
// the 16-bit totals of the buffers. The header's vertex total is replaced by the real sum.
void Map::CheckPolygons()
{
    uint32_t vertexSum = 0, indexSum = 0;
    uint16_t lastTexture = 0, lastLightmap = 0;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        const LevelPolygon& p = polygons[i];
        const char* fault = PolygonFault(p, textureCount);
        const bool hidden = (p.flags & kPolygonHidden) != 0;
        if (!fault && !hidden && (p.texture < lastTexture || p.lightmap < lastLightmap))
            fault = "polygony nejsou serazeny podle textur a lightmap";
        if (!fault && (vertexSum + p.vertexCount > kMaxLevelVertices || indexSum + p.indexCount > kMaxLevelIndices))
            fault = "prilis mnoho vertexu nebo indexu v mape";
        if (fault) {
            RejectPolygon(i, fault);
            continue;
        }
        if (!hidden) {
            lastTexture = p.texture;
            lastLightmap = p.lightmap;
        }
        vertexSum += p.vertexCount;
        indexSum += p.indexCount;
    }
    if (vertexSum != vertexCount) {
        LogError("Chyba - hlavicka mapy udava %u vertexu, polygony jich maji %u.", vertexCount, vertexSum);
        vertexCount = vertexSum;
    }
    if (rejectedPolygons_ > 0)
        LogError("Chyba - %u polygonu mapy se nebude vykreslovat.", rejectedPolygons_);
}

// Once the tree is loaded: a polygon naming a leaf the tree does not have cannot be culled
// safely. (Without leaves every point is outside the tree and no leaf is ever looked at.)
void Map::CheckPolygonLeaves()
{
    const uint32_t leaves = bspTree->leafCount();
    if (leaves == 0)
        return;
    const uint32_t before = rejectedPolygons_;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        LevelPolygon& p = polygons[i];
        if (p.leaf >= leaves && !(p.flags & kPolygonHidden)) {
            vertexCount -= p.vertexCount;
            totalIndexCount -= p.indexCount;
            RejectPolygon(i, "index listu mimo rozsah");
        }
    }
    if (rejectedPolygons_ > before)
        LogError("Chyba - %u polygonu mapy se nebude vykreslovat.", rejectedPolygons_);
}

void Map::ReleaseTexture(gfx::TexturePtr& texture)
{
    if (!texture)
        return;
    if (device)
        for (uint32_t stage = 0; stage < gfx::kPipelineStages; ++stage)
            if (device->GetTexture(stage) == texture.get())
                device->SetTexture(stage, nullptr);
    texture.reset();
}

Map::~Map()
{
    LogInfo("Uvolnuju mapu...");
    bspTree.reset();
    LogInfo("Uvolnuju buffery mapy...");
    if (device) {
        device->SetStreamSource(0, nullptr, 0);
        device->SetIndices(nullptr, 0);
    }
    indexBuffer.reset();
    vertexBuffer.reset();
    LogInfo("Uvolnuju textury mapy...");
    for (gfx::TexturePtr& t : textures)
        ReleaseTexture(t);
    for (gfx::TexturePtr& t : lightmapTextures)
        ReleaseTexture(t);
    LogInfo("Uvolnuju dynamicka pole...");
    polygons.clear();
    textures.clear();
    LogInfo("Uvolneni mapy OK...");
}
