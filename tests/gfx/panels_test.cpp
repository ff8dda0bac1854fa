// The panel engine on the recording device: placement of panels, text arithmetic, the draw states,
// the table limit, and the buffers around a device reset.

#include "game/render/device_setup.h"
#include "tests/gfx/panels_fixture.h"

#include <cstring>
#include <string>

namespace gfx = platform::gfx;

namespace {

struct Corner {
    float x, y, u, v;
};

// Checks the four vertices of one panel, which start at 4 * id. They run bottom left, top left,
// bottom right, top right, the order in which a triangle strip forms a rectangle. Positions are
// relative to the screen centre with y up, while v is 0 at the top. Floats are compared exactly,
// which works because panel edges lie on whole pixels.
void ExpectQuad(const std::vector<SpriteVertex>& v, int id, float left, float right, float top, float bottom,
                gfx::Color colour)
{
    // Guards the indexing below: id 1 needs at least 8 vertices. A failure here leaves the helper,
    // not the calling test.
    ASSERT_GE(v.size(), static_cast<std::size_t>(4 * id + 4));
    const Corner expected[4] = {{left, bottom, 0, 1}, {left, top, 0, 0}, {right, bottom, 1, 1}, {right, top, 1, 0}};
    for (int k = 0; k < 4; ++k) {
        const SpriteVertex& s = v[4 * id + k];
        SCOPED_TRACE(testing::Message() << "vertex " << 4 * id + k);
        EXPECT_EQ(s.x, expected[k].x);
        EXPECT_EQ(s.y, expected[k].y);
        EXPECT_EQ(s.z, 1.0f);
        EXPECT_EQ(s.u, expected[k].u);
        EXPECT_EQ(s.v, expected[k].v);
        EXPECT_EQ(s.colour, colour);
    }
}

// ---- panels -------------------------------------------------------------------------------------

struct PlacementCase {
    const char* name;
    int32_t screenWidth, screenHeight;
    int32_t x, y, width, height;
    float left, right, top, bottom; // relative to the screen centre, y up
};

TEST(PanelPlacement, EdgesAndCentreOfTheScreen)
{
    // The rule behind the numbers is left = x - W / 2, top = H / 2 + y and bottom = top - height,
    // with integer halves. For the crosshair on 640 x 480 this gives 312 - 320 = -8, 240 - 230 =
    // 10 and 10 - 21 = -11. On a 641 x 481 screen the halves are 320 and 240, so the extra pixel
    // falls on the right and the bottom.
    const PlacementCase cases[] = {
        {"touching the top", 640, 480, 0, 0, 100, 50, -320, -220, 240, 190},
        {"touching the bottom (y = 46 - H)", 640, 480, 0, 46 - 480, 640, 46, -320, 320, -194, -240},
        {"crosshair centred", 640, 480, 640 / 2 - 8, 10 - 480 / 2, 16, 21, -8, 8, 10, -11},
        {"crosshair at 1024x768", 1024, 768, 1024 / 2 - 8, 10 - 768 / 2, 16, 21, -8, 8, 10, -11},
        {"odd width: integer halves", 641, 481, 0, 0, 641, 481, -320, 321, 240, -241},
        {"100 pixels down", 800, 600, 50, -100, 10, 10, -350, -340, 200, 190},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case. Its constructor resets Setup(), so the screen size has to be
        // assigned after it.
        LoggedTest log;
        ::Setup().screenWidth = c.screenWidth;
        ::Setup().screenHeight = c.screenHeight;
        auto device = gfx::CreateRecordingDevice({});
        // Declared after the device and therefore destroyed before it, as the engine keeps only a
        // raw pointer.
        PanelEngine panels(device.get(), c.screenWidth, c.screenHeight);
        panels.CreatePanel(1, 2, 3, 4, 0xFF000000); // a first panel, so the case is id 1
        ASSERT_EQ(panels.CreatePanel(c.x, c.y, c.width, c.height, 0xFF102030), 1);
        panels.BeginPanels();
        ExpectQuad(VerticesOf(device->state().streamSource), 1, c.left, c.right, c.top, c.bottom, 0xFF102030);
    }
}

TEST_F(PanelTest, ConstructionCreatesBothBuffersAndLogs)
{
    auto creates = CallsOf(gfx::CallKind::CreateVertexBuffer);
    ASSERT_EQ(creates.size(), 2u);
    // 40 panels of 4 vertices at 24 bytes each.
    EXPECT_EQ(creates[0].args[0], 3840u);
    EXPECT_EQ(creates[0].args[1], uint32_t{gfx::UsageWriteOnly});
    EXPECT_EQ(creates[0].args[2], gfx::kFvfSprite);
    // 200 glyphs of 6 vertices at 24 bytes each; this is the limit at which long texts are cut.
    EXPECT_EQ(creates[1].args[0], 28800u);
    EXPECT_EQ(creates[1].args[1], uint32_t{gfx::UsageWriteOnly | gfx::UsageDynamic});
    // Both buffers live in the default pool, which is why they have to be released and rebuilt
    // around a device reset.
    EXPECT_EQ(device->defaultPoolResourceCount(), 2u);
    EXPECT_EQ(log.Texts('I'), (std::vector<std::string>{"Inicializace 2D panel enginu...",
                                                        "&nbsp;&nbsp;&nbsp;&nbsp;Panel engine byl spusten."}));
}

TEST_F(PanelTest, FortyPanelsAndNoMore)
{
    // Ids are handed out in order from 0. Panel i has x = i and width 5, so the last one, id 39,
    // spans -281 to -276 around the screen centre.
    for (int i = 0; i < kMaxPanels; ++i)
        ASSERT_EQ(panels->CreatePanel(i, 0, 5, 6, 0xFFFFFFFF), i);
    log.Mark();
    // The refused request leaves two traces, an information row with the id it would have had and
    // an error row, while the panel count stays at 40.
    EXPECT_EQ(panels->CreatePanel(0, 0, 5, 6, 0xFFFFFFFF), kNoPanel);
    EXPECT_EQ(panels->panelCount(), kMaxPanels);
    EXPECT_EQ(log.Texts('I'), (std::vector<std::string>{"Novy panel (5 x 6), id=40"}));
    EXPECT_EQ(log.Texts('E'), (std::vector<std::string>{"Pocet panelu prekrocil 40."}));
    // The failure id is harmless wherever the caller passes it on.
    device->ClearCalls();
    panels->DrawPanel(kNoPanel, false, 0, false);
    panels->BeginText(kNoPanel, false, false);
    panels->PrintText("ab", kNoPanel, 0, 0, 255, 255, 255, 1, 1, false);
    panels->PrepareMovedPanel(kNoPanel, false);
    panels->DrawMovedPanel(kNoPanel, 1, 1);
    EXPECT_TRUE(device->calls().empty());
    // The calls that report a result return false for the failure id, while the drawing calls
    // above simply do nothing.
    EXPECT_FALSE(panels->UpdatePanel(kNoPanel, 0, 0, 1, 1, 0));
    EXPECT_FALSE(panels->SetPanelTexture(kNoPanel, "x.bmp", 0, nullptr, false));
    // The 40th panel's quad is the last of the buffer.
    ExpectQuad(PanelVertices(), 39, 39 - 320, 44 - 320, 240, 234, 0xFFFFFFFF);
}

// The requested size and colour, followed by what the panel must hold afterwards. The two differ
// where a "keep" value is passed.
struct UpdateCase {
    int32_t width, height;
    uint32_t colour;
    int32_t expectWidth, expectHeight;
    uint32_t expectColour;
};

// Position is always replaced, while size and colour have special values meaning "leave as it is".
// Both the stored panel and its vertices are checked, since an update that reached only one of
// them would draw the old rectangle or mislead later updates.
TEST_F(PanelTest, UpdatePanelKeepsWhatItIsToldToKeep)
{
    const UpdateCase cases[] = {
        {kKeepSize, kKeepSize, kKeepColour, 100, 50, 0xFF112233},
        {200, kKeepSize, kKeepColour, 200, 50, 0xFF112233},
        {kKeepSize, 60, 0x80FFFFFF, 100, 60, 0x80FFFFFF},
        {0, 0, 0, 0, 0, 0}, // zero is a value, not "keep"
    };
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.height << " " << c.colour);
        // Each case gets a new panel with the same starting values, so an earlier update cannot
        // leak into a later case.
        uint8_t id = panels->CreatePanel(10, -20, 100, 50, 0xFF112233);
        log.Mark();
        ASSERT_TRUE(panels->UpdatePanel(id, 30, -40, c.width, c.height, c.colour));
        const Panel* p = panels->panel(id);
        EXPECT_EQ(p->x, 30);
        EXPECT_EQ(p->y, -40);
        EXPECT_EQ(p->width, c.expectWidth);
        EXPECT_EQ(p->height, c.expectHeight);
        EXPECT_EQ(p->colour, c.expectColour);
        // For the case with width 200, the left edge is 30 - 320 = -290 and the right edge 230 -
        // 320 = -90; the top is 200 and, with the height kept at 50, the bottom is 150.
        ExpectQuad(PanelVertices(), id, 30 - 320, static_cast<float>(30 + c.expectWidth - 320), 240 - 40,
                   static_cast<float>(240 - 40 - c.expectHeight), c.expectColour);
        EXPECT_TRUE(log.Has('I', "Update panelu " + std::to_string(id)));
    }
}

TEST_F(PanelTest, UpdateOfAnUnknownIdChangesNothing)
{
    uint8_t id = panels->CreatePanel(10, -20, 100, 50, 0xFF112233);
    std::vector<SpriteVertex> before = PanelVertices();
    log.Mark();
    // The id after the last created panel is within the table of 40 but not in use, so it must be
    // refused by the number of panels and not by the table size.
    EXPECT_FALSE(panels->UpdatePanel(id + 1, 0, 0, 1, 1, 0));
    EXPECT_EQ(log.Texts('E'), (std::vector<std::string>{"Chyba update panelu - spatne id."}));
    EXPECT_EQ(panels->panel(id)->x, 10);
    std::vector<SpriteVertex> after = PanelVertices();
    ASSERT_EQ(after.size(), before.size());
    // Compares the whole buffer byte for byte, so a stray write to another panel's quad would be
    // noticed too.
    EXPECT_EQ(std::memcmp(after.data(), before.data(), after.size() * sizeof(SpriteVertex)), 0);
}

// ---- drawing states -----------------------------------------------------------------------------

struct DrawCase {
    const char* name;
    bool textured, additive, keepFilter;
    // Zero means that no texture factor is used; any other value is multiplied in as colour and
    // opacity.
    gfx::Color factor;
    uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
    uint32_t destBlend;
};

// Draws a textured and a flat panel with different options and inspects the state at the moment of
// the draw. The textured cases come first, so the flat ones also prove that a texture left bound
// by an earlier panel is removed.
TEST_F(PanelTest, DrawPanelStatesForEachKindOfPanel)
{
    WriteTestBitmap("pic.bmp", 8, 8);
    uint8_t flat = panels->CreatePanel(0, 0, 640, 480, 0xFFFFFFFF);
    uint8_t picture = panels->CreatePanel(0, 0, 64, 64, 0xFFFFFFFF);
    ASSERT_TRUE(panels->SetPanelTexture(picture, "pic.bmp", 0, nullptr, false));
    // Kept as a plain pointer for comparison; the panel still owns the texture.
    const gfx::Texture* texture = panels->panel(picture)->texture.get();

    using namespace gfx;
    const DrawCase cases[] = {
        {"textured", true, false, false, 0, TopModulate, TaTexture, TaDiffuse, TopModulate, TaTexture, TaDiffuse,
         BlendInvSrcAlpha},
        {"textured, faded, additive", true, true, false, 0x80FFFFFF, TopModulate, TaTexture, TaTFactor, TopModulate,
         TaTexture, TaTFactor, BlendOne},
        {"flat", false, false, false, 0, TopSelectArg1, TaDiffuse, TaDiffuse, TopSelectArg1, TaDiffuse, TaDiffuse,
         BlendInvSrcAlpha},
        {"flash", false, false, true, 0x28FFFFFF, TopModulate, TaDiffuse, TaTFactor, TopModulate, TaDiffuse, TaTFactor,
         BlendInvSrcAlpha},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t id = c.textured ? picture : flat;
        panels->BeginPanels();
        // Default stage arguments, so that "left as it was" is visible.
        device->SetTextureStageState(0, StageState::ColorArg2, TaDiffuse);
        device->SetTextureStageState(0, StageState::AlphaArg2, TaDiffuse);
        device->ClearCalls();
        panels->DrawPanel(id, c.additive, c.factor, c.keepFilter);
        // The recorded call carries a snapshot of the state during the draw, whereas
        // device->state() shows what is left afterwards. Both are needed for the filter checks
        // below.
        std::optional<RecordedCall> draw = LastCall(CallKind::DrawPrimitive);
        ASSERT_TRUE(draw);
        EXPECT_EQ(draw->args[0], static_cast<uint32_t>(PrimitiveType::TriangleStrip));
        // The panel's quad is picked by its start vertex: picture has id 1, so drawing begins at
        // vertex 4. The two triangles of the strip use the next four vertices.
        EXPECT_EQ(draw->args[1], 4u * id);
        EXPECT_EQ(draw->args[2], 2u);
        const StateSnapshot& s = draw->state;
        EXPECT_EQ(s.textures[0], c.textured ? texture : nullptr);
        EXPECT_EQ(s.tss(0, StageState::ColorOp), c.colorOp);
        EXPECT_EQ(s.tss(0, StageState::ColorArg1), c.colorArg1);
        EXPECT_EQ(s.tss(0, StageState::ColorArg2), c.colorArg2);
        EXPECT_EQ(s.tss(0, StageState::AlphaOp), c.alphaOp);
        EXPECT_EQ(s.tss(0, StageState::AlphaArg1), c.alphaArg1);
        EXPECT_EQ(s.tss(0, StageState::AlphaArg2), c.alphaArg2);
        if (c.factor != 0) {
            EXPECT_EQ(s.rs(RenderState::TextureFactor), c.factor);
        }
        EXPECT_EQ(s.rs(RenderState::SrcBlend), uint32_t{BlendSrcAlpha});
        EXPECT_EQ(s.rs(RenderState::DestBlend), c.destBlend);
        EXPECT_EQ(s.streamSource, device->state().streamSource);
        EXPECT_EQ(s.streamStride, 24u);
        EXPECT_EQ(s.fvf, kFvfSprite);
        // Point sampling is in force during the draw unless the caller asks to keep the filter.
        // Afterwards the filter has to be linear in either case.
        uint32_t during = c.keepFilter ? TexfLinear : TexfPoint;
        EXPECT_EQ(s.tss(0, StageState::MagFilter), during);
        EXPECT_EQ(s.tss(0, StageState::MinFilter), during);
        EXPECT_EQ(device->state().tss(0, StageState::MagFilter), uint32_t{TexfLinear});
        EXPECT_EQ(device->state().tss(0, StageState::MinFilter), uint32_t{TexfLinear});
    }
}

// Follows the order of calls for a panel drawn at a varying place: PrepareMovedPanel sets the
// blending, DrawMovedPanel sets the world matrix and draws, and ResetPanelTransform ends the
// sequence. Without the last call the offset would still apply to whatever is drawn next.
TEST_F(PanelTest, MovedPanelIsTranslatedAndTheTransformComesBack)
{
    uint8_t flare = panels->CreatePanel(-10, 10, 20, 20, 0xAAFFFFFF);
    panels->BeginPanels();
    panels->PrepareMovedPanel(flare, true);
    panels->DrawMovedPanel(flare, 300, -200);
    std::optional<gfx::RecordedCall> draw = LastCall(gfx::CallKind::DrawPrimitive);
    ASSERT_TRUE(draw);
    const gfx::Matrix& world = draw->state.transform(gfx::TransformState::World);
    // The translation is in the last row of the matrix, the layout for row vectors. The offset
    // comes on top of the position stored in the panel's vertices.
    EXPECT_EQ(world.m[3][0], 300.0f);
    EXPECT_EQ(world.m[3][1], -200.0f);
    EXPECT_EQ(world.m[3][2], 0.0f);
    EXPECT_EQ(draw->args[1], 4u * flare);
    // Untextured: the vertex colour, alpha from the (absent) texture times the diffuse alpha.
    EXPECT_EQ(draw->state.tss(0, gfx::StageState::ColorOp), uint32_t{gfx::TopSelectArg1});
    EXPECT_EQ(draw->state.tss(0, gfx::StageState::ColorArg1), uint32_t{gfx::TaDiffuse});
    EXPECT_EQ(draw->state.tss(0, gfx::StageState::AlphaOp), uint32_t{gfx::TopModulate});
    EXPECT_EQ(draw->state.rs(gfx::RenderState::DestBlend), uint32_t{gfx::BlendOne});
    panels->ResetPanelTransform();
    const gfx::Matrix after = device->state().transform(gfx::TransformState::World);
    const gfx::Matrix identity = gfx::MatrixIdentity();
    // The world transform has to be exactly the identity again, so all 16 elements are compared.
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(after.m[r][col], identity.m[r][col]);
}

// ---- text ---------------------------------------------------------------------------------------

struct TextCase {
    const char* name;
    std::string text;
    int32_t x;
    float scaleX;
    bool centred;
    std::vector<int32_t> glyphLefts; // screen pixels
};

// The pen starts at x, or for centred text at x minus half the scaled width, cut to a whole pixel.
// Each glyph then advances it by its scaled width, and a space adds the width of 'r' as well. In
// "a b" centred on 100 the pens are 90, 90 + 7 = 97 and 97 + 0 + 5 = 102.
TEST_F(PanelTest, PenArithmeticOfPrintText)
{
    uint8_t font = MakeFont();
    // The case left of zero shows that the start is cut before anything is added: -2 + 7 = 5,
    // while -2.5 + 7 = 4.5 would put the "b" at 4.
    const TextCase cases[] = {
        {"centred ab", "ab", 100, 1.0f, true, {92, 99}},                              // 100 - 7.5 = 92.5 -> 92
        {"centred with a space", "a b", 100, 1.0f, true, {90, 97, 102}},              // (7 + 0 + 5 + 8) / 2 = 10
        {"centred left of zero truncates toward zero", "ab", 5, 1.0f, true, {-2, 5}}, // -2.5 -> -2
        {"half width", "ab", 100, 0.5f, false, {100, 103}},                           // 100 + 3.5 -> 103
        {"centred half width", "ab", 100, 0.5f, true, {96, 99}},                      // 100 - 3.75 = 96.25
        {"zero-width space advances by r", " a", 0, 1.0f, false, {0, 5}},
        {"two spaces", "a  b", 10, 1.0f, false, {10, 17, 22, 27}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        panels->BeginText(font, false, false);
        panels->PrintText(c.text, font, c.x, 50, 255, 255, 255, c.scaleX, 1.33333f, c.centred);
        std::vector<SpriteVertex> v = VerticesOf(device->state().streamSource);
        // The view covers the whole text buffer, so it may be longer than the six vertices per
        // character needed here.
        ASSERT_GE(v.size(), 6 * c.text.size());
        const FontMetrics m = TestFontMetrics();
        for (std::size_t i = 0; i < c.text.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "glyph " << i);
            auto ch = static_cast<uint8_t>(c.text[i]);
            float left = static_cast<float>(c.glyphLefts[i] - 320);
            // Only the left edge is a whole pixel. The right edge keeps its fraction: "a" at half
            // width from 100 ends at 103.5, which is -216.5 from the centre. For a space both
            // edges coincide.
            float right = static_cast<float>(c.glyphLefts[i]) + static_cast<float>(m.Width(ch)) * c.scaleX - 320.0f;
            // Vertices 0 and 1 are on the left and 2 and 5 on the right. Vertices 3 and 4 repeat
            // corners of the first triangle and are checked in the next test.
            EXPECT_EQ(v[6 * i + 0].x, left);
            EXPECT_EQ(v[6 * i + 1].x, left);
            EXPECT_EQ(v[6 * i + 2].x, right);
            EXPECT_EQ(v[6 * i + 5].x, right);
        }
    }
}

TEST_F(PanelTest, TextQuadsTextureCoordinatesAndColour)
{
    uint8_t font = MakeFont();
    panels->BeginText(font, false, false);
    // Cleared after BeginText, so the lock and the draw found below come from PrintText.
    device->ClearCalls();
    const std::string text = "a\xE8"; // "a" and windows-1250 c with caron, indexed by byte
    panels->PrintText(text, font, 20, 50, 0x1FF, 0x80, -1, 1.0f, 1.33333f, false);

    std::optional<gfx::RecordedCall> lock = LastCall(gfx::CallKind::LockVertexBuffer);
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->args[0], 0u);
    // Only the part that is needed gets locked: 144 bytes per glyph, which is 6 vertices of 24
    // bytes. Discarding the old contents is fine because each call writes its text from the start
    // of the buffer.
    EXPECT_EQ(lock->args[1], 2u * 144u);
    EXPECT_EQ(lock->args[2], uint32_t{gfx::LockDiscard});
    std::optional<gfx::RecordedCall> draw = LastCall(gfx::CallKind::DrawPrimitive);
    ASSERT_TRUE(draw);
    EXPECT_EQ(draw->args[0], static_cast<uint32_t>(gfx::PrimitiveType::TriangleList));
    EXPECT_EQ(draw->args[1], 0u);
    // Two triangles for each of the two glyphs.
    EXPECT_EQ(draw->args[2], 4u);

    std::vector<SpriteVertex> v = VerticesOf(draw->state.streamSource);
    const float top = 240.0f - 50.0f;
    // Written as the product of glyph height and scale, not as a rounded number, because the
    // vertex is compared with it exactly. The scaled height is just under 16 pixels.
    const float bottom = 190.0f - 12.0f * 1.33333f;
    // Texture coordinates are the atlas pixel divided by 256 with no half-pixel shift, so v runs
    // from 30 / 256 to (30 + 12) / 256.
    struct Expect {
        float x, y, u, v;
    };
    // c with caron: left 50, right 59, top 30; its pen starts at 20 + 7 = 27.
    const Expect caron[6] = {{27 - 320, bottom, 50 / 256.0f, 42 / 256.0f}, {27 - 320, top, 50 / 256.0f, 30 / 256.0f},
                             {36 - 320, bottom, 59 / 256.0f, 42 / 256.0f}, {36 - 320, bottom, 59 / 256.0f, 42 / 256.0f},
                             {27 - 320, top, 50 / 256.0f, 30 / 256.0f},    {36 - 320, top, 59 / 256.0f, 30 / 256.0f}};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        // Skips the first glyph's six vertices. The second glyph also proves that the pen has
        // moved on by the width of "a".
        const SpriteVertex& s = v[6 + k];
        EXPECT_EQ(s.x, caron[k].x);
        EXPECT_EQ(s.y, caron[k].y);
        EXPECT_EQ(s.u, caron[k].u);
        EXPECT_EQ(s.v, caron[k].v);
        EXPECT_EQ(s.z, 1.0f);
        EXPECT_EQ(s.colour, 0xFFFF80FFu); // low 8 bits of each component
    }
    // Text blending: the glyph colour is the opacity.
    EXPECT_EQ(draw->state.rs(gfx::RenderState::SrcBlend), uint32_t{gfx::BlendSrcColor});
    EXPECT_EQ(draw->state.rs(gfx::RenderState::DestBlend), uint32_t{gfx::BlendInvSrcColor});
    EXPECT_EQ(draw->state.tss(0, gfx::StageState::ColorOp), uint32_t{gfx::TopModulate});
    EXPECT_EQ(draw->state.tss(0, gfx::StageState::ColorArg1), uint32_t{gfx::TaDiffuse});
    EXPECT_EQ(draw->state.tss(0, gfx::StageState::ColorArg2), uint32_t{gfx::TaTexture});
    EXPECT_EQ(draw->state.textures[0], panels->panel(font)->texture.get());
    EXPECT_EQ(draw->state.tss(0, gfx::StageState::MagFilter), uint32_t{gfx::TexfPoint});

    // EndText puts the filters and the panel buffer back.
    panels->EndText(false);
    EXPECT_EQ(device->state().tss(0, gfx::StageState::MagFilter), uint32_t{gfx::TexfLinear});
    // The text buffer must not stay bound, or the next DrawPanel would take its quad from glyph
    // vertices.
    EXPECT_NE(device->state().streamSource, draw->state.streamSource);
}

TEST_F(PanelTest, EmptyTextDrawsNothing)
{
    uint8_t font = MakeFont();
    panels->BeginText(font, true, false);
    device->ClearCalls();
    // Centring is switched on to cover the width calculation of an empty string. Not even a lock
    // may be recorded, as there is nothing to write.
    panels->PrintText("", font, 0, 0, 255, 255, 255, 1, 1, true);
    EXPECT_TRUE(device->calls().empty());
}

// The text buffer holds 200 glyphs. Of 250 characters the first 200 are drawn as 400 triangles and
// the rest are dropped without an error, so the lock never asks for more than the buffer's 28800
// bytes.
TEST_F(PanelTest, LongTextIsCutAtTheBufferSize)
{
    uint8_t font = MakeFont();
    panels->BeginText(font, false, false);
    device->ClearCalls();
    const std::string text(250, 'a');
    panels->PrintText(text, font, 0, 0, 255, 255, 255, 1, 1, false);
    std::optional<gfx::RecordedCall> lock = LastCall(gfx::CallKind::LockVertexBuffer);
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->args[1], 28800u);
    std::optional<gfx::RecordedCall> draw = LastCall(gfx::CallKind::DrawPrimitive);
    ASSERT_TRUE(draw);
    EXPECT_EQ(draw->args[2], 400u);
    EXPECT_EQ(draw->result, gfx::Result::Ok);
    // The 200th glyph is the last one written: pen 199 * 7.
    std::vector<SpriteVertex> v = VerticesOf(draw->state.streamSource);
    // 200 glyphs of 6 vertices, so the index 6 * 199 below is the last glyph's first vertex.
    ASSERT_EQ(v.size(), 1200u);
    // 1393 - 320 = 1073 lies far beyond the right edge of the screen: text is limited by the
    // buffer and not by the visible width.
    EXPECT_EQ(v[6 * 199].x, static_cast<float>(199 * 7 - 320));
    EXPECT_TRUE(log.Texts('E').empty());
}

TEST_F(PanelTest, FontWithoutTextureChangesNoStateAndDrawsNoText)
{
    uint8_t bare = panels->CreatePanel(0, 0, 256, 256, 0xFFFFFFFF); // its texture never loaded
    EXPECT_FALSE(panels->SetPanelTexture(bare, "missing.bmp", 0xFF000000, "font.fnt", false));
    panels->BeginPanels();
    device->ClearCalls();
    // A copy, since device->state() changes with later calls.
    gfx::StateSnapshot before = device->state();
    panels->BeginText(bare, false, false);
    panels->PrintText("ab", bare, 10, 10, 255, 255, 255, 1, 1, false);
    EXPECT_TRUE(device->calls().empty());
    EXPECT_EQ(device->state().streamSource, before.streamSource);

    // Nor does a textured BeginText let a bare font's text through.
    uint8_t font = MakeFont();
    panels->BeginText(font, false, false);
    device->ClearCalls();
    // The font handed to PrintText is checked on its own account; an earlier BeginText with a good
    // font is not enough.
    panels->PrintText("ab", bare, 10, 10, 255, 255, 255, 1, 1, false);
    EXPECT_TRUE(device->calls().empty());
}

// PrintText may draw only between BeginText and EndText. Outside that span the panel buffer is
// bound, and glyphs written to it would overwrite the panels' quads.
TEST_F(PanelTest, TextOnlyAfterBeginText)
{
    uint8_t font = MakeFont();
    panels->BeginPanels();
    device->ClearCalls();
    panels->PrintText("ab", font, 0, 0, 255, 255, 255, 1, 1, false); // the panel buffer is bound
    // Looks for draws alone, because BeginText and EndText below record calls of their own.
    EXPECT_TRUE(CallsOf(gfx::CallKind::DrawPrimitive).empty());
    panels->BeginText(font, false, false);
    panels->EndText(false);
    panels->PrintText("ab", font, 0, 0, 255, 255, 255, 1, 1, false);
    EXPECT_TRUE(CallsOf(gfx::CallKind::DrawPrimitive).empty());
}

// ---- textures and font files ---------------------------------------------------------------------

struct ReduceCase {
    // Detail 0 keeps the full size, 1 halves it, and 2 and 3 quarter it; reduce set to false
    // switches this off for a texture.
    uint8_t detail;
    bool reduce;
    uint32_t width, height;
    uint32_t expectWidth, expectHeight;
};

// Width and height are judged separately, and a side that is already small stays as it is. Detail
// 1 halves 100 but leaves 64, detail 2 quarters 128 but leaves 32, and detail 3 quarters 8 but
// leaves 4. An image of 100 x 2 therefore becomes 50 x 2 and changes its proportions, which does
// no harm because texture coordinates run from 0 to 1.
TEST_F(PanelTest, TextureSizeFollowsTheTextureDetail)
{
    const ReduceCase cases[] = {
        {0, true, 256, 128, 256, 128},  {1, true, 256, 128, 128, 64}, {1, true, 64, 64, 64, 64},
        {1, true, 100, 2, 50, 2},       {1, true, 2, 128, 2, 64},     {2, true, 256, 128, 64, 32},
        {2, true, 32, 32, 32, 32},      {3, true, 40, 8, 10, 2},      {3, true, 4, 64, 4, 16},
        {3, false, 256, 128, 256, 128},
    };
    for (const ReduceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "detail " << int(c.detail) << " " << c.width << "x" << c.height);
        ::Setup().textureDetail = c.detail;
        WriteTestBitmap("pic.bmp", c.width, c.height);
        uint8_t id = panels->CreatePanel(0, 0, 10, 10, 0xFFFFFFFF);
        ASSERT_TRUE(panels->SetPanelTexture(id, "pic.bmp", 0, nullptr, c.reduce));
        const gfx::Texture::Desc& d = panels->panel(id)->texture->desc();
        EXPECT_EQ(d.width, c.expectWidth);
        EXPECT_EQ(d.height, c.expectHeight);
        // A single level, so there are no smaller mipmaps to choose from.
        EXPECT_EQ(d.levels, 1u);
        EXPECT_EQ(d.format, gfx::Format::R5G6B5);
        EXPECT_EQ(d.pool, gfx::Pool::Managed);
    }
    EXPECT_TRUE(log.Has('I', "Nastavena textura 'pic.bmp' pro panel 0"));
}

TEST_F(PanelTest, ImageThatCannotBeExaminedFails)
{
    uint8_t id = panels->CreatePanel(0, 0, 10, 10, 0xFFFFFFFF);
    // Begins like a BMP but ends after five bytes, so the header cannot be read in full. It fails
    // in the same way as a file that does not exist.
    WriteBinaryFile("broken.bmp", {'B', 'M', 1, 2, 3});
    EXPECT_FALSE(panels->SetPanelTexture(id, "nic.bmp", 0, nullptr, false));
    EXPECT_FALSE(panels->SetPanelTexture(id, "broken.bmp", 0, nullptr, false));
    EXPECT_EQ(log.Texts('E'), (std::vector<std::string>{"Chyba pri zjistovani informaci o texture nic.bmp",
                                                        "Chyba pri zjistovani informaci o texture broken.bmp"}));
    // The panel remains usable as a flat one.
    EXPECT_EQ(panels->panel(id)->texture, nullptr);
}

// Follows the metrics from the file into the panel. The log shows the height as stored, 13, while
// the parsed value is one less.
TEST_F(PanelTest, FontMetricsComeFromTheFontFile)
{
    uint8_t font = MakeFont();
    const FontMetrics& m = panels->panel(font)->font;
    EXPECT_EQ(m.glyphHeight, 12);
    EXPECT_EQ(m.Width('a'), 7);
    EXPECT_EQ(m.glyphTop['r'], 16);
    EXPECT_EQ(m.glyphLeft[0xE8], 50);
    EXPECT_TRUE(log.Has('I', "height 13"));
    EXPECT_TRUE(log.Texts('E').empty());
}

TEST_F(PanelTest, MissingFontFileLeavesZeroMetricsSilently)
{
    WriteTestBitmap("font.bmp", 16, 16);
    uint8_t font = panels->CreatePanel(0, 0, 256, 256, 0xFFFFFFFF);
    // Still true: the result tells whether the image was loaded, not whether the font file was
    // found. Text in this font has zero-width glyphs.
    EXPECT_TRUE(panels->SetPanelTexture(font, "font.bmp", 0xFF000000, "nothere.fnt", false));
    EXPECT_EQ(panels->panel(font)->font.Width('a'), 0);
    EXPECT_TRUE(log.Texts('E').empty());
}

// Unlike a missing font file, a damaged one is reported in the log. The texture is kept and the
// call succeeds, but the metrics are zeroed as a whole, so no half-read glyphs can be drawn.
TEST_F(PanelTest, BrokenFontFileIsRejected)
{
    WriteTestBitmap("font.bmp", 16, 16);
    std::vector<uint8_t> bytes = FontFileBytes(TestFontMetrics());
    bytes.pop_back(); // 3075 bytes
    WriteBinaryFile("broken.fnt", bytes);
    uint8_t font = panels->CreatePanel(0, 0, 256, 256, 0xFFFFFFFF);
    EXPECT_TRUE(panels->SetPanelTexture(font, "font.bmp", 0xFF000000, "broken.fnt", false));
    EXPECT_EQ(log.Texts('E'), (std::vector<std::string>{"Chybny soubor fontu broken.fnt (wrong size)"}));
    const FontMetrics& m = panels->panel(font)->font;
    EXPECT_EQ(m.Width('a'), 0);
    EXPECT_EQ(m.glyphHeight, 0);
}

// The device must not go on pointing to a texture the panel has released. This is checked both
// when a second image replaces the first and when the engine is destroyed.
TEST_F(PanelTest, ReplacedTextureIsNoLongerBound)
{
    WriteTestBitmap("one.bmp", 8, 8);
    WriteTestBitmap("two.bmp", 16, 16);
    uint8_t id = panels->CreatePanel(0, 0, 10, 10, 0xFFFFFFFF);
    ASSERT_TRUE(panels->SetPanelTexture(id, "one.bmp", 0, nullptr, false));
    panels->BeginPanels();
    panels->DrawPanel(id, false, 0, false);
    // Makes sure the old texture really is bound; otherwise the null check after the replacement
    // would prove nothing.
    ASSERT_EQ(device->GetTexture(0), panels->panel(id)->texture.get());
    ASSERT_TRUE(panels->SetPanelTexture(id, "two.bmp", 0, nullptr, false));
    EXPECT_EQ(device->GetTexture(0), nullptr);
    EXPECT_EQ(panels->panel(id)->texture->desc().width, 16u);
    // Binds the new texture, so that the destructor has something to unbind.
    panels->DrawPanel(id, false, 0, false);
    panels.reset();
    EXPECT_EQ(device->GetTexture(0), nullptr); // the destructor unbinds what it releases
    // Both vertex buffers are gone as well.
    EXPECT_EQ(device->defaultPoolResourceCount(), 0u);
}

// ---- device reset --------------------------------------------------------------------------------

TEST_F(PanelTest, BuffersAreRewrittenAfterAReset)
{
    panels->CreatePanel(0, 0, 100, 50, 0xFF0000FF);
    panels->CreatePanel(640 / 2 - 8, 10 - 480 / 2, 16, 21, 0xFFFFFFFF);
    // Taken before the reset, as the reference for the rebuilt buffer.
    std::vector<SpriteVertex> before = PanelVertices();

    GameDevice gd;
    // Ownership moves to gd and the fixture's device becomes null. PanelVertices, CallsOf and
    // LastCall use that member, so they cannot be called from here on.
    gd.device.reset(device.release());
    // A second, non-owning view of the same device that gives access to the recorded state.
    auto* recorder = static_cast<gfx::RecordingDevice*>(gd.device.get());
    gd.presentParams = gd.device->presentParameters();
    // Must come before RestoreDevice, which reaches the panel buffers through gd.resources.
    RegisterPanelBuffers(gd.resources, *panels);
    log.Mark();
    ASSERT_TRUE(RestoreDevice(gd));
    EXPECT_TRUE(log.Has('I', "Uvolnuju buffery panelu..."));
    EXPECT_TRUE(log.Texts('E').empty());

    // Binds the rebuilt buffer, so that its contents can be read through the recorder.
    panels->BeginPanels();
    std::vector<SpriteVertex> after = VerticesOf(recorder->state().streamSource);
    ASSERT_EQ(after.size(), before.size());
    // The vertices are written again from the stored panels, so the caller does not have to create
    // or update them after a reset.
    EXPECT_EQ(std::memcmp(after.data(), before.data(), before.size() * sizeof(SpriteVertex)), 0);
    EXPECT_EQ(recorder->defaultPoolResourceCount(), 2u);
    // gd is a local and ends with this test, before the fixture's members do. The engine's
    // destructor still uses the device, so it has to run now.
    panels.reset(); // before the device
}

} // namespace
