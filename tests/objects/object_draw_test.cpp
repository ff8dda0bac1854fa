// The object and skybox passes on the recording device: locks, draws, vertex placement, phases,
// the skybox faces, buffer limits and the device reset.

#include "game/frame/skybox.h"
#include "game/objects/object_buffers.h"
#include "game/render/device_setup.h"
#include "platform/gfx/recording_device.h"
#include "tests/objects/object_room.h"

#include <filesystem>

namespace {

namespace gfx = platform::gfx;
using gfx::CallKind;

// Five floats, 20 bytes, the same as the stream stride the draws use. Copying vertices out of the
// buffer relies on this match.
struct DrawVertex {
    float x, y, z, u, v;
};

// No movement is defined, and the only event entry lasts 9000 ms, far longer than these tests run,
// so a one-phase box keeps its shape from frame to frame.
const char* kStill = "Vyska 150 Rotace 0 Osy 0 Zivot 100 Zmizet 0\nEvent nicnapraci\n  doba 9000\nend\n";

// Text for one object of model 0 in level part 1. Even rows stand at z 100 and odd ones at z 300:
// Row(1, 1200) gives the key 1200 0 300.
std::string Row(int i, int x)
{
    return "objekt 0 1\n  key " + std::to_string(x) + " 0 " + std::to_string(100 + (i % 2) * 200) + "\nend\n";
}

class ObjectDrawTest : public ObjectRoom {
protected:
    // Returns copies, so the result stays usable after ClearCalls. The cast is needed because
    // Device() is not const; the calls are only read.
    std::vector<gfx::RecordedCall> Calls(CallKind kind) const
    {
        std::vector<gfx::RecordedCall> out;
        for (const auto& c : const_cast<ObjectDrawTest*>(this)->Device().calls())
            if (c.kind == kind)
                out.push_back(c);
        return out;
    }
    // The vertices last written for the object drawn first (as the draw call sees them).
    std::vector<DrawVertex> VerticesOfFirstDraw()
    {
        auto draws = Calls(CallKind::DrawIndexedPrimitive);
        auto bytes = gfx::RecordingDevice::Contents(e.objects.vertexBuffer.get());
        // at() throws when nothing was drawn, which fails the test instead of reading a draw that
        // is not there.
        const auto& d = draws.at(0);
        // The draw's minimum index counts from its base vertex, so the sum is the position in the
        // whole buffer. args[2] is the number of vertices.
        uint32_t first = d.state.baseVertexIndex + d.args[1];
        std::vector<DrawVertex> out(d.args[2]);
        std::memcpy(out.data(), bytes.data() + first * sizeof(DrawVertex), out.size() * sizeof(DrawVertex));
        return out;
    }
};

TEST_F(ObjectDrawTest, OneLockOfEachBufferAndOneDrawPerVisibleObjectUpToFifteen)
{
    Level(LongRoomFixture());
    Model(0, kStill);
    std::string text;
    for (int i = 0; i < 16; ++i)
        text += Row(i, 1000 + 100 * i);
    Place(text);
    // All 16 objects are in the table, so the limit of 15 comes from the drawing and not from the
    // placing.
    ASSERT_EQ(e.objects.objectCount, 16);
    PlayerAt(500, 90, 200);
    Device().ClearCalls();
    EXPECT_EQ(Frame(), 15u * 12u) << "15 boxes of 12 triangles";
    auto vertexLocks = Calls(CallKind::LockVertexBuffer);
    auto indexLocks = Calls(CallKind::LockIndexBuffer);
    ASSERT_EQ(vertexLocks.size(), 1u);
    ASSERT_EQ(indexLocks.size(), 1u);
    EXPECT_EQ(vertexLocks[0].args[2] & gfx::LockDiscard, gfx::LockDiscard) << "first lock after creation discards";
    auto draws = Calls(CallKind::DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 15u) << "the 16th object is not drawn";
    for (uint32_t i = 0; i < draws.size(); ++i) {
        // Each box adds 8 vertices and 36 indices, so object 2 has minimum index 16 and start
        // index 72.
        EXPECT_EQ(draws[i].args[1], 8 * i) << "min index of object " << i;
        EXPECT_EQ(draws[i].args[2], 8u);
        EXPECT_EQ(draws[i].args[3], 36 * i) << "start index of object " << i;
        EXPECT_EQ(draws[i].args[4], 12u);
        EXPECT_EQ(draws[i].state.fvf, gfx::kFvfMesh);
        EXPECT_EQ(draws[i].state.streamStride, 20u);
    }
    // The next frame appends behind the first one.
    Device().ClearCalls();
    Frame();
    vertexLocks = Calls(CallKind::LockVertexBuffer);
    ASSERT_EQ(vertexLocks.size(), 1u);
    EXPECT_EQ(vertexLocks[0].args[2] & gfx::LockNoOverwrite, gfx::LockNoOverwrite);
    // 15 boxes of 8 vertices at 20 bytes make 2400 bytes, which is why the draws below start from
    // base vertex 120.
    EXPECT_EQ(vertexLocks[0].args[0], 15u * 8u * 20u) << "offset behind the first frame's vertices";
    EXPECT_EQ(Calls(CallKind::DrawIndexedPrimitive)[0].state.baseVertexIndex, 120u);
}

TEST_F(ObjectDrawTest, WithoutFastLocksEveryFrameDiscardsAtZero)
{
    ::Setup().meshFastLock = 0;
    Level(LongRoomFixture());
    Model(0, kStill);
    Place(Row(0, 1000) + Row(1, 1200));
    PlayerAt(500, 90, 200);
    // The first frame would discard even with fast locks on; the second and third show the
    // difference.
    for (int frame = 0; frame < 3; ++frame) {
        Device().ClearCalls();
        Frame();
        for (CallKind kind : {CallKind::LockVertexBuffer, CallKind::LockIndexBuffer}) {
            auto locks = Calls(kind);
            ASSERT_EQ(locks.size(), 1u);
            EXPECT_EQ(locks[0].args[0], 0u) << "frame " << frame;
            EXPECT_EQ(locks[0].args[2] & gfx::LockDiscard, gfx::LockDiscard);
        }
        // Two boxes of 8 vertices leave the cursor at 16 after each frame. Without the restart it
        // would read 32 and then 48.
        EXPECT_EQ(e.objects.vertexCursor, 16u) << "the cursor restarts at 0 every frame";
    }
}

TEST_F(ObjectDrawTest, TheModelsFrontTurnsWithTheHeading)
{
    Level(LongRoomFixture());
    // A model whose every vertex lies 10 units in front of its axis (angle 0).
    Model(0, kStill);
    // With the same radius and angle everywhere the box shrinks to an upright line, so whichever
    // vertex comes first shows the direction.
    for (auto& v : e.objects.models[0].phases[0])
        v.radius = 10, v.angle = 0;
    Place(Row(0, 1000));
    PlayerAt(500, 90, 100);
    struct Case {
        float heading;
        float dx, dz;
    };
    // Heading 0 points along +x, a quarter turn along +z and a half turn along -x. The offsets are
    // taken from the object's place at x 1000, z 100.
    for (Case c : {Case{0.0f, 10, 0}, Case{1.5707963f, 0, 10}, Case{3.1415927f, -10, 0}}) {
        Object(0).heading = c.heading;
        Device().ClearCalls();
        Frame();
        DrawVertex v = VerticesOfFirstDraw().at(0);
        EXPECT_NEAR(v.x - 1000, c.dx, 0.1) << "heading " << c.heading;
        EXPECT_NEAR(v.z - 100, c.dz, 0.1) << "heading " << c.heading;
    }
}

TEST_F(ObjectDrawTest, PhasesBlendAndAKeptMovementHoldsItsPhase)
{
    Level(LongRoomFixture());
    // Phase k is k units taller; a walk of two half steps: phase 0 then phase 1.
    Model(0,
          "Vyska 150 Rotace 0 Osy 0 Zivot 100 Zmizet 0\nPohyb chuze doba 1000\n  faze 0 doba 50\n  faze 1 doba 50\n"
          "konec\nEvent nicnapraci\n  pohyb 0 doba 9000\nend\n",
          20, 150, 3);
    Place(Row(0, 1000));
    PlayerAt(500, 90, 100);
    Frame(250); // 25 % of the cycle: halfway through step 0, blending from phase 1 into phase 0
    float top = 0;
    // The lower corners lie at 0, so the largest y is the height of the blended top.
    for (const DrawVertex& v : VerticesOfFirstDraw())
        top = std::max(top, v.y);
    // Phase 1 is 151 high and phase 0 is 150; halfway between them is 150.5.
    EXPECT_NEAR(top, 150.5f, 0.01f);
    EXPECT_EQ(Object(0).phase, 0);
    // Movement 100 (keep): the phase shown last stays, unblended.
    LevelObject& o = Object(0);
    // Each entry of the movement array is set to keep, so no running movement can choose the
    // phase.
    o.script.movement.fill(kMovementKeep);
    // The frame before showed phase 0. Setting 2 by hand gives a top of 152 that cannot be
    // mistaken for a leftover of the blend.
    o.phase = 2;
    Device().ClearCalls();
    Frame(100);
    top = 0;
    for (const DrawVertex& v : VerticesOfFirstDraw())
        top = std::max(top, v.y);
    EXPECT_FLOAT_EQ(top, 152.0f);
    EXPECT_EQ(o.phase, 2);
}

TEST_F(ObjectDrawTest, TooManyVerticesFailTheLockAndNothingIsDrawn)
{
    Level(LongRoomFixture());
    Model(0, kStill);
    ModelSlot& m = e.objects.models[0];
    // One model alone would fit, but the two objects together need 80000.
    m.vertexCount = 40000; // two of these exceed the 65535 vertices of the buffer
    // The vector grows with the count so that reading 40000 vertices stays inside it. The 36
    // indices still point at the first 8.
    m.phases[0].resize(40000, m.phases[0][0]);
    Place(Row(0, 1000) + Row(1, 1200));
    PlayerAt(500, 90, 100);
    Device().ClearCalls();
    // Not even the first object is drawn, although it would fit by itself.
    EXPECT_EQ(Frame(), 0u);
    EXPECT_TRUE(Calls(CallKind::DrawIndexedPrimitive).empty());
    EXPECT_NE(Log().find("Vertexbuffer nicht locked"), std::string::npos);
}

TEST_F(ObjectDrawTest, ObjectsOfAnotherPartOrOutOfSightAreNotDrawn)
{
    Level(PillarRoomFixture());
    Model(0, kStill, 20, 150);
    // Behind the pillar from the player, another part, and one in plain view.
    Place("objekt 0 1\n  key 1950 0 200\nend\nobjekt 0 2\n  key 1000 0 200\nend\nobjekt 0 1\n  key 1000 0 350\nend\n");
    // The sight line to the third object, at x 1000 and z 350, passes the pillar at z 267 to 283,
    // clear of its edge at z 250.
    PlayerAt(3000, 90, 200);
    Device().ClearCalls();
    Frame();
    auto draws = Calls(CallKind::DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 1u);
}

class SkyboxTest : public ObjectRoom {
protected:
    // The first colour value is 40 times the face number, at most 200 for face 5, so each picture
    // differs and still fits in a byte.
    void Faces(std::initializer_list<int> faces)
    {
        std::filesystem::create_directories("Objects");
        for (int f : faces)
            WriteBmpFile("Objects/skybox1" + std::to_string(f) + ".bmp", 8, 8, {uint8_t(40 * f), 90, 200});
    }
};

TEST_F(SkyboxTest, DrawnWithoutDepthAndTheBottomFallsBackToTheTop)
{
    Level(LongRoomFixture());
    // Face 5, the bottom, is left out on purpose; the load must succeed without it.
    Faces({0, 1, 2, 3, 4});
    ASSERT_TRUE(LoadSkybox(e));
    PlayerAt(500, 90, 200);
    Device().ClearCalls();
    // Six faces of two triangles each.
    EXPECT_EQ(DrawSkybox(e), 12u);
    auto draws = [&] {
        std::vector<gfx::RecordedCall> out;
        for (const auto& c : Device().calls())
            if (c.kind == CallKind::DrawIndexedPrimitive)
                out.push_back(c);
        return out;
    }();
    ASSERT_EQ(draws.size(), 6u);
    for (uint32_t f = 0; f < 6; ++f) {
        EXPECT_EQ(draws[f].state.rs(gfx::RenderState::ZEnable), gfx::ZbFalse) << "face " << f;
        // The faces lie one behind the other in the buffers, with 4 vertices and 6 indices each.
        EXPECT_EQ(draws[f].args[1], 4 * f);
        EXPECT_EQ(draws[f].args[3], 6 * f);
        EXPECT_EQ(draws[f].args[4], 2u);
    }
    EXPECT_EQ(draws[5].state.textures[0], e.objects.skyboxFaces[0].get()) << "face 5 shows face 0's picture";
    EXPECT_NE(draws[1].state.textures[0], draws[0].state.textures[0]);
    EXPECT_EQ(Device().state().rs(gfx::RenderState::ZEnable), gfx::ZbTrue) << "depth back on";
    // The top face lies 62 above the eye, centred on it.
    auto bytes = gfx::RecordingDevice::Contents(e.objects.vertexBuffer.get());
    DrawVertex v{};
    // Reads the first vertex of the first draw; 20 is the vertex size in bytes.
    std::memcpy(&v, bytes.data() + draws[0].state.baseVertexIndex * 20, sizeof v);
    // The eye is at (500, 90, 200). Going 50 back in x and z and 62 up gives (450, 152, 150).
    EXPECT_FLOAT_EQ(v.x, 450.0f);
    EXPECT_FLOAT_EQ(v.y, 152.0f);
    EXPECT_FLOAT_EQ(v.z, 150.0f);
    EXPECT_FLOAT_EQ(v.u, 0.01f);
    EXPECT_FLOAT_EQ(v.v, 0.99f);
}

TEST_F(SkyboxTest, AMissingSideSwitchesTheSkyboxOff)
{
    Level(LongRoomFixture());
    Faces({0, 1, 2, 4, 5});
    EXPECT_FALSE(LoadSkybox(e));
    EXPECT_FALSE(e.objects.skyboxLoaded);
    EXPECT_NE(Log().find("Skybox texture 3 nicht loaded. Vypinam skybox."), std::string::npos);
    EXPECT_EQ(DrawSkybox(e), 0u);
}

TEST_F(ObjectDrawTest, BuffersComeBackAfterADeviceReset)
{
    Level(LongRoomFixture());
    Model(0, kStill);
    Place(Row(0, 1000));
    PlayerAt(500, 90, 200);
    // Moves the cursor off its past-end start value, so finding that value after the reset shows
    // that the reset put it back.
    Frame();
    EXPECT_NE(e.objects.vertexCursor, kObjectCursorPastEnd);
    // The test neither frees nor creates buffers itself, so RestoreDevice has to do both through
    // what Level registered.
    ASSERT_TRUE(RestoreDevice(e.gfx)) << "the reset needs the object buffers released";
    ASSERT_TRUE(e.objects.vertexBuffer && e.objects.indexBuffer);
    EXPECT_EQ(e.objects.vertexCursor, kObjectCursorPastEnd) << "the first lock after the reset discards";
    Device().ClearCalls();
    EXPECT_EQ(Frame(), 12u);
}

} // namespace
