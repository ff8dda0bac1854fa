// The device logic both backends share, seen through the recording backend: state filtering and
// defaults, the lost / not-reset cycle, argument checks of draws and locks, resource bookkeeping.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/gfx/recording_device.h"
#include "tests/gfx/recording_params.h"

using namespace platform::gfx;

namespace {

// Each test gets its own device, because gtest builds a new fixture object per test. Buffers and
// textures held in a test's local variables are released before device_ is destroyed.
class RecordingTest : public ::testing::Test {
protected:
    std::unique_ptr<RecordingDevice> device_ = CreateRecordingDevice(RecordingParams());
};

TEST_F(RecordingTest, DrawsRecordTheStateTheyRanWith)
{
    VertexBufferPtr vb;
    // Room for four vertices of 24 bytes, exactly what a strip of two triangles uses.
    ASSERT_EQ(device_->CreateVertexBuffer(24 * 4, UsageWriteOnly, kFvfSprite, Pool::Default, &vb), Result::Ok);
    TexturePtr tex;
    ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, Format::R5G6B5, Pool::Managed, &tex), Result::Ok);
    device_->SetStreamSource(0, vb.get(), 24);
    device_->SetVertexFormat(kFvfSprite);
    device_->SetTexture(0, tex.get());
    device_->SetRenderState(RenderState::SrcBlend, BlendSrcColor);
    device_->SetRenderState(RenderState::DestBlend, BlendInvSrcColor);
    device_->SetTextureStageState(0, StageState::ColorOp, TopModulate);
    device_->SetTransform(TransformState::World, MatrixTranslation(3, -4, 0));
    // Drops whatever the set-up above recorded, so that the draw is the only call in the list and
    // sits at index 0.
    device_->ClearCalls();
    ASSERT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::Ok);

    ASSERT_EQ(device_->calls().size(), 1u);
    const RecordedCall& draw = device_->calls()[0];
    EXPECT_EQ(draw.kind, CallKind::DrawPrimitive);
    // The first argument is the primitive type and the third the primitive count.
    EXPECT_EQ(draw.args[0], uint32_t(PrimitiveType::TriangleStrip));
    EXPECT_EQ(draw.args[2], 2u);
    EXPECT_EQ(draw.state.rs(RenderState::SrcBlend), uint32_t(BlendSrcColor));
    EXPECT_EQ(draw.state.rs(RenderState::DestBlend), uint32_t(BlendInvSrcColor));
    // The snapshot refers to the bound resources by pointer, so these checks compare identity and
    // not contents.
    EXPECT_EQ(draw.state.textures[0], tex.get());
    EXPECT_EQ(draw.state.streamSource, vb.get());
    EXPECT_EQ(draw.state.fvf, kFvfSprite);
    // Row 3 holds the translation, so column 1 is the y offset of -4.
    EXPECT_FLOAT_EQ(draw.state.transform(TransformState::World).m[3][1], -4.0f);
}

// Without kept calls (the timedemo's and the fuzz targets' devices) the device checks and tracks
// state all the same.
TEST(RecordingOptionsTest, ADeviceThatKeepsNoCallsStillChecksThem)
{
    RecordingOptions quiet;
    quiet.keepCalls = false;
    auto device = CreateRecordingDevice(RecordingParams(), quiet);
    VertexBufferPtr vb;
    ASSERT_EQ(device->CreateVertexBuffer(24 * 4, UsageWriteOnly, kFvfSprite, Pool::Default, &vb), Result::Ok);
    device->SetStreamSource(0, vb.get(), 24);
    device->SetVertexFormat(kFvfSprite);
    device->SetRenderState(RenderState::SrcBlend, BlendSrcColor);
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), Result::Ok);
    // A strip of two triangles from vertex 1 needs vertices 1 to 4, but the buffer ends at vertex
    // 3.
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 1, 2), Result::InvalidCall);
    EXPECT_EQ(device->SetRenderState(RenderState::SrcBlend, 99), Result::InvalidCall);
    EXPECT_TRUE(device->calls().empty());
    // One draw was accepted and one refused, and only the accepted one is counted.
    EXPECT_EQ(device->pipelineStats().drawStates, 1u);
    // The refused value 99 has not replaced the blend factor set before it.
    EXPECT_EQ(device->state().rs(RenderState::SrcBlend), uint32_t(BlendSrcColor));
    EXPECT_EQ(device->state().streamSource, vb.get());
}

TEST_F(RecordingTest, ANewDeviceStartsWithTheClassicDefaults)
{
    const StateSnapshot s = device_->state();
    EXPECT_EQ(s.rs(RenderState::ZEnable), uint32_t(ZbTrue)); // a depth buffer was asked for
    EXPECT_EQ(s.rs(RenderState::CullMode), uint32_t(CullCcw));
    EXPECT_EQ(s.rs(RenderState::SrcBlend), uint32_t(BlendOne));
    EXPECT_EQ(s.rs(RenderState::DestBlend), uint32_t(BlendZero));
    EXPECT_EQ(s.rs(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(s.rs(RenderState::TextureFactor), 0xFFFFFFFFu);
    // Only stage 0 is active at first: stage 1 starts disabled, which ends the texture cascade
    // there.
    EXPECT_EQ(s.tss(0, StageState::ColorOp), uint32_t(TopModulate));
    EXPECT_EQ(s.tss(1, StageState::ColorOp), uint32_t(TopDisable));
    EXPECT_EQ(s.tss(0, StageState::AlphaOp), uint32_t(TopSelectArg1));
    // The default coordinate set of a stage is its own number, so stage 1 reads set 1 and not set
    // 0.
    EXPECT_EQ(s.tss(1, StageState::TexCoordIndex), 1u);
    EXPECT_EQ(s.tss(0, StageState::MipFilter), uint32_t(TexfNone));
    // The viewport starts out covering the whole back buffer.
    EXPECT_EQ(s.viewport.width, 640u);
    EXPECT_EQ(s.viewport.height, 480u);
}

TEST_F(RecordingTest, InvalidStateValuesAreRefusedAndNotStored)
{
    struct Case {
        RenderState state;
        uint32_t value;
    };
    for (const Case& c :
         {Case{RenderState::SrcBlend, 0}, Case{RenderState::SrcBlend, 7}, Case{RenderState::CullMode, 4},
          Case{RenderState::FillMode, 0}, Case{RenderState::ZFunc, 9}, Case{RenderState::Count, 1}}) {
        // Read first, because the point is that a refused set leaves the old value in place. This
        // also runs for RenderState::Count, so reading a state that does not exist has to be
        // harmless and repeatable.
        const uint32_t before = device_->GetRenderState(c.state);
        EXPECT_EQ(device_->SetRenderState(c.state, c.value), Result::InvalidCall) << int(c.state);
        EXPECT_EQ(device_->GetRenderState(c.state), before);
    }
    EXPECT_EQ(device_->SetTextureStageState(0, StageState::ColorOp, 10), Result::InvalidCall);
    EXPECT_EQ(device_->SetTextureStageState(0, StageState::ColorArg1, 4), Result::InvalidCall);
    // Stages are numbered from 0 to 7, so 8 is the first one refused, for stage states and for
    // textures alike. Passing a null texture does not excuse the bad stage.
    EXPECT_EQ(device_->SetTextureStageState(8, StageState::ColorOp, TopModulate), Result::InvalidCall);
    EXPECT_EQ(device_->SetTexture(8, nullptr), Result::InvalidCall);
    // 400 + 81 = 481 is one row more than the 480 of the back buffer. The next two fail for a
    // width of zero and for a depth range that goes past 1.
    EXPECT_EQ(device_->SetViewport(Viewport{0, 400, 640, 81, 0, 1}), Result::InvalidCall);
    EXPECT_EQ(device_->SetViewport(Viewport{0, 0, 0, 10, 0, 1}), Result::InvalidCall);
    EXPECT_EQ(device_->SetViewport(Viewport{0, 0, 10, 10, 0, 1.5f}), Result::InvalidCall);
    EXPECT_EQ(device_->SetVertexFormat(FvfXyz | 0x300), Result::InvalidCall);
    // Stream 0 is the only stream, and even unbinding another one with null is refused.
    EXPECT_EQ(device_->SetStreamSource(1, nullptr, 0), Result::InvalidCall);
}

TEST_F(RecordingTest, LostCycleAndResetRules)
{
    VertexBufferPtr dynamic;
    IndexBufferPtr indices;
    TexturePtr managed;
    ASSERT_EQ(device_->CreateVertexBuffer(1024, UsageDynamic | UsageWriteOnly, 0, Pool::Default, &dynamic), Result::Ok);
    ASSERT_EQ(device_->CreateIndexBuffer(64, UsageDynamic, Format::Index16, Pool::Default, &indices), Result::Ok);
    // Asking for 0 levels gives the full mip chain, 4, 2 and 1, hence the 3 levels expected at the
    // end. The count below stays at 2 because managed resources are not part of it.
    ASSERT_EQ(device_->CreateTexture(4, 4, 0, 0, Format::X8R8G8B8, Pool::Managed, &managed), Result::Ok);
    EXPECT_EQ(device_->defaultPoolResourceCount(), 2u);
    // Moved away from its default so that the successful Reset further down can be seen to restore
    // it.
    device_->SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);

    EXPECT_EQ(device_->TestCooperativeLevel(), Result::Ok);
    // While the loss lasts, Reset is refused too: the caller can only poll TestCooperativeLevel
    // until the answer changes.
    device_->SetForcedLoss(true);
    EXPECT_EQ(device_->TestCooperativeLevel(), Result::DeviceLost);
    EXPECT_EQ(device_->Present(), Result::DeviceLost);
    EXPECT_EQ(device_->Reset(RecordingParams()), Result::DeviceLost);
    // Drawing while lost succeeds and does nothing.
    EXPECT_EQ(device_->Clear(ClearTarget, 0, 1.0f, 0), Result::Ok);
    // The end of the loss does not bring the device back by itself. It now asks for a Reset, and
    // Present keeps reporting the loss until one succeeds.
    device_->SetForcedLoss(false);
    EXPECT_EQ(device_->TestCooperativeLevel(), Result::DeviceNotReset);
    EXPECT_EQ(device_->Present(), Result::DeviceLost);

    // Reset demands that all default-pool resources are released first, dynamic ones included.
    // They are dropped one at a time here to show that a single survivor is enough to refuse it.
    EXPECT_EQ(device_->Reset(RecordingParams()), Result::InvalidCall); // both buffers alive
    dynamic.reset();
    EXPECT_EQ(device_->Reset(RecordingParams()), Result::InvalidCall); // the index buffer still alive
    indices.reset();
    EXPECT_EQ(device_->defaultPoolResourceCount(), 0u);
    // A different size shows that the viewport is taken from the new parameters and not kept from
    // the old ones.
    PresentParameters bigger = RecordingParams();
    bigger.backBufferWidth = 1024;
    bigger.backBufferHeight = 768;
    ASSERT_EQ(device_->Reset(bigger), Result::Ok);
    EXPECT_EQ(device_->TestCooperativeLevel(), Result::Ok);
    EXPECT_EQ(device_->Present(), Result::Ok);
    // Reset puts render states back to their defaults, so a caller has to set its own again
    // afterwards.
    EXPECT_EQ(device_->GetRenderState(RenderState::SrcBlend), uint32_t(BlendOne));
    EXPECT_EQ(device_->state().viewport.width, 1024u);
    EXPECT_EQ(managed->desc().levels, 3u); // managed: still there
}

TEST_F(RecordingTest, ResetRefusesParametersItCannotTake)
{
    // Each case spoils one field of otherwise good parameters, so a refusal can only come from
    // that field. The lambdas capture nothing, which lets them convert to plain function pointers.
    struct Case {
        const char* name;
        void (*change)(PresentParameters*);
    };
    const Case cases[] = {
        {"too_wide", [](PresentParameters* p) { p->backBufferWidth = 100000; }},
        {"multisample_3", [](PresentParameters* p) { p->multiSampleType = 3; }},
        {"depth_format_not_depth", [](PresentParameters* p) { p->autoDepthStencilFormat = Format::R5G6B5; }},
        {"interval", [](PresentParameters* p) { p->presentationInterval = 7; }},
        {"back_buffer_format", [](PresentParameters* p) { p->backBufferFormat = Format::D16; }},
    };
    for (const Case& c : cases) {
        PresentParameters p = RecordingParams();
        c.change(&p);
        EXPECT_EQ(device_->Reset(p), Result::InvalidCall) << c.name;
        // A refused Reset leaves the device waiting for another one, even though it was working
        // before. The cases share one device, so from the second on they start in that state.
        EXPECT_EQ(device_->TestCooperativeLevel(), Result::DeviceNotReset) << c.name;
    }
    // Good parameters bring the device back, whatever was refused before.
    EXPECT_EQ(device_->Reset(RecordingParams()), Result::Ok);
}

TEST_F(RecordingTest, DrawsOutsideTheBuffersAreRefused)
{
    VertexBufferPtr vb;
    IndexBufferPtr ib;
    // Ten vertices of 28 bytes, and below them twelve 16-bit indices, enough for four triangles.
    // The limits in both tables follow from these two numbers.
    ASSERT_EQ(device_->CreateVertexBuffer(28 * 10, UsageWriteOnly, kFvfLevel, Pool::Default, &vb), Result::Ok);
    ASSERT_EQ(device_->CreateIndexBuffer(2 * 12, UsageWriteOnly, Format::Index16, Pool::Default, &ib), Result::Ok);
    EXPECT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::InvalidCall); // no stream
    device_->SetStreamSource(0, vb.get(), 28);
    EXPECT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::InvalidCall); // no format
    device_->SetVertexFormat(kFvfLevel);

    struct Case {
        uint32_t start, triangles;
        Result result;
    };
    // A list takes three vertices per triangle: 1 + 3 * 3 = 10 just fits, while 2 + 9 = 11 and 0 +
    // 12 do not. A start near the top of the 32-bit range has to be refused as well.
    for (const Case& c : {Case{0, 3, Result::Ok}, Case{1, 3, Result::Ok}, Case{2, 3, Result::InvalidCall},
                          Case{0, 4, Result::InvalidCall}, Case{0xFFFFFFF0u, 1, Result::InvalidCall}}) {
        EXPECT_EQ(device_->DrawPrimitive(PrimitiveType::TriangleList, c.start, c.triangles), c.result)
            << c.start << " " << c.triangles;
    }
    // The same arguments are accepted in the table below, so here the missing index buffer is the
    // only reason to refuse.
    EXPECT_EQ(device_->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 10, 0, 4),
              Result::InvalidCall); // no indices
    device_->SetIndices(ib.get(), 0);
    struct IndexedCase {
        uint32_t base, minIndex, vertices, start, triangles;
        Result result;
    };
    // Two ranges are checked. Start plus three indices per triangle may reach 12: 3 + 9 fits, 4 +
    // 9 does not. Base plus lowest index plus vertex count may reach 10: 5 + 0 + 5 fits, 5 + 0 + 6
    // and 0 + 9 + 2 do not. A vertex count of 0 is refused too. The index buffer is never filled,
    // so the results rest on the declared ranges.
    for (const IndexedCase& c :
         {IndexedCase{0, 0, 10, 0, 4, Result::Ok}, IndexedCase{0, 0, 10, 3, 3, Result::Ok},
          IndexedCase{0, 0, 10, 4, 3, Result::InvalidCall}, IndexedCase{5, 0, 5, 0, 1, Result::Ok},
          IndexedCase{5, 0, 6, 0, 1, Result::InvalidCall}, IndexedCase{0, 9, 2, 0, 1, Result::InvalidCall},
          IndexedCase{0, 0, 0, 0, 1, Result::InvalidCall}}) {
        // The base vertex belongs to the index binding and is not an argument of the draw, so
        // every case binds again.
        device_->SetIndices(ib.get(), c.base);
        EXPECT_EQ(
            device_->DrawIndexedPrimitive(PrimitiveType::TriangleList, c.minIndex, c.vertices, c.start, c.triangles),
            c.result)
            << c.base << " " << c.minIndex << " " << c.vertices << " " << c.start;
    }
}

TEST_F(RecordingTest, LocksGiveRealMemoryWithinTheBuffer)
{
    VertexBufferPtr vb;
    ASSERT_EQ(device_->CreateVertexBuffer(100, UsageDynamic | UsageWriteOnly, 0, Pool::Default, &vb), Result::Ok);
    struct Case {
        uint32_t offset, size, flags;
        Result result;
    };
    // Size 0 locks through to the end of the buffer. 40 + 60 = 100 fits and 40 + 61 does not, and
    // an offset of 100 is already outside, even with size 0. 0xFFFFFFFF + 2 wraps round to 1 in 32
    // bits, so a plain sum would let it through. Reading only and discarding contradict each
    // other.
    for (const Case& c : {Case{0, 0, LockDiscard, Result::Ok}, Case{40, 60, LockNoOverwrite, Result::Ok},
                          Case{40, 61, LockNoOverwrite, Result::InvalidCall}, Case{100, 0, 0, Result::InvalidCall},
                          Case{101, 1, 0, Result::InvalidCall}, Case{0xFFFFFFFFu, 2, 0, Result::InvalidCall},
                          Case{0, 4, LockReadOnly | LockDiscard, Result::InvalidCall}}) {
        void* p = nullptr;
        EXPECT_EQ(vb->Lock(c.offset, c.size, &p, c.flags), c.result) << c.offset << " " << c.size;
        if (c.result == Result::Ok) {
            // The refused second lock must not disturb the first, which the Unlock after it still
            // finds in place.
            EXPECT_EQ(vb->Lock(0, 4, &p, 0), Result::InvalidCall); // one lock at a time
            EXPECT_EQ(vb->Unlock(), Result::Ok);
        }
    }
    // The last cases were all refused, so this also shows that a failed Lock leaves nothing
    // locked.
    EXPECT_EQ(vb->Unlock(), Result::InvalidCall);

    void* p = nullptr;
    // The last four bytes, 96 to 99, so the write runs right up to the end of the buffer.
    ASSERT_EQ(vb->Lock(96, 4, &p, LockNoOverwrite), Result::Ok);
    const uint32_t marker = 0xA1B2C3D4;
    std::memcpy(p, &marker, 4);
    ASSERT_EQ(vb->Unlock(), Result::Ok);
    // Contents can be read back here although the buffer was created write-only.
    const auto bytes = RecordingDevice::Contents(vb.get());
    ASSERT_EQ(bytes.size(), 100u);
    uint32_t stored = 0;
    std::memcpy(&stored, bytes.data() + 96, 4);
    EXPECT_EQ(stored, marker);

    TexturePtr tex;
    ASSERT_EQ(device_->CreateTexture(3, 2, 1, 0, Format::R5G6B5, Pool::Managed, &tex), Result::Ok);
    LockedRect rect;
    // The texture was made with a single level, so level 1 does not exist.
    EXPECT_EQ(tex->LockRect(1, &rect, 0), Result::InvalidCall);
    ASSERT_EQ(tex->LockRect(0, &rect, 0), Result::Ok);
    // Three texels of two bytes, with no padding at the end of the row.
    EXPECT_EQ(rect.pitch, 6);
    // Texel 5 is the last one of the second row and takes up bytes 10 and 11. The high byte, 0xF8,
    // comes second in little-endian order, which is why byte 11 is checked.
    static_cast<uint16_t*>(rect.bits)[5] = 0xF800;
    ASSERT_EQ(tex->UnlockRect(0), Result::Ok);
    EXPECT_EQ(RecordingDevice::Contents(tex.get())[11], 0xF8);
}

// The memory of a released large buffer serves the next buffer of its length (the level's buffers
// are made at every level start): that buffer starts zeroed all the same, and others never share it.
TEST_F(RecordingTest, ANewLargeBufferStartsZeroedWhereverItsMemoryComesFrom)
{
    constexpr uint32_t kLength = 1 << 20;
    // ASSERT macros need a function that returns void, and a failure inside leaves only this
    // lambda, not the test.
    auto fill = [](VertexBuffer& vb) {
        void* p = nullptr;
        // Size 0 locks the whole buffer, so all kLength bytes may be written.
        ASSERT_EQ(vb.Lock(0, 0, &p, LockDiscard), Result::Ok);
        std::memset(p, 0x5A, kLength);
        ASSERT_EQ(vb.Unlock(), Result::Ok);
    };
    auto zeroed = [](const VertexBuffer& vb) {
        const auto bytes = RecordingDevice::Contents(&vb);
        // The size is compared first, because all_of is true for an empty range and would pass a
        // buffer without contents.
        return bytes.size() == kLength && std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
    };
    // Both buffers are released at the end of a round, full of 0x5A. Rounds 1 and 2 can therefore
    // be handed used memory, which round 0 alone could not show.
    for (int round = 0; round < 3; ++round) {
        VertexBufferPtr a, b;
        ASSERT_EQ(device_->CreateVertexBuffer(kLength, UsageDynamic, 0, Pool::Default, &a), Result::Ok);
        ASSERT_EQ(device_->CreateVertexBuffer(kLength, UsageDynamic, 0, Pool::Default, &b), Result::Ok);
        EXPECT_TRUE(zeroed(*a)) << round;
        EXPECT_TRUE(zeroed(*b)) << round;
        fill(*a);
        EXPECT_TRUE(zeroed(*b)) << round; // two live buffers never share memory
        // Filled as well, so that neither buffer goes back clean for the next round.
        fill(*b);
    }
}

TEST_F(RecordingTest, ResourcesAreCheckedAtCreation)
{
    TexturePtr t;
    // Refused in turn for a width of zero, a width over the limit of 8192, a depth format in a
    // texture, and four levels where a 4 by 4 texture has only three.
    EXPECT_EQ(device_->CreateTexture(0, 4, 1, 0, Format::X8R8G8B8, Pool::Managed, &t), Result::InvalidCall);
    EXPECT_EQ(device_->CreateTexture(8193, 4, 1, 0, Format::X8R8G8B8, Pool::Managed, &t), Result::InvalidCall);
    EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, Format::D16, Pool::Managed, &t), Result::InvalidCall);
    EXPECT_EQ(device_->CreateTexture(4, 4, 4, 0, Format::X8R8G8B8, Pool::Managed, &t), Result::InvalidCall);
    // A failed creation hands out nothing, so the pointer is still empty after four attempts.
    EXPECT_FALSE(t);
    ASSERT_EQ(device_->CreateTexture(256, 64, 0, 0, Format::X8R8G8B8, Pool::Managed, &t), Result::Ok);
    // The longer side decides: 256 halves down to 1 in nine levels, while the shorter side stays
    // at 1 once it gets there.
    EXPECT_EQ(t->levelCount(), 9u);
    IndexBufferPtr ib;
    EXPECT_EQ(device_->CreateIndexBuffer(64, 0, Format::X8R8G8B8, Pool::Default, &ib), Result::InvalidCall);
    VertexBufferPtr vb;
    EXPECT_EQ(device_->CreateVertexBuffer(0, 0, 0, Pool::Default, &vb), Result::InvalidCall);
    // The refused buffers were not counted, and the texture that was made is in the managed pool.
    // A leftover count here would block a later Reset.
    EXPECT_EQ(device_->defaultPoolResourceCount(), 0u);
}

// Being bound does not keep a resource alive: the device drops its pointers when the owner
// releases it, or later draws would use freed memory.
TEST_F(RecordingTest, AReleasedResourceIsUnboundEverywhere)
{
    VertexBufferPtr vb;
    IndexBufferPtr ib;
    TexturePtr tex;
    ASSERT_EQ(device_->CreateVertexBuffer(96, 0, 0, Pool::Default, &vb), Result::Ok);
    ASSERT_EQ(device_->CreateIndexBuffer(12, 0, Format::Index16, Pool::Default, &ib), Result::Ok);
    ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, Format::R5G6B5, Pool::Managed, &tex), Result::Ok);
    device_->SetStreamSource(0, vb.get(), 24);
    device_->SetIndices(ib.get(), 0);
    // Stage 1 rather than 0, so that unbinding has to look beyond the first stage.
    device_->SetTexture(1, tex.get());
    vb.reset();
    ib.reset();
    tex.reset();
    const StateSnapshot s = device_->state();
    EXPECT_EQ(s.streamSource, nullptr);
    EXPECT_EQ(s.indices, nullptr);
    EXPECT_EQ(s.textures[1], nullptr);
}

TEST_F(RecordingTest, ClearChecksWhatTheFrameHas)
{
    EXPECT_EQ(device_->Clear(ClearTarget | ClearZBuffer, 0xFF000000, 1.0f, 0), Result::Ok);
    // The depth buffer has no stencil part here. The next two are refused for a depth above 1 and
    // for naming nothing to clear.
    EXPECT_EQ(device_->Clear(ClearStencil, 0, 1.0f, 0), Result::InvalidCall);
    EXPECT_EQ(device_->Clear(ClearZBuffer, 0, 1.5f, 0), Result::InvalidCall);
    EXPECT_EQ(device_->Clear(0, 0, 1.0f, 0), Result::InvalidCall);
    // Without a depth buffer, the default of ZEnable becomes false and clearing depth is refused.
    // Reset also works on a device that was never lost.
    PresentParameters noDepth = RecordingParams();
    noDepth.enableAutoDepthStencil = false;
    ASSERT_EQ(device_->Reset(noDepth), Result::Ok);
    EXPECT_EQ(device_->GetRenderState(RenderState::ZEnable), uint32_t(ZbFalse));
    EXPECT_EQ(device_->Clear(ClearZBuffer, 0, 1.0f, 0), Result::InvalidCall);
    EXPECT_EQ(device_->BeginScene(), Result::Ok);
    // Scenes do not nest: each BeginScene needs its own EndScene before the next, and a second
    // EndScene finds none open.
    EXPECT_EQ(device_->BeginScene(), Result::InvalidCall);
    EXPECT_EQ(device_->EndScene(), Result::Ok);
    EXPECT_EQ(device_->EndScene(), Result::InvalidCall);
}

TEST(RecordingSystem, ReportsCapsModesAndFormats)
{
    struct Case {
        RecordingOptions options;
        uint32_t stages;
        bool addSigned2x;
    };
    // The options are given in field order, first the number of blend stages and then whether
    // AddSigned2x is offered. The empty one stands for the defaults, 8 and true.
    for (const Case& c : {Case{{}, 8, true}, Case{{1, true}, 1, true}, Case{{8, false}, 8, false}}) {
        GraphicsSystemPtr system = CreateRecordingGraphicsSystem(c.options);
        Caps caps;
        ASSERT_EQ(system->GetDeviceCaps(0, DeviceType::Hal, &caps), Result::Ok);
        EXPECT_EQ(caps.maxTextureBlendStages, c.stages);
        EXPECT_EQ((caps.textureOpCaps & caps::kOpAddSigned2x) != 0, c.addSigned2x);
        EXPECT_EQ(caps.maxTextureWidth, 8192u);
    }
    GraphicsSystemPtr system = CreateRecordingGraphicsSystem();
    // Modes in order: each size in 16 and then 32 bits.
    const uint32_t sizes[4][2] = {{320, 240}, {640, 480}, {800, 600}, {1024, 768}};
    ASSERT_EQ(system->GetAdapterModeCount(0), 8u);
    // i / 2 picks the size and the lowest bit of i the depth, so modes 2 and 3 are both 640 by
    // 480, in 16 and then 32 bits.
    for (uint32_t i = 0; i < 8; ++i) {
        DisplayMode mode;
        ASSERT_EQ(system->EnumAdapterModes(0, i, &mode), Result::Ok);
        EXPECT_EQ(mode.width, sizes[i / 2][0]);
        EXPECT_EQ(mode.height, sizes[i / 2][1]);
        EXPECT_EQ(mode.format, i % 2 ? Format::X8R8G8B8 : Format::R5G6B5);
    }
    DisplayMode mode;
    // Eight modes are numbered 0 to 7, so 8 is the first index past the end.
    EXPECT_EQ(system->EnumAdapterModes(0, 8, &mode), Result::InvalidCall);
    struct FormatCase {
        Format adapter;
        uint32_t usage;
        ResourceType type;
        Format check;
        Result result;
    };
    // The depth format need not match the adapter's bit depth: D24X8 is accepted on a 16-bit
    // R5G6B5 adapter. A colour format is refused as depth, and a depth format is refused as the
    // adapter's own.
    for (const FormatCase& f :
         {FormatCase{Format::X8R8G8B8, UsageDepthStencil, ResourceType::Surface, Format::D32, Result::Ok},
          FormatCase{Format::R5G6B5, UsageDepthStencil, ResourceType::Surface, Format::D24X8, Result::Ok},
          FormatCase{Format::X8R8G8B8, UsageDepthStencil, ResourceType::Surface, Format::D16, Result::Ok},
          FormatCase{Format::X8R8G8B8, UsageDepthStencil, ResourceType::Surface, Format::R5G6B5, Result::NotAvailable},
          FormatCase{Format::D16, UsageDepthStencil, ResourceType::Surface, Format::D16, Result::NotAvailable},
          FormatCase{Format::X8R8G8B8, 0, ResourceType::Texture, Format::A8R8G8B8, Result::Ok}}) {
        EXPECT_EQ(system->CheckDeviceFormat(0, DeviceType::Hal, f.adapter, f.usage, f.type, f.check), f.result)
            << int(f.check);
    }
}

} // namespace
