// The two particle passes on the OpenGL backend (headless): an alpha-blended and an additive
// particle over a known background.

#include "game/base/settings.h"
#include "game/render/device_setup.h"
#include "platform/gfx/matrix.h"
#include "platform/window.h"
#include "tests/effects/effects_fixture.h"

#include <cstdlib>

namespace gfx = platform::gfx;

namespace {

// Draws one alpha-blended and one additive particle through the real OpenGL backend and checks the
// pixels that come out. SetUp builds window, device and effect system in that order, since each
// needs the one before. AddParticle fills a ring slot, DrawFrame renders and reads back one
// presented frame, and Project tells where on it a sprite's centre must be. Project and DrawFrame
// share the same view and projection, so the checked pixel follows if the camera is changed. The
// size has the 4:3 shape that the projection assumes.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

class ParticlePixelTest : public EffectsTest {
protected:
    void SetUp() override
    {
        ::Setup().screenWidth = kWidth;
        ::Setup().screenHeight = kHeight;
        ::Setup().windowed = 1;
        ::Setup().fsaa = 2;
        // A failed ASSERT in SetUp keeps the test body from running, so the body can rely on the
        // device and the effect system.
        ASSERT_TRUE(window.Create("brezal particles", kWidth, kHeight)) << window.lastError();
        ASSERT_TRUE(CreateDevice3D(gd, GlGraphicsSystemFactory(&window)));
        WriteSolidTga("particles.tga", 16, 16, 0xFFFFFFFF);
        WriteDataFile("Objects\\particles.txt", "");
        WriteDataFile("Objects\\effects.txt", "");
        // There is no host here: the test only draws, and never spawns an effect that would ask
        // for sound or damage.
        effects = std::make_unique<EffectSystem>(gd.device.get(), nullptr);
        effects->LoadEffects();
        ASSERT_NE(effects->texture(), nullptr);
    }

    // Lets go of the buffers and the texture while the device still exists. Resetting is harmless
    // if SetUp stopped before the effect system was made.
    void TearDown() override { effects.reset(); }

    // A particle of fixed colour and opacity with its own emitter at (x, 0, z).
    void AddParticle(int ring, float x, float z, uint8_t r, uint8_t g, uint8_t b, uint8_t alpha)
    {
        const uint8_t emitter = effects->emitterCount;
        // The ring number serves as the definition number too, so definition 0 must be the blended
        // one and definition 1 the additive one.
        ASSERT_TRUE(effects->AddEmitter(x, 0.0f, z, static_cast<uint8_t>(ring)));
        // Always slot 0, so a ring holds one particle at a time and a second call for the same
        // ring replaces the first.
        Particle& p = effects->rings[static_cast<std::size_t>(ring)].particles[0];
        p = Particle{};
        p.emitter = emitter;
        p.ageMs = 0;
        const uint8_t colour[3] = {r, g, b};
        // Birth and death values are the same, so the colour does not depend on the particle's
        // age.
        for (int c = 0; c < 3; ++c)
            p.birthColour[c] = p.deathColour[c] = colour[c];
        p.birthAlpha = p.deathAlpha = alpha;
    }

    // Draws the particles over the background as the frame renderer would and presents.
    gfx::ImageSurface DrawFrame(gfx::Color background)
    {
        gfx::Device& d = *gd.device;
        gfx::Viewport whole;
        whole.width = kWidth;
        whole.height = kHeight;
        // Failures are reported with EXPECT because a function that returns a value cannot use
        // ASSERT.
        EXPECT_TRUE(gfx::Succeeded(d.SetViewport(whole)));
        d.BeginScene();
        d.Clear(gfx::ClearTarget | gfx::ClearZBuffer, background, 1.0f, 0);
        d.SetRenderState(gfx::RenderState::ZEnable, gfx::ZbTrue);
        d.SetTransform(gfx::TransformState::World, gfx::MatrixIdentity());
        d.SetTransform(gfx::TransformState::View, View());
        d.SetTransform(gfx::TransformState::Projection, Projection());
        // A frame time of 0 keeps the particles where they were put, and yaw 0 matches the view
        // along +z, so the sprites face the camera.
        effects->DrawParticles(0, 0.0f);
        d.EndScene();
        d.Present();
        // Read after Present, since the front buffer holds the frame that has been shown.
        gfx::ImageSurface image;
        EXPECT_TRUE(gfx::Succeeded(d.GetFrontBuffer(&image)));
        return image;
    }

    static gfx::Matrix View() { return gfx::MatrixLookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0}); }
    static gfx::Matrix Projection() { return gfx::MatrixPerspectiveFovLH(1.0f, 4.0f / 3.0f, 5.0f, 10000.0f); }

    // The pixel where a world point lands.
    static void Project(float x, float y, float z, int& px, int& py)
    {
        const gfx::Vec3 ndc = gfx::Vec3TransformCoord({x, y, z}, gfx::MatrixMultiply(View(), Projection()));
        // For x = -40 at depth 200 the normalised x is about -0.2746, giving pixel 0.7254 x 160 =
        // 116; x = +40 gives 203. In y the sign is turned, because pixel rows count downwards.
        px = static_cast<int>((ndc.x + 1.0f) * 0.5f * kWidth);
        py = static_cast<int>((1.0f - ndc.y) * 0.5f * kHeight);
    }

    // Compares a block of 5 x 5 pixels, allowing 3 steps a channel for rounding in the blend. The
    // centre must be at least 2 pixels inside the image, as the index is not checked.
    static void ExpectColour(const gfx::ImageSurface& image, int x, int y, int r, int g, int b, const char* what)
    {
        SCOPED_TRACE(what);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const uint32_t p = image.pixels[static_cast<std::size_t>(y + dy) * image.width + (x + dx)];
                EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), r, 3) << "at " << x + dx << "," << y + dy;
                EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), g, 3) << "at " << x + dx << "," << y + dy;
                EXPECT_NEAR(static_cast<int>(p & 0xFF), b, 3) << "at " << x + dx << "," << y + dy;
            }
    }

    platform::Window window;
    GameDevice gd;
    std::unique_ptr<EffectSystem> effects;
};

TEST_F(ParticlePixelTest, AlphaBlendedAndAdditiveParticlesOverAKnownBackground)
{
    InstallDefinitions(*effects, {SteadyDefinition(0, 1000, 0), SteadyDefinition(0, 1000, 1)});
    AddParticle(0, -40.0f, 200.0f, 255, 0, 0, 128); // half-transparent red, blended
    AddParticle(1, 40.0f, 200.0f, 0, 150, 40, 255); // green added onto the background
    const gfx::ImageSurface image = DrawFrame(gfx::MakeColor(255, 64, 64, 128));
    ASSERT_EQ(image.width, static_cast<uint32_t>(kWidth));

    int ax = 0, ay = 0, bx = 0, by = 0;
    Project(-40.0f, 0.0f, 200.0f, ax, ay);
    Project(40.0f, 0.0f, 200.0f, bx, by);
    // 255 x 128/255 + 64 x 127/255 ... for each channel.
    ExpectColour(image, ax, ay, 160, 32, 64, "alpha-blended red over the background");
    // The additive pass leaves the background whole: 64 + 0, 64 + 150 and 128 + 40. No sum reaches
    // 255, so nothing is cut off.
    ExpectColour(image, bx, by, 64, 214, 168, "additive green onto the background");
    ExpectColour(image, kWidth / 2, 20, 64, 64, 128, "background away from the particles");
}

} // namespace
