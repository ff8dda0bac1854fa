// Drawing on the recording device: the quads written, the two passes with their states, the
// buffers around a device reset, and no state touched when nothing lives.

#include "game/base/settings.h"
#include "game/render/device_resources.h"
#include "game/ui/panel_engine.h"
#include "platform/gfx/matrix.h"
#include "platform/gfx/recording_device.h"
#include "tests/effects/effects_fixture.h"

#include <cstring>
#include <numbers>

namespace gfx = platform::gfx;

namespace {

// Checks what DrawParticles writes into the vertex buffer and asks of the device, using a device
// that records calls instead of showing a picture. The fixture loads effects from empty definition
// files, which gives the system its texture and buffers; a test then installs definitions in
// memory, adds emitters and puts particles straight into ring slots. Particles get their life and
// position through their emitter, so definitions and emitters must be in place before the draw.
// DrawParticles also advances the simulation by its frame time, so a test passes 0 ms where the
// placed age must stay exact. Results are read back as recorded calls with their device state, or
// as raw vertices.
class ParticleDrawTest : public EffectsTest {
protected:
    ParticleDrawTest() : device(gfx::CreateRecordingDevice({})), effects(device.get(), &host)
    {
        // The texture and both lists must be on disk before LoadEffects looks for them.
        WriteSolidTga("particles.tga", 16, 16, 0xFFFFFFFF);
        WriteDataFile("Objects\\particles.txt", "");
        WriteDataFile("Objects\\effects.txt", "");
        effects.LoadEffects();
    }

    // A live particle of definition `definition` in the ring slot, its emitter in slot `emitter`.
    Particle& PlaceParticle(int ring, int slot, uint8_t emitter, uint16_t age)
    {
        Particle& p = effects.rings[static_cast<std::size_t>(ring)].particles[static_cast<std::size_t>(slot)];
        // Clears whatever an earlier particle left in the slot, so fields a test does not set have
        // their default values. The returned reference lets the caller change them before drawing.
        p = Particle{};
        p.emitter = emitter;
        p.ageMs = age;
        return p;
    }

    // Keeps the order in which the calls were made, so index 0 is the first draw. The entries are
    // copies, with the device state as it was at that call, and stay valid after ClearCalls.
    std::vector<gfx::RecordedCall> CallsOf(gfx::CallKind kind) const
    {
        std::vector<gfx::RecordedCall> out;
        for (const gfx::RecordedCall& c : device->calls())
            if (c.kind == kind)
                out.push_back(c);
        return out;
    }

    // Copies the whole buffer, not just the quads of the last draw. Callers must look only at
    // vertices they know were written: quad q takes vertices 4q to 4q + 3.
    std::vector<SpriteVertex> Vertices() const
    {
        auto bytes = gfx::RecordingDevice::Contents(effects.vertexBuffer());
        std::vector<SpriteVertex> v(bytes.size() / sizeof(SpriteVertex));
        std::memcpy(v.data(), bytes.data(), v.size() * sizeof(SpriteVertex));
        return v;
    }

    RecordingHost host;
    std::unique_ptr<gfx::RecordingDevice> device;
    // Declared last because it is built from the raw device pointer, and so it is also destroyed
    // first, while the device and the host still exist.
    EffectSystem effects;
};

TEST_F(ParticleDrawTest, NoLiveParticleTouchesNoDeviceState)
{
    // Frequency 0 means the emitters shed nothing themselves, so the placed particles are the only
    // ones. Definition 0 draws in the blended pass and definition 1 in the additive one.
    InstallDefinitions(effects, {SteadyDefinition(0, 500, 0), SteadyDefinition(0, 500, 1)});
    ASSERT_TRUE(effects.AddEmitter(0, 0, 0, 0));
    ASSERT_TRUE(effects.AddEmitter(0, 0, 0, 1));
    // A particle lives while its age is below its life, so an age of exactly 500 with a life of
    // 500 is already dead. The second one is well past its end.
    PlaceParticle(0, 3, 0, 500); // dead: at its life
    PlaceParticle(1, 9, 1, 700);
    const gfx::StateSnapshot before = device->state();
    device->ClearCalls();
    effects.DrawParticles(20, 0.3f);
    // Live particles may be looked for while the vertex buffer is locked, so a lock and its unlock
    // are allowed; a state change or a draw is not.
    for (const gfx::RecordedCall& c : device->calls())
        EXPECT_TRUE(c.kind == gfx::CallKind::LockVertexBuffer || c.kind == gfx::CallKind::UnlockVertexBuffer)
            << "call kind " << static_cast<int>(c.kind);
    const gfx::StateSnapshot after = device->state();
    EXPECT_EQ(after.renderStates, before.renderStates);
    EXPECT_EQ(after.stageStates, before.stageStates);
    EXPECT_EQ(after.textures, before.textures);
    EXPECT_EQ(after.streamSource, before.streamSource);
    EXPECT_EQ(after.indices, before.indices);
}

TEST_F(ParticleDrawTest, TwoPassesAlphaBlendedThenAdditiveAndTheStatesLeftBehind)
{
    InstallDefinitions(effects, {SteadyDefinition(0, 1000, 0), SteadyDefinition(0, 1000, 1)});
    ASSERT_TRUE(effects.AddEmitter(0, 0, 0, 0));
    ASSERT_TRUE(effects.AddEmitter(0, 0, 0, 1));
    // The slots have gaps and include 69, the last of a ring, to show that live particles are
    // packed together in the buffer wherever they sit in the ring.
    PlaceParticle(0, 10, 0, 0);
    PlaceParticle(0, 69, 0, 10);
    PlaceParticle(1, 0, 1, 0);
    PlaceParticle(1, 1, 1, 0);
    PlaceParticle(1, 40, 1, 0);
    device->ClearCalls();
    effects.DrawParticles(20, 0.0f);

    // Both passes share one lock. The discard flag lets the driver hand out fresh memory instead
    // of waiting for the previous frame's draw.
    const auto lock = CallsOf(gfx::CallKind::LockVertexBuffer);
    ASSERT_EQ(lock.size(), 1u);
    EXPECT_EQ(lock[0].args[2], static_cast<uint32_t>(gfx::LockDiscard));

    const auto draws = CallsOf(gfx::CallKind::DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 2u);
    struct Pass {
        uint32_t vertices, triangles, baseVertex, destBlend;
    };
    // Two blended sprites give 2 x 4 = 8 vertices and 2 x 2 = 4 triangles from vertex 0. Three
    // additive ones give 12 and 6, starting at base vertex 8, right behind the blended ones.
    const Pass passes[2] = {{8, 4, 0, gfx::BlendInvSrcAlpha}, {12, 6, 8, gfx::BlendOne}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const gfx::RecordedCall& d = draws[static_cast<std::size_t>(i)];
        EXPECT_EQ(d.args[0], static_cast<uint32_t>(gfx::PrimitiveType::TriangleList));
        EXPECT_EQ(d.args[1], 0u);
        EXPECT_EQ(d.args[2], passes[i].vertices);
        // The start index stays 0 in both passes: the base vertex index moves the same index
        // pattern to the pass's own quads.
        EXPECT_EQ(d.args[3], 0u);
        EXPECT_EQ(d.args[4], passes[i].triangles);
        const gfx::StateSnapshot& s = d.state;
        EXPECT_EQ(s.baseVertexIndex, passes[i].baseVertex);
        EXPECT_EQ(s.rs(gfx::RenderState::DestBlend), passes[i].destBlend);
        EXPECT_EQ(s.rs(gfx::RenderState::SrcBlend), static_cast<uint32_t>(gfx::BlendSrcAlpha));
        // Depth writes are off so that sprites do not cut holes into sprites drawn after them.
        EXPECT_EQ(s.rs(gfx::RenderState::ZWriteEnable), 0u);
        EXPECT_EQ(s.rs(gfx::RenderState::ShadeMode), static_cast<uint32_t>(gfx::ShadeFlat)) << "one colour a sprite";
        EXPECT_EQ(s.fvf, gfx::kFvfSprite);
        EXPECT_EQ(s.streamSource, effects.vertexBuffer());
        // Position 12 bytes, colour 4 and texture coordinates 8 make 24, which must agree with the
        // vertex format above.
        EXPECT_EQ(s.streamStride, 24u);
        EXPECT_EQ(s.indices, effects.indexBuffer());
        EXPECT_EQ(s.textures[0], effects.texture());
        EXPECT_EQ(s.textures[1], nullptr);
        EXPECT_EQ(s.tss(0, gfx::StageState::ColorArg1), static_cast<uint32_t>(gfx::TaTexture));
        EXPECT_EQ(s.tss(0, gfx::StageState::ColorArg2), static_cast<uint32_t>(gfx::TaDiffuse));
        EXPECT_EQ(s.tss(0, gfx::StageState::AlphaArg1), static_cast<uint32_t>(gfx::TaDiffuse));
        EXPECT_EQ(s.tss(0, gfx::StageState::AlphaArg2), static_cast<uint32_t>(gfx::TaTexture));
        EXPECT_EQ(s.tss(0, gfx::StageState::ColorOp), static_cast<uint32_t>(gfx::TopModulate));
        EXPECT_EQ(s.tss(0, gfx::StageState::AlphaOp), static_cast<uint32_t>(gfx::TopModulate));
    }
    ASSERT_NE(effects.texture(), nullptr);
    // What is drawn after the particles relies on these values, so the draw has to put back depth
    // writes, smooth shading and the texture as first alpha argument. The destination blend ends
    // at zero, not at a value of either pass.
    const gfx::StateSnapshot end = device->state();
    EXPECT_EQ(end.rs(gfx::RenderState::ZWriteEnable), 1u);
    EXPECT_EQ(end.rs(gfx::RenderState::ShadeMode), static_cast<uint32_t>(gfx::ShadeGouraud));
    EXPECT_EQ(end.rs(gfx::RenderState::DestBlend), static_cast<uint32_t>(gfx::BlendZero));
    EXPECT_EQ(end.tss(0, gfx::StageState::AlphaArg1), static_cast<uint32_t>(gfx::TaTexture));
}

TEST_F(ParticleDrawTest, MagnifiedSpritesAreDrawnFromTheTopLevelInABatchOfTheirOwn)
{
    // The game's camera at the origin looking along +z, a 640 x 360 band. Near sprites show each
    // texel many pixels wide, the far one does not; the one behind the camera gives no pixels.
    device->SetTransform(gfx::TransformState::View, gfx::MatrixLookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0}));
    // The projection matters here because how large a texel appears on screen depends on depth,
    // field of view and the viewport's size in pixels.
    device->SetTransform(gfx::TransformState::Projection,
                         gfx::MatrixPerspectiveFovLH(1.1219974f, 1.994662f, 5.0f, 10000.0f));
    gfx::Viewport band;
    band.width = 640;
    band.height = 360;
    ASSERT_TRUE(gfx::Succeeded(device->SetViewport(band)));
    constexpr float kNear = 30, kFar = 3000, kBehind = -100;
    // One expected draw call. Counts and offsets are in quads; the checks turn them into 4
    // vertices or 2 triangles a quad.
    struct Draw {
        uint32_t quads, firstQuad, destBlend, mipFilter;
    };
    struct Case {
        const char* what;
        uint32_t mipFilter;
        std::vector<float> blended, added; // the sprites' depths, in ring order
        std::vector<Draw> draws;
    };
    const uint32_t linear = gfx::TexfLinear, none = gfx::TexfNone, over = gfx::BlendInvSrcAlpha, add = gfx::BlendOne;
    // In the first case the far additive sprite follows the two blended ones at quad 2, while the
    // near one and the one behind fill the buffer backwards from its last quad, 139, and so start
    // at 138. The magnified batch is drawn first with the mipmap filter off. With no filter set to
    // begin with there is nothing to switch, so the last case needs one additive draw of two quads
    // from quad 1.
    const Case cases[] = {
        {"near, far and behind",
         linear,
         {kNear, kNear},
         {kFar, kNear, kBehind},
         {{2, 0, over, none}, {2, 138, add, none}, {1, 2, add, linear}}},
        // The blended ring keeps its order: one sprite on the chain keeps the whole ring there.
        {"one far blended sprite", linear, {kNear, kFar}, {kNear}, {{2, 0, over, linear}, {1, 139, add, none}}},
        {"no mipmap filter set", none, {kNear}, {kNear, kFar}, {{1, 0, over, none}, {2, 1, add, none}}},
    };
    InstallDefinitions(effects, {SteadyDefinition(0, 1000, 0), SteadyDefinition(0, 1000, 1)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts the case with no emitters, so the next AddEmitter takes slot 0 and nothing from
        // the previous case is drawn.
        effects.emitterCount = 0;
        effects.ResetEffectInstances();
        const std::vector<float>* rings[2] = {&c.blended, &c.added};
        for (int ring = 0; ring < 2; ++ring) {
            for (std::size_t i = 0; i < rings[ring]->size(); ++i) {
                // Read before AddEmitter: with no finished emitter to reuse, the current count is
                // the slot the new one will get.
                const uint8_t emitter = effects.emitterCount;
                ASSERT_TRUE(effects.AddEmitter(0, 0, (*rings[ring])[i], static_cast<uint8_t>(ring)));
                // The emitter carries the depth and the particle sits on it. Every third slot is
                // used, so ring order is tested with gaps between the sprites.
                PlaceParticle(ring, static_cast<int>(3 * i), emitter, 0);
            }
        }
        device->SetTextureStageState(0, gfx::StageState::MipFilter, c.mipFilter);
        device->ClearCalls();
        effects.DrawParticles(0, 0.0f);

        const auto draws = CallsOf(gfx::CallKind::DrawIndexedPrimitive);
        ASSERT_EQ(draws.size(), c.draws.size());
        for (std::size_t i = 0; i < draws.size(); ++i) {
            SCOPED_TRACE(i);
            const Draw& want = c.draws[i];
            EXPECT_EQ(draws[i].args[2], want.quads * 4);
            EXPECT_EQ(draws[i].args[4], want.quads * 2);
            EXPECT_EQ(draws[i].state.baseVertexIndex, want.firstQuad * 4);
            EXPECT_EQ(draws[i].state.rs(gfx::RenderState::DestBlend), want.destBlend);
            EXPECT_EQ(draws[i].state.tss(0, gfx::StageState::MipFilter), want.mipFilter);
        }
        // The filter belongs to the caller, so the draw must leave it as it found it even after
        // switching it off for a batch.
        EXPECT_EQ(device->state().tss(0, gfx::StageState::MipFilter), c.mipFilter);
    }
    // The first case's added sprites: the far one right after the blended ring, the near one and the
    // one behind from the buffer's end.
    effects.emitterCount = 0;
    effects.ResetEffectInstances();
    for (float depth : cases[0].added) {
        const uint8_t emitter = effects.emitterCount;
        ASSERT_TRUE(effects.AddEmitter(0, 0, depth, 1));
        PlaceParticle(1, emitter, emitter, 0);
    }
    device->SetTextureStageState(0, gfx::StageState::MipFilter, gfx::TexfLinear);
    effects.DrawParticles(0, 0.0f);
    const std::vector<SpriteVertex> v = Vertices();
    // With no blended sprites this time, the far one lands at quad 0. The camera yaw is 0, so a
    // quad lies in one z plane and its first corner gives the sprite's depth.
    EXPECT_FLOAT_EQ(v[0].z, kFar);
    EXPECT_FLOAT_EQ(v[4 * 139].z, kNear);
    EXPECT_FLOAT_EQ(v[4 * 138].z, kBehind);
}

TEST_F(ParticleDrawTest, AQuadBlendsColourOpacityAndSizeOverLifeAndFacesTheCameraYaw)
{
    // At age 250 of 1000 a quarter of the life is over, so the size is 20 + (60 - 20) x 0.25 = 30.
    // That is the half size: the quad is 60 wide.
    ParticleDefinition d = SteadyDefinition(0, 1000, 1);
    d.size1 = 20;
    d.size2 = 60;
    d.gravity = 2;
    d.textureCell = 6; // column 2, row 1
    InstallDefinitions(effects, {d});
    ASSERT_TRUE(effects.AddEmitter(100, 50, -20, 0));
    Particle& p = PlaceParticle(1, 7, 0, 250);
    const uint8_t birth[3] = {200, 100, 0}, death[3] = {0, 100, 200};
    std::memcpy(p.birthColour, birth, 3);
    std::memcpy(p.deathColour, death, 3);
    p.birthAlpha = 255;
    p.deathAlpha = 55;
    p.velocity[0] = 4.0f;
    // A yaw of a quarter turn makes the sprite's right direction point along -z, so x is equal in
    // all four corners and the width shows up in z.
    effects.DrawParticles(0, std::numbers::pi_v<float> / 2);

    const std::vector<SpriteVertex> v = Vertices();
    ASSERT_GE(v.size(), 4u);
    // Centre (100 + 4 x 250 x 0.1, 50 - 2 x 250^2 x 0.0002, -20), half size 30, right (0, 0, -1).
    struct Corner {
        float x, y, z, u, v;
    };
    // The texture is a grid of 4 x 4 cells, each 0.25 wide. The coordinates are pulled in by 1/256
    // at each edge, so filtering does not pick up the neighbouring cell.
    const float in = 1.0f / 256;
    // Corner order is bottom right, bottom left, top right, top left. The lower corners take the
    // smaller v.
    const Corner expected[4] = {{200, -5, -50, 0.5f + in, 0.25f + in},
                                {200, -5, 10, 0.75f - in, 0.25f + in},
                                {200, 55, -50, 0.5f + in, 0.5f - in},
                                {200, 55, 10, 0.75f - in, 0.5f - in}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(v[i].x, expected[i].x, 1e-3);
        EXPECT_NEAR(v[i].y, expected[i].y, 1e-3);
        EXPECT_NEAR(v[i].z, expected[i].z, 1e-3);
        EXPECT_FLOAT_EQ(v[i].u, expected[i].u);
        EXPECT_FLOAT_EQ(v[i].v, expected[i].v);
        // (birth x 750 + death x 250) div 1000 for A, R, G, B.
        EXPECT_EQ(v[i].colour, gfx::MakeColor(205, 150, 100, 50));
    }
}

TEST_F(ParticleDrawTest, GravityDropsAParticleWithTheSquareOfItsAge)
{
    struct Case {
        uint8_t gravity;
        uint16_t age;
        float drop;
    };
    // The drop is gravity x age squared x 0.0002: 1 x 500 x 500 x 0.0002 = 50, and twice the age
    // gives four times as much, 200. With gravity 0 the particle stays level.
    const std::vector<Case> cases = {{1, 500, 50}, {1, 1000, 200}, {0, 1000, 0}, {3, 100, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gravitace " << int(c.gravity) << " after " << c.age << " ms");
        ParticleDefinition d = SteadyDefinition(0, 2000, 1);
        d.gravity = c.gravity;
        InstallDefinitions(effects, {d});
        effects.emitterCount = 0;
        // The particle below names emitter 0, so the emitter added next must be the one that gets
        // slot 0.
        effects.ResetEffectInstances();
        ASSERT_TRUE(effects.AddEmitter(0, 300, 0, 0));
        PlaceParticle(1, 0, 0, c.age);
        effects.DrawParticles(0, 0.0f);
        const std::vector<SpriteVertex> v = Vertices();
        // Vertices 0 and 2 are the bottom and top of the right edge: their middle is the centre.
        EXPECT_NEAR((v[0].y + v[2].y) / 2, 300.0f - c.drop, 1e-3);
    }
}

TEST_F(ParticleDrawTest, RetargetedEmittersTakeTheirLivingParticlesAlong)
{
    InstallDefinitions(effects, {SteadyDefinition(0, 2000, 1)});
    ASSERT_TRUE(effects.AddEmitter(0, 0, 0, 0));
    PlaceParticle(1, 0, 0, 100);
    effects.DrawParticles(0, 0.0f);
    // Vertices 0 and 1 are the right and left ends of the bottom edge, so their mean is the
    // sprite's centre in x whatever its size.
    const float x0 = (Vertices()[0].x + Vertices()[1].x) / 2;
    // Particles are placed relative to where their emitter is now, so moving it by 250 shifts the
    // living ones too. The new vector points along z and cannot disturb the x that is measured.
    effects.RetargetEmitters(0, 0, 0, 1, 250, 0, 0);
    effects.DrawParticles(0, 0.0f);
    EXPECT_NEAR((Vertices()[0].x + Vertices()[1].x) / 2, x0 + 250, 1e-3);
}

TEST_F(ParticleDrawTest, BuffersComeBackAroundADeviceResetWithTheIndicesRefilled)
{
    // Asks for the index buffer on each call, because the buffer after the reset need not be the
    // one from before it.
    auto indices = [this] {
        auto bytes = gfx::RecordingDevice::Contents(effects.indexBuffer());
        std::vector<uint16_t> out(bytes.size() / 2);
        std::memcpy(out.data(), bytes.data(), out.size() * 2);
        return out;
    };
    std::vector<uint16_t> expected;
    // Two rings of 70 make 140 quads. Each is the triangles 0-1-2 and 1-3-2 moved on by 4
    // vertices, so the highest index is 4 x 139 + 3 = 559.
    for (uint16_t q = 0; q < 140; ++q)
        for (uint16_t k : {0, 1, 2, 1, 3, 2})
            expected.push_back(static_cast<uint16_t>(4 * q + k));
    EXPECT_EQ(indices(), expected);

    DeviceResources resources;
    RegisterEffectBuffers(resources, effects);
    const ReleasedSlots released = resources.ReleaseAll();
    EXPECT_TRUE(released[static_cast<std::size_t>(DeviceResourceSlot::Effects)]);
    EXPECT_FALSE(effects.HasBuffers());
    // Direct3D refuses a device reset while a default-pool resource is alive, so the count has to
    // be 0 before Reset is called.
    EXPECT_EQ(device->defaultPoolResourceCount(), 0u);
    EXPECT_EQ(LogRows('I', "Uvolnuju buffery efektu..."), 1);
    EXPECT_TRUE(gfx::Succeeded(device->Reset(device->presentParameters())));
    EXPECT_NE(effects.texture(), nullptr); // managed: survives

    // RestoreAll is told which slots were released. A new buffer starts without usable contents,
    // so the indices must be written again; they are not part of the per-frame fill.
    resources.RestoreAll(released);
    ASSERT_TRUE(effects.HasBuffers());
    EXPECT_EQ(indices(), expected);
    // The two are the vertex buffer and the index buffer.
    EXPECT_EQ(device->defaultPoolResourceCount(), 2u);
}

TEST_F(ParticleDrawTest, WithoutBuffersEveryFrameLogsTheFailedLockAndTheSimulationGoesOn)
{
    // 50 a second is one particle every 20 ms, so two frames of 20 ms should leave two live ones.
    InstallDefinitions(effects, {SteadyDefinition(50, 1000, 1)});
    ASSERT_TRUE(effects.AddEmitter(0, 0, 0, 0));
    effects.ReleaseEffectBuffers();
    effects.DrawParticles(20, 0.0f);
    effects.DrawParticles(20, 0.0f);
    // One row a frame: the message is not held back after the first failure, and the failed lock
    // does not stop emitters from ageing or shedding.
    EXPECT_EQ(LogRows('E', "Chyba pri lockovani vertex bufferu."), 2);
    EXPECT_EQ(effects.emitters[0].ageMs, 40u);
    EXPECT_EQ(LiveParticles(effects, 1), 2);
}

TEST_F(ParticleDrawTest, FreeEffectsReleasesBuffersAndTexture)
{
    effects.FreeEffects();
    EXPECT_FALSE(effects.HasBuffers());
    EXPECT_EQ(effects.texture(), nullptr);
    EXPECT_EQ(LogRows('I', "Uvolneni efektu OK."), 2); // once by the load, once here
}

} // namespace
