#pragma once
// Plain types of the render device layer: results, formats, state names and their values, vertex
// formats, lock and usage flags, and the small description structs. The game is written in the
// terms of a classic fixed-function device, so the names and meanings follow that model: row
// vectors, left-handed matrices, depth 0..1, viewport Y from the top, clockwise front faces.
// Numeric values of formats and enumerations are the classic ones, so logged numbers read the
// same as on the original platform.

#include <cstdint>
#include <string>
#include <vector>

namespace platform::gfx {

// 32-bit colour, A8R8G8B8: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
using Color = uint32_t;

constexpr Color MakeColor(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

// ---------------------------------------------------------------------------------------------
// Results. Every operation that can fail returns one; Ok is the only success.
enum class Result : int32_t {
    Ok = 0,
    DeviceLost,     // the device is lost: nothing is drawn, Reset is not yet possible
    DeviceNotReset, // the loss is over: Reset the device before drawing again
    InvalidCall,    // bad arguments, wrong state (for example Reset with default-pool resources alive)
    OutOfMemory,    // a resource could not be allocated
    NotAvailable,   // a format, mode or feature that the device does not offer
    DriverError,    // the graphics driver refused (shader compile, framebuffer incomplete, ...)
};

inline bool Succeeded(Result r) { return r == Result::Ok; }
// A short constant text naming the result, for the log ("DeviceLost", "InvalidCall", ...).
const char* ResultText(Result r);

// ---------------------------------------------------------------------------------------------
// Formats (classic numbering).
enum class Format : uint32_t {
    Unknown = 0,
    R8G8B8 = 20,
    A8R8G8B8 = 21,
    X8R8G8B8 = 22,
    R5G6B5 = 23,
    X1R5G5B5 = 24,
    X4R4G4B4 = 30,
    D32 = 71,
    D24X8 = 77,
    D16 = 80,
    Index16 = 101,
};

// Bytes per texel of a texture format (2 for R5G6B5, 4 for the 32-bit ones, 0 for others).
uint32_t BytesPerTexel(Format f);

// ---------------------------------------------------------------------------------------------
// Render states: SetRenderState(RenderState::X, value).
enum class RenderState : uint32_t {
    ZEnable,              // ZBuffer value: depth test on/off (off also stops depth writes)
    FillMode,             // Fill value
    ZWriteEnable,         // 0/1
    AlphaBlendEnable,     // 0/1
    SrcBlend,             // Blend value
    DestBlend,            // Blend value
    CullMode,             // Cull value
    ZFunc,                // Cmp value
    Lighting,             // 0/1; vertex lighting is not emulated: the game always turns it off
    TextureFactor,        // Color used by the TFactor argument
    MultisampleAntialias, // 0/1: use the samples of a multisampled frame
    ShadeMode,            // Shade value: a triangle's diffuse colour blended over it, or its last vertex's
    Count
};
constexpr uint32_t kRenderStateCount = static_cast<uint32_t>(RenderState::Count);

enum ZBuffer : uint32_t { ZbFalse = 0, ZbTrue = 1 };
enum Fill : uint32_t { FillPoint = 1, FillWireframe = 2, FillSolid = 3 };
enum Shade : uint32_t { ShadeFlat = 1, ShadeGouraud = 2 };
enum Blend : uint32_t {
    BlendZero = 1,
    BlendOne = 2,
    BlendSrcColor = 3,
    BlendInvSrcColor = 4,
    BlendSrcAlpha = 5,
    BlendInvSrcAlpha = 6,
};
// Cull: which screen winding is discarded. Front faces are clockwise, so CullCcw removes back faces.
enum Cull : uint32_t { CullNone = 1, CullCw = 2, CullCcw = 3 };
enum Cmp : uint32_t {
    CmpNever = 1,
    CmpLess = 2,
    CmpEqual = 3,
    CmpLessEqual = 4,
    CmpGreater = 5,
    CmpNotEqual = 6,
    CmpGreaterEqual = 7,
    CmpAlways = 8,
};

// ---------------------------------------------------------------------------------------------
// Texture stage states: SetTextureStageState(stage, StageState::X, value). Stages 0...7 are
// accepted (the device reports 8 blend stages); the pipeline evaluates stages 0 and 1, which is
// all the game uses, and stops at the first stage whose colour operation is disabled.
constexpr uint32_t kMaxTextureStages = 8;
constexpr uint32_t kPipelineStages = 2;

enum class StageState : uint32_t {
    ColorOp,       // TextureOp
    ColorArg1,     // TextureArg
    ColorArg2,     // TextureArg
    AlphaOp,       // TextureOp
    AlphaArg1,     // TextureArg
    AlphaArg2,     // TextureArg
    TexCoordIndex, // which texture-coordinate set of the vertex this stage reads (0 or 1)
    MagFilter,     // TextureFilter (point or linear)
    MinFilter,     // TextureFilter (point or linear)
    MipFilter,     // TextureFilter (none, point or linear)
    Count
};
constexpr uint32_t kStageStateCount = static_cast<uint32_t>(StageState::Count);

enum TextureOp : uint32_t {
    TopDisable = 1,     // this stage and all later ones are off (colour); alpha: pass current
    TopSelectArg1 = 2,  // arg1
    TopSelectArg2 = 3,  // arg2
    TopModulate = 4,    // arg1 * arg2
    TopModulate2x = 5,  // arg1 * arg2 * 2
    TopModulate4x = 6,  // arg1 * arg2 * 4
    TopAdd = 7,         // arg1 + arg2
    TopAddSigned = 8,   // arg1 + arg2 - 0.5
    TopAddSigned2x = 9, // (arg1 + arg2 - 0.5) * 2
};
// Results of every stage are clamped to 0...1.

enum TextureArg : uint32_t {
    TaDiffuse = 0, // the vertex colour (opaque white when the vertex format has none)
    TaCurrent = 1, // the previous stage's result (the diffuse colour at stage 0)
    TaTexture = 2, // the stage's texture (opaque white when no texture is set on the stage)
    TaTFactor = 3, // RenderState::TextureFactor
};

enum TextureFilter : uint32_t { TexfNone = 0, TexfPoint = 1, TexfLinear = 2 };

// ---------------------------------------------------------------------------------------------
// Transforms: SetTransform(TransformState::X, matrix). Vertices go through v * World * View * Projection.
enum class TransformState : uint32_t { World, View, Projection, Count };
constexpr uint32_t kTransformStateCount = static_cast<uint32_t>(TransformState::Count);

// ---------------------------------------------------------------------------------------------
// Primitives.
enum class PrimitiveType : uint32_t {
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    TriangleFan = 6,
};

// Vertices for a primitive count (3 per triangle of a list, count + 2 for a strip, ...).
inline uint32_t VerticesForPrimitives(PrimitiveType type, uint32_t n)
{
    if (n == 0)
        return 0;
    switch (type) {
    case PrimitiveType::PointList: return n;
    case PrimitiveType::LineList: return n * 2;
    case PrimitiveType::LineStrip: return n + 1;
    case PrimitiveType::TriangleList: return n * 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan: return n + 2;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Flexible vertex formats. The components appear in the vertex in this order: position (3 floats),
// diffuse colour (one Color), then the texture-coordinate sets (2 floats each).
enum Fvf : uint32_t {
    FvfXyz = 0x002,
    FvfDiffuse = 0x040,
    FvfTex1 = 0x100,
    FvfTex2 = 0x200,
    FvfTexCountMask = 0xF00,
    FvfTexCountShift = 8,
};
constexpr uint32_t kFvfSprite = FvfXyz | FvfDiffuse | FvfTex1; // 0x142, 24 bytes
constexpr uint32_t kFvfLevel = FvfXyz | FvfTex2;               // 0x202, 28 bytes
constexpr uint32_t kFvfMesh = FvfXyz | FvfTex1;                // 0x102, 20 bytes

// Size in bytes of one vertex of the format, or 0 for a format the layer does not offer
// (anything other than a position with an optional diffuse colour and 0...2 coordinate sets).
uint32_t FvfVertexSize(uint32_t fvf);

// ---------------------------------------------------------------------------------------------
// Resource creation and locking.
enum Usage : uint32_t {
    UsageNone = 0,
    UsageDepthStencil = 0x2,
    UsageWriteOnly = 0x8,
    UsageDynamic = 0x200,
};

// Default-pool resources are lost with the device: release them all before Reset and create them
// again afterwards. Managed resources survive a Reset.
enum class Pool : uint32_t { Default = 0, Managed = 1, SystemMem = 2 };

enum LockFlags : uint32_t {
    LockNone = 0,
    LockReadOnly = 0x10,      // no upload at unlock
    LockNoSysLock = 0x800,    // accepted, no effect
    LockNoOverwrite = 0x1000, // the caller promises not to touch data an earlier draw uses: no wait
    LockDiscard = 0x2000,     // the whole old content is thrown away (the storage is renewed)
};

enum ClearFlags : uint32_t { ClearTarget = 0x1, ClearZBuffer = 0x2, ClearStencil = 0x4 };

enum class ResourceType : uint32_t { Surface = 1, Texture = 3, VertexBuffer = 6, IndexBuffer = 7 };

enum class DeviceType : uint32_t { Hal = 1, Ref = 2 };
enum CreateFlags : uint32_t {
    CreateSoftwareVertexProcessing = 0x20,
    CreateHardwareVertexProcessing = 0x40,
};

// ---------------------------------------------------------------------------------------------
// Presentation.
enum MultiSample : uint32_t { MultiSampleNone = 0, MultiSample2 = 2, MultiSample4 = 4 };
enum SwapEffect : uint32_t { SwapDiscard = 1, SwapFlip = 2, SwapCopy = 3 };
enum PresentFlags : uint32_t { PresentFlagLockableBackBuffer = 0x1 };
enum PresentInterval : uint32_t {
    PresentIntervalDefault = 0, // synchronised with the display (as One)
    PresentIntervalOne = 1,
    PresentIntervalImmediate = 0x80000000u,
};

// What Reset and CreateDevice apply. The frame (back buffer) is backBufferWidth x backBufferHeight
// whatever the window size; Present scales it into the window with black bars (aspect kept).
struct PresentParameters {
    uint32_t backBufferWidth = 0; // 0: the window's size
    uint32_t backBufferHeight = 0;
    Format backBufferFormat = Format::Unknown; // X8R8G8B8, R5G6B5 (the frame is always stored 8-bit)
    uint32_t backBufferCount = 1;
    uint32_t multiSampleType = MultiSampleNone; // MultiSample value
    uint32_t swapEffect = SwapDiscard;
    bool windowed = true; // false: desktop full screen
    bool enableAutoDepthStencil = false;
    Format autoDepthStencilFormat = Format::Unknown; // D16, D24X8, D32
    uint32_t flags = 0;                              // PresentFlags
    uint32_t fullScreenRefreshRateHz = 0;            // accepted, not used (desktop full screen)
    uint32_t presentationInterval = PresentIntervalDefault;
};

// A rectangle of the back buffer in pixels, Y from the top, and its depth range.
struct Viewport {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
};

struct DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshRate = 0;
    Format format = Format::Unknown;
};

struct AdapterIdentifier {
    std::string driver;      // "OpenGL" and the GL version string
    std::string description; // the GL renderer string
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    uint32_t whqlLevel = 0; // 0: not certified
};

// Capability bits. Each field of Caps below holds a combination of the bits of its own group.
namespace caps {
// Caps::caps2
constexpr uint32_t kCanManageResource = 0x10000000;
constexpr uint32_t kNo2DDuring3DScene = 0x00000002;
// Caps::presentationIntervals
constexpr uint32_t kIntervalOne = 0x00000001;
constexpr uint32_t kIntervalImmediate = 0x80000000;
// Caps::devCaps
constexpr uint32_t kTlVertexSystemMemory = 0x00000040;
constexpr uint32_t kTlVertexVideoMemory = 0x00000080;
constexpr uint32_t kTextureSystemMemory = 0x00000100;
constexpr uint32_t kTextureVideoMemory = 0x00000200;
constexpr uint32_t kTextureNonLocalVidMem = 0x00001000;
constexpr uint32_t kCanBltSysToNonLocal = 0x00020000;
constexpr uint32_t kHwTransformAndLight = 0x00010000;
constexpr uint32_t kHwRasterization = 0x00080000;
constexpr uint32_t kPureDevice = 0x00100000;
// Caps::primitiveMiscCaps
constexpr uint32_t kClipPlaneScaledPoints = 0x00000100;
constexpr uint32_t kClipTlVerts = 0x00000200;
// Caps::srcBlendCaps, Caps::destBlendCaps
constexpr uint32_t kBlendZero = 0x001;
constexpr uint32_t kBlendOne = 0x002;
constexpr uint32_t kBlendSrcColor = 0x004;
constexpr uint32_t kBlendInvSrcColor = 0x008;
constexpr uint32_t kBlendSrcAlpha = 0x010;
constexpr uint32_t kBlendInvSrcAlpha = 0x020;
// Caps::shadeCaps
constexpr uint32_t kColorGouraudRgb = 0x00000008;
constexpr uint32_t kAlphaGouraudBlend = 0x00004000;
// Caps::textureCaps
constexpr uint32_t kTexturePow2 = 0x00000002;
constexpr uint32_t kTextureAlpha = 0x00000004;
constexpr uint32_t kTextureSquareOnly = 0x00000020;
constexpr uint32_t kTextureProjected = 0x00000400;
constexpr uint32_t kTextureMipMap = 0x00004000;
constexpr uint32_t kTextureMipVolumeMap = 0x00008000;
// Caps::textureFilterCaps
constexpr uint32_t kMinFPoint = 0x00000100;
constexpr uint32_t kMinFLinear = 0x00000200;
constexpr uint32_t kMipFPoint = 0x00010000;
constexpr uint32_t kMipFLinear = 0x00020000;
constexpr uint32_t kMagFPoint = 0x01000000;
constexpr uint32_t kMagFLinear = 0x02000000;
// Caps::textureOpCaps
constexpr uint32_t kOpDisable = 0x00000001;
constexpr uint32_t kOpSelectArg1 = 0x00000002;
constexpr uint32_t kOpSelectArg2 = 0x00000004;
constexpr uint32_t kOpModulate = 0x00000008;
constexpr uint32_t kOpModulate2x = 0x00000010;
constexpr uint32_t kOpModulate4x = 0x00000020;
constexpr uint32_t kOpAdd = 0x00000040;
constexpr uint32_t kOpAddSigned = 0x00000080;
constexpr uint32_t kOpAddSigned2x = 0x00000100;
constexpr uint32_t kOpMultiplyAdd = 0x01000000;
// Caps::vertexProcessingCaps
constexpr uint32_t kTweening = 0x00000040;
} // namespace caps

// What the device offers. Bits per the groups of namespace caps; limits as numbers.
struct Caps {
    DeviceType deviceType = DeviceType::Hal;
    uint32_t caps2 = 0;
    uint32_t presentationIntervals = 0;
    uint32_t devCaps = 0;
    uint32_t primitiveMiscCaps = 0;
    uint32_t srcBlendCaps = 0;
    uint32_t destBlendCaps = 0;
    uint32_t shadeCaps = 0;
    uint32_t textureCaps = 0;
    uint32_t textureFilterCaps = 0;
    uint32_t textureOpCaps = 0;
    uint32_t vertexProcessingCaps = 0;
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    uint32_t maxTextureRepeat = 0;
    uint32_t maxTextureAspectRatio = 0;
    uint32_t maxTextureBlendStages = 0;
    uint32_t maxSimultaneousTextures = 0;
    uint32_t maxUserClipPlanes = 0;
    uint32_t maxPrimitiveCount = 0;
    uint32_t maxVertexIndex = 0;
    // Largest width or height of the frame the device draws into (its render buffers).
    uint32_t maxRenderTargetSize = 0;
};

// What a device has compiled for drawing so far.
struct PipelineStats {
    // Distinct draw states drawn with or prepared: programs with their blending, depth test, vertex
    // layout, filters and classes of texture. A draw in a new one may make the driver compile.
    uint32_t drawStates = 0;
    // Those a draw met before a preparation did (each may have held that draw up for a compile).
    uint32_t unprepared = 0;
    uint32_t programs = 0; // fixed-function programs built (none on a backend that builds none)
};

// A picture in system memory: width x height A8R8G8B8 pixels, rows top-down, no padding
// (the destination of a front-buffer capture, the source of a BMP save).
struct ImageSurface {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;
};

// A locked texture level: the first texel and the distance in bytes from one row to the next.
// Texels are in the texture's format: 16-bit R5G6B5 or 32-bit A8R8G8B8 / X8R8G8B8.
struct LockedRect {
    int32_t pitch = 0;
    void* bits = nullptr;
};

} // namespace platform::gfx
