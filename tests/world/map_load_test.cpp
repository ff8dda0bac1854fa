/*
 * Writes small levels to disk, loads them through LoadMap and compares the resulting map's fields
 * and the log text with what the file held. The damage grows finer from test to test: a file that
 * is missing, cut short or has impossible counts or positions must give an empty map, while a
 * single bad polygon is refused and the others are still gathered. Settings go into Setup() before
 * the load, because the map picks its buffer layout from them. Several tests go on to gather and
 * draw, so that an empty or partly refused map is shown to be usable as well as loaded.
 */
#include "tests/world/map_test.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

namespace gfx = platform::gfx;

class MapLoadTest : public MapTest {};

// Field checks first, then the log. The part numbers 10 and 2 are joined without a separator in
// the file name, hence "102level.dat". The polygons are quads, which gives 4 vertices and 6
// indices (two triangles) each.
TEST_F(MapLoadTest, LoadsTheFileInOrderAndLogsEveryStep)
{
    const LevelFixture f = TwoRoomsFixture();
    Load(f, 10, 2);
    EXPECT_EQ(map->polygonCount, f.polygons.size());
    EXPECT_EQ(map->textureCount, 3u);
    EXPECT_EQ(map->vertexCount, 4 * f.polygons.size());
    EXPECT_EQ(map->totalIndexCount, 6 * f.polygons.size());
    EXPECT_EQ(map->startPosition, (std::array<int32_t, 3>{200, 0, 200}));
    EXPECT_EQ(map->goalPosition, (std::array<int32_t, 3>{700, 0, 200}));
    EXPECT_EQ(map->lightmapCount, 3u);
    EXPECT_EQ(map->currentLeaf, -1);
    EXPECT_EQ(map->gatheredIndexCount, 0u);
    EXPECT_EQ(map->bspTree->leafCount(), 3u);
    EXPECT_EQ(map->rejectedPolygonCount(), 0u);
    const std::string log = Log();
    const char* rows[] = {
        "Nahravani sceny...",
        "Cteni ze souboru maps\\102level.dat...",
        "Alokace 12 B pameti pro textury...",
        "\tNahravani textur...",
        "0. TEXTURA floor",
        "\tNahravani textur OK",
        "Start: [200, 0, 200], Cil: [700, 0, 200]",
        "Laduju BSP strom...",
        "Vertex buffer vytvoren.",
        "Inicializace lightmap...",
        "&nbsp;&nbsp;&nbsp;&nbsp;Scena byla uspesne nahrana do pameti.",
    };
    // Each search starts at the previous hit, so a row that exists only earlier in the log counts
    // as missing. After a miss the position stays where it was, and the remaining rows are still
    // checked.
    std::size_t at = 0;
    for (const char* row : rows) {
        const std::size_t found = log.find(row, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << row;
        if (found != std::string::npos)
            at = found;
    }
    // The polygon, vertex and index totals follow the fixture, but the 3 textures and 3 lightmaps
    // are written out and must change along with it.
    char counts[160];
    std::snprintf(counts, sizeof counts, "Polygonu: %zu, Vertexu: %zu, Indexu: %zu, Textur: 3 Lightmap: 3",
                  f.polygons.size(), 4 * f.polygons.size(), 6 * f.polygons.size());
    EXPECT_NE(log.find(counts), std::string::npos);
}

// The log is read after the reset because these rows are written while the map is being destroyed.
// The device outlives the map, so its count of default pool resources shows whether the map let go
// of all of them.
TEST_F(MapLoadTest, FreeMapReleasesInOrder)
{
    Load(TwoRoomsFixture());
    map.reset();
    const std::string log = Log();
    const char* rows[] = {"Uvolnuju mapu...",         "Uvolnuju BSP strom...",      "Uvolnuju buffery mapy...",
                          "Uvolnuju textury mapy...", "Uvolnuju dynamicka pole...", "Uvolneni mapy OK..."};
    // A missing row ends the test here, so the position never becomes npos.
    std::size_t at = 0;
    for (const char* row : rows) {
        const std::size_t found = log.find(row, at);
        ASSERT_NE(found, std::string::npos) << row;
        at = found;
    }
    EXPECT_EQ(device->defaultPoolResourceCount(), 0u);
}

// With no texture names the polygon records move up to directly behind the header. Checking a
// vertex of the last polygon, not the first, also catches an offset that drifts from record to
// record.
TEST_F(MapLoadTest, ZeroTexturesReadsPolygonsRightAfterTheHeader)
{
    LevelFixture f = BoxRoomFixture();
    f.textureNames.clear();
    for (LevelPolygon& p : f.polygons)
        p.texture = 0;
    Load(f);
    EXPECT_EQ(map->polygonCount, 6u);
    EXPECT_EQ(map->polygons[5].vertices[2].y, f.polygons[5].vertices[2].y);
    EXPECT_EQ(map->startPosition[0], 256);
    // Texture index 0 is out of range without textures: such polygons are refused.
    EXPECT_EQ(map->rejectedPolygonCount(), 6u);
}

// Hidden polygons still take up room in the static vertex buffer, since indices are offset by the
// vertex counts of all polygons before them. So the totals cover six quads (36 indices, 24
// vertices), while the gather takes five (30 indices).
TEST_F(MapLoadTest, HiddenPolygonIsCountedAndStoredButNeverGathered)
{
    ::Setup().dynamicVertexBuffer = 0;
    ::Setup().dynamicIndexBuffer = 1;
    LevelFixture f = BoxRoomFixture();
    f.polygons[0].flags = kPolygonHidden;
    Load(f);
    EXPECT_EQ(map->totalIndexCount, 36u);
    // The static buffer holds the hidden polygon's vertices first.
    auto contents = gfx::RecordingDevice::Contents(map->vertexBuffer.get());
    // Guards the memcmp below against reading past a buffer that is too small.
    ASSERT_GE(contents.size(), 4 * kLevelVertexBytes);
    EXPECT_EQ(std::memcmp(contents.data(), f.polygons[0].vertices, 4 * kLevelVertexBytes), 0);
    EXPECT_NE(Log().find("24 vertexu do bufferu vyplneno."), std::string::npos);
    ASSERT_TRUE(map->GatherVisiblePolygons(256, 100, 256, map->bspTree->frustumPlanes));
    EXPECT_EQ(map->gatheredIndexCount, 30u);
    EXPECT_FALSE(map->PolygonVisible(map->polygons[0], 256, 100, 256));
}

// The bytes replace the whole level file; the other files of the part stay intact.
struct BrokenLevel {
    const char* what;
    std::vector<uint8_t> bytes;
};

// Damage that makes the file as a whole unreadable must leave no partial data: counts and start
// are zero, yet the tree object exists and gathering and drawing still work.
TEST_F(MapLoadTest, BrokenLevelFilesGiveAnEmptyPlayableMap)
{
    const std::vector<uint8_t> good = BoxRoomFixture().LevelBytes();
    // The header starts with three 32-bit numbers: polygon count at byte 0, vertex total at 4,
    // texture count at 8. Only the first and the last are patched; the real values are 6 and 3.
    auto withHeader = [&](uint32_t polygons, uint32_t textures) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data(), &polygons, 4);
        std::memcpy(b.data() + 8, &textures, 4);
        return b;
    };
    // Each case meets a different check. 0xFFFFFFFF polygons times the record size does not fit in
    // 32 bits, and 150 textures is within the limit of 199, so only the length of the file can
    // refuse it.
    const BrokenLevel cases[] = {
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
        {"one byte short of the goal", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"more polygons than the file holds", withHeader(7, 3)},
        {"absurd polygon count", withHeader(0xFFFFFFFFu, 3)},
        {"more than 199 textures", withHeader(6, 200)},
        {"texture names beyond the end", withHeader(6, 150)},
    };
    for (const BrokenLevel& c : cases) {
        SCOPED_TRACE(c.what);
        LevelFixture f = BoxRoomFixture();
        // Write must come first: it puts down the complete part, and WriteLevelBytes then replaces
        // just the level file. In the other order the good level would overwrite the broken one.
        f.Write(1, 1);
        WriteLevelBytes(c.bytes);
        map = LoadMap(device.get(), 1, 1);
        EXPECT_EQ(map->polygonCount, 0u);
        EXPECT_EQ(map->textureCount, 0u);
        EXPECT_EQ(map->startPosition, (std::array<int32_t, 3>{0, 0, 0}));
        EXPECT_NE(Log().find("Error: Chyba - poskozeny soubor maps\\11level.dat"), std::string::npos);
        // Gathering nothing counts as success, not failure.
        EXPECT_TRUE(map->GatherVisiblePolygons(0, 0, 0, map->bspTree->frustumPlanes));
        device->ClearCalls();
        EXPECT_EQ(DrawLevelPasses(*map, 0, 0, 0, map->bspTree->frustumPlanes), 0);
        EXPECT_EQ(CountCalls(gfx::CallKind::DrawPrimitive) + CountCalls(gfx::CallKind::DrawIndexedPrimitive), 0u);
        // Frees this map before the next load; the assignment alone would destroy it only after
        // the new one had been built.
        map.reset();
    }
}

TEST_F(MapLoadTest, MissingLevelFileIsAnErrorAndAnEmptyMap)
{
    map = LoadMap(device.get(), 9, 9);
    EXPECT_EQ(map->polygonCount, 0u);
    EXPECT_NE(Log().find("Error: Chyba - nelze otevrit soubor maps\\99level.dat"), std::string::npos);
    EXPECT_EQ(map->bspTree->leafCount(), 0u);
    EXPECT_FALSE(map->CanBeFinished());
}

// `kept` says whether the level loads normally or is refused as a whole.
struct LevelSpaceCase {
    const char* what;
    std::array<int32_t, 3> start, goal;
    bool kept;
};

// The limits are inclusive: the edge itself is kept, edge + 1 is refused, and y has its own lower
// bound, kLevelLowestY. The lowest integer is a case of its own because its absolute value does
// not fit in 32 bits.
TEST_F(MapLoadTest, StartAndGoalOutsideTheLevelSpaceGiveAnEmptyMap)
{
    constexpr int32_t edge = kLevelCoordinateLimit;
    const LevelSpaceCase cases[] = {
        {"start at the lowest integer", {INT32_MIN, INT32_MIN, INT32_MIN}, {100, 0, 100}, false},
        {"start x at the highest integer", {INT32_MAX, 0, 100}, {100, 0, 100}, false},
        {"goal z just beyond the edge", {100, 0, 100}, {100, 0, edge + 1}, false},
        {"start below the height where the player dies", {100, kLevelLowestY - 1, 100}, {100, 0, 100}, false},
        {"goal below it", {100, 0, 100}, {100, INT32_MIN, 100}, false},
        {"both on the edges", {-edge, kLevelLowestY, edge}, {edge, edge, -edge}, true},
    };
    for (const LevelSpaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A kept case passes only if the refusal is absent from the log, so rows of earlier cases
        // must be gone.
        std::filesystem::remove("gamelog.html");
        LevelFixture f = BoxRoomFixture();
        f.start = c.start;
        f.goal = c.goal;
        Load(f);
        const std::string log = Log();
        const bool refused =
            log.find("Error: Chyba - poskozeny soubor maps\\11level.dat (start nebo cil mimo prostor mapy)") !=
            std::string::npos;
        EXPECT_EQ(refused, !c.kept);
        EXPECT_EQ(map->CanBeFinished(), c.kept);
        if (c.kept) {
            EXPECT_EQ(map->polygonCount, 6u);
            EXPECT_EQ(map->startPosition, c.start);
            EXPECT_EQ(map->goalPosition, c.goal);
        } else {
            EXPECT_EQ(map->polygonCount, 0u);
            EXPECT_EQ(map->startPosition, (std::array<int32_t, 3>{0, 0, 0}));
            EXPECT_EQ(map->goalPosition, (std::array<int32_t, 3>{0, 0, 0}));
            // A refused level is reported twice: once for the bad position and once for having no
            // polygons.
            EXPECT_NE(log.find("Error: Chyba - mapa maps\\11level.dat nema zadne polygony"), std::string::npos);
        }
    }
}

TEST_F(MapLoadTest, APartWithoutPolygonsIsAnErrorAndCannotBeFinished)
{
    LevelFixture noPolygons = BoxRoomFixture();
    noPolygons.polygons.clear();
    // A file of zero bytes, and a well-formed one whose polygon count is 0; both must end in the
    // same message.
    const std::vector<uint8_t> cases[] = {{}, noPolygons.LevelBytes()};
    for (const std::vector<uint8_t>& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        std::filesystem::remove("gamelog.html");
        BoxRoomFixture().Write(1, 1);
        WriteLevelBytes(bytes);
        map = LoadMap(device.get(), 1, 1);
        EXPECT_EQ(map->polygonCount, 0u);
        EXPECT_FALSE(map->CanBeFinished());
        EXPECT_NE(Log().find("Error: Chyba - mapa maps\\11level.dat nema zadne polygony, tuto cast nelze dokoncit."),
                  std::string::npos);
        map.reset();
    }
    // The counter-check: an intact level, with a fresh log, must not produce the message.
    std::filesystem::remove("gamelog.html");
    Load(BoxRoomFixture());
    EXPECT_TRUE(map->CanBeFinished());
    EXPECT_EQ(Log().find("nema zadne polygony"), std::string::npos);
}

// Damages one polygon in place before the fixture is written.
struct PolygonFaultCase {
    const char* what;
    void (*spoil)(LevelPolygon&);
};

TEST_F(MapLoadTest, PolygonsWithBadCountsOrIndicesAreReportedAndNotDrawn)
{
    // Most values lie just past a limit: index 4 with vertices 0 to 3, texture 3 with textures 0
    // to 2, leaf 1 where only leaf 0 exists. In the last case texture 0 is valid in itself; it is
    // refused because texture indices may not fall along the file.
    const PolygonFaultCase cases[] = {
        {"no vertices", [](LevelPolygon& p) { p.vertexCount = 0; }},
        {"21 vertices", [](LevelPolygon& p) { p.vertexCount = 21; }},
        {"61 indices", [](LevelPolygon& p) { p.indexCount = 61; }},
        {"indices not a multiple of 3", [](LevelPolygon& p) { p.indexCount = 4; }},
        {"index beyond the vertices", [](LevelPolygon& p) { p.indices[4] = 4; }},
        {"texture out of range", [](LevelPolygon& p) { p.texture = 3; }},
        {"lightmap 100", [](LevelPolygon& p) { p.lightmap = 100; }},
        {"leaf beyond the tree", [](LevelPolygon& p) { p.leaf = 1; }},
        {"out of texture order", [](LevelPolygon& p) { p.texture = 0; }},
    };
    for (const PolygonFaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        LevelFixture f = BoxRoomFixture();
        // Polygon 3 (a wall, texture 1) is spoilt; polygon 0 is the floor (texture 0).
        c.spoil(f.polygons[3]);
        Load(f);
        EXPECT_EQ(map->rejectedPolygonCount(), 1u);
        EXPECT_NE(Log().find("Error: Chyba - polygon 3 nelze vykreslit"), std::string::npos);
        ASSERT_TRUE(map->GatherVisiblePolygons(256, 100, 256, map->bspTree->frustumPlanes));
        // Five quads of 6 indices are left, so the refusal does not disturb the polygons after it.
        EXPECT_EQ(map->gatheredIndexCount, 30u) << "the other five polygons are drawn";
        map.reset();
    }
}

// Byte 4 holds the vertex total. The polygons are believed over the header: 6 quads make 24, and
// the wrong 1000 is only reported.
TEST_F(MapLoadTest, HeaderVertexTotalThatDisagreesIsReplacedBySum)
{
    std::vector<uint8_t> bytes = BoxRoomFixture().LevelBytes();
    const uint32_t wrong = 1000;
    std::memcpy(bytes.data() + 4, &wrong, 4);
    BoxRoomFixture().Write(1, 1);
    WriteLevelBytes(bytes);
    ::Setup().dynamicVertexBuffer = 0;
    map = LoadMap(device.get(), 1, 1);
    EXPECT_EQ(map->vertexCount, 24u);
    EXPECT_NE(Log().find("Error: Chyba - hlavicka mapy udava 1000 vertexu, polygony jich maji 24."), std::string::npos);
}

TEST_F(MapLoadTest, TotalsBeyondSixteenBitsAreCut)
{
    // 3300 polygons of 20 vertices and 54 indices: those past 65535 indices (after 1213
    // polygons) are refused.
    LevelFixture f;
    f.textureNames = {"a"};
    f.leaves = {{{0, 0, 0}, {10, 10, 10}}};
    f.BuildTree();
    // All vertices may coincide because only the counts matter here. A fan of 20 vertices has 18
    // triangles, so 54 indices.
    std::vector<LevelVertex> fan(20, LevelVertex{1, 1, 1, 0, 0, 0, 0});
    for (int i = 0; i < 3300; ++i)
        f.AddFan(fan, {0, 1, 0}, 0, 0, 0);
    f.AddLightmap({1, 1, 1});
    Load(f);
    // 65535 / 54 is 1213 in whole numbers: 1213 polygons use 65502 indices and one more would need
    // 65556. That leaves 3300 - 1213 = 2087 refused. Uncut, the totals would be 66000 vertices and
    // 178200 indices.
    EXPECT_EQ(map->rejectedPolygonCount(), 3300u - 65535u / 54u);
    EXPECT_LE(map->vertexCount, 65535u);
    EXPECT_LE(map->totalIndexCount, 65535u);
}

TEST_F(MapLoadTest, MissingLightmapFileDrawsWithoutLightmaps)
{
    // This first load is there to put the part's files on disk; the second one reads them again
    // without the lightmap file.
    Load(BoxRoomFixture());
    map.reset();
    std::filesystem::remove("maps/11lightmapdata.dat");
    map = LoadMap(device.get(), 1, 1);
    EXPECT_EQ(map->lightmapCount, 0u);
    // The run count does not depend on the loaded lightmaps: it stays 2 with none loaded, because
    // the polygons still carry their lightmap indices.
    EXPECT_EQ(map->lightmapRunCount(), 2u);
    EXPECT_NE(Log().find("Error: Chyba - nelze otevrit soubor maps\\11lightmapdata.dat"), std::string::npos);
    ASSERT_TRUE(map->GatherVisiblePolygons(256, 100, 256, map->bspTree->frustumPlanes));
    device->ClearCalls();
    // All six quads are drawn, 12 triangles in three calls.
    EXPECT_EQ(map->DrawMap(256, 100, 256, map->bspTree->frustumPlanes, true, false), 12);
    EXPECT_EQ(CountCalls(gfx::CallKind::DrawIndexedPrimitive), 3u);
}

} // namespace
