#pragma once
// The recording backend: the same interface as the OpenGL one, draws nothing, and records every
// call with its arguments and the complete state that was in force when it ran. Buffers and
// textures are real memory: locks work and the contents can be inspected. Lost and reset states,
// the default-pool check of Reset and every argument check behave as in the OpenGL backend.
// Tests of the batching, the passes and the 2D pass assert on the recorded calls.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/gfx/render_device.h"

namespace platform::gfx {

// The state a call ran with.
struct StateSnapshot {
    std::array<uint32_t, kRenderStateCount> renderStates{};
    std::array<std::array<uint32_t, kStageStateCount>, kMaxTextureStages> stageStates{};
    std::array<const Texture*, kMaxTextureStages> textures{};
    std::array<Matrix, kTransformStateCount> transforms{};
    Viewport viewport;
    const VertexBuffer* streamSource = nullptr;
    uint32_t streamStride = 0;
    const IndexBuffer* indices = nullptr;
    uint32_t baseVertexIndex = 0;
    uint32_t fvf = 0;

    uint32_t rs(RenderState s) const { return renderStates[static_cast<uint32_t>(s)]; }
    uint32_t tss(uint32_t stage, StageState s) const { return stageStates[stage][static_cast<uint32_t>(s)]; }
    const Matrix& transform(TransformState s) const { return transforms[static_cast<uint32_t>(s)]; }
};

enum class CallKind : uint32_t {
    TestCooperativeLevel,
    Reset,
    BeginScene,
    EndScene,
    Clear,
    Present,
    FinishFrame,
    GetFrontBuffer,
    EvictManagedResources,
    SetRenderState,
    SetTextureStageState,
    SetTexture,
    SetTransform,
    SetViewport,
    SetStreamSource,
    SetIndices,
    SetVertexFormat,
    DrawPrimitive,
    DrawIndexedPrimitive,
    CreateVertexBuffer,
    CreateIndexBuffer,
    CreateTexture,
    LockVertexBuffer,
    UnlockVertexBuffer,
    LockIndexBuffer,
    UnlockIndexBuffer,
    LockTexture,
    UnlockTexture,
};

// One call. args hold the integer arguments in the order of the call's parameters (states and
// values, stage, flags, colour, counts, offsets ...); fargs the float ones (Clear: z). object is the
// buffer or texture involved, if any. state is the state after the call took effect.
struct RecordedCall {
    CallKind kind = CallKind::BeginScene;
    std::array<uint32_t, 6> args{};
    std::array<float, 2> fargs{};
    const void* object = nullptr;
    Result result = Result::Ok;
    StateSnapshot state;
};

// Options of the recorded device (the zero value is a capable card).
struct RecordingOptions {
    uint32_t maxTextureBlendStages = 8; // 1 reports a card without multitexturing
    bool addSigned2x = true;            // false: no add signed 2x in the op caps
    uint32_t desktopWidth = 1024;       // the desktop the system reports (and its mode list)
    uint32_t desktopHeight = 768;
    bool keepCalls = true; // false: no call is kept (calls() stays empty), for runs that never look
};

class RecordingDevice : public Device {
public:
    // The calls recorded since creation or the last ClearCalls.
    virtual const std::vector<RecordedCall>& calls() const = 0;
    virtual void ClearCalls() = 0;
    // The current state.
    virtual StateSnapshot state() const = 0;
    // Contents of a buffer or texture level 0 created by a recording device (empty for others).
    static std::span<const uint8_t> Contents(const VertexBuffer* buffer);
    static std::span<const uint8_t> Contents(const IndexBuffer* buffer);
    static std::span<const uint8_t> Contents(const Texture* texture);
};

// A graphics system whose devices record (CreateDevice gives a RecordingDevice). Caps, modes and formats as the OpenGL
// backend reports them on a capable card (texture limit 8192), adjusted by the options.
GraphicsSystemPtr CreateRecordingGraphicsSystem(const RecordingOptions& options = {});

// A recording device without a graphics system (presentation parameters as given; an unset size
// becomes 640 x 480).
std::unique_ptr<RecordingDevice> CreateRecordingDevice(const PresentParameters& params,
                                                       const RecordingOptions& options = {});

} // namespace platform::gfx
