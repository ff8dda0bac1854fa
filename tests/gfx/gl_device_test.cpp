// Pixel tests of the OpenGL backend on small frames, read back through the front-buffer capture.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gfx/render_device.h"
#include "platform/window.h"

using namespace platform::gfx;

namespace {

// Copied byte for byte into the vertex buffer, so the order of the members has to follow
// kFvfSprite.
struct SpriteVertex {
    float x, y, z;
    Color color;
    float u, v;
};
// 12 bytes of position, 4 of colour and 8 of coordinates. sizeof is used as the stride, so padding
// would shift each vertex after the first.
static_assert(sizeof(SpriteVertex) == 24);

// The kFvfLevel layout: position and two texture coordinate sets.
struct Tex2Vertex {
    float x, y, z;
    float u0, v0, u1, v1;
};
// 12 bytes of position and two pairs of floats, 16 bytes, with no colour between them.
static_assert(sizeof(Tex2Vertex) == 28);

// Signed, so that the difference of two channels can go below zero before its absolute value is
// taken.
struct Rgb {
    int r, g, b;
};

// Takes red from bits 16 to 23 and drops the top byte: 0xFFC86432 gives (200, 100, 50). Tests that
// compare whole pixels use At() directly and so check alpha too.
Rgb ToRgb(uint32_t p) { return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)}; }

::testing::AssertionResult Near(uint32_t pixel, Rgb want, int tolerance = 2)
{
    // Each channel is judged by itself. The default tolerance of 2 leaves room for rounding in the
    // combiner and in blending; a test that needs an exact colour passes 0.
    const Rgb got = ToRgb(pixel);
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << got.r << "," << got.g << "," << got.b << ") want (" << want.r
                                         << "," << want.g << "," << want.b << ")";
}

// Holds a real window, an OpenGL graphics system and a device with a 64 x 64 frame. A typical test
// calls Begin2D, sets its stage states, draws through Upload or DrawQuad and reads the picture
// back with Frame. As the device is new for each test, states that a test does not set have their
// default values.
class GlDeviceTest : public ::testing::Test {
protected:
    static constexpr uint32_t kW = 64, kH = 64;

    void SetUp() override
    {
        // Each step needs the one before it: the system is made on the window and the device by
        // the system. When one fails, the assertion ends SetUp, the test body is skipped and
        // TearDown still runs, on pointers that may be empty.
        ASSERT_TRUE(window_.Create("gfx test", windowWidth_, windowHeight_)) << window_.lastError();
        std::string error;
        system_ = CreateGlGraphicsSystem(&window_, &error);
        ASSERT_TRUE(system_) << error;
        ASSERT_EQ(system_->CreateDevice(0, DeviceType::Hal, CreateHardwareVertexProcessing, Params(kW, kH), &device_),
                  Result::Ok);
        ASSERT_TRUE(device_);
    }

    void TearDown() override
    {
        // Released from the users down to what they use: buffer and textures before the device
        // that made them, the device before its system, and the window last because the system was
        // created on it.
        buffer_.reset();
        textures_.clear();
        device_.reset();
        system_.reset();
        window_.Destroy();
    }

    static PresentParameters Params(uint32_t w, uint32_t h)
    {
        // Windowed, with a depth buffer. Tests change single fields of the result before they hand
        // it to Reset.
        PresentParameters p;
        p.backBufferWidth = w;
        p.backBufferHeight = h;
        p.backBufferFormat = Format::X8R8G8B8;
        p.windowed = true;
        p.enableAutoDepthStencil = true;
        p.autoDepthStencilFormat = Format::D24X8;
        return p;
    }

    // 2D pass as the game sets it up: ortho W x H layout, identity world and view, no depth test.
    void Begin2D(uint32_t w = kW, uint32_t h = kH)
    {
        // One unit is one pixel, with the origin in the middle and y upward. The size has to match
        // the one given to Quad, and the call has to be repeated after a Reset, which drops
        // transforms and states to their defaults.
        device_->SetTransform(TransformState::Projection, MatrixOrthoLH(float(w), float(h), 0.0f, 1.0f));
        device_->SetTransform(TransformState::World, MatrixIdentity());
        device_->SetTransform(TransformState::View, MatrixIdentity());
        // The 2D quads lie at z = 1, right on the far plane, and are meant to be painted in
        // drawing order.
        device_->SetRenderState(RenderState::ZEnable, ZbFalse);
        device_->SetRenderState(RenderState::CullMode, CullNone);
        device_->SetRenderState(RenderState::Lighting, 0);
    }

    TexturePtr SolidTexture(Format format, Color color, uint32_t size = 2, uint32_t levels = 1)
    {
        // Fills the top level alone, also when levels is 0 and the texture has a full chain; the
        // smaller levels then come from the unlock. Expectations are used instead of assertions
        // because the function returns a value.
        TexturePtr t;
        EXPECT_EQ(device_->CreateTexture(size, size, levels, 0, format, Pool::Managed, &t), Result::Ok);
        LockedRect locked;
        EXPECT_EQ(t->LockRect(0, &locked, 0), Result::Ok);
        for (uint32_t y = 0; y < size; ++y) {
            // Rows are found by the pitch, in bytes, which need not equal the width times the
            // texel size.
            uint8_t* row = static_cast<uint8_t*>(locked.bits) + y * locked.pitch;
            for (uint32_t x = 0; x < size; ++x) {
                if (format == Format::R5G6B5) {
                    // Keeps the upper 5, 6 and 5 bits of the channels. 0xFFC86432 gives 200 >> 3 =
                    // 25, 100 >> 2 = 25 and 50 >> 3 = 6, packed as 0xCB26.
                    const uint16_t v = uint16_t((((color >> 16) & 0xFF) >> 3) << 11 |
                                                (((color >> 8) & 0xFF) >> 2) << 5 | ((color & 0xFF) >> 3));
                    std::memcpy(row + x * 2, &v, 2);
                } else {
                    std::memcpy(row + x * 4, &color, 4);
                }
            }
        }
        EXPECT_EQ(t->UnlockRect(0), Result::Ok);
        return t;
    }

    // Writes vertices into the shared dynamic buffer (discarding) and binds it.
    template <class V>
    void Upload(const std::vector<V>& vertices, uint32_t fvf)
    {
        // Made at the first upload and not in SetUp. It lives in the default pool, and a live
        // buffer of that pool makes Reset refuse, so tests that reset do so before they draw or
        // release the buffer first.
        if (!buffer_) {
            ASSERT_EQ(device_->CreateVertexBuffer(64 * 1024, UsageDynamic | UsageWriteOnly, 0, Pool::Default, &buffer_),
                      Result::Ok);
        }
        void* p = nullptr;
        // Each upload writes from offset 0. The discard gives it new storage, so draws already
        // issued in this frame keep the vertices they were given.
        ASSERT_EQ(buffer_->Lock(0, uint32_t(vertices.size() * sizeof(V)), &p, LockDiscard), Result::Ok);
        std::memcpy(p, vertices.data(), vertices.size() * sizeof(V));
        ASSERT_EQ(buffer_->Unlock(), Result::Ok);
        // Bound again on each upload because the stride changes with the vertex type.
        device_->SetStreamSource(0, buffer_.get(), sizeof(V));
        device_->SetVertexFormat(fvf);
    }

    // A quad of the 2D layout covering pixels [x0, x1) x [y0, y1) (Y downward), as a triangle strip.
    static std::vector<SpriteVertex> Quad(float x0, float y0, float x1, float y1, Color c, float w = kW, float h = kH)
    {
        // Moves from pixels counted from the top left to units counted from the middle. With a 64
        // x 64 layout, x0 = 10 becomes -22 and y0 = 20 becomes 12. Edges fall between pixels, so
        // no half-pixel shift is added and the pixel x1 itself is not covered.
        const float l = x0 - w / 2, r = x1 - w / 2, t = h / 2 - y0, b = h / 2 - y1;
        // The order is bottom left, top left, bottom right, top right, which a strip turns into
        // two triangles sharing the diagonal from top left to bottom right. The v coordinate is 0
        // at the top, so the first row of a texture shows at the top.
        return {{l, b, 1.0f, c, 0, 1}, {l, t, 1.0f, c, 0, 0}, {r, b, 1.0f, c, 1, 1}, {r, t, 1.0f, c, 1, 0}};
    }

    // Uses the default 64 x 64 layout. A test with another frame size calls Upload and Quad with
    // its own size.
    void DrawQuad(float x0, float y0, float x1, float y1, Color c)
    {
        Upload(Quad(x0, y0, x1, y1, c), kFvfSprite);
        ASSERT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::Ok);
    }

    ImageSurface Frame()
    {
        // The capture reads what was last presented, so the frame has to be presented first. A
        // test can go on drawing afterwards and call this again for the next picture.
        EXPECT_EQ(device_->Present(), Result::Ok);
        ImageSurface s;
        EXPECT_EQ(device_->GetFrontBuffer(&s), Result::Ok);
        return s;
    }

    // Rows run from the top with no gap between them. The caller keeps x and y inside the surface;
    // nothing is checked here.
    static uint32_t At(const ImageSurface& s, uint32_t x, uint32_t y) { return s.pixels[y * s.width + x]; }

    // Variables and not constants, so that a derived fixture can choose another window size in its
    // constructor, before SetUp creates the window.
    int windowWidth_ = int(kW), windowHeight_ = int(kH);
    platform::Window window_;
    GraphicsSystemPtr system_;
    DevicePtr device_;
    VertexBufferPtr buffer_;
    std::vector<TexturePtr> textures_;
};

// ---- texture stage operations and blending ----------------------------------------------------

struct StageSetting {
    uint32_t stage;
    StageState state;
    uint32_t value;
};

// One row of a table: the inputs of a full-frame draw and the colour it must leave. A non-zero
// tex1 also changes the vertices to the two-set format without a colour, so diffuse has no effect
// in such a row.
struct CombinerCase {
    const char* name;
    Color background;
    Color diffuse;
    Color factor;
    // Zero is the mark for no texture, so a row cannot ask for a texture of transparent black.
    Color tex0; // 0: no texture on stage 0
    Color tex1; // 0: no texture on stage 1
    uint32_t srcBlend, destBlend;
    std::vector<StageSetting> stages;
    Rgb expected;
};

class GlCombinerTest : public GlDeviceTest, public ::testing::WithParamInterface<CombinerCase> {};

TEST_P(GlCombinerTest, DrawsTheExpectedColour)
{
    const CombinerCase& c = GetParam();
    Begin2D();
    // On for all rows. Those that want the plain result of the stages use one and zero, which
    // copies the source over the background.
    device_->SetRenderState(RenderState::AlphaBlendEnable, 1);
    device_->Clear(ClearTarget, c.background, 1.0f, 0);
    device_->SetRenderState(RenderState::SrcBlend, c.srcBlend);
    device_->SetRenderState(RenderState::DestBlend, c.destBlend);
    device_->SetRenderState(RenderState::TextureFactor, c.factor);
    if (c.tex0)
        textures_.push_back(SolidTexture(Format::A8R8G8B8, c.tex0));
    // Has to come before the second texture is added, because back() names the texture pushed
    // last.
    device_->SetTexture(0, c.tex0 ? textures_.back().get() : nullptr);
    if (c.tex1)
        textures_.push_back(SolidTexture(Format::X8R8G8B8, c.tex1));
    // Without a second texture this unbinds stage 1, and the draw then goes through DrawQuad with
    // coloured vertices.
    device_->SetTexture(1, c.tex1 ? textures_.back().get() : nullptr);
    for (const StageSetting& s : c.stages)
        ASSERT_EQ(device_->SetTextureStageState(s.stage, s.state, s.value), Result::Ok);

    // Level vertices for two-stage cases (two coordinate sets), sprite vertices otherwise.
    if (c.tex1) {
        const float h = kW / 2.0f;
        // Both coordinate sets hold the same values, and the textures are of one colour, so the
        // choice of set does not affect these rows.
        Upload(std::vector<Tex2Vertex>{{-h, -h, 0.5f, 0, 1, 0, 1},
                                       {-h, h, 0.5f, 0, 0, 0, 0},
                                       {h, -h, 0.5f, 1, 1, 1, 1},
                                       {h, h, 0.5f, 1, 0, 1, 0}},
               kFvfLevel);
        ASSERT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::Ok);
    } else {
        DrawQuad(0, 0, kW, kH, c.diffuse);
    }
    const ImageSurface frame = Frame();
    // Two pixels near opposite corners, to catch a quad that is drawn only in part.
    EXPECT_TRUE(Near(At(frame, 5, 7), c.expected)) << c.name;
    EXPECT_TRUE(Near(At(frame, 60, 60), c.expected)) << c.name;
}

using S = StageState;
// Colours are worked out in 0 to 255. A modulate multiplies and divides by 255: 200 * 180 / 255 =
// 141. An add signed subtracts 127.5: 100 + 160 - 127.5 = 132.5, within the tolerance of 132. The
// flash has opacity 40 / 255, so red goes from 32 to 32 + 223 * 40 / 255 = 67. The font adds 200 *
// 200 / 255 = 157 to 255 * 55 / 255 = 55 of the blue background, which gives 212. In the clamped
// row the alphas add to 192 + 192 = 384, taken as 255.
const CombinerCase kCombinerCases[] = {
    // The level's base texture dimmed by the texture factor 0xFFB4B4B4 (180/255).
    {"base_modulated_by_factor",
     0xFF000000,
     0xFFFFFFFF,
     0xFFB4B4B4,
     0xFFC86432,
     0,
     BlendOne,
     BlendZero,
     {{0, S::ColorArg1, TaTexture}, {0, S::ColorArg2, TaTFactor}, {0, S::ColorOp, TopModulate}},
     {141, 71, 35}},
    // Lightmap added in stage 1.
    {"lightmap_add",
     0xFF000000,
     0xFFFFFFFF,
     0xFFFFFFFF,
     0xFF643214,
     0xFF3C3C3C,
     BlendOne,
     BlendZero,
     {{0, S::ColorArg1, TaTexture},
      {0, S::ColorOp, TopSelectArg1},
      {1, S::ColorArg1, TaCurrent},
      {1, S::ColorArg2, TaTexture},
      {1, S::ColorOp, TopAdd}},
     {160, 110, 80}},
    // Lightmap combined with add signed 2x: 2 * (base + lightmap - 0.5), clamped.
    {"lightmap_add_signed_2x",
     0xFF000000,
     0xFFFFFFFF,
     0xFFFFFFFF,
     0xFF646464,
     0xFF8CC850,
     BlendOne,
     BlendZero,
     {{0, S::ColorArg1, TaTexture},
      {0, S::ColorOp, TopSelectArg1},
      {1, S::ColorArg1, TaCurrent},
      {1, S::ColorArg2, TaTexture},
      {1, S::ColorOp, TopAddSigned2x}},
     {225, 255, 105}},
    {"add_signed",
     0xFF000000,
     0xFFFFFFFF,
     0xFFFFFFFF,
     0xFF646464,
     0xFFA0A028,
     BlendOne,
     BlendZero,
     {{0, S::ColorArg1, TaTexture},
      {0, S::ColorOp, TopSelectArg1},
      {1, S::ColorArg1, TaCurrent},
      {1, S::ColorArg2, TaTexture},
      {1, S::ColorOp, TopAddSigned}},
     {132, 132, 12}},
    // The last stage's result is clamped before blending: an opacity added up past 1 replaces the
    // background instead of overshooting it.
    {"alpha_past_one_blends_as_one",
     0xFFC86432,
     0xC0FFFFFF,
     0xFFFFFFFF,
     0xC04080C0,
     0,
     BlendSrcAlpha,
     BlendInvSrcAlpha,
     {{0, S::ColorArg1, TaTexture},
      {0, S::ColorArg2, TaDiffuse},
      {0, S::ColorOp, TopModulate},
      {0, S::AlphaArg1, TaTexture},
      {0, S::AlphaArg2, TaDiffuse},
      {0, S::AlphaOp, TopAdd}},
     {64, 128, 192}},
    // And a result below 0 adds nothing.
    {"colour_below_zero_adds_nothing",
     0xFF646464,
     0xFF102030,
     0xFFFFFFFF,
     0xFF203040,
     0,
     BlendOne,
     BlendOne,
     {{0, S::ColorArg1, TaTexture}, {0, S::ColorArg2, TaDiffuse}, {0, S::ColorOp, TopAddSigned}},
     {100, 100, 100}},
    // Stage 1 disabled: only stage 0 counts.
    {"stage1_disabled",
     0xFF000000,
     0xFFFFFFFF,
     0xFFFFFFFF,
     0xFF646464,
     0xFFA0A028,
     BlendOne,
     BlendZero,
     {{0, S::ColorArg1, TaTexture}, {0, S::ColorOp, TopSelectArg1}, {1, S::ColorOp, TopDisable}},
     {100, 100, 100}},
    {"select_arg2_diffuse",
     0xFF000000,
     0xFF10A0F0,
     0xFFFFFFFF,
     0xFF646464,
     0,
     BlendOne,
     BlendZero,
     {{0, S::ColorArg1, TaTexture}, {0, S::ColorArg2, TaDiffuse}, {0, S::ColorOp, TopSelectArg2}},
     {16, 160, 240}},
    // Untextured panel with a factor: a faint white flash 0x28FFFFFF over the frame.
    {"flash_with_factor",
     0xFF204060,
     0xFFFFFFFF,
     0x28FFFFFF,
     0,
     0,
     BlendSrcAlpha,
     BlendInvSrcAlpha,
     {{0, S::ColorArg1, TaDiffuse},
      {0, S::ColorArg2, TaTFactor},
      {0, S::ColorOp, TopModulate},
      {0, S::AlphaArg1, TaDiffuse},
      {0, S::AlphaArg2, TaTFactor},
      {0, S::AlphaOp, TopModulate}},
     {67, 94, 121}},
    // Textured panel faded by a factor with alpha 128.
    {"panel_fade_factor",
     0xFF000000,
     0xFFFFFFFF,
     0x80FFFFFF,
     0xFFC8C8C8,
     0,
     BlendSrcAlpha,
     BlendInvSrcAlpha,
     {{0, S::ColorArg1, TaTexture},
      {0, S::ColorArg2, TaTFactor},
      {0, S::ColorOp, TopModulate},
      {0, S::AlphaArg1, TaTexture},
      {0, S::AlphaArg2, TaTFactor},
      {0, S::AlphaOp, TopModulate}},
     {100, 100, 100}},
    // Font: glyph colour is its own opacity (source colour / inverse source colour).
    {"font_source_colour",
     0xFF0000FF,
     0xFFFFFFFF,
     0xFFFFFFFF,
     0xFFC8C8C8,
     0,
     BlendSrcColor,
     BlendInvSrcColor,
     {{0, S::ColorArg1, TaDiffuse}, {0, S::ColorArg2, TaTexture}, {0, S::ColorOp, TopModulate}},
     {157, 157, 212}},
    // Additive panel: source alpha / one.
    {"additive_panel",
     0xFF006400,
     0xFFFFFFFF,
     0xFFFFFFFF,
     0xFF640000,
     0,
     BlendSrcAlpha,
     BlendOne,
     {{0, S::ColorArg1, TaTexture},
      {0, S::ColorArg2, TaDiffuse},
      {0, S::ColorOp, TopModulate},
      {0, S::AlphaArg1, TaTexture},
      {0, S::AlphaArg2, TaDiffuse},
      {0, S::AlphaOp, TopModulate}},
     {100, 100, 0}},
    // Lightmap pass of a single-stage card: lightmap added onto the frame (one / one).
    {"lightmap_pass_one_one",
     0xFF505050,
     0xFFFFFFFF,
     0xFFFFFFFF,
     0xFF203040,
     0,
     BlendOne,
     BlendOne,
     {{0, S::ColorArg1, TaTexture}, {0, S::ColorOp, TopSelectArg1}, {1, S::ColorOp, TopDisable}},
     {112, 128, 144}},
    // Texture alpha times diffuse alpha (particles): texture alpha 0x80, diffuse alpha 0xFF.
    {"texture_alpha_blend",
     0xFF000000,
     0xFFFFFFFF,
     0xFFFFFFFF,
     0x80FF0000,
     0,
     BlendSrcAlpha,
     BlendInvSrcAlpha,
     {{0, S::ColorArg1, TaTexture},
      {0, S::ColorArg2, TaDiffuse},
      {0, S::ColorOp, TopModulate},
      {0, S::AlphaArg1, TaDiffuse},
      {0, S::AlphaArg2, TaTexture},
      {0, S::AlphaOp, TopModulate}},
     {128, 0, 0}},
    // No texture on the stage: the texture argument reads opaque white.
    {"missing_texture_reads_white",
     0xFF000000,
     0xFF336699,
     0xFFFFFFFF,
     0,
     0,
     BlendSrcAlpha,
     BlendInvSrcAlpha,
     {{0, S::ColorArg1, TaTexture},
      {0, S::ColorArg2, TaDiffuse},
      {0, S::ColorOp, TopModulate},
      {0, S::AlphaArg1, TaTexture},
      {0, S::AlphaArg2, TaDiffuse},
      {0, S::AlphaOp, TopModulate}},
     {0x33, 0x66, 0x99}},
    // Colour operation of stage 0 disabled: the diffuse colour comes through.
    {"stage0_disabled_gives_diffuse",
     0xFF000000,
     0xFF805020,
     0xFFFFFFFF,
     0xFFFFFFFF,
     0,
     BlendOne,
     BlendZero,
     {{0, S::ColorOp, TopDisable}},
     {0x80, 0x50, 0x20}},
};

// The row names become test names, so each has to be unique and free of spaces and dashes.
INSTANTIATE_TEST_SUITE_P(Ops, GlCombinerTest, ::testing::ValuesIn(kCombinerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- preparation -----------------------------------------------------------------------------

TEST_F(GlDeviceTest, PreparedDrawsBuildTheirProgramsAheadAndLeaveTheFrameAndTheStateAlone)
{
    Begin2D();
    device_->SetRenderState(RenderState::AlphaBlendEnable, 1);
    // Cleared before the preparation, so that anything the preparation painted would still be
    // visible in the corner pixel read at the end.
    device_->Clear(ClearTarget, 0xFF203040, 1.0f, 0);
    textures_.push_back(SolidTexture(Format::A8R8G8B8, 0xFFC86432, 4));
    device_->SetTexture(0, textures_.back().get());
    device_->SetTextureStageState(0, StageState::ColorArg1, TaTexture);
    device_->SetTextureStageState(0, StageState::ColorArg2, TaDiffuse);
    device_->SetTextureStageState(0, StageState::ColorOp, TopModulate);
    // Describes the draw made further down. What is not named keeps the defaults of DrawSetup and
    // has to agree with the device too, or the draw would count as unprepared.
    DrawSetup setup;
    setup.fvf = kFvfSprite;
    setup.alphaBlend = true;
    setup.stages[0].colorArg2 = TaDiffuse;
    setup.stages[0].colorOp = TopModulate;
    // The list holds a pointer to the texture itself and not to its slot in textures_, so the
    // vector may grow below without harm.
    setup.stages[0].textures = {textures_.back().get()};
    // A second set-up with two stages and another vertex format, prepared in the same call.
    DrawSetup twoStages = setup;
    twoStages.fvf = kFvfLevel;
    twoStages.stages[1].colorOp = TopAddSigned2x;
    twoStages.stages[1].colorArg1 = TaCurrent;
    twoStages.stages[1].texCoordIndex = 1;
    // Made with a full chain, and given to stage 1 of a set-up that is prepared but never drawn.
    textures_.push_back(SolidTexture(Format::X8R8G8B8, 0xFF808080, 2, 0));
    twoStages.stages[1].textures = {textures_.back().get()};
    const DrawSetup setups[] = {setup, twoStages};

    // The test compares differences, so it does not depend on what the device had already built by
    // now.
    const PipelineStats before = device_->pipelineStats();
    ASSERT_EQ(device_->PrepareDraws(setups), Result::Ok);
    const PipelineStats prepared = device_->pipelineStats();
    // The set-ups differ in the number of stages and in the vertex format, so each needs its own
    // program and its own draw state.
    EXPECT_EQ(prepared.programs, before.programs + 2);
    EXPECT_EQ(prepared.drawStates, before.drawStates + 2);

    DrawQuad(16, 16, 48, 48, 0xFFFFFFFF);
    const ImageSurface frame = Frame();
    // Outside the quad the clear colour is untouched; inside, white vertices leave the texture's
    // colour as it is.
    EXPECT_TRUE(Near(At(frame, 4, 4), {0x20, 0x30, 0x40}));
    EXPECT_TRUE(Near(At(frame, 32, 32), {200, 100, 50}));
    // The program count stands where the preparation left it: the draw, and the present behind
    // Frame, had nothing more to build.
    EXPECT_EQ(device_->pipelineStats().programs, prepared.programs);
    EXPECT_EQ(device_->pipelineStats().unprepared, before.unprepared);
}

TEST_F(GlDeviceTest, ATextureMadeBetweenDrawsDoesNotTakeTheStagesUnit)
{
    Begin2D();
    device_->SetTextureStageState(0, StageState::ColorArg1, TaTexture);
    device_->SetTextureStageState(0, StageState::ColorOp, TopSelectArg1);
    textures_.push_back(SolidTexture(Format::A8R8G8B8, 0xFF0000FF));
    device_->SetTexture(0, textures_.back().get());
    // This draw puts the blue texture on the unit of stage 0. The next texture is created and
    // filled while that binding is in place.
    DrawQuad(0, 0, 32, 64, 0xFFFFFFFF);
    // Made and filled after the first draw (its upload picks a unit of its own), then drawn.
    textures_.push_back(SolidTexture(Format::A8R8G8B8, 0xFF00FF00));
    // The right half must come out green. Were the upload to disturb the stage's unit without the
    // device knowing, the device's idea of what is bound and the real binding could part, and this
    // draw would sample the wrong texture.
    device_->SetTexture(0, textures_.back().get());
    DrawQuad(32, 0, 64, 64, 0xFFFFFFFF);
    const ImageSurface frame = Frame();
    EXPECT_TRUE(Near(At(frame, 10, 30), {0, 0, 255}));
    EXPECT_TRUE(Near(At(frame, 50, 30), {0, 255, 0}));
}

// ---- geometry --------------------------------------------------------------------------------

struct CullCase {
    // A cull mode and which of the two triangles survives it.
    uint32_t cullMode;
    bool clockwiseDrawn;
    bool counterClockwiseDrawn;
};

class GlCullTest : public GlDeviceTest, public ::testing::WithParamInterface<CullCase> {};

TEST_P(GlCullTest, WindingDecides)
{
    Begin2D();
    device_->Clear(ClearTarget, 0xFF000000, 1.0f, 0);
    // Set after Begin2D, which turns culling off.
    device_->SetRenderState(RenderState::CullMode, GetParam().cullMode);
    device_->SetTextureStageState(0, StageState::ColorArg1, TaDiffuse);
    device_->SetTextureStageState(0, StageState::ColorOp, TopSelectArg1);
    // Left half: clockwise on screen (top-left, top-right, bottom-left). Right half: the reverse.
    const Color red = 0xFFFF0000;
    // Both triangles have the same colour and differ in the order of their corners on screen, so a
    // missing one can only be due to its winding.
    Upload(std::vector<SpriteVertex>{{-30, 30, 1, red, 0, 0},
                                     {-2, 30, 1, red, 0, 0},
                                     {-30, -30, 1, red, 0, 0},
                                     {2, 30, 1, red, 0, 0},
                                     {2, -30, 1, red, 0, 0},
                                     {30, 30, 1, red, 0, 0}},
           kFvfSprite);
    ASSERT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleList, 0, 2), Result::Ok);
    const ImageSurface frame = Frame();
    // Pixels (8, 8) and (40, 8) lie well inside the left and the right triangle. Comparing the
    // test of red with the flag checks both outcomes, drawn and culled.
    EXPECT_EQ(ToRgb(At(frame, 8, 8)).r == 255, GetParam().clockwiseDrawn);
    EXPECT_EQ(ToRgb(At(frame, 40, 8)).r == 255, GetParam().counterClockwiseDrawn);
}

// The modes name the winding that is removed: CullCcw keeps the clockwise triangle and CullCw the
// other.
INSTANTIATE_TEST_SUITE_P(Modes, GlCullTest,
                         ::testing::Values(CullCase{CullCcw, true, false}, CullCase{CullCw, false, true},
                                           CullCase{CullNone, true, true}));

TEST_F(GlDeviceTest, ViewportBandOfTheLargestModeIsWhereTheGameExpectsIt)
{
    // Done before the first upload, while there is no default-pool buffer that would make the
    // reset fail.
    ASSERT_EQ(device_->Reset(Params(1024, 768)), Result::Ok);
    device_->Clear(ClearTarget | ClearZBuffer, 0xFF000000, 1.0f, 0);
    // Height 1024 * 0.5625 = 576, Y = (768 - 576) / 2 = 96.
    ASSERT_EQ(device_->SetViewport(Viewport{0, 96, 1024, 576, 0.0f, 1.0f}), Result::Ok);
    device_->Clear(ClearTarget, 0xFF00FF00, 1.0f, 0); // clears the band only
    // The 2D layout (1024 x 768 units) squeezed into the band: a quad over its top quarter.
    Begin2D(1024, 768);
    device_->SetTextureStageState(0, StageState::ColorArg1, TaDiffuse);
    device_->SetTextureStageState(0, StageState::ColorOp, TopSelectArg1);
    // Rows 0 to 192 of 768 are a quarter of the layout. In the band this becomes 576 / 4 = 144
    // rows, from 96 up to but not including 240.
    Upload(Quad(0, 0, 1024, 192, 0xFFFF0000, 1024, 768), kFvfSprite);
    ASSERT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::Ok);
    const ImageSurface frame = Frame();
    ASSERT_EQ(frame.width, 1024u);
    ASSERT_EQ(frame.height, 768u);
    // Each edge is checked by the two rows beside it: 95 and 96 at the top of the band, 239 and
    // 240 below the quad, 671 and 672 at the end, as 96 + 576 = 672. A shift by a single row fails
    // one of them.
    EXPECT_TRUE(Near(At(frame, 500, 95), {0, 0, 0}));
    EXPECT_TRUE(Near(At(frame, 500, 96), {255, 0, 0})); // top quarter of the layout = 144 rows of the band
    EXPECT_TRUE(Near(At(frame, 500, 239), {255, 0, 0}));
    EXPECT_TRUE(Near(At(frame, 500, 240), {0, 255, 0}));
    EXPECT_TRUE(Near(At(frame, 500, 671), {0, 255, 0}));
    EXPECT_TRUE(Near(At(frame, 500, 672), {0, 0, 0}));
    // The first and last columns show that the band takes the full width.
    EXPECT_TRUE(Near(At(frame, 0, 400), {0, 255, 0}));
    EXPECT_TRUE(Near(At(frame, 1023, 400), {0, 255, 0}));
}

TEST_F(GlDeviceTest, PanelEdgesArePixelExact)
{
    Begin2D();
    device_->Clear(ClearTarget, 0xFF000000, 1.0f, 0);
    device_->SetTextureStageState(0, StageState::ColorArg1, TaDiffuse);
    device_->SetTextureStageState(0, StageState::ColorOp, TopSelectArg1);
    DrawQuad(10, 20, 26, 41, 0xFFFFFFFF); // 16 x 21 pixels
    const ImageSurface frame = Frame();
    uint32_t lit = 0;
    // The count alone would accept a rectangle of the right size in the wrong place, so the
    // corners are checked as well. The last lit pixel is (25, 40), as x1 = 26 and y1 = 41 are
    // outside.
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x)
            lit += ToRgb(At(frame, x, y)).r == 255;
    EXPECT_EQ(lit, 16u * 21u);
    EXPECT_EQ(ToRgb(At(frame, 10, 20)).r, 255);
    EXPECT_EQ(ToRgb(At(frame, 25, 40)).r, 255);
    EXPECT_EQ(ToRgb(At(frame, 9, 20)).r, 0);
    EXPECT_EQ(ToRgb(At(frame, 26, 40)).r, 0);
}

TEST_F(GlDeviceTest, PointSampledPanelTexelsMapOneToOne)
{
    // A 4 x 1 texture of four colours drawn 4 x 1 pixels with point filtering.
    TexturePtr t;
    ASSERT_EQ(device_->CreateTexture(4, 1, 1, 0, Format::X8R8G8B8, Pool::Managed, &t), Result::Ok);
    LockedRect locked;
    ASSERT_EQ(t->LockRect(0, &locked, 0), Result::Ok);
    const uint32_t texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    // There is one row, so the pitch plays no part and a single copy is enough.
    std::memcpy(locked.bits, texels, sizeof texels);
    ASSERT_EQ(t->UnlockRect(0), Result::Ok);
    Begin2D();
    device_->Clear(ClearTarget, 0xFF000000, 1.0f, 0);
    device_->SetTexture(0, t.get());
    device_->SetTextureStageState(0, StageState::ColorArg1, TaTexture);
    device_->SetTextureStageState(0, StageState::ColorOp, TopSelectArg1);
    device_->SetTextureStageState(0, StageState::MagFilter, TexfPoint);
    device_->SetTextureStageState(0, StageState::MinFilter, TexfPoint);
    // Pixel 8 has its centre at u = 0.5 / 4 = 0.125, the middle of the first texel, and each
    // further pixel moves one texel on. A shift of half a pixel would land on the border between
    // two texels.
    DrawQuad(8, 8, 12, 9, 0xFFFFFFFF);
    const ImageSurface frame = Frame();
    // Compares whole values, so the picture read back has to carry 0xFF in its top byte like the
    // texels.
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(At(frame, 8 + i, 8), texels[i]) << "texel " << i;
}

TEST_F(GlDeviceTest, StageReadsTheCoordinateSetItIsGiven)
{
    // Texture: red texel | green texel. Coordinate set 0 points at the red one, set 1 at the green.
    TexturePtr t;
    ASSERT_EQ(device_->CreateTexture(2, 1, 1, 0, Format::X8R8G8B8, Pool::Managed, &t), Result::Ok);
    LockedRect locked;
    ASSERT_EQ(t->LockRect(0, &locked, 0), Result::Ok);
    const uint32_t texels[2] = {0xFFFF0000, 0xFF00FF00};
    std::memcpy(locked.bits, texels, sizeof texels);
    ASSERT_EQ(t->UnlockRect(0), Result::Ok);
    for (uint32_t set : {0u, 1u}) {
        Begin2D();
        device_->SetTexture(0, t.get());
        device_->SetTextureStageState(0, StageState::ColorArg1, TaTexture);
        device_->SetTextureStageState(0, StageState::ColorOp, TopSelectArg1);
        // The only state that differs between the rounds, so the other colour in the second round
        // comes from the other set.
        device_->SetTextureStageState(0, StageState::TexCoordIndex, set);
        const float h = kW / 2.0f;
        // All corners carry the same coordinates, so each pixel reads one spot: u = 0.25 is the
        // centre of the first texel and 0.75 that of the second. At a texel's centre point and
        // linear filtering agree, so the filter does not matter here.
        Upload(std::vector<Tex2Vertex>{{-h, -h, 0.5f, 0.25f, 0.5f, 0.75f, 0.5f},
                                       {-h, h, 0.5f, 0.25f, 0.5f, 0.75f, 0.5f},
                                       {h, -h, 0.5f, 0.25f, 0.5f, 0.75f, 0.5f},
                                       {h, h, 0.5f, 0.25f, 0.5f, 0.75f, 0.5f}},
               kFvfLevel);
        ASSERT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::Ok);
        const ImageSurface frame = Frame();
        EXPECT_EQ(At(frame, 20, 20), texels[set]) << "set " << set;
    }
}

TEST_F(GlDeviceTest, LinearFilterBlendsWherePointFilterPicks)
{
    TexturePtr t;
    ASSERT_EQ(device_->CreateTexture(2, 1, 1, 0, Format::X8R8G8B8, Pool::Managed, &t), Result::Ok);
    LockedRect locked;
    ASSERT_EQ(t->LockRect(0, &locked, 0), Result::Ok);
    const uint32_t texels[2] = {0xFF000000, 0xFFFFFFFF};
    std::memcpy(locked.bits, texels, sizeof texels);
    ASSERT_EQ(t->UnlockRect(0), Result::Ok);
    for (uint32_t filter : {uint32_t(TexfPoint), uint32_t(TexfLinear)}) {
        Begin2D();
        device_->SetTexture(0, t.get());
        device_->SetTextureStageState(0, StageState::ColorArg1, TaTexture);
        device_->SetTextureStageState(0, StageState::ColorOp, TopSelectArg1);
        device_->SetTextureStageState(0, StageState::MagFilter, filter);
        // The two texels are stretched over 64 pixels, so the texture is magnified and MagFilter
        // is the filter in use.
        DrawQuad(0, 0, kW, kH, 0xFFFFFFFF);
        const ImageSurface frame = Frame();
        // Pixel 31 samples u = 31.5 / 64, just left of the seam between the two texels.
        const int middle = ToRgb(At(frame, 31, 10)).r;
        // In texels, u = 31.5 / 64 is 0.984. Point filtering is still in the black texel. Linear
        // filtering measures from the black centre at 0.5, so white has a share of 0.484, and
        // 0.484 * 255 is about 124.
        if (filter == TexfPoint)
            EXPECT_EQ(middle, 0);
        else
            EXPECT_NEAR(middle, 124, 3);
    }
}

TEST_F(GlDeviceTest, WorldPointLandsOnThePixelPredictedByHand)
{
    // Camera at (5, 2, -10) looking along +z; 90 degree vertical field, aspect 1. The point
    // (15, 7, 90) is (10, 5, 100) from the eye: x = 10 / 100 = 0.1, y = 0.05 in the projection
    // cube, so it lands on pixel ((0.1 + 1) / 2 * 64, (1 - 0.05) / 2 * 64) = (35.2, 30.4): (35, 30).
    device_->SetTransform(TransformState::View, MatrixLookAtLH({5, 2, -10}, {5, 2, 0}, {0, 1, 0}));
    // The angle is 90 degrees in radians, whose half has a tangent of 1, so x and y are simply
    // divided by the distance. At 100 units the point lies between the planes at 5 and 10000.
    device_->SetTransform(TransformState::Projection, MatrixPerspectiveFovLH(1.5707964f, 1.0f, 5.0f, 10000.0f));
    device_->SetRenderState(RenderState::ZEnable, ZbTrue);
    device_->Clear(ClearTarget | ClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetTextureStageState(0, StageState::ColorArg1, TaDiffuse);
    device_->SetTextureStageState(0, StageState::ColorOp, TopSelectArg1);
    Upload(std::vector<SpriteVertex>{{15, 7, 90, 0xFFFFFFFF, 0, 0}}, kFvfSprite);
    ASSERT_EQ(device_->DrawPrimitive(PrimitiveType::PointList, 0, 1), Result::Ok);
    const ImageSurface frame = Frame();
    EXPECT_EQ(ToRgb(At(frame, 35, 30)).r, 255);
    // The four neighbours are black, which shows that the point is one pixel wide and did not land
    // a pixel off. The channels are not negative, so a sum of 0 means that each is 0.
    EXPECT_EQ(ToRgb(At(frame, 34, 30)).r + ToRgb(At(frame, 36, 30)).r + ToRgb(At(frame, 35, 29)).r +
                  ToRgb(At(frame, 35, 31)).r,
              0);
}

TEST_F(GlDeviceTest, DepthRunsFromZeroAtTheNearPlane)
{
    // Two overlapping quads: z = 0.25 drawn first, then z = 0.75 behind it; then a third at z = 0.9
    // with depth writes off over an empty area followed by one at z = 0.95 that must still pass.
    device_->SetTransform(TransformState::Projection, MatrixOrthoLH(float(kW), float(kH), 0.0f, 1.0f));
    device_->SetRenderState(RenderState::ZEnable, ZbTrue);
    device_->SetRenderState(RenderState::CullMode, CullNone);
    device_->Clear(ClearTarget | ClearZBuffer, 0xFF000000, 1.0f, 0);
    device_->SetTextureStageState(0, StageState::ColorArg1, TaDiffuse);
    device_->SetTextureStageState(0, StageState::ColorOp, TopSelectArg1);
    auto quad = [&](float x0, float x1, float z, Color c) {
        // Quad puts its corners at z = 1, so the depth is replaced before the upload.
        std::vector<SpriteVertex> v = Quad(x0, 0, x1, 32, c);
        for (auto& p : v)
            p.z = z;
        Upload(v, kFvfSprite);
        ASSERT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::Ok);
    };
    // Passes against the cleared depth of 1 and stores 0.25. The green quad at 0.75 then fails the
    // test although it is drawn later.
    quad(0, 32, 0.25f, 0xFFFF0000);
    quad(0, 32, 0.75f, 0xFF00FF00);
    device_->SetRenderState(RenderState::ZWriteEnable, 0);
    // Drawn but not stored, so the depth here is still 1 and yellow at 0.95 passes. Had 0.9 been
    // stored, the area would stay blue.
    quad(32, 64, 0.9f, 0xFF0000FF);
    device_->SetRenderState(RenderState::ZWriteEnable, 1);
    quad(32, 64, 0.95f, 0xFFFFFF00);
    const ImageSurface frame = Frame();
    EXPECT_TRUE(Near(At(frame, 16, 16), {255, 0, 0}));
    EXPECT_TRUE(Near(At(frame, 48, 16), {255, 255, 0}));
}

TEST_F(GlDeviceTest, WireframeDrawsOnlyEdges)
{
    Begin2D();
    device_->Clear(ClearTarget, 0xFF000000, 1.0f, 0);
    device_->SetTextureStageState(0, StageState::ColorArg1, TaDiffuse);
    device_->SetTextureStageState(0, StageState::ColorOp, TopSelectArg1);
    device_->SetRenderState(RenderState::FillMode, FillWireframe);
    DrawQuad(8, 8, 56, 56, 0xFFFFFFFF);
    const ImageSurface frame = Frame();
    // Chosen away from the outline and also from the diagonal where the two triangles meet, since
    // wireframe draws that as well.
    EXPECT_EQ(ToRgb(At(frame, 20, 40)).r, 0);
    // The edge x = 8 lies between two pixel columns; the line lands on one of them.
    uint32_t litOnLeftEdge = 0;
    // 44 rows are looked at, clear of the corners at 8 and 56. Asking for more than 40 leaves room
    // for a few gaps, and either column counts.
    for (uint32_t y = 10; y < 54; ++y)
        litOnLeftEdge += (ToRgb(At(frame, 7, y)).r | ToRgb(At(frame, 8, y)).r) == 255;
    EXPECT_GT(litOnLeftEdge, 40u);
}

TEST_F(GlDeviceTest, FlatShadingTakesTheLastVertexColourAndGouraudBlends)
{
    // One triangle over the whole frame with red, green and blue corners: flat shading shows the
    // last vertex's blue everywhere, Gouraud shading a mix of the three inside.
    Begin2D();
    device_->SetTextureStageState(0, StageState::ColorArg1, TaDiffuse);
    device_->SetTextureStageState(0, StageState::ColorOp, TopSelectArg1);
    const float l = -float(kW) / 2, b = -float(kH) / 2;
    // The legs are three times the frame's sides, so the whole frame lies inside the triangle, its
    // far corner included. Blue has at most a third of the weight within the frame, about 85 of
    // 255, which keeps the smooth result far below the limit of 250.
    const std::vector<SpriteVertex> triangle = {{l, b, 1.0f, 0xFFFF0000, 0, 0},
                                                {l, b + 3.0f * kH, 1.0f, 0xFF00FF00, 0, 0},
                                                {l + 3.0f * kW, b, 1.0f, 0xFF0000FF, 0, 0}};
    // Flat comes back after Gouraud to show that the mode can be switched both ways on one device
    // and does not stick.
    const struct {
        uint32_t mode;
        bool flat;
    } cases[] = {{ShadeFlat, true}, {ShadeGouraud, false}, {ShadeFlat, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flat ? "flat" : "Gouraud");
        device_->Clear(ClearTarget, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(device_->SetRenderState(RenderState::ShadeMode, c.mode), Result::Ok);
        Upload(triangle, kFvfSprite);
        ASSERT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::Ok);
        const ImageSurface frame = Frame();
        for (const auto& [x, y] : {std::pair{2u, 2u}, std::pair{32u, 32u}, std::pair{60u, 5u}}) {
            const Rgb got = ToRgb(At(frame, x, y));
            if (c.flat) {
                // Tolerance 0, because nothing is interpolated: each pixel must be exactly the
                // last vertex's colour.
                EXPECT_TRUE(Near(At(frame, x, y), {0, 0, 255}, 0)) << x << "," << y;
            } else {
                EXPECT_LT(got.b, 250) << x << "," << y;
                EXPECT_GT(got.r + got.g, 0) << x << "," << y;
            }
        }
    }
    // The values just outside the two modes are refused at the call.
    EXPECT_EQ(device_->SetRenderState(RenderState::ShadeMode, 0), Result::InvalidCall);
    EXPECT_EQ(device_->SetRenderState(RenderState::ShadeMode, 3), Result::InvalidCall);
}

TEST_F(GlDeviceTest, MipChainIsRegeneratedAfterALock)
{
    // A 16 x 16 texture with its full chain, rewritten through a lock: drawn minified to 2 x 2
    // pixels with a mip filter, the small levels must show the new texels, not the old ones.
    TexturePtr t = SolidTexture(Format::X8R8G8B8, 0xFF0000FF, 16, 0);
    // Sides of 16, 8, 4, 2 and 1.
    ASSERT_EQ(t->levelCount(), 5u);
    LockedRect locked;
    ASSERT_EQ(t->LockRect(0, &locked, 0), Result::Ok);
    for (uint32_t y = 0; y < 16; ++y) {
        // The fill made by SolidTexture was a first lock and built a blue chain, so this second
        // lock has something stale to replace.
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch);
        for (uint32_t x = 0; x < 16; ++x)
            row[x] = 0xFFFF0000;
    }
    ASSERT_EQ(t->UnlockRect(0), Result::Ok);
    Begin2D();
    device_->Clear(ClearTarget, 0xFF000000, 1.0f, 0);
    device_->SetTexture(0, t.get());
    device_->SetTextureStageState(0, StageState::ColorArg1, TaTexture);
    device_->SetTextureStageState(0, StageState::ColorOp, TopSelectArg1);
    device_->SetTextureStageState(0, StageState::MinFilter, TexfLinear);
    device_->SetTextureStageState(0, StageState::MipFilter, TexfPoint);
    // Two pixels span 16 texels, 8 for each pixel, and log2(8) = 3 selects the 2 x 2 level. That
    // level was not written by hand, so red there proves that the chain was made again.
    DrawQuad(4, 4, 6, 6, 0xFFFFFFFF);
    const ImageSurface frame = Frame();
    EXPECT_TRUE(Near(At(frame, 4, 4), {255, 0, 0}));
}

TEST_F(GlDeviceTest, TheMipFilterChangesNoPixelWhereEveryTexelIsMagnified)
{
    // An 8 x 8 checkerboard with its chain (the small levels average to grey), on a quad tilted
    // away from a perspective camera: near, every texel spans several pixels and both filters read
    // the top level alone; far, the chain shows (which proves the comparison can see it).
    TexturePtr t;
    ASSERT_EQ(device_->CreateTexture(8, 8, 0, 0, Format::X8R8G8B8, Pool::Managed, &t), Result::Ok);
    ASSERT_EQ(t->levelCount(), 4u);
    LockedRect locked;
    ASSERT_EQ(t->LockRect(0, &locked, 0), Result::Ok);
    for (uint32_t y = 0; y < 8; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch);
        // Neighbours alternate, so each smaller level averages to grey. Any share taken from the
        // chain therefore changes the pixels.
        for (uint32_t x = 0; x < 8; ++x)
            row[x] = (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000;
    }
    ASSERT_EQ(t->UnlockRect(0), Result::Ok);
    device_->SetTransform(TransformState::View, MatrixLookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0}));
    device_->SetTransform(TransformState::Projection, MatrixPerspectiveFovLH(1.5707964f, 1.0f, 1.0f, 1000.0f));
    device_->SetRenderState(RenderState::ZEnable, ZbFalse);
    device_->SetRenderState(RenderState::CullMode, CullNone);
    device_->SetTexture(0, t.get());
    device_->SetTextureStageState(0, StageState::ColorArg1, TaTexture);
    device_->SetTextureStageState(0, StageState::ColorOp, TopSelectArg1);
    device_->SetTextureStageState(0, StageState::MagFilter, TexfLinear);
    device_->SetTextureStageState(0, StageState::MinFilter, TexfLinear);
    // Sets the mip filter and clears on each call, so a picture does not depend on the one before
    // it. It uses expectations because it returns the pixels.
    auto draw = [&](float depth, uint32_t mipFilter) {
        device_->SetTextureStageState(0, StageState::MipFilter, mipFilter);
        // Neither black, white nor grey, so the background cannot be mistaken for the texture.
        device_->Clear(ClearTarget, 0xFF804020, 1.0f, 0);
        // Its bottom edge nearer than its top.
        const float h = 6.0f, lean = 4.0f;
        Upload(std::vector<SpriteVertex>{{-h, -h, depth - lean, 0xFFFFFFFF, 0, 1},
                                         {-h, h, depth + lean, 0xFFFFFFFF, 0, 0},
                                         {h, -h, depth - lean, 0xFFFFFFFF, 1, 1},
                                         {h, h, depth + lean, 0xFFFFFFFF, 1, 0}},
               kFvfSprite);
        EXPECT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::Ok);
        return Frame().pixels;
    };
    // From the camera at z = -10 the quad is 6 to 14 units away. A texel is 12 / 8 = 1.5 units
    // wide, and 32 * 1.5 / 14 is more than 3 pixels even at the far edge, so the top level serves
    // throughout.
    EXPECT_EQ(draw(0.0f, TexfLinear), draw(0.0f, TexfNone)) << "magnified";
    // At about 210 units a texel covers 32 * 1.5 / 210 = 0.23 of a pixel, so over four texels meet
    // in one pixel and the chain comes into play.
    EXPECT_NE(draw(200.0f, TexfLinear), draw(200.0f, TexfNone)) << "minified";
}

TEST_F(GlDeviceTest, R5G6B5TextureLockUsesItsOwnFormat)
{
    TexturePtr t;
    ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, Format::R5G6B5, Pool::Managed, &t), Result::Ok);
    LockedRect locked;
    ASSERT_EQ(t->LockRect(0, &locked, 0), Result::Ok);
    // Two texels of 2 bytes each with no padding. A lock that handed out 32-bit texels would
    // report 8.
    EXPECT_EQ(locked.pitch, 4);
    const uint16_t texel = (31 << 11) | (32 << 5) | 0; // full red, half green
    for (int i = 0; i < 2; ++i) {
        std::memcpy(static_cast<uint8_t*>(locked.bits) + i * locked.pitch, &texel, 2);
        std::memcpy(static_cast<uint8_t*>(locked.bits) + i * locked.pitch + 2, &texel, 2);
    }
    ASSERT_EQ(t->UnlockRect(0), Result::Ok);
    Begin2D();
    device_->SetTexture(0, t.get());
    device_->SetTextureStageState(0, StageState::ColorArg1, TaTexture);
    device_->SetTextureStageState(0, StageState::ColorOp, TopSelectArg1);
    DrawQuad(0, 0, kW, kH, 0xFFFFFFFF);
    const ImageSurface frame = Frame();
    // Green 32 of 63 expands to 32 * 255 / 63 = 129.5. The tolerance is wider than usual because
    // of the few bits.
    EXPECT_TRUE(Near(At(frame, 30, 30), {255, 130, 0}, 3));
}

// ---- buffers ---------------------------------------------------------------------------------

TEST_F(GlDeviceTest, NoOverwriteAppendKeepsWhatAnEarlierDrawUsed)
{
    Begin2D();
    device_->Clear(ClearTarget, 0xFF000000, 1.0f, 0);
    device_->SetTextureStageState(0, StageState::ColorArg1, TaDiffuse);
    device_->SetTextureStageState(0, StageState::ColorOp, TopSelectArg1);
    VertexBufferPtr vb;
    // Room for three slots of four vertices, 96 bytes each. The test uses a buffer of its own
    // because Upload discards each time.
    ASSERT_EQ(device_->CreateVertexBuffer(4 * 3 * 24, UsageDynamic | UsageWriteOnly, kFvfSprite, Pool::Default, &vb),
              Result::Ok);
    // Bound once for all three draws, so the binding has to follow the buffer to its new storage
    // after the second discard.
    device_->SetStreamSource(0, vb.get(), 24);
    device_->SetVertexFormat(kFvfSprite);
    auto write = [&](uint32_t slot, const std::vector<SpriteVertex>& q, uint32_t flags) {
        void* p = nullptr;
        ASSERT_EQ(vb->Lock(slot * 96, 96, &p, flags), Result::Ok);
        std::memcpy(p, q.data(), 96);
        ASSERT_EQ(vb->Unlock(), Result::Ok);
    };
    write(0, Quad(0, 0, 21, 64, 0xFFFF0000), LockDiscard);
    ASSERT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::Ok);
    // LockNoOverwrite is a promise not to touch bytes that earlier draws use. Slot 1 starts at
    // byte 96, behind the red quad, so the promise holds.
    write(1, Quad(21, 0, 42, 64, 0xFF00FF00), LockNoOverwrite);
    // Start vertex 4 is the first of slot 1.
    ASSERT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleStrip, 4, 2), Result::Ok);
    // A discarding lock renews the storage: the two draws above keep their data.
    write(0, Quad(42, 0, 64, 64, 0xFF0000FF), LockDiscard);
    ASSERT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::Ok);
    const ImageSurface frame = Frame();
    // All three draws belong to one frame and are read back only now. Had the last write reached
    // the storage of the first draw, the left third would not be red.
    EXPECT_TRUE(Near(At(frame, 10, 30), {255, 0, 0}));
    EXPECT_TRUE(Near(At(frame, 30, 30), {0, 255, 0}));
    EXPECT_TRUE(Near(At(frame, 52, 30), {0, 0, 255}));
}

TEST_F(GlDeviceTest, IndexedDrawAddsTheBaseVertex)
{
    Begin2D();
    device_->Clear(ClearTarget, 0xFF000000, 1.0f, 0);
    device_->SetTextureStageState(0, StageState::ColorArg1, TaDiffuse);
    device_->SetTextureStageState(0, StageState::ColorOp, TopSelectArg1);
    // Vertices: a red quad (0-3) and a green quad (4-7); indices of one quad drawn with base 4.
    std::vector<SpriteVertex> v = Quad(0, 0, 32, 64, 0xFFFF0000);
    // Appended behind the red quad, so its corners are vertices 4 to 7.
    const std::vector<SpriteVertex> g = Quad(32, 0, 64, 64, 0xFF00FF00);
    v.insert(v.end(), g.begin(), g.end());
    Upload(v, kFvfSprite);
    IndexBufferPtr ib;
    ASSERT_EQ(device_->CreateIndexBuffer(12 * 2, UsageWriteOnly, Format::Index16, Pool::Default, &ib), Result::Ok);
    void* p = nullptr;
    // A size of 0 asks for the whole buffer, here 24 bytes.
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), Result::Ok);
    // The first six entries are filler that must not be read: with the base added they would point
    // to vertex 13 of 8. The other six are the two triangles of a quad.
    const uint16_t indices[12] = {9, 9, 9, 9, 9, 9, 0, 1, 2, 1, 3, 2};
    std::memcpy(p, indices, sizeof indices);
    ASSERT_EQ(ib->Unlock(), Result::Ok);
    device_->SetIndices(ib.get(), 4);
    // Starts at index 6 and draws two triangles. Indices 0 to 3 plus the base of 4 reach the green
    // quad; without the base the red one would appear on the left, which is why the left is
    // checked for black.
    ASSERT_EQ(device_->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 6, 2), Result::Ok);
    const ImageSurface frame = Frame();
    EXPECT_TRUE(Near(At(frame, 10, 30), {0, 0, 0}));
    EXPECT_TRUE(Near(At(frame, 50, 30), {0, 255, 0}));
}

// ---- device state ----------------------------------------------------------------------------

TEST_F(GlDeviceTest, LostDeviceIsRestoredWithItsBuffersRecreated)
{
    // In the managed pool, so it needs no release before the reset and is drawn afterwards with
    // its old contents.
    TexturePtr managed = SolidTexture(Format::X8R8G8B8, 0xFF00FF00);
    // Put into buffer_ by hand, in the default pool, to stand in the way of the reset further
    // down.
    ASSERT_EQ(device_->CreateVertexBuffer(1024, UsageDynamic | UsageWriteOnly, kFvfSprite, Pool::Default, &buffer_),
              Result::Ok);

    device_->SetForcedLoss(true);
    EXPECT_EQ(device_->TestCooperativeLevel(), Result::DeviceLost);
    EXPECT_EQ(device_->Present(), Result::DeviceLost);
    // While the loss lasts even a reset reports it. Once the loss ends the device asks for a reset
    // and does not recover by itself.
    EXPECT_EQ(device_->Reset(Params(kW, kH)), Result::DeviceLost);
    device_->SetForcedLoss(false);
    EXPECT_EQ(device_->TestCooperativeLevel(), Result::DeviceNotReset);
    // The default-pool buffer is still alive: the reset is refused and the device stays not-reset.
    EXPECT_EQ(device_->Reset(Params(kW, kH)), Result::InvalidCall);
    EXPECT_EQ(device_->TestCooperativeLevel(), Result::DeviceNotReset);
    // Releasing the last default-pool buffer is what lets the next reset succeed. It also makes
    // Upload create a new one later.
    buffer_.reset();
    ASSERT_EQ(device_->Reset(Params(kW, kH)), Result::Ok);
    EXPECT_EQ(device_->TestCooperativeLevel(), Result::Ok);
    // Every state is back to its default after the reset.
    EXPECT_EQ(device_->GetRenderState(RenderState::SrcBlend), uint32_t(BlendOne));

    // The reset dropped transforms, stage states and bindings, so all that the draw needs is set
    // again.
    Begin2D();
    device_->SetTexture(0, managed.get());
    device_->SetTextureStageState(0, StageState::ColorArg1, TaTexture);
    device_->SetTextureStageState(0, StageState::ColorOp, TopSelectArg1);
    DrawQuad(0, 0, kW, kH, 0xFFFFFFFF); // recreates the shared buffer
    const ImageSurface frame = Frame();
    EXPECT_TRUE(Near(At(frame, 32, 32), {0, 255, 0}));
}

TEST_F(GlDeviceTest, ResetAppliesSizeAndMultisampling)
{
    PresentParameters p = Params(48, 32);
    p.multiSampleType = MultiSample4;
    ASSERT_EQ(device_->Reset(p), Result::Ok);
    // The layout has to follow the new frame size, here and in Quad, or the edge would not fall at
    // column 24.
    Begin2D(48, 32);
    device_->Clear(ClearTarget, 0xFF000000, 1.0f, 0);
    device_->SetTextureStageState(0, StageState::ColorArg1, TaDiffuse);
    device_->SetTextureStageState(0, StageState::ColorOp, TopSelectArg1);
    Upload(Quad(0, 0, 24, 32, 0xFFFFFFFF, 48, 32), kFvfSprite);
    ASSERT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::Ok);
    const ImageSurface frame = Frame();
    // The capture has one value for each pixel of the frame, not one for each sample.
    ASSERT_EQ(frame.width, 48u);
    ASSERT_EQ(frame.height, 32u);
    // Both pixels are away from the edge at 24, so multisampling cannot give them a mixed colour.
    EXPECT_TRUE(Near(At(frame, 10, 10), {255, 255, 255}));
    EXPECT_TRUE(Near(At(frame, 40, 10), {0, 0, 0}));
}

TEST_F(GlDeviceTest, SwitchesToDesktopFullScreenAndBack)
{
    PresentParameters full = Params(320, 240);
    full.windowed = false;
    full.presentationInterval = PresentIntervalOne;
    ASSERT_EQ(device_->Reset(full), Result::Ok);
    EXPECT_TRUE(SDL_GetWindowFlags(window_.native()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    EXPECT_EQ(device_->TestCooperativeLevel(), Result::Ok);
    device_->Clear(ClearTarget, 0xFF102030, 1.0f, 0);
    ImageSurface frame = Frame();
    // The picture has the size of the back buffer asked for, whatever size the desktop is.
    ASSERT_EQ(frame.width, 320u);
    EXPECT_TRUE(Near(At(frame, 300, 200), {0x10, 0x20, 0x30}));
    ASSERT_EQ(device_->Reset(Params(kW, kH)), Result::Ok);
    // The SDL constant is a mask of more than one bit, and this asks for all of them to be clear,
    // so no kind of full screen is left.
    EXPECT_FALSE(SDL_GetWindowFlags(window_.native()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    device_->Clear(ClearTarget, 0xFF405060, 1.0f, 0);
    frame = Frame();
    ASSERT_EQ(frame.width, kW);
    EXPECT_TRUE(Near(At(frame, 3, 3), {0x40, 0x50, 0x60}));
}

// The window's surface keeps its first size under the headless video driver, so the wide window
// is made wide from the start.
class GlWideWindowTest : public GlDeviceTest {
protected:
    // Runs before SetUp, which reads these members when it creates the window.
    GlWideWindowTest()
    {
        windowWidth_ = 200;
        windowHeight_ = 100;
    }
};

TEST_F(GlWideWindowTest, PresentLetterboxesIntoAWindowOfAnotherAspect)
{
    // A 64 x 64 frame in a 200 x 100 window: 100 x 100 in the middle, black bars of 50 on each side.
    int dw = 0, dh = 0;
    // Checks the ground the numbers below stand on: they are drawable pixels, which on some
    // displays differ from the window's size.
    SDL_GL_GetDrawableSize(window_.native(), &dw, &dh);
    ASSERT_EQ(dw, 200);
    ASSERT_EQ(dh, 100);
    Begin2D();
    device_->Clear(ClearTarget, 0xFFFFFFFF, 1.0f, 0);
    ASSERT_EQ(device_->Present(), Result::Ok);
    // Reads the window's own framebuffer. Frame would return the 64 x 64 picture, where the bars
    // cannot be seen.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    std::vector<uint8_t> rgba(200 * 100 * 4);
    glReadPixels(0, 0, 200, 100, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // OpenGL counts rows from the bottom, but the rows used here, 0, 50 and 99, expect the same
    // colours either way up.
    auto red = [&](int x, int y) { return rgba[(size_t(y) * 200 + x) * 4]; };

    // The scale is the smaller of 200 / 64 and 100 / 64, so 64 becomes 100 and columns 50 to 149
    // hold the picture. The columns on both sides of each border are checked, and rows 0 and 99
    // show that there are no bars above or below.
    EXPECT_EQ(red(10, 50), 0);
    EXPECT_EQ(red(49, 50), 0);
    EXPECT_EQ(red(50, 50), 255);
    EXPECT_EQ(red(149, 50), 255);
    EXPECT_EQ(red(150, 50), 0);
    EXPECT_EQ(red(190, 50), 0);
    EXPECT_EQ(red(100, 0), 255);
    EXPECT_EQ(red(100, 99), 255);
}

TEST_F(GlDeviceTest, ReportsTheAdapterAndItsModes)
{
    AdapterIdentifier id;
    ASSERT_EQ(system_->GetAdapterIdentifier(0, &id), Result::Ok);
    // glGetString needs a current OpenGL context, which the fixture has set up, and the test asks
    // the driver directly to have something independent to compare with.
    EXPECT_EQ(id.description, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    Caps caps;
    ASSERT_EQ(system_->GetDeviceCaps(0, DeviceType::Hal, &caps), Result::Ok);
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    EXPECT_EQ(caps.maxTextureWidth, uint32_t(maxTexture));
    EXPECT_EQ(caps.maxTextureBlendStages, 8u);
    EXPECT_TRUE(caps.textureOpCaps & caps::kOpAddSigned2x);
    EXPECT_TRUE(caps.devCaps & caps::kHwRasterization);
    ASSERT_EQ(system_->GetAdapterModeCount(0), 8u);
    DisplayMode mode;
    // Index 7 is the last of the eight modes.
    ASSERT_EQ(system_->EnumAdapterModes(0, 7, &mode), Result::Ok);
    EXPECT_EQ(mode.width, 1024u);
    EXPECT_EQ(mode.format, Format::X8R8G8B8);
    ASSERT_EQ(system_->GetAdapterDisplayMode(0, &mode), Result::Ok);
    EXPECT_GT(mode.width, 0u);
    for (Format depth : {Format::D16, Format::D24X8, Format::D32}) {
        // The answer is put to the test right after: a format reported as usable must also carry a
        // reset.
        EXPECT_EQ(system_->CheckDeviceFormat(0, DeviceType::Hal, Format::X8R8G8B8, UsageDepthStencil,
                                             ResourceType::Surface, depth),
                  Result::Ok);
        PresentParameters p = Params(kW, kH);
        p.autoDepthStencilFormat = depth;
        // Works three times in a row because this test creates no default-pool buffer. The number
        // in the message tells which format failed.
        EXPECT_EQ(device_->Reset(p), Result::Ok) << int(depth);
    }
}

} // namespace
