#pragma once
// What both backends share: the state block with its defaults and change tracking, the lost /
// not-reset state machine, the argument checks of draws and locks, and the bookkeeping of live
// resources (default-pool count, unbinding a resource that is released while bound).
// Internal to platform/gfx.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/draw_state.h"
#include "platform/gfx/render_device.h"

namespace platform::gfx {

class DeviceBase;

// Shared by a device and the resources it created: lets a resource report its release even when
// it outlives the device, and tells the GL resources whether the context still exists.
struct ResourceTracker {
    DeviceBase* device = nullptr; // null once the device is gone
    bool contextAlive = true;
    uint32_t defaultPoolCount = 0;
};
using TrackerPtr = std::shared_ptr<ResourceTracker>;

// Registers a resource with its tracker for its lifetime.
class TrackedResource {
public:
    TrackedResource(TrackerPtr tracker, Pool pool, const void* self);
    ~TrackedResource();
    TrackedResource(const TrackedResource&) = delete;
    TrackedResource& operator=(const TrackedResource&) = delete;
    const TrackerPtr& tracker() const { return tracker_; }
    bool contextAlive() const { return tracker_->contextAlive; }

private:
    TrackerPtr tracker_;
    Pool pool_;
    const void* self_;
};

// Lock bookkeeping of one buffer.
struct BufferLockState {
    uint32_t length = 0;
    bool locked = false;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t flags = 0;

    // Checks a lock request (size 0 = to the end) and records it.
    Result Begin(uint32_t offset, uint32_t size, uint32_t flags);
    Result End();
};

// Level 0 of a texture in system memory, in the texture's format.
struct TextureShadow {
    Texture::Desc desc;
    uint32_t pitch = 0;
    std::vector<uint8_t> texels;
    bool locked = false;
    uint32_t lockFlags = 0;

    void Allocate(const Texture::Desc& d);
    Result BeginLock(uint32_t level, LockedRect* locked, uint32_t flags);
    // Ok when the lock ends; *upload tells whether the texels may have changed.
    Result EndLock(uint32_t level, bool* upload);
};

// Which groups of state changed since the backend last applied them.
enum DirtyBits : uint32_t {
    DirtyRaster = 1u << 0,   // depth, cull, fill, multisampling
    DirtyProgram = 1u << 1,  // stage operations, arguments, coordinate indices, vertex format, texture presence
    DirtyTextures = 1u << 2, // texture bindings
    DirtySamplers = 1u << 3, // filters
    DirtyMatrix = 1u << 4,
    DirtyFactor = 1u << 5,
    DirtyViewport = 1u << 6,
    DirtyStream = 1u << 7, // vertex buffer, stride or format
    DirtyIndices = 1u << 8,
    DirtyBlend = 1u << 9, // blending on or off, blend factors
    DirtyAll = 0x3FF,
};

struct DeviceStateBlock {
    std::array<uint32_t, kRenderStateCount> rs{};
    std::array<std::array<uint32_t, kStageStateCount>, kMaxTextureStages> tss{};
    std::array<Texture*, kMaxTextureStages> textures{};
    // TextureClassOf the textures of the pipeline's stages (0 for none), kept by BindTexture.
    std::array<uint32_t, kPipelineStages> textureClasses{};
    std::array<Matrix, kTransformStateCount> transforms{};
    Viewport viewport;
    VertexBuffer* stream = nullptr;
    uint32_t stride = 0;
    IndexBuffer* indices = nullptr;
    uint32_t baseVertex = 0;
    uint32_t fvf = 0;

    uint32_t get(RenderState s) const { return rs[static_cast<uint32_t>(s)]; }
    uint32_t get(uint32_t stage, StageState s) const { return tss[stage][static_cast<uint32_t>(s)]; }
};

// Whether blending does anything: on, and not one * source + zero * frame.
inline bool BlendEnabled(const DeviceStateBlock& st)
{
    return st.get(RenderState::AlphaBlendEnable) != 0 &&
           !(st.get(RenderState::SrcBlend) == BlendOne && st.get(RenderState::DestBlend) == BlendZero);
}

// Sets the texture of a stage with its class.
void BindTexture(DeviceStateBlock* state, uint32_t stage, Texture* texture);

// The defaults a new or reset device starts with.
void SetDefaultState(DeviceStateBlock* state, const PresentParameters& params);

// Device logic common to the backends. A backend implements the hooks below and the resource
// factories; everything else is here.
class DeviceBase : public Device {
public:
    DeviceBase(TrackerPtr tracker, const Caps& caps, const PresentParameters& params);
    ~DeviceBase() override;

    Result TestCooperativeLevel() override;
    Result Reset(const PresentParameters& params) override;
    const PresentParameters& presentParameters() const override { return params_; }
    void SetForcedLoss(bool lost) override;
    Result GetDeviceCaps(Caps* caps) const override;
    Result GetDisplayMode(DisplayMode* mode) const override;

    Result BeginScene() override;
    Result EndScene() override;
    Result Clear(uint32_t flags, Color color, float z, uint32_t stencil) override;
    Result Present() override;
    Result FinishFrame() override;
    Result GetFrontBuffer(ImageSurface* dest) override;
    Result EvictManagedResources() override { return Result::Ok; }

    Result SetRenderState(RenderState state, uint32_t value) override;
    uint32_t GetRenderState(RenderState state) const override;
    Result SetTextureStageState(uint32_t stage, StageState state, uint32_t value) override;
    uint32_t GetTextureStageState(uint32_t stage, StageState state) const override;
    Result SetTexture(uint32_t stage, Texture* texture) override;
    Texture* GetTexture(uint32_t stage) const override;
    Result SetTransform(TransformState state, const Matrix& matrix) override;
    Result GetTransform(TransformState state, Matrix* matrix) const override;
    Result SetViewport(const Viewport& viewport) override;
    Result GetViewport(Viewport* viewport) const override;

    Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) override;
    Result SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) override;
    Result SetVertexFormat(uint32_t fvf) override;
    Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
    Result DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                                uint32_t primitiveCount) override;

    uint32_t defaultPoolResourceCount() const override { return tracker_->defaultPoolCount; }
    Result PrepareDraws(std::span<const DrawSetup> setups) override;
    PipelineStats pipelineStats() const override;

    // Called by TrackedResource: a released resource is unbound everywhere.
    void OnResourceReleased(const void* resource);

protected:
    // True while the device's window is minimised (a full-screen device is lost then).
    virtual bool PlatformMinimized() const = 0;
    // Applies new presentation parameters (frame buffers, window mode, interval).
    virtual Result ApplyPresentParameters(const PresentParameters& params) = 0;
    virtual void DoClear(uint32_t flags, Color color, float z) = 0;
    virtual Result DoPresent() = 0;
    virtual void DoFinish() = 0;
    virtual Result DoGetFrontBuffer(ImageSurface* dest) = 0;
    // A resource is being released: drop any cached reference to it.
    virtual void ForgetResource(const void*) {}
    // Preparation: DoPrepareDraw has the driver compile for one new draw state (state is the
    // device's state with the set-up's and the stage textures in it), between the two others.
    virtual void BeginPreparing() {}
    virtual void DoPrepareDraw(const DeviceStateBlock&) {}
    virtual void EndPreparing() {}

    // Checks the arguments of a resource creation.
    Result CheckBufferArgs(uint32_t length, Pool pool) const;
    Result CheckTextureArgs(uint32_t width, uint32_t height, Format format, Pool pool) const;

    bool drawingBlocked() const { return needsReset_ || forcedLoss_ || platformLost(); }
    // A window is never lost: only full screen asks the platform.
    bool platformLost() const { return !params_.windowed && PlatformMinimized(); }

    void MarkDirty(uint32_t bits) { dirty_ |= bits; }
    // The checks of a draw and its draw state: the vertices (or indices) to draw, or 0 with *result
    // telling why there are none (Ok when there are no primitives or the device is lost). The base's
    // draws are these alone; a backend that draws overrides them, drawing what they give.
    uint32_t BeginDraw(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount, Result* result)
    {
        const uint32_t count = VerticesForPrimitives(type, primitiveCount);
        if (primitiveCount == 0)
            return 0;
        const uint64_t end = (static_cast<uint64_t>(startVertex) + count) * state_.stride;
        if (count == 0 || state_.stream == nullptr || state_.fvf == 0 || state_.stride < vertexBytes_ ||
            end - state_.stride + vertexBytes_ > streamBytes_) {
            *result = Result::InvalidCall;
            return 0;
        }
        if (drawingBlocked())
            return 0;
        NoteDrawState();
        return count;
    }
    uint32_t BeginDrawIndexed(PrimitiveType type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                              uint32_t primitiveCount, Result* result)
    {
        const uint32_t count = VerticesForPrimitives(type, primitiveCount);
        if (primitiveCount == 0)
            return 0;
        const uint64_t vertexEnd = static_cast<uint64_t>(state_.baseVertex) + minIndex + numVertices;
        if (count == 0 || numVertices == 0 || state_.stream == nullptr || state_.indices == nullptr ||
            state_.fvf == 0 || state_.stride < vertexBytes_ ||
            (static_cast<uint64_t>(startIndex) + count) * 2 > indexBytes_ ||
            (vertexEnd - 1) * state_.stride + vertexBytes_ > streamBytes_) {
            *result = Result::InvalidCall;
            return 0;
        }
        if (drawingBlocked())
            return 0;
        NoteDrawState();
        return count;
    }
    // The draw state of the draw being issued (brought up to date by BeginDraw and BeginDrawIndexed).
    const DrawState& drawState() const { return drawn_->state; }
    // Programs the backend has built (for pipelineStats).
    virtual uint32_t ProgramsBuilt() const { return 0; }

    TrackerPtr tracker_;
    Caps caps_;
    PresentParameters params_;
    DeviceStateBlock state_;
    uint32_t dirty_ = DirtyAll;

private:
    bool lostNow();
    // Brings the draw state up to the inputs: the last draw's, a recent one, or made anew.
    void NoteDrawState()
    {
        if (inputs_ == drawn_->inputs)
            return;
        DrawStateCache::Slot& recent = recentDrawStates_.SlotOf(inputs_);
        drawn_ = &recent;
        if (!(recent.inputs == inputs_))
            MakeDrawState(recent);
    }
    // Out of line: the draw keeps its words apart (one load of both would wait for the stores setting them).
    [[gnu::noinline]] void MakeDrawState(DrawStateCache::Slot& slot);
    // The draw inputs made anew from state_ and params_ (after a reset of them).
    void RemakeDrawInputs();

    // Sizes of what is bound, for the checks of every draw: a vertex of the format, the stream, the indices.
    uint32_t vertexBytes_ = 0, streamBytes_ = 0, indexBytes_ = 0;
    // The draw inputs of state_, the states of recent inputs, and among them the last draw's.
    DrawInputs inputs_;
    DrawStateCache recentDrawStates_;
    const DrawStateCache::Slot* drawn_ = &recentDrawStates_.SlotOf(kNoDrawInputs);
    DrawStateSet drawStates_;
    uint32_t unprepared_ = 0;
    bool forcedLoss_ = false;
    bool needsReset_ = false;
    bool inScene_ = false;
};

// Caps of a capable device with the given texture size limit (shared by both backends).
Caps StandardCaps(uint32_t maxTextureSize);
// The full-screen modes of a desktop of the given size: each size of DisplaySizesForDesktop in
// R5G6B5 and then X8R8G8B8 (the frame is scaled to the desktop, so every one is available).
uint32_t DesktopModeCount(uint32_t desktopWidth, uint32_t desktopHeight);
bool DesktopMode(uint32_t desktopWidth, uint32_t desktopHeight, uint32_t index, DisplayMode* mode);
Result StandardCheckDeviceFormat(Format adapterFormat, uint32_t usage, ResourceType type, Format checkFormat);
// Checks presentation parameters against the limits; fills a zero size from the fallback.
Result NormalizePresentParameters(PresentParameters* params, uint32_t fallbackWidth, uint32_t fallbackHeight,
                                  uint32_t maxSize);

} // namespace platform::gfx
