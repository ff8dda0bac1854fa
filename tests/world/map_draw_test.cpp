/*
 * Checks how a loaded map picks its visible polygons, streams them into the vertex and index
 * buffers and draws them, using a device that records its calls. LoadStripes sets the buffer
 * switches, loads a level of eight floor quads and places the camera in its leaf; Gather then
 * fills the buffers and DrawMap or DrawLevelPasses draws what was gathered. The tests read the
 * recorded locks, texture binds, states and draws, and turn draws back into triangle corners. Most
 * numbers follow from seven quads facing up: 14 triangles, 42 corners, 28 vertices.
 */
#include "tests/world/map_test.h"

#include <cstring>
#include <tuple>

namespace {

namespace gfx = platform::gfx;
using gfx::CallKind;

// Eight floor quads in a row along x, one leaf; (texture, lightmap) in file order. The quad of
// texture 2 faces down, so from above the back-face test removes it and texture 2 has nothing
// to draw.
const std::pair<uint16_t, uint16_t> kStripes[] = {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {2, 1}, {3, 1}, {3, 2}, {4, 2}};

// The polygons are not sorted here, so kStripes itself must stay ordered by texture, then
// lightmap. The quads start at x = 10, 120, ... 780, each 100 wide, so the first corner's x tells
// which quad a draw begins with.
LevelFixture StripesFixture()
{
    LevelFixture f;
    f.textureNames = {"t0", "t1", "t2", "t3", "t4"};
    f.leaves = {{{0, 0, 0}, {1000, 256, 1000}}};
    f.BuildTree();
    f.pvs = std::vector<uint8_t>{1};
    float x = 10;
    for (auto [texture, lightmap] : kStripes) {
        f.AddFace({1, 0, x, x + 100, 100, 200, texture == 2 ? -1 : +1}, texture, lightmap, 0);
        x += 110;
    }
    // One lightmap for each index used in kStripes (0 ... 2); a further index there needs another
    // one here.
    for (int i = 0; i < 3; ++i)
        f.AddLightmap({uint8_t(100 + i), 0, 0});
    return f;
}

// Frustum planes that hold everything: a, b and c are zero, so every point gives -1, and negative
// is inside. This is the reverse of the planes in the level tree, whose open side is positive.
std::array<Plane, 6> AllInside()
{
    std::array<Plane, 6> planes;
    planes.fill(Plane{0, 0, 0, -1});
    return planes;
}

// One recorded draw call in a form that no longer depends on the layout: indices are resolved to
// positions, so draws from different buffers can be compared directly.
struct Draw {
    uint32_t triangles;
    const gfx::Texture* stage0;
    const gfx::Texture* stage1;
    std::vector<float> corners; // x, y, z of every triangle corner, in order
};

// Views the raw buffer bytes as a vertex without copying or checking the range; the reference is
// good only as long as the buffer contents it points into.
const LevelVertex& VertexAt(std::span<const uint8_t> vb, uint32_t index)
{
    return *reinterpret_cast<const LevelVertex*>(vb.data() + std::size_t(index) * kLevelVertexBytes);
}

class MapDrawTest : public MapTest {
protected:
    // The two switches must be set before Load, since the layout of the map follows from them. The
    // frustum planes and the camera's leaf belong to the loaded map and its tree, so they are set
    // after it, anew for each load.
    void LoadStripes(uint8_t dynamicVertexBuffer, uint8_t dynamicIndexBuffer)
    {
        ::Setup().dynamicVertexBuffer = dynamicVertexBuffer;
        ::Setup().dynamicIndexBuffer = dynamicIndexBuffer;
        Load(StripesFixture());
        map->bspTree->frustumPlanes = AllInside();
        map->currentLeaf = 0;
    }
    // Gathers from a camera above the floor, where the seven quads facing up pass and the one
    // facing down does not. False means that the buffers could not be filled.
    bool Gather() { return map->GatherVisiblePolygons(500, 100, 500, AllInside()); }

    // The draw calls since the last ClearCalls with the triangles they drew, read back from the
    // buffers' contents.
    std::vector<Draw> Draws() const
    {
        // The buffers are read when this is called, not when the draw was recorded, so call it
        // before another gather overwrites them. Calls other than draws are passed over.
        std::vector<Draw> out;
        const auto vb = gfx::RecordingDevice::Contents(map->vertexBuffer.get());
        const auto ib = gfx::RecordingDevice::Contents(map->indexBuffer.get());
        for (const auto& c : device->calls()) {
            if (c.kind != CallKind::DrawPrimitive && c.kind != CallKind::DrawIndexedPrimitive)
                continue;
            Draw d{};
            d.stage0 = c.state.textures[0];
            d.stage1 = c.state.textures[1];
            const bool indexed = c.kind == CallKind::DrawIndexedPrimitive;
            // The two draw calls keep their numbers in different places: the indexed one has the
            // first index in args[3] and the triangle count in args[4], the plain one the first
            // vertex in args[1] and the count in args[2].
            d.triangles = indexed ? c.args[4] : c.args[2];
            for (uint32_t k = 0; k < 3 * d.triangles; ++k) {
                uint32_t vertex = 0;
                if (indexed) {
                    uint16_t index = 0;
                    // Indices are two bytes wide and are copied out, which needs no alignment of
                    // the byte buffer.
                    std::memcpy(&index, ib.data() + (std::size_t(c.args[3]) + k) * 2, 2);
                    // The base vertex is part of the recorded state, not an argument of the draw.
                    // Without it, indices of data appended further back in the buffer would point
                    // at the wrong vertices.
                    vertex = c.state.baseVertexIndex + index;
                } else {
                    vertex = c.args[1] + k;
                }
                const LevelVertex& v = VertexAt(vb, vertex);
                d.corners.insert(d.corners.end(), {v.x, v.y, v.z});
            }
            out.push_back(d);
        }
        return out;
    }
    const gfx::Texture* Tex(int i) const { return map->textures[std::size_t(i)].get(); }
    const gfx::Texture* Lm(int i) const { return map->lightmapTextures[std::size_t(i)].get(); }
    // The textures set on one stage since the last ClearCalls, in order and with repeats, so that
    // a needless second bind shows up as an extra entry.
    std::vector<const gfx::Texture*> Binds(uint32_t stage) const
    {
        std::vector<const gfx::Texture*> out;
        for (const auto& c : device->calls())
            if (c.kind == CallKind::SetTexture && c.args[0] == stage)
                out.push_back(static_cast<const gfx::Texture*>(c.object));
        return out;
    }
};

struct LayoutCase {
    const char* name;
    uint8_t dynamicVertexBuffer, dynamicIndexBuffer;
    MapLayout layout;
};

// The pairs of switches with the layout each must give. The first entry serves as the reference
// for the triangles of the others, and the ring test uses the first two, the ones with a dynamic
// vertex buffer.
const LayoutCase kLayouts[] = {
    {"non-indexed", 1, 0, MapLayout::GatheredVertices},
    {"indexed, dynamic vertices", 1, 1, MapLayout::GatheredIndexed},
    {"indexed, static vertices", 0, 1, MapLayout::StaticIndexed},
    {"static vertices, no dynamic buffer", 0, 0, MapLayout::StaticWithOwnIndex},
};

TEST_F(MapDrawTest, OneDrawPerStretchOfTextureAndLightmapInEveryLayout)
{
    // Textures with no images are empty slots; give the runs real textures to tell them apart.
    WriteBmpFile("t.bmp", 4, 4, {10, 20, 30});
    std::filesystem::create_directories("Textures");
    for (int i = 0; i < 5; ++i)
        WriteBmpFile("Textures/t" + std::to_string(i) + ".bmp", 4, 4, {uint8_t(i * 40), 0, 0});
    std::vector<std::vector<float>> reference;
    for (const LayoutCase& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        LoadStripes(layout.dynamicVertexBuffer, layout.dynamicIndexBuffer);
        ASSERT_EQ(map->layout(), layout.layout);
        ASSERT_TRUE(Gather());
        // Seven visible quads of two triangles: 7 * 6 = 42. The count is the same in the
        // non-indexed layout, where it stands for corners written as vertices.
        EXPECT_EQ(map->gatheredIndexCount, 42u);
        device->ClearCalls();
        EXPECT_EQ(map->DrawMap(500, 100, 500, AllInside(), true, false), 14);
        const std::vector<Draw> draws = Draws();
        // Triangles, texture and lightmap of each draw. The two quads of (0, 0) join into one draw
        // of 4 triangles; a change of either number starts a new draw, as from (1, 0) to (1, 1).
        const std::tuple<uint32_t, int, int> expected[] = {{4, 0, 0}, {2, 1, 0}, {2, 1, 1},
                                                           {2, 3, 1}, {2, 3, 2}, {2, 4, 2}};
        ASSERT_EQ(draws.size(), 6u);
        std::vector<std::vector<float>> corners;
        for (std::size_t i = 0; i < draws.size(); ++i) {
            const auto [tris, texture, lightmap] = expected[i];
            EXPECT_EQ(draws[i].triangles, tris) << "draw " << i;
            EXPECT_EQ(draws[i].stage0, Tex(texture)) << "draw " << i;
            EXPECT_EQ(draws[i].stage1, Lm(lightmap)) << "draw " << i;
            corners.push_back(draws[i].corners);
        }
        // A texture shared by neighbouring draws is bound once: texture 1 serves two draws and
        // appears once here, and so does lightmap 0, used with textures 0 and 1.
        EXPECT_EQ(Binds(0), (std::vector<const gfx::Texture*>{Tex(0), Tex(1), Tex(3), Tex(4)}))
            << "texture 2 has no visible polygon: never bound";
        EXPECT_EQ(Binds(1), (std::vector<const gfx::Texture*>{Lm(0), Lm(1), Lm(2)}));
        if (reference.empty())
            reference = corners;
        else
            EXPECT_EQ(corners, reference) << "every layout draws the same triangles";
    }
    // The first stretch is the two quads of texture 0: x from 10 to 210 on the floor.
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(reference[0].size(), 4u * 9u);
    EXPECT_EQ(reference[0][0], 10.0f);
}

TEST_F(MapDrawTest, CameraOutsideEveryLeafDrawsAllButHiddenWhateverTheCulling)
{
    // Seen from y = -100 the upward quads show their backs, and the planes and the PVS reject
    // everything as well. With no current leaf only the hidden flag still counts: 7 * 6 = 42
    // indices remain, among them the downward quad.
    LevelFixture f = StripesFixture();
    f.polygons[1].flags = kPolygonHidden;
    ::Setup().dynamicVertexBuffer = 1;
    ::Setup().dynamicIndexBuffer = 1;
    Load(f);
    map->currentLeaf = -1;
    std::array<Plane, 6> nothingInside;
    nothingInside.fill(Plane{0, 0, 0, 1});
    map->bspTree->frustumPlanes = nothingInside;
    map->bspTree->SetLeafSees(0, 0, false);
    ASSERT_TRUE(map->GatherVisiblePolygons(500, -100, 500, nothingInside));
    EXPECT_EQ(map->gatheredIndexCount, 42u) << "eight quads, one hidden";
    // The same camera position with a valid leaf: now the culling tests apply and nothing is left.
    map->currentLeaf = 0;
    ASSERT_TRUE(map->GatherVisiblePolygons(500, -100, 500, nothingInside));
    EXPECT_EQ(map->gatheredIndexCount, 0u);
}

// Starting from a view where everything passes, each row changes a switch or a condition. 48 is
// all eight quads, 42 the seven facing up, and 0 means that the single leaf, and with it every
// polygon, was dropped. The culling switches are set after loading, as the gather reads them anew.
TEST_F(MapDrawTest, CullingSwitchesEachRemoveTheirPolygons)
{
    struct Case {
        const char* what;
        uint8_t pvs, backface, frustum;
        bool pvsSees, frustumHolds;
        uint32_t indices;
    } cases[] = {
        {"all on, all pass", 1, 1, 1, true, true, 42},
        {"back faces off: the downward quad too", 1, 0, 1, true, true, 48},
        {"PVS hides the leaf", 1, 1, 1, false, true, 0},
        {"PVS off ignores it", 0, 1, 1, false, true, 42},
        {"frustum misses the leaf box", 1, 1, 1, true, false, 0},
        {"frustum test off", 1, 1, 0, true, false, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadStripes(1, 1);
        ::Setup().pvsCulling = c.pvs;
        ::Setup().backfaceCulling = c.backface;
        ::Setup().frustumCulling = c.frustum;
        // Load builds a new tree, so the visibility is set for every case after it.
        map->bspTree->SetLeafSees(0, 0, c.pvsSees);
        std::array<Plane, 6> planes = AllInside();
        if (!c.frustumHolds)
            planes[3] = Plane{0, 1, 0, 300}; // only y below -300 is inside
        ASSERT_TRUE(map->GatherVisiblePolygons(500, 100, 500, planes));
        EXPECT_EQ(map->gatheredIndexCount, c.indices);
        map.reset();
    }
}

TEST_F(MapDrawTest, CameraInThePolygonsPlaneSeesIt)
{
    // Quad 0 lies in y = 0 and faces up. A camera at distance exactly 0 counts as in front,
    // however far to the side; at y = -0.001 it is behind, even straight below the quad.
    LoadStripes(1, 1);
    EXPECT_TRUE(map->PolygonVisible(map->polygons[0], 5000, 0, -300)) << "edge-on";
    EXPECT_FALSE(map->PolygonVisible(map->polygons[0], 50, -0.001, 150));
}

struct RingCase {
    const char* what;
    uint8_t fastLock;
    int32_t room; // elements left behind this frame's data (0: ends exactly at capacity)
    bool discard;
};

// Data may be appended only if it ends before the capacity; ending exactly there already starts
// the buffer over. Both buffers are brought to the same distance from their ends, so in the
// indexed layout they must take the same decision.
TEST_F(MapDrawTest, RingAppendsUntilTheDataWouldReachCapacity)
{
    const RingCase cases[] = {
        {"one element to spare appends", 1, 1, false},
        {"ending exactly at capacity discards", 1, 0, true},
        {"past capacity discards", 1, -5, true},
        {"fastLock off always discards", 0, 100, true},
    };
    for (const LayoutCase& layout : {kLayouts[0], kLayouts[1]}) {
        for (const RingCase& c : cases) {
            SCOPED_TRACE(std::string(layout.name) + ": " + c.what);
            LoadStripes(layout.dynamicVertexBuffer, layout.dynamicIndexBuffer);
            ::Setup().fastLock = c.fastLock;
            // This gather gives the previous frame whose size the next one steps over; the append
            // bases set below count on it.
            ASSERT_TRUE(Gather());
            const bool indexed = layout.dynamicIndexBuffer;
            // Each frame writes 42 vertices (non-indexed) or 28 vertices and 42 indices; the gather
            // first steps over the previous frame's data.
            const uint32_t vertices = indexed ? 28 : 42;
            // Works back from the wanted end. With 42 vertices and room 1 the base is capacity -
            // 85; stepping over 42 gives capacity - 43, and the new data ends at capacity - 1. The
            // sum is signed because room may be negative: -5 makes the data end 5 past the
            // capacity.
            map->vertexAppendBase = uint32_t(int32_t(kMaxLevelVertices - vertices) - c.room) - vertices;
            map->indexAppendBase = uint32_t(int32_t(kMaxLevelIndices - 42) - c.room) - 42;
            device->ClearCalls();
            ASSERT_TRUE(Gather());
            for (const auto& call : device->calls()) {
                if (call.kind != CallKind::LockVertexBuffer && call.kind != CallKind::LockIndexBuffer)
                    continue;
                const bool vb = call.kind == CallKind::LockVertexBuffer;
                const uint32_t element = vb ? 28 : 2;
                const uint32_t count = vb ? vertices : 42;
                EXPECT_EQ(call.args[2], c.discard ? uint32_t(gfx::LockDiscard) : uint32_t(gfx::LockNoOverwrite));
                // After a discard writing starts at 0, otherwise right behind the previous frame's
                // data. The lock takes its offset and size in bytes, hence the factor of 28 per
                // vertex or 2 per index.
                const uint32_t expectedBase =
                    c.discard ? 0 : (vb ? kMaxLevelVertices - vertices : kMaxLevelIndices - 42) - uint32_t(c.room);
                EXPECT_EQ(call.args[0], expectedBase * element);
                EXPECT_EQ(call.args[1], count * element);
            }
            EXPECT_EQ(CountCalls(CallKind::LockVertexBuffer), 1u);
            EXPECT_EQ(CountCalls(CallKind::LockIndexBuffer), indexed ? 1u : 0u);
            map.reset();
        }
    }
}

// The new buffer holds nothing worth keeping, so the first lock discards at offset 0. The second
// frame starts behind the 42 vertices of the first, at byte 42 * 28 = 1176, and must not overwrite
// what may still be drawn.
TEST_F(MapDrawTest, FirstGatherAfterLoadDiscardsThenAppendsBehind)
{
    LoadStripes(1, 0);
    ASSERT_TRUE(Gather());
    ASSERT_TRUE(Gather());
    std::vector<std::pair<uint32_t, uint32_t>> locks;
    for (const auto& c : device->calls())
        if (c.kind == CallKind::LockVertexBuffer)
            locks.push_back({c.args[0], c.args[2]});
    ASSERT_EQ(locks.size(), 2u);
    EXPECT_EQ(locks[0], std::make_pair(0u, uint32_t(gfx::LockDiscard)));
    EXPECT_EQ(locks[1], std::make_pair(42u * 28u, uint32_t(gfx::LockNoOverwrite)));
    device->ClearCalls();
    map->DrawMap(0, 0, 0, AllInside(), true, false);
    EXPECT_EQ(Draws().front().corners[0], 10.0f) << "drawn from the appended data";
}

TEST_F(MapDrawTest, WithoutGatherTheLastStreamIsDrawnAgain)
{
    LoadStripes(1, 1);
    ASSERT_TRUE(Gather());
    device->ClearCalls();
    map->DrawMap(500, 100, 500, AllInside(), true, false);
    const std::vector<Draw> first = Draws();
    // The camera turns away; with updateVertexBuffer off the frame gathers nothing.
    map->currentLeaf = -1;
    // A gather from here would take all eight quads, as no leaf is current. Equal corners and no
    // locks therefore show that the earlier stream was used.
    device->ClearCalls();
    map->DrawMap(500, -900, 500, AllInside(), true, false);
    const std::vector<Draw> again = Draws();
    EXPECT_EQ(CountCalls(CallKind::LockVertexBuffer) + CountCalls(CallKind::LockIndexBuffer), 0u);
    ASSERT_EQ(again.size(), first.size());
    for (std::size_t i = 0; i < again.size(); ++i)
        EXPECT_EQ(again[i].corners, first[i].corners);
}

struct PassCase {
    uint8_t multitexture, addsigned2x, lighting;
};

// With multitexture, base texture and lightmap go into one pass on two stages. Without it,
// lighting takes a second pass that adds the lightmaps onto the frame. The triangle count returned
// is 14 in both cases, though two passes make 12 draws instead of 6.
TEST_F(MapDrawTest, PassSetUpForEveryCardAndLightingCombination)
{
    for (uint8_t mt = 0; mt < 2; ++mt)
        for (uint8_t as = 0; as < 2; ++as)
            for (uint8_t lit = 0; lit < 2; ++lit) {
                SCOPED_TRACE("multitexture " + std::to_string(mt) + " addsigned2x " + std::to_string(as) +
                             " lighting " + std::to_string(lit));
                ::Capabilities() = {mt, as};
                ::Setup().lighting = lit;
                LoadStripes(1, 1);
                ASSERT_TRUE(Gather());
                device->ClearCalls();
                EXPECT_EQ(DrawLevelPasses(*map, 500, 100, 500, AllInside()), 14);
                const auto& calls = device->calls();
                std::vector<const gfx::RecordedCall*> draws;
                // The calls were cleared after loading and gathering, so this sees only what the
                // passes themselves set on stage 1.
                bool touchedStage1 = false;
                for (const auto& c : calls) {
                    if (c.kind == CallKind::DrawIndexedPrimitive)
                        draws.push_back(&c);
                    if ((c.kind == CallKind::SetTexture || c.kind == CallKind::SetTextureStageState) && c.args[0] == 1)
                        touchedStage1 = true;
                }
                const bool twoPasses = !mt && lit;
                ASSERT_EQ(draws.size(), twoPasses ? 12u : 6u);
                const gfx::StateSnapshot& base = draws.front()->state;
                // Only the signed, doubled add leaves the base texture at full strength. In the
                // other cases it is multiplied by the texture factor, 0xB4 = 180 of 255 per colour
                // channel, about 0.71.
                if (mt && as) {
                    EXPECT_EQ(base.tss(0, gfx::StageState::ColorOp), uint32_t(gfx::TopSelectArg1));
                } else {
                    EXPECT_EQ(base.tss(0, gfx::StageState::ColorOp), uint32_t(gfx::TopModulate));
                    EXPECT_EQ(base.tss(0, gfx::StageState::ColorArg2), uint32_t(gfx::TaTFactor));
                    EXPECT_EQ(base.rs(gfx::RenderState::TextureFactor), 0xFFB4B4B4u);
                }
                EXPECT_EQ(base.tss(0, gfx::StageState::ColorArg1), uint32_t(gfx::TaTexture));
                if (mt && lit) {
                    EXPECT_EQ(base.tss(1, gfx::StageState::ColorOp), uint32_t(as ? gfx::TopAddSigned2x : gfx::TopAdd));
                    EXPECT_EQ(base.tss(1, gfx::StageState::ColorArg1), uint32_t(gfx::TaCurrent));
                    EXPECT_EQ(base.tss(1, gfx::StageState::ColorArg2), uint32_t(gfx::TaTexture));
                    EXPECT_EQ(base.textures[1], Lm(0));
                } else {
                    EXPECT_FALSE(touchedStage1 && !twoPasses) << "stage 1 is left untouched";
                }
                if (twoPasses) {
                    // Draws 0 ... 5 are the base pass, so 6 is the first of the light pass. It
                    // reads the lightmap through stage 0, which therefore has to use the second
                    // set of texture coordinates, and blends one to one to add the light to the
                    // colour already there.
                    const gfx::StateSnapshot& light = draws[6]->state;
                    EXPECT_EQ(light.tss(0, gfx::StageState::TexCoordIndex), 1u);
                    EXPECT_EQ(light.tss(0, gfx::StageState::ColorOp), uint32_t(gfx::TopSelectArg1));
                    EXPECT_EQ(light.tss(0, gfx::StageState::MipFilter), uint32_t(gfx::TexfNone));
                    EXPECT_EQ(light.tss(1, gfx::StageState::ColorOp), uint32_t(gfx::TopDisable));
                    EXPECT_EQ(light.rs(gfx::RenderState::SrcBlend), uint32_t(gfx::BlendOne));
                    EXPECT_EQ(light.rs(gfx::RenderState::DestBlend), uint32_t(gfx::BlendOne));
                    EXPECT_EQ(light.textures[0], Lm(0));
                    EXPECT_EQ(draws[11]->state.textures[0], Lm(2));
                    // The light pass must put stage 0 back, or later draws would sample their
                    // textures with lightmap coordinates and without mipmaps.
                    const gfx::StateSnapshot after = device->state();
                    EXPECT_EQ(after.tss(0, gfx::StageState::TexCoordIndex), 0u);
                    EXPECT_EQ(after.tss(0, gfx::StageState::MipFilter), uint32_t(gfx::TexfLinear));
                }
                map.reset();
            }
}

// Released buffers cannot be locked: the gather reports false and leaves a count of 0, so nothing
// stale is drawn. Restoring also resets the append base, which would otherwise still point behind
// data written before the release, and the next gather works as usual.
TEST_F(MapDrawTest, FailedLockSkipsTheFrame)
{
    LoadStripes(1, 1);
    ASSERT_TRUE(Gather());
    map->ReleaseMapBuffers();
    EXPECT_FALSE(Gather());
    EXPECT_EQ(map->gatheredIndexCount, 0u);
    ASSERT_TRUE(map->RestoreMapBuffers());
    EXPECT_EQ(map->vertexAppendBase, kAppendBaseAfterReset);
    ASSERT_TRUE(Gather());
    EXPECT_EQ(map->gatheredIndexCount, 42u);
}

} // namespace
