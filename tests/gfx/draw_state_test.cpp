// Draw states and their preparation, seen through the recording backend: which state changes make
// a draw need other compiled code (and which do not), and what PrepareDraws leaves behind.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/gfx/recording_device.h"
#include "tests/gfx/recording_params.h"

using namespace platform::gfx;

namespace {

// The device is the recording one and each test gets a fresh one, so the counts in Stats() start
// at zero. SetUp puts down one complete way of drawing, and a test then changes states and
// compares the counters around Draw(). Public NewTexture lets the Change functions, which are not
// members, make textures through the fixture.
class DrawStateTest : public ::testing::Test {
public:
    // The raw pointer stays good for the whole test because textures_ owns the texture. A level
    // count of 0 asks for the full mip chain. The pool is Managed so that the textures can live
    // through a Reset.
    platform::gfx::Texture* NewTexture(uint32_t width, uint32_t height, uint32_t levels = 1,
                                       Format format = Format::R5G6B5)
    {
        TexturePtr t;
        EXPECT_EQ(device_->CreateTexture(width, height, levels, 0, format, Pool::Managed, &t), Result::Ok);
        textures_.push_back(std::move(t));
        return textures_.back().get();
    }

protected:
    void SetUp() override
    {
        // Managed as well: a live default-pool buffer would stand in the way of the Reset in the
        // test on frames. The tests that reset call SetUp by hand a second time, which replaces
        // this buffer and adds one more texture to textures_.
        ASSERT_EQ(device_->CreateVertexBuffer(4096, UsageWriteOnly, kFvfSprite, Pool::Managed, &vertices_), Result::Ok);
        device_->SetStreamSource(0, vertices_.get(), 36);
        device_->SetVertexFormat(kFvfSprite);
        // The factors are left at their defaults, one and zero, so blending is on but reads no
        // alpha. Several rows of the change table rest on this.
        device_->SetRenderState(RenderState::AlphaBlendEnable, 1);
        device_->SetTexture(0, NewTexture(8, 8));
        device_->SetTextureStageState(0, StageState::ColorArg1, TaTexture);
        device_->SetTextureStageState(0, StageState::ColorArg2, TaDiffuse);
        device_->SetTextureStageState(0, StageState::ColorOp, TopModulate);
    }

    // One triangle reads three vertices, 3 * 36 = 108 bytes of the 4096. A failed assertion here
    // leaves this function but does not stop the test that called it.
    void Draw() { ASSERT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::Ok); }

    PipelineStats Stats() const { return device_->pipelineStats(); }

    // Declared ahead of the buffer and the textures: members are destroyed in reverse order, so
    // those are released while the device still exists.
    std::unique_ptr<RecordingDevice> device_ = CreateRecordingDevice(RecordingParams());
    VertexBufferPtr vertices_;
    std::vector<TexturePtr> textures_;
};

using Change = std::function<void(DrawStateTest&, Device&)>;

struct StateChange {
    const char* name;
    // May be null, which an empty std::function reports as false. What it sets is already in force
    // at the first draw, so it is not part of the change being measured.
    Change before; // applied before the first draw
    Change change; // between the two draws
    bool sameCode; // the second draw runs the code of the first
};

class DrawStateChangeTest : public DrawStateTest, public ::testing::WithParamInterface<StateChange> {};

// With a new device for each row, two draws can only give one or two states. Nothing is prepared
// here, so every state met is also counted as unprepared, and a change that wrongly forced new
// code would raise both numbers.
TEST_P(DrawStateChangeTest, OnlyWhatDecidesTheCompiledCodeMakesANewDrawState)
{
    const StateChange& c = GetParam();
    if (c.before)
        c.before(*this, *device_);
    Draw();
    c.change(*this, *device_);
    Draw();
    EXPECT_EQ(Stats().drawStates, c.sameCode ? 1u : 2u);
    EXPECT_EQ(Stats().unprepared, Stats().drawStates);
}

Change Rs(RenderState s, uint32_t v)
{
    // Captures by value because the table keeps the function long after this call has returned.
    return [=](DrawStateTest&, Device& d) { d.SetRenderState(s, v); };
}
Change Tss(StageState s, uint32_t v)
{
    return [=](DrawStateTest&, Device& d) { d.SetTextureStageState(0, s, v); };
}
Change Bind(uint32_t width, uint32_t height, uint32_t levels = 1, Format format = Format::R5G6B5)
{
    // The texture is made when the change runs and not when the table is built, since the table is
    // filled before there is any device.
    return [=](DrawStateTest& t, Device& d) { d.SetTexture(0, t.NewTexture(width, height, levels, format)); };
}
Change Both(Change a, Change b)
{
    return [=](DrawStateTest& t, Device& d) {
        a(t, d);
        b(t, d);
    };
}

// Stands ahead of the table that copies it: objects of one source file are initialised in the
// order of their definitions, and a later place would hand the table an empty function.
const Change kSourceAlphaBlend =
    Both(Rs(RenderState::SrcBlend, BlendSrcAlpha), Rs(RenderState::DestBlend, BlendInvSrcAlpha));

// Rows come in pairs where a state counts under one condition and not under another. The alpha
// operation, for example, makes new code once blending reads source alpha, but none with factors
// one and zero. A new row should start from the state of SetUp and put its condition in the second
// column.
const StateChange kStateChanges[] = {
    {"texture_factor", nullptr, Rs(RenderState::TextureFactor, 0x80FF0000), true},
    {"world_matrix", nullptr,
     [](DrawStateTest&, Device& d) { d.SetTransform(TransformState::World, MatrixTranslation(1, 2, 3)); }, true},
    {"viewport", nullptr,
     [](DrawStateTest&, Device& d) {
         d.SetViewport({0, 60, 640, 360, 0, 1});
     },
     true},
    {"cull_mode", nullptr, Rs(RenderState::CullMode, CullNone), true},
    {"texture_of_the_same_class", nullptr, Bind(64, 16), true},
    {"texture_with_a_side_not_a_power_of_two", nullptr, Bind(12, 8), false},
    {"mipmapped_texture", nullptr, Bind(8, 8, 0), false},
    {"texture_whose_alpha_reads_one", nullptr, Bind(8, 8, 1, Format::X8R8G8B8), false},
    {"no_texture", nullptr, [](DrawStateTest&, Device& d) { d.SetTexture(0, nullptr); }, false},
    {"colour_operation", nullptr, Tss(StageState::ColorOp, TopAdd), false},
    {"argument_the_operation_does_not_take", Tss(StageState::ColorOp, TopSelectArg1),
     Tss(StageState::ColorArg2, TaTFactor), true},
    {"alpha_operation_while_blending_reads_no_alpha", nullptr, Tss(StageState::AlphaOp, TopModulate), true},
    {"alpha_operation_while_blending_reads_source_alpha", kSourceAlphaBlend, Tss(StageState::AlphaOp, TopModulate),
     false},
    {"blending_off_instead_of_one_and_zero", nullptr, Rs(RenderState::AlphaBlendEnable, 0), true},
    {"blend_factor", nullptr, Rs(RenderState::DestBlend, BlendOne), false},
    {"depth_write_under_the_depth_test", nullptr, Rs(RenderState::ZWriteEnable, 0), false},
    {"depth_write_without_the_depth_test", Rs(RenderState::ZEnable, ZbFalse), Rs(RenderState::ZWriteEnable, 0), true},
    {"filter", nullptr, Tss(StageState::MagFilter, TexfLinear), false},
    {"flat_shading_of_a_diffuse_colour", nullptr, Rs(RenderState::ShadeMode, ShadeFlat), false},
    {"flat_shading_without_a_diffuse_colour",
     [](DrawStateTest&, Device& d) {
         // Both steps belong to the first draw, so the new vertex format is not counted as the
         // change; shade mode alone differs between the draws.
         d.SetVertexFormat(kFvfMesh);
         d.SetTextureStageState(0, StageState::ColorArg2, TaCurrent);
     },
     Rs(RenderState::ShadeMode, ShadeFlat), true},
    {"vertex_format", nullptr, [](DrawStateTest&, Device& d) { d.SetVertexFormat(kFvfMesh); }, false},
    // The same program (diffuse colour, the first set read), another vertex layout.
    {"coordinate_sets_of_the_vertex_format", nullptr,
     [](DrawStateTest&, Device& d) { d.SetVertexFormat(FvfXyz | FvfDiffuse | FvfTex2); }, false},
};

// The row's name becomes part of the test's name, so it must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Changes, DrawStateChangeTest, ::testing::ValuesIn(kStateChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// The fixture's way of drawing as a set-up (its device has a depth buffer, so the test is on).
DrawSetup FixtureSetup(std::vector<platform::gfx::Texture*> textures)
{
    // Has to say the same as SetUp. If one of them changes in a state that decides the code, draws
    // after a preparation count as unprepared. The filters are not named here, and so are taken
    // from the device.
    DrawSetup s;
    s.fvf = kFvfSprite;
    s.alphaBlend = true;
    s.depthTest = true;
    s.stages[0].colorArg1 = TaTexture;
    s.stages[0].colorArg2 = TaDiffuse;
    s.stages[0].colorOp = TopModulate;
    s.stages[0].alphaOp = TopSelectArg1;
    s.stages[0].textures = std::move(textures);
    return s;
}

TEST_F(DrawStateTest, EachClassOfTheTexturesOfAPreparedSetUpIsReadyForItsDraws)
{
    platform::gfx::Texture* square = NewTexture(16, 16);
    platform::gfx::Texture* odd = NewTexture(12, 8);
    platform::gfx::Texture* flat = NewTexture(32, 4);
    // 16 x 16 and 32 x 4 have power-of-two sides, one level and the same format, so they share a
    // class; 12 x 8 makes the second. The null entry adds no third state.
    const DrawSetup setup = FixtureSetup({square, odd, nullptr, flat});
    ASSERT_EQ(device_->PrepareDraws({&setup, 1}), Result::Ok);
    EXPECT_EQ(Stats().drawStates, 2u);
    for (platform::gfx::Texture* t : {square, odd, flat}) {
        device_->SetTexture(0, t);
        Draw();
    }
    EXPECT_EQ(Stats().unprepared, 0u);
    EXPECT_EQ(Stats().drawStates, 2u);

    // A full mip chain is a class the list did not hold, so this draw shows that the counter does
    // notice an unprepared state.
    device_->SetTexture(0, NewTexture(8, 8, 0));
    Draw();
    EXPECT_EQ(Stats().unprepared, 1u);
}

// The frame's depth format and samples are part of a draw state: after a reset to another frame,
// the states met on the old one are not taken for the new one's.
TEST_F(DrawStateTest, TheSameStatesOnAnotherFrameAreNewStates)
{
    Draw();
    PresentParameters p = RecordingParams();
    p.multiSampleType = MultiSample4;
    ASSERT_EQ(device_->Reset(p), Result::Ok);
    // A reset puts the states back to their defaults, so without this the second draw would differ
    // in more than the frame.
    SetUp(); // the fixture's state again, on the new frame
    Draw();
    EXPECT_EQ(Stats().drawStates, 2u);
    EXPECT_EQ(Stats().unprepared, 2u);

    // Back on the first kind of frame the count stays at 2: states made before a reset are kept
    // and found again.
    ASSERT_EQ(device_->Reset(RecordingParams()), Result::Ok);
    SetUp();
    Draw();
    EXPECT_EQ(Stats().drawStates, 2u);
}

TEST_F(DrawStateTest, FiltersLeftAsSetAreTheDevicesWhenTheSetUpIsPrepared)
{
    device_->SetTextureStageState(0, StageState::MagFilter, TexfLinear);
    DrawSetup setup = FixtureSetup({textures_[0].get()});
    ASSERT_EQ(device_->PrepareDraws({&setup, 1}), Result::Ok);
    Draw();
    EXPECT_EQ(Stats().unprepared, 0u);

    // A filter named in the set-up wins over the device's, which is still linear at this point.
    // The device follows only afterwards, and its draw finds the state ready. The two filters
    // account for the two states.
    setup.stages[0].magFilter = TexfPoint;
    ASSERT_EQ(device_->PrepareDraws({&setup, 1}), Result::Ok);
    device_->SetTextureStageState(0, StageState::MagFilter, TexfPoint);
    Draw();
    EXPECT_EQ(Stats().unprepared, 0u);
    EXPECT_EQ(Stats().drawStates, 2u);
}

TEST_F(DrawStateTest, PreparingLeavesTheDeviceStateAsItWas)
{
    device_->SetTransform(TransformState::View, MatrixTranslation(5, 6, 7));
    const StateSnapshot before = device_->state();
    // Differs from the bound state in format, mip chain, blending, depth test, vertex format and a
    // second stage, so that a value left behind by the preparation would show in one of the
    // comparisons below.
    DrawSetup other = FixtureSetup({NewTexture(8, 8, 0, Format::X8R8G8B8)});
    other.fvf = kFvfLevel;
    other.srcBlend = BlendSrcAlpha;
    other.depthTest = false;
    other.stages[1].colorOp = TopAddSigned2x;
    other.stages[1].textures = {NewTexture(4, 4)};
    ASSERT_EQ(device_->PrepareDraws({&other, 1}), Result::Ok);
    const StateSnapshot after = device_->state();
    EXPECT_EQ(after.renderStates, before.renderStates);
    EXPECT_EQ(after.stageStates, before.stageStates);
    EXPECT_EQ(after.textures, before.textures);
    EXPECT_EQ(after.fvf, before.fvf);
    EXPECT_EQ(after.streamSource, before.streamSource);
    // Row 3 of the matrix holds the translation, so element [3][2] is the z of 7 set above.
    EXPECT_FLOAT_EQ(after.transform(TransformState::View).m[3][2], 7.0f);
}

// The set-up of what the device has now, with its bound textures.
DrawSetup CurrentSetup(const Device& d)
{
    // The vertex format is not filled in; the caller has to set it. Filters are copied explicitly,
    // so nothing is left for PrepareDraws to take from the device.
    DrawSetup s;
    s.alphaBlend = d.GetRenderState(RenderState::AlphaBlendEnable) != 0;
    s.srcBlend = d.GetRenderState(RenderState::SrcBlend);
    s.destBlend = d.GetRenderState(RenderState::DestBlend);
    s.depthTest = d.GetRenderState(RenderState::ZEnable) != ZbFalse;
    s.depthWrite = d.GetRenderState(RenderState::ZWriteEnable) != 0;
    for (uint32_t stage = 0; stage < kPipelineStages; ++stage) {
        DrawSetup::Stage& t = s.stages[stage];
        auto get = [&](StageState state) { return d.GetTextureStageState(stage, state); };
        t.colorOp = get(StageState::ColorOp);
        t.colorArg1 = get(StageState::ColorArg1);
        t.colorArg2 = get(StageState::ColorArg2);
        t.alphaOp = get(StageState::AlphaOp);
        t.alphaArg1 = get(StageState::AlphaArg1);
        t.alphaArg2 = get(StageState::AlphaArg2);
        t.texCoordIndex = get(StageState::TexCoordIndex);
        t.magFilter = get(StageState::MagFilter);
        t.minFilter = get(StageState::MinFilter);
        t.mipFilter = get(StageState::MipFilter);
        // With nothing bound the list stays empty, which stands for a draw without a texture.
        if (platform::gfx::Texture* texture = d.GetTexture(stage))
            t.textures = {texture};
    }
    return s;
}

// Whatever the order of the changes, a draw runs in the state a preparation of the same set-up
// gives: the device's running account of the draw state never falls behind.
TEST_F(DrawStateTest, AfterAnyChangesADrawMeetsTheStateItsSetUpPrepares)
{
    const uint32_t formats[] = {kFvfSprite, kFvfMesh, kFvfLevel, FvfXyz | FvfDiffuse | FvfTex2, FvfXyz};
    platform::gfx::Texture* textures[] = {nullptr, NewTexture(8, 8), NewTexture(12, 8), NewTexture(8, 8, 0),
                                          NewTexture(8, 8, 1, Format::X8R8G8B8)};
    uint32_t fvf = kFvfSprite;
    // A fixed seed repeats the same walk on each run of a build, so a reported step can be reached
    // again.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        // Unsigned arithmetic wraps by definition. The upper half is used because the low bits of
        // such a generator repeat quickly. The first call gives seed 2644521496, upper half 40352,
        // and 40352 % 5 = 2, so the walk starts with a stage state.
        seed = seed * 214013u + 2531011u;
        return (seed >> 16) % n;
    };
    for (int step = 0; step < 3000; ++step) {
        switch (next(5)) {
        case 0: device_->SetRenderState(RenderState::AlphaBlendEnable, next(2)); break;
        case 1:
            device_->SetRenderState(next(2) ? RenderState::SrcBlend : RenderState::DestBlend,
                                    BlendZero + next(BlendInvSrcAlpha));
            break;
        case 2: {
            const uint32_t stage = next(2);
            const StageState state = static_cast<StageState>(next(kStageStateCount));
            uint32_t value = 0;
            switch (state) {
            case StageState::ColorOp:
            // next(n) gives 0 to n - 1, so the values start at TopDisable and run over
            // TopAddSigned2x consecutive operations.
            case StageState::AlphaOp: value = TopDisable + next(TopAddSigned2x); break;
            case StageState::TexCoordIndex: value = next(3); break;
            case StageState::MagFilter:
            case StageState::MinFilter:
            case StageState::MipFilter: value = next(3); break;
            default: value = next(4); break;
            }
            device_->SetTextureStageState(stage, state, value);
            break;
        }
        case 3: device_->SetTexture(next(2), textures[next(std::size(textures))]); break;
        default:
            if (next(3) == 0) {
                // Remembered in a local as well, because CurrentSetup does not report the format.
                fvf = formats[next(std::size(formats))];
                device_->SetVertexFormat(fvf);
            } else {
                device_->SetRenderState(next(2) ? RenderState::ZEnable : RenderState::ZWriteEnable, next(2));
            }
            break;
        }
        DrawSetup setup = CurrentSetup(*device_);
        setup.fvf = fvf;
        ASSERT_EQ(device_->PrepareDraws({&setup, 1}), Result::Ok);
        // Read after the preparation and before the draw, so a rise can come from this draw alone.
        // It would mean that the key the device kept up to date change by change differs from the
        // one worked out afresh from the set-up.
        const uint32_t unprepared = Stats().unprepared;
        Draw();
        ASSERT_EQ(Stats().unprepared, unprepared) << "step " << step;
    }
}

TEST_F(DrawStateTest, ASetUpWithAValueOutOfRangeIsRefusedWithTheWholeList)
{
    DrawSetup bad = FixtureSetup({});
    bad.stages[1].colorOp = 42;
    DrawSetup badFilter = FixtureSetup({});
    badFilter.stages[0].mipFilter = 7;
    for (const DrawSetup& wrong : {bad, badFilter}) {
        // The good set-up comes first on purpose. A check made entry by entry would build its
        // state before reaching the wrong one, and the final count would not be 0.
        const DrawSetup setups[] = {FixtureSetup({}), wrong};
        EXPECT_EQ(device_->PrepareDraws(setups), Result::InvalidCall);
    }
    EXPECT_EQ(Stats().drawStates, 0u);
}

} // namespace
