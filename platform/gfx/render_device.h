#pragma once
// The render device: the one door through which the game draws. Shaped like a classic
// fixed-function device (a graphics system that knows the adapter, a device with render states,
// two texture stages, transforms, a viewport, vertex and index buffers with lock flags, managed
// textures, lost and reset states), with two backends:
//   - OpenGL 3.3 core (CreateGlGraphicsSystem): the frame is drawn into an off-screen framebuffer
//     of the back-buffer size and Present scales it into the window with black bars;
//   - recording (platform/gfx/recording_device.h): draws nothing and records every call with the
//     state it ran with, for tests of the code above.
//
// Ownership: the GraphicsSystem owns the graphics context; the Device is created from it and must be
// destroyed before it; resources (buffers, textures) are owned by the caller through unique_ptr and
// should be released before the device (a resource that outlives its device stays safe to release).
// Everything runs on one thread.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/gfx/gfx_types.h"
#include "platform/gfx/matrix.h"

namespace platform {
class Window;
}

namespace platform::gfx {

class Device;

// Vertex data. Write-only dynamic buffers are what the game rewrites every frame.
class VertexBuffer {
public:
    struct Desc {
        uint32_t length = 0; // bytes
        uint32_t usage = 0;  // Usage bits
        uint32_t fvf = 0;    // informative; the vertex format of draws is SetVertexFormat's
        Pool pool = Pool::Default;
    };

    virtual ~VertexBuffer() = default;
    // Gives a pointer to write (or read) size bytes from offset; size 0 means up to the end.
    // LockDiscard renews the storage (earlier draws keep the old data), LockNoOverwrite maps without
    // waiting (the caller only writes where no pending draw reads), no flag may wait for the draws
    // that use the buffer. One lock at a time; a range outside the buffer is InvalidCall.
    virtual Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    // Makes the written data visible to later draws. InvalidCall when not locked.
    virtual Result Unlock() = 0;
    virtual const Desc& desc() const = 0;
};

// 16-bit indices.
class IndexBuffer {
public:
    struct Desc {
        uint32_t length = 0; // bytes
        uint32_t usage = 0;
        Format format = Format::Index16;
        Pool pool = Pool::Default;
    };

    virtual ~IndexBuffer() = default;
    // As VertexBuffer::Lock.
    virtual Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual Result Unlock() = 0;
    virtual const Desc& desc() const = 0;
};

// A 2D texture with its mip chain. Formats R5G6B5, X8R8G8B8 and A8R8G8B8 (X8R8G8B8 and R5G6B5 read
// as opaque). Managed textures survive a Reset.
class Texture {
public:
    struct Desc {
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t levels = 0; // mip levels actually created
        uint32_t usage = 0;
        Format format = Format::Unknown;
        Pool pool = Pool::Managed;
    };

    explicit Texture(const Desc& desc) : desc_(desc) {}
    virtual ~Texture() = default;
    // Locks the whole top level (level 0; other levels are generated from it and give InvalidCall):
    // texels in the texture's format, rows pitch bytes apart, holding what was last written there
    // (a copy is kept in system memory). One lock at a time.
    virtual Result LockRect(uint32_t level, LockedRect* locked, uint32_t flags) = 0;
    // Uploads the level and regenerates the lower mip levels (unless the lock was read-only).
    virtual Result UnlockRect(uint32_t level) = 0;
    // What the texture was made with, fixed for its life (read by every SetTexture: no virtual call).
    const Desc& desc() const { return desc_; }
    uint32_t levelCount() const { return desc_.levels; }

private:
    Desc desc_;
};

using VertexBufferPtr = std::unique_ptr<VertexBuffer>;
using IndexBufferPtr = std::unique_ptr<IndexBuffer>;
using TexturePtr = std::unique_ptr<Texture>;
using DevicePtr = std::unique_ptr<Device>;

// Mip levels of a full chain down to 1 x 1 for a width x height texture.
uint32_t FullMipChainLevels(uint32_t width, uint32_t height);

// A way of drawing, declared ahead so that the device can build what it compiles for it
// (Device::PrepareDraws) before the first draw meets it. It names the states that decide a
// program or the driver's compiled code; the others (buffers, matrices, viewport, texture factor,
// depth function, cull and fill modes, multisampling) do not matter or are taken as the device has them.
struct DrawSetup {
    // A filter of a stage left as the device has it when the set-up is prepared.
    static constexpr uint32_t kFilterAsSet = ~0u;

    struct Stage {
        uint32_t colorOp = TopDisable;
        uint32_t colorArg1 = TaTexture;
        uint32_t colorArg2 = TaCurrent;
        uint32_t alphaOp = TopDisable;
        uint32_t alphaArg1 = TaTexture;
        uint32_t alphaArg2 = TaCurrent;
        uint32_t texCoordIndex = 0;
        uint32_t magFilter = kFilterAsSet;
        uint32_t minFilter = kFilterAsSet;
        uint32_t mipFilter = kFilterAsSet;
        // The textures the stage samples: each class among them (texel layout, power-of-two sides,
        // mipmapped) is prepared. Empty: no texture is bound. Null entries are skipped.
        std::vector<Texture*> textures;
    };
    uint32_t fvf = 0;
    std::array<Stage, kPipelineStages> stages{};
    bool alphaBlend = false;
    uint32_t srcBlend = BlendOne;
    uint32_t destBlend = BlendZero;
    bool depthTest = false;
    bool depthWrite = true;
    bool flatShading = false;
};

class Device {
public:
    virtual ~Device() = default;

    // ---- device state ------------------------------------------------------------------------
    // Ok while usable; DeviceLost while a full-screen window is minimised (or the test hook holds
    // the loss); DeviceNotReset once the loss is over, until a Reset succeeds.
    virtual Result TestCooperativeLevel() = 0;
    // Applies new presentation parameters (frame size, windowed or full screen, multisampling,
    // interval, depth format) and puts every state back to its default. DeviceLost while the loss
    // lasts; InvalidCall (nothing changes, the device stays not-reset) while default-pool resources
    // are still alive or for parameters the device cannot take.
    virtual Result Reset(const PresentParameters& params) = 0;
    virtual const PresentParameters& presentParameters() const = 0;
    // Test hook: while set, the device acts as if its full-screen window were minimised (lost);
    // clearing it makes it report DeviceNotReset until the next successful Reset.
    virtual void SetForcedLoss(bool lost) = 0;

    virtual Result GetDeviceCaps(Caps* caps) const = 0;
    // The display mode of the frame: back-buffer size and format.
    virtual Result GetDisplayMode(DisplayMode* mode) const = 0;

    // ---- frame -------------------------------------------------------------------------------
    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;
    // Clears the current viewport rectangle: colour (ClearTarget), depth (ClearZBuffer, to z in 0..1).
    // Neither the depth-write state nor blending affect a clear.
    virtual Result Clear(uint32_t flags, Color color, float z, uint32_t stencil) = 0;
    // Shows the frame: scaled into the window with its aspect kept and black bars. DeviceLost when lost.
    virtual Result Present() = 0;
    // Waits until the frame drawn so far is finished (what locking the back buffer achieves).
    virtual Result FinishFrame() = 0;
    // Copies the last presented frame (back-buffer size) into dest as opaque A8R8G8B8.
    virtual Result GetFrontBuffer(ImageSurface* dest) = 0;
    // Lets the driver drop managed resources from video memory (they come back on use).
    virtual Result EvictManagedResources() = 0;

    // ---- states (cheap: nothing reaches the driver before a draw, nothing at all when unchanged)
    virtual Result SetRenderState(RenderState state, uint32_t value) = 0;
    virtual uint32_t GetRenderState(RenderState state) const = 0;
    virtual Result SetTextureStageState(uint32_t stage, StageState state, uint32_t value) = 0;
    virtual uint32_t GetTextureStageState(uint32_t stage, StageState state) const = 0;
    // The texture a stage samples, or null. The device does not own it: unset it before releasing it.
    virtual Result SetTexture(uint32_t stage, Texture* texture) = 0;
    virtual Texture* GetTexture(uint32_t stage) const = 0;
    virtual Result SetTransform(TransformState state, const Matrix& matrix) = 0;
    virtual Result GetTransform(TransformState state, Matrix* matrix) const = 0;
    // InvalidCall for a rectangle outside the back buffer.
    virtual Result SetViewport(const Viewport& viewport) = 0;
    virtual Result GetViewport(Viewport* viewport) const = 0;

    // ---- geometry ----------------------------------------------------------------------------
    // Stream 0 only: vertices are read from buffer, stride bytes apart.
    virtual Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) = 0;
    // Index buffer of indexed draws; baseVertexIndex is added to every index.
    virtual Result SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) = 0;
    // The vertex format (Fvf bits) of the stream: position, optional diffuse colour, 0...2 coordinate
    // sets. InvalidCall for a format FvfVertexSize refuses.
    virtual Result SetVertexFormat(uint32_t fvf) = 0;
    // Vertices startVertex... of the stream.
    virtual Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    // Indices startIndex... of the index buffer, each + the base vertex index; minIndex and
    // numVertices describe the vertex range used (relative to the base vertex).
    virtual Result DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                        uint32_t startIndex, uint32_t primitiveCount) = 0;

    // ---- resources ---------------------------------------------------------------------------
    virtual Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                      VertexBufferPtr* out) = 0;
    // format must be Index16.
    virtual Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                     IndexBufferPtr* out) = 0;
    // levels 0: the full chain. Formats R5G6B5, X8R8G8B8, A8R8G8B8; sizes up to the caps' limits.
    virtual Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                 Pool pool, TexturePtr* out) = 0;
    // Default-pool resources alive now (they block a Reset).
    virtual uint32_t defaultPoolResourceCount() const = 0;

    // ---- preparation -------------------------------------------------------------------------
    // Builds the programs of the set-ups and has the driver compile what it needs to draw them, by
    // drawing each new one once (with each class of its textures) into an off-screen target of the
    // frame's formats. Draw states already met cost nothing. The device's state is unchanged.
    // InvalidCall for a vertex format FvfVertexSize refuses; Ok and nothing done while lost.
    virtual Result PrepareDraws(std::span<const DrawSetup> setups) = 0;
    virtual PipelineStats pipelineStats() const = 0;
};

// The adapter and the factory of the device (one adapter, number 0).
class GraphicsSystem {
public:
    virtual ~GraphicsSystem() = default;

    virtual Result GetAdapterIdentifier(uint32_t adapter, AdapterIdentifier* id) const = 0;
    virtual Result GetDeviceCaps(uint32_t adapter, DeviceType type, Caps* caps) const = 0;
    // The desktop's mode.
    virtual Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) const = 0;
    // Full-screen modes: the desktop's size and the common sizes that fit on it (see
    // common/display_modes.h), each in R5G6B5 and then X8R8G8B8 (the frame is scaled to the
    // desktop, so every one is always available).
    virtual uint32_t GetAdapterModeCount(uint32_t adapter) const = 0;
    virtual Result EnumAdapterModes(uint32_t adapter, uint32_t index, DisplayMode* mode) const = 0;
    // Ok when checkFormat can be used for usage (UsageDepthStencil: D16, D24X8, D32; textures:
    // R5G6B5, X8R8G8B8, A8R8G8B8) with an adapter format of the mode list; NotAvailable otherwise.
    virtual Result CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                                     ResourceType resourceType, Format checkFormat) const = 0;
    // The device for the window given to the system. NotAvailable for a second live device.
    virtual Result CreateDevice(uint32_t adapter, DeviceType type, uint32_t createFlags,
                                const PresentParameters& params, DevicePtr* out) = 0;
};

using GraphicsSystemPtr = std::unique_ptr<GraphicsSystem>;

// The OpenGL backend on the given window (which must outlive the system): creates the OpenGL 3.3 core
// context at once. Null, with the reason in *error, when there is no usable OpenGL.
GraphicsSystemPtr CreateGlGraphicsSystem(platform::Window* window, std::string* error);

} // namespace platform::gfx
