/*
 * Keeps the state of a fixed-function graphics device: setters check their arguments, store the
 * value and mark the affected groups dirty, while the actual output is left to DoClear, DoPresent
 * and their like. Beside the full state block runs a packed key, inputs_, updated by setters and
 * rebuilt by RemakeDrawInputs when the block is replaced. MakeDrawState and PrepareDraws enter
 * draw states into the same set, so one prepared ahead is not counted as unprepared later.
 * Resources and device share a tracker, through which a dying resource is unbound. A loss sticks
 * in needsReset_ until a Reset succeeds.
 */
#include "platform/gfx/device_state.h"

#include "common/display_modes.h"

#include <cstring>
#include <iterator>

namespace platform::gfx {

// ---- resources --------------------------------------------------------------------------------

TrackedResource::TrackedResource(TrackerPtr tracker, Pool pool, const void* self)
    : tracker_(std::move(tracker)), pool_(pool), self_(self)
{
    // Reset refuses to run while this count is above zero, so default-pool resources have to be
    // destroyed before the device can be reset. Other pools are not counted.
    if (pool_ == Pool::Default)
        ++tracker_->defaultPoolCount;
}

TrackedResource::~TrackedResource()
{
    if (pool_ == Pool::Default && tracker_->defaultPoolCount > 0)
        --tracker_->defaultPoolCount;
    // The device clears this pointer in its own destructor, so a resource that outlives it skips
    // the call. The device compares self_ with its bindings and needs it as an address only.
    if (tracker_->device)
        tracker_->device->OnResourceReleased(self_);
}

// Resolves the range to lock and records it without touching the buffer's memory. A size of 0
// means the rest of the buffer: with length 100 and offset 60 it becomes 40, while offset 100
// leaves 0 bytes and is refused. A refused call leaves the recorded lock as it was.
Result BufferLockState::Begin(uint32_t lockOffset, uint32_t lockSize, uint32_t lockFlags)
{
    if (locked)
        return Result::InvalidCall;
    if (lockOffset > length)
        return Result::InvalidCall;
    if (lockSize == 0)
        lockSize = length - lockOffset;
    // Testing the offset first keeps length - lockOffset from wrapping, and comparing with that
    // difference avoids the overflow that lockOffset + lockSize could have.
    if (lockSize == 0 || lockSize > length - lockOffset)
        return Result::InvalidCall;
    if ((lockFlags & LockReadOnly) && (lockFlags & (LockDiscard | LockNoOverwrite)))
        return Result::InvalidCall;
    locked = true;
    offset = lockOffset;
    size = lockSize;
    flags = lockFlags;
    return Result::Ok;
}

Result BufferLockState::End()
{
    if (!locked)
        return Result::InvalidCall;
    locked = false;
    return Result::Ok;
}

// Rows are packed without padding, so 64 texels of a two-byte format give a pitch of 128 bytes.
// Allocating again zeroes the contents and can move the storage, which would invalidate a bits
// pointer handed out by BeginLock.
void TextureShadow::Allocate(const Texture::Desc& d)
{
    desc = d;
    pitch = d.width * BytesPerTexel(d.format);
    texels.assign(static_cast<size_t>(pitch) * d.height, 0);
}

// Hands out the whole of level 0, and the texels keep what earlier locks wrote. The flags are held
// until EndLock, which decides from them whether an upload is due.
Result TextureShadow::BeginLock(uint32_t level, LockedRect* out, uint32_t flags)
{
    if (level != 0 || out == nullptr || locked)
        return Result::InvalidCall;
    locked = true;
    lockFlags = flags;
    out->pitch = static_cast<int32_t>(pitch);
    out->bits = texels.data();
    return Result::Ok;
}

Result TextureShadow::EndLock(uint32_t level, bool* upload)
{
    if (level != 0 || !locked)
        return Result::InvalidCall;
    locked = false;
    *upload = (lockFlags & LockReadOnly) == 0;
    return Result::Ok;
}

// ---- defaults and tables ----------------------------------------------------------------------

void BindTexture(DeviceStateBlock* state, uint32_t stage, Texture* texture)
{
    // The class is kept beside the pointer so that the draw inputs can be remade without reading
    // the texture again. Only stages below kPipelineStages feed those inputs, so only they get
    // one.
    state->textures[stage] = texture;
    if (stage < kPipelineStages)
        state->textureClasses[stage] = texture ? TextureClassOf(texture->desc()) : 0;
}

// Writes the block directly, with no dirty marks and no update of the packed inputs, so a device
// that calls this must follow it with RemakeDrawInputs. Stage 0 modulates its texture with the
// current colour and takes alpha from the texture; later stages start disabled.
void SetDefaultState(DeviceStateBlock* s, const PresentParameters& params)
{
    auto rs = [s](RenderState st, uint32_t v) { s->rs[static_cast<uint32_t>(st)] = v; };
    rs(RenderState::ZEnable, params.enableAutoDepthStencil ? ZbTrue : ZbFalse);
    rs(RenderState::FillMode, FillSolid);
    rs(RenderState::ZWriteEnable, 1);
    rs(RenderState::AlphaBlendEnable, 0);
    rs(RenderState::SrcBlend, BlendOne);
    rs(RenderState::DestBlend, BlendZero);
    rs(RenderState::CullMode, CullCcw);
    rs(RenderState::ZFunc, CmpLessEqual);
    rs(RenderState::Lighting, 1);
    rs(RenderState::TextureFactor, 0xFFFFFFFFu);
    rs(RenderState::MultisampleAntialias, 1);
    rs(RenderState::ShadeMode, ShadeGouraud);
    for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
        auto& t = s->tss[stage];
        t[static_cast<uint32_t>(StageState::ColorOp)] = stage == 0 ? TopModulate : TopDisable;
        t[static_cast<uint32_t>(StageState::ColorArg1)] = TaTexture;
        t[static_cast<uint32_t>(StageState::ColorArg2)] = TaCurrent;
        t[static_cast<uint32_t>(StageState::AlphaOp)] = stage == 0 ? TopSelectArg1 : TopDisable;
        t[static_cast<uint32_t>(StageState::AlphaArg1)] = TaTexture;
        t[static_cast<uint32_t>(StageState::AlphaArg2)] = TaCurrent;
        t[static_cast<uint32_t>(StageState::TexCoordIndex)] = stage;
        t[static_cast<uint32_t>(StageState::MagFilter)] = TexfPoint;
        t[static_cast<uint32_t>(StageState::MinFilter)] = TexfPoint;
        t[static_cast<uint32_t>(StageState::MipFilter)] = TexfNone;
        BindTexture(s, stage, nullptr);
    }
    for (auto& m : s->transforms)
        m = Matrix{};
    s->viewport = Viewport{0, 0, params.backBufferWidth, params.backBufferHeight, 0.0f, 1.0f};
    s->stream = nullptr;
    s->stride = 0;
    s->indices = nullptr;
    s->baseVertex = 0;
    s->fvf = 0;
}

Caps StandardCaps(uint32_t maxTextureSize)
{
    using namespace caps;
    Caps c;
    c.deviceType = DeviceType::Hal;
    c.caps2 = kCanManageResource;
    c.presentationIntervals = kIntervalOne | kIntervalImmediate;
    c.devCaps =
        kHwRasterization | kHwTransformAndLight | kTextureVideoMemory | kTlVertexSystemMemory | kTlVertexVideoMemory;
    c.primitiveMiscCaps = kClipTlVerts;
    const uint32_t blends =
        kBlendZero | kBlendOne | kBlendSrcColor | kBlendInvSrcColor | kBlendSrcAlpha | kBlendInvSrcAlpha;
    c.srcBlendCaps = blends;
    c.destBlendCaps = blends;
    c.shadeCaps = kColorGouraudRgb | kAlphaGouraudBlend;
    c.textureCaps = kTextureAlpha | kTextureMipMap;
    c.textureFilterCaps = kMinFPoint | kMinFLinear | kMagFPoint | kMagFLinear | kMipFPoint | kMipFLinear;
    c.textureOpCaps = kOpDisable | kOpSelectArg1 | kOpSelectArg2 | kOpModulate | kOpModulate2x | kOpModulate4x |
                      kOpAdd | kOpAddSigned | kOpAddSigned2x;
    c.vertexProcessingCaps = 0;
    c.maxTextureWidth = maxTextureSize;
    c.maxTextureHeight = maxTextureSize;
    c.maxTextureRepeat = maxTextureSize;
    c.maxTextureAspectRatio = maxTextureSize;
    c.maxTextureBlendStages = kMaxTextureStages;
    c.maxSimultaneousTextures = kPipelineStages;
    c.maxUserClipPlanes = 0;
    c.maxPrimitiveCount = 0xFFFFF;
    c.maxVertexIndex = 0xFFFF;
    c.maxRenderTargetSize = maxTextureSize;
    return c;
}

namespace {
constexpr Format kModeFormats[] = {Format::R5G6B5, Format::X8R8G8B8};

bool IsDisplayFormat(Format f)
{
    return f == Format::X8R8G8B8 || f == Format::A8R8G8B8 || f == Format::R5G6B5 || f == Format::X1R5G5B5 ||
           f == Format::R8G8B8 || f == Format::X4R4G4B4;
}
bool IsTextureFormat(Format f) { return f == Format::R5G6B5 || f == Format::X8R8G8B8 || f == Format::A8R8G8B8; }
bool IsDepthFormat(Format f) { return f == Format::D16 || f == Format::D24X8 || f == Format::D32; }
} // namespace

uint32_t DesktopModeCount(uint32_t desktopWidth, uint32_t desktopHeight)
{
    const DisplaySize desktop{static_cast<int32_t>(desktopWidth), static_cast<int32_t>(desktopHeight)};
    return static_cast<uint32_t>(DisplaySizesForDesktop(desktop).size() * std::size(kModeFormats));
}

bool DesktopMode(uint32_t desktopWidth, uint32_t desktopHeight, uint32_t index, DisplayMode* mode)
{
    const DisplaySize desktop{static_cast<int32_t>(desktopWidth), static_cast<int32_t>(desktopHeight)};
    const std::vector<DisplaySize> sizes = DisplaySizesForDesktop(desktop);
    if (index >= sizes.size() * std::size(kModeFormats) || mode == nullptr)
        return false;
    // Both formats of one size are neighbours: index 5 gives size 5 / 2 = 2 and format 5 % 2 = 1,
    // which is X8R8G8B8. Three sizes therefore make six modes.
    const DisplaySize& size = sizes[index / std::size(kModeFormats)];
    *mode = DisplayMode{static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height), 60,
                        kModeFormats[index % std::size(kModeFormats)]};
    return true;
}

Result StandardCheckDeviceFormat(Format adapterFormat, uint32_t usage, ResourceType type, Format checkFormat)
{
    if (!IsDisplayFormat(adapterFormat))
        return Result::NotAvailable;
    if (usage & UsageDepthStencil)
        return (type == ResourceType::Surface && IsDepthFormat(checkFormat)) ? Result::Ok : Result::NotAvailable;
    if (type == ResourceType::Texture || type == ResourceType::Surface)
        return IsTextureFormat(checkFormat) ? Result::Ok : Result::NotAvailable;
    return Result::NotAvailable;
}

// Fills in and checks the request in place, stopping at the first bad value, so a refused
// structure may already be partly changed. Width and height fall back separately: with a fallback
// of 800 x 600, a request of 0 x 720 becomes 800 x 720.
Result NormalizePresentParameters(PresentParameters* p, uint32_t fallbackWidth, uint32_t fallbackHeight,
                                  uint32_t maxSize)
{
    if (p->backBufferWidth == 0)
        p->backBufferWidth = fallbackWidth;
    if (p->backBufferHeight == 0)
        p->backBufferHeight = fallbackHeight;
    if (p->backBufferWidth == 0 || p->backBufferHeight == 0 || p->backBufferWidth > maxSize ||
        p->backBufferHeight > maxSize)
        return Result::InvalidCall;
    if (p->backBufferFormat == Format::Unknown)
        p->backBufferFormat = Format::X8R8G8B8;
    if (!IsDisplayFormat(p->backBufferFormat))
        return Result::InvalidCall;
    if (p->multiSampleType != MultiSampleNone && p->multiSampleType != MultiSample2 &&
        p->multiSampleType != MultiSample4)
        return Result::InvalidCall;
    if (p->enableAutoDepthStencil && !IsDepthFormat(p->autoDepthStencilFormat))
        return Result::InvalidCall;
    if (p->presentationInterval != PresentIntervalDefault && p->presentationInterval != PresentIntervalOne &&
        p->presentationInterval != PresentIntervalImmediate)
        return Result::InvalidCall;
    if (p->backBufferCount == 0)
        p->backBufferCount = 1;
    return Result::Ok;
}

// ---- device -----------------------------------------------------------------------------------

namespace {
// The values a state takes, the groups a change of it makes dirty, and its place in the draw inputs
// (`bits` 0: it is not one; a flag keeps only whether the value is non-zero), in the order of the
// enums. Render states go to DrawInputs::device, stage states to their stage's half of stages.
struct StateRule {
    uint32_t low, high, dirty;
    uint32_t shift = 0, bits = 0;
    bool flag = false;
};
constexpr StateRule kRenderStateRules[] = {
    {ZbFalse, ZbTrue, DirtyRaster, 7, 1},            // ZEnable
    {FillPoint, FillSolid, DirtyRaster},             // FillMode
    {0, ~0u, DirtyRaster, 8, 1, true},               // ZWriteEnable
    {0, ~0u, DirtyBlend, 0, 1, true},                // AlphaBlendEnable
    {BlendZero, BlendInvSrcAlpha, DirtyBlend, 1, 3}, // SrcBlend
    {BlendZero, BlendInvSrcAlpha, DirtyBlend, 4, 3}, // DestBlend
    {CullNone, CullCcw, DirtyRaster},                // CullMode
    {CmpNever, CmpAlways, DirtyRaster, 9, 4},        // ZFunc
    {0, ~0u, 0},                                     // Lighting: not emulated
    {0, ~0u, DirtyFactor},                           // TextureFactor
    {0, ~0u, DirtyRaster, 13, 1, true},              // MultisampleAntialias
    {ShadeFlat, ShadeGouraud, DirtyProgram, 14, 2},  // ShadeMode
};
static_assert(std::size(kRenderStateRules) == kRenderStateCount);
constexpr StateRule kStageStateRules[] = {
    {TopDisable, TopAddSigned2x, DirtyProgram, 0, 4}, // ColorOp
    {TaDiffuse, TaTFactor, DirtyProgram, 4, 2},       // ColorArg1
    {TaDiffuse, TaTFactor, DirtyProgram, 6, 2},       // ColorArg2
    {TopDisable, TopAddSigned2x, DirtyProgram, 8, 4}, // AlphaOp
    {TaDiffuse, TaTFactor, DirtyProgram, 12, 2},      // AlphaArg1
    {TaDiffuse, TaTFactor, DirtyProgram, 14, 2},      // AlphaArg2
    {0, kMaxTextureStages - 1, DirtyProgram, 16, 3},  // TexCoordIndex
    {TexfNone, TexfLinear, DirtySamplers, 19, 2},     // MagFilter
    {TexfNone, TexfLinear, DirtySamplers, 21, 2},     // MinFilter
    {TexfNone, TexfLinear, DirtySamplers, 23, 2},     // MipFilter
};
static_assert(std::size(kStageStateRules) == kStageStateCount);
// After the stage states in a stage's half: whether a texture is bound (1 bit) and its class (5).
constexpr uint32_t kTextureInputShift = 25;
constexpr uint32_t kStageInputBits = 32;
constexpr uint32_t kFvfInputShift = 32;

// Each value fits its place and no two places overlap, below `limit` bits.
template <size_t N>
constexpr bool InputPlacesFit(const StateRule (&rules)[N], uint32_t limit)
{
    uint64_t used = 0;
    for (const StateRule& r : rules) {
        if (r.bits == 0)
            continue;
        // For ZFunc, 4 bits at shift 9 give the mask 0x1E00. A flag is exempt from the value test
        // because WithInput stores it as 0 or 1 whatever its range.
        const uint64_t mask = ((1ull << r.bits) - 1) << r.shift;
        if ((used & mask) != 0 || r.shift + r.bits > limit || (!r.flag && r.high >= (1ull << r.bits)))
            return false;
        used |= mask;
    }
    return true;
}
static_assert(InputPlacesFit(kRenderStateRules, kFvfInputShift));
static_assert(InputPlacesFit(kStageStateRules, kTextureInputShift));

bool Allows(const StateRule& rule, uint32_t v) { return v >= rule.low && v <= rule.high; }

bool ValidRenderStateValue(RenderState s, uint32_t v)
{
    const uint32_t i = static_cast<uint32_t>(s);
    return i < kRenderStateCount && Allows(kRenderStateRules[i], v);
}

bool ValidStageValue(StageState s, uint32_t v)
{
    const uint32_t i = static_cast<uint32_t>(s);
    return i < kStageStateCount && Allows(kStageStateRules[i], v);
}

// `word` with `value` in the place of `rule`, `base` bits further up.
uint64_t WithInput(uint64_t word, const StateRule& rule, uint32_t base, uint32_t value)
{
    if (rule.bits == 0)
        return word;
    // TexCoordIndex 1 on stage 1 has base 32 and shift 16, which puts the value 1 into bits 48 to
    // 50. The value must have passed Allows: it is not masked here, and a larger one would spill
    // into its neighbour's bits.
    const uint32_t shift = base + rule.shift;
    const uint64_t mask = ((1ull << rule.bits) - 1) << shift;
    const uint64_t v = rule.flag ? (value != 0 ? 1u : 0u) : value;
    return (word & ~mask) | v << shift;
}

// Uses six bits per stage: the lowest says that a texture is bound, the next five hold its class.
// Class 3 gives 1 | 3 << 1 = 7. No texture gives 0, which differs from a bound texture of class 0,
// whose value is 1.
uint64_t WithTextureInput(uint64_t stages, uint32_t stage, const Texture* texture, uint32_t textureClass)
{
    const uint32_t shift = stage * kStageInputBits + kTextureInputShift;
    const uint64_t v = texture ? 1u | (textureClass & 0x1F) << 1 : 0u;
    return (stages & ~(0x3Full << shift)) | v << shift;
}

uint64_t WithFvfInput(uint64_t device, uint32_t fvf)
{
    return (device & 0xFFFFFFFFull) | uint64_t(fvf) << kFvfInputShift;
}
} // namespace

DeviceBase::DeviceBase(TrackerPtr tracker, const Caps& caps, const PresentParameters& params)
    : tracker_(std::move(tracker)), caps_(caps), params_(params)
{
    tracker_->device = this;
    SetDefaultState(&state_, params_);
    RemakeDrawInputs();
}

DeviceBase::~DeviceBase() { tracker_->device = nullptr; }

// Asking has a side effect: a loss seen even once sets needsReset_, so the device still needs a
// successful Reset after the platform has recovered. platformLost is not consulted during a forced
// loss.
bool DeviceBase::lostNow()
{
    if (forcedLoss_ || platformLost()) {
        needsReset_ = true;
        return true;
    }
    return false;
}

// The answer moves through three values as a device comes back: DeviceLost while the loss lasts,
// DeviceNotReset once it has passed, Ok after a successful Reset.
Result DeviceBase::TestCooperativeLevel()
{
    if (lostNow())
        return Result::DeviceLost;
    return needsReset_ ? Result::DeviceNotReset : Result::Ok;
}

// Works on a copy, so params_ changes only if every step succeeds. A size of 0 keeps the present
// back buffer size. A failure past the loss check leaves the device needing a reset, even if it
// was working before the call.
Result DeviceBase::Reset(const PresentParameters& requested)
{
    if (lostNow())
        return Result::DeviceLost;
    PresentParameters params = requested;
    Result r = NormalizePresentParameters(&params, params_.backBufferWidth, params_.backBufferHeight,
                                          caps_.maxRenderTargetSize);
    if (r == Result::Ok && tracker_->defaultPoolCount > 0)
        r = Result::InvalidCall;
    if (r == Result::Ok)
        r = ApplyPresentParameters(params);
    if (r != Result::Ok) {
        needsReset_ = true;
        return r;
    }
    params_ = params;
    // From here bindings and states are back at their defaults, so callers have to set them again.
    // The cached sizes go to zero with the bindings, and DirtyAll is needed because
    // SetDefaultState marks nothing.
    SetDefaultState(&state_, params_);
    RemakeDrawInputs();
    vertexBytes_ = streamBytes_ = indexBytes_ = 0;
    MarkDirty(DirtyAll);
    needsReset_ = false;
    inScene_ = false;
    return Result::Ok;
}

// Ending a forced loss leaves needsReset_ set, so unless the platform itself is lost,
// TestCooperativeLevel then reports DeviceNotReset, as after a real loss.
void DeviceBase::SetForcedLoss(bool lost)
{
    forcedLoss_ = lost;
    if (lost)
        needsReset_ = true;
}

Result DeviceBase::GetDeviceCaps(Caps* caps) const
{
    if (caps == nullptr)
        return Result::InvalidCall;
    *caps = caps_;
    return Result::Ok;
}

Result DeviceBase::GetDisplayMode(DisplayMode* mode) const
{
    if (mode == nullptr)
        return Result::InvalidCall;
    *mode = DisplayMode{params_.backBufferWidth, params_.backBufferHeight, 60, params_.backBufferFormat};
    return Result::Ok;
}

Result DeviceBase::BeginScene()
{
    if (inScene_)
        return Result::InvalidCall;
    inScene_ = true;
    return Result::Ok;
}

Result DeviceBase::EndScene()
{
    if (!inScene_)
        return Result::InvalidCall;
    inScene_ = false;
    return Result::Ok;
}

// Arguments are checked before drawingBlocked is asked, so a bad call fails the same way whether
// or not the device can draw. When it cannot, the clear is skipped and still reports Ok.
Result DeviceBase::Clear(uint32_t flags, Color color, float z, uint32_t)
{
    if (flags == 0 || (flags & ~(ClearTarget | ClearZBuffer | ClearStencil)) != 0)
        return Result::InvalidCall;
    if ((flags & ClearStencil) != 0)
        return Result::InvalidCall; // no stencil formats are offered
    if ((flags & ClearZBuffer) != 0 && !params_.enableAutoDepthStencil)
        return Result::InvalidCall;
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // too. The test applies even when only the colour target is cleared.
    if (!(z >= 0.0f && z <= 1.0f))
        return Result::InvalidCall;
    if (drawingBlocked())
        return Result::Ok;
    DoClear(flags, color, z);
    return Result::Ok;
}

Result DeviceBase::Present()
{
    if (lostNow() || needsReset_)
        return Result::DeviceLost;
    return DoPresent();
}

Result DeviceBase::FinishFrame()
{
    if (!drawingBlocked())
        DoFinish();
    return Result::Ok;
}

Result DeviceBase::GetFrontBuffer(ImageSurface* dest)
{
    if (dest == nullptr)
        return Result::InvalidCall;
    if (lostNow() || needsReset_)
        return Result::DeviceLost;
    return DoGetFrontBuffer(dest);
}

Result DeviceBase::SetRenderState(RenderState s, uint32_t value)
{
    const uint32_t i = static_cast<uint32_t>(s);
    if (i >= kRenderStateCount || !Allows(kRenderStateRules[i], value))
        return Result::InvalidCall;
    // An equal value returns before any group is marked. The comparison is on the raw value, so
    // ZWriteEnable going from 1 to 2 is stored and marks DirtyRaster although its flag in the
    // packed inputs stays 1.
    if (state_.rs[i] == value)
        return Result::Ok;
    state_.rs[i] = value;
    inputs_.device = WithInput(inputs_.device, kRenderStateRules[i], 0, value);
    MarkDirty(kRenderStateRules[i].dirty);
    return Result::Ok;
}

uint32_t DeviceBase::GetRenderState(RenderState s) const
{
    const uint32_t i = static_cast<uint32_t>(s);
    return i < kRenderStateCount ? state_.rs[i] : 0;
}

Result DeviceBase::SetTextureStageState(uint32_t stage, StageState s, uint32_t value)
{
    const uint32_t i = static_cast<uint32_t>(s);
    if (stage >= kMaxTextureStages || i >= kStageStateCount || !Allows(kStageStateRules[i], value))
        return Result::InvalidCall;
    if (state_.tss[stage][i] == value)
        return Result::Ok;
    state_.tss[stage][i] = value;
    // Higher stages are stored for GetTextureStageState but mark nothing dirty and stay out of the
    // inputs, whose 64-bit word has room for two 32-bit halves.
    if (stage < kPipelineStages) {
        inputs_.stages = WithInput(inputs_.stages, kStageStateRules[i], stage * kStageInputBits, value);
        MarkDirty(kStageStateRules[i].dirty);
    }
    return Result::Ok;
}

uint32_t DeviceBase::GetTextureStageState(uint32_t stage, StageState s) const
{
    const uint32_t i = static_cast<uint32_t>(s);
    return (stage < kMaxTextureStages && i < kStageStateCount) ? state_.tss[stage][i] : 0;
}

Result DeviceBase::SetTexture(uint32_t stage, Texture* texture)
{
    if (stage >= kMaxTextureStages)
        return Result::InvalidCall;
    Texture* const bound = state_.textures[stage];
    if (bound == texture)
        return Result::Ok;
    if (stage < kPipelineStages) {
        BindTexture(&state_, stage, texture);
        inputs_.stages = WithTextureInput(inputs_.stages, stage, texture, state_.textureClasses[stage]);
        // The program group is marked only when the stage goes from no texture to one or back.
        // Swapping one texture for another marks just the textures; a different class still
        // reaches inputs_ through WithTextureInput.
        MarkDirty((bound == nullptr) != (texture == nullptr) ? DirtyTextures | DirtyProgram : DirtyTextures);
    } else {
        state_.textures[stage] = texture;
    }
    return Result::Ok;
}

Texture* DeviceBase::GetTexture(uint32_t stage) const
{
    return stage < kMaxTextureStages ? state_.textures[stage] : nullptr;
}

Result DeviceBase::SetTransform(TransformState s, const Matrix& matrix)
{
    const uint32_t i = static_cast<uint32_t>(s);
    if (i >= kTransformStateCount)
        return Result::InvalidCall;
    // Compares bytes, not numbers: 0.0 against -0.0 counts as a change, while a matrix holding the
    // same NaN bits does not.
    if (std::memcmp(&state_.transforms[i], &matrix, sizeof(Matrix)) == 0)
        return Result::Ok;
    state_.transforms[i] = matrix;
    MarkDirty(DirtyMatrix);
    return Result::Ok;
}

Result DeviceBase::GetTransform(TransformState s, Matrix* matrix) const
{
    const uint32_t i = static_cast<uint32_t>(s);
    if (i >= kTransformStateCount || matrix == nullptr)
        return Result::InvalidCall;
    *matrix = state_.transforms[i];
    return Result::Ok;
}

Result DeviceBase::SetViewport(const Viewport& v)
{
    // The position is checked first so that the subtractions cannot wrap. In an 800-wide back
    // buffer, x 700 leaves 100, so a width of 200 is refused; x 800 passes the first test but
    // leaves 0, which no non-zero width fits.
    if (v.width == 0 || v.height == 0 || v.x > params_.backBufferWidth || v.y > params_.backBufferHeight ||
        v.width > params_.backBufferWidth - v.x || v.height > params_.backBufferHeight - v.y)
        return Result::InvalidCall;
    if (!(v.minZ >= 0.0f && v.minZ <= 1.0f && v.maxZ >= 0.0f && v.maxZ <= 1.0f))
        return Result::InvalidCall;
    const Viewport& c = state_.viewport;
    if (c.x == v.x && c.y == v.y && c.width == v.width && c.height == v.height && c.minZ == v.minZ && c.maxZ == v.maxZ)
        return Result::Ok;
    state_.viewport = v;
    MarkDirty(DirtyViewport);
    return Result::Ok;
}

Result DeviceBase::GetViewport(Viewport* v) const
{
    if (v == nullptr)
        return Result::InvalidCall;
    *v = state_.viewport;
    return Result::Ok;
}

Result DeviceBase::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride)
{
    // Stream 0 is the only one accepted. A bound buffer needs a stride, while a null buffer takes
    // any value. The length is read once, at binding, and kept in streamBytes_.
    if (stream != 0 || (buffer != nullptr && stride == 0))
        return Result::InvalidCall;
    if (state_.stream == buffer && state_.stride == stride)
        return Result::Ok;
    state_.stream = buffer;
    state_.stride = stride;
    streamBytes_ = buffer ? buffer->desc().length : 0;
    MarkDirty(DirtyStream);
    return Result::Ok;
}

Result DeviceBase::SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex)
{
    if (state_.indices == buffer && state_.baseVertex == baseVertexIndex)
        return Result::Ok;
    // A new base vertex alone marks nothing dirty; it is just stored in state_.
    if (state_.indices != buffer)
        MarkDirty(DirtyIndices);
    state_.indices = buffer;
    state_.baseVertex = baseVertexIndex;
    indexBytes_ = buffer ? buffer->desc().length : 0;
    return Result::Ok;
}

Result DeviceBase::SetVertexFormat(uint32_t fvf)
{
    const uint32_t size = FvfVertexSize(fvf);
    if (size == 0)
        return Result::InvalidCall;
    if (state_.fvf == fvf)
        return Result::Ok;
    state_.fvf = fvf;
    vertexBytes_ = size;
    inputs_.device = WithFvfInput(inputs_.device, fvf);
    MarkDirty(DirtyStream | DirtyProgram);
    return Result::Ok;
}

Result DeviceBase::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount)
{
    Result r = Result::Ok;
    BeginDraw(type, startVertex, primitiveCount, &r);
    return r;
}

Result DeviceBase::DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                        uint32_t startIndex, uint32_t primitiveCount)
{
    Result r = Result::Ok;
    BeginDrawIndexed(type, minIndex, numVertices, startIndex, primitiveCount, &r);
    return r;
}

// The slot pairs the packed inputs with the draw state worked out from the full block, so both
// must describe the same moment. Insert answers Added for a state that is new to the set, one that
// PrepareDraws did not enter, and unprepared_ counts those.
void DeviceBase::MakeDrawState(DrawStateCache::Slot& slot)
{
    slot = {inputs_, DrawStateOf(state_, params_)};
    if (drawStates_.Insert(slot.state) == DrawStateSet::Outcome::Added)
        ++unprepared_;
}

// Builds both words from nothing through the same helpers as the setters, so the result equals
// what setting each state in turn would give. Needed whenever state_ is written other than through
// the setters.
void DeviceBase::RemakeDrawInputs()
{
    DrawInputs in;
    for (uint32_t i = 0; i < kRenderStateCount; ++i)
        in.device = WithInput(in.device, kRenderStateRules[i], 0, state_.rs[i]);
    for (uint32_t stage = 0; stage < kPipelineStages; ++stage) {
        for (uint32_t i = 0; i < kStageStateCount; ++i)
            in.stages = WithInput(in.stages, kStageStateRules[i], stage * kStageInputBits, state_.tss[stage][i]);
        in.stages = WithTextureInput(in.stages, stage, state_.textures[stage], state_.textureClasses[stage]);
    }
    in.device = WithFvfInput(in.device, state_.fvf);
    inputs_ = in;
    recentDrawStates_.Clear(); // the last draw's slot among them: it now has inputs no draw has
}

namespace {

// One texture of each class among `textures` (a null stands for no texture when there is none).
struct ClassSamples {
    std::array<Texture*, 16> textures{};
    uint32_t count = 0;

    // The first texture of each class wins and nulls are skipped: A of class 2, null, B of class 2
    // and C of class 5 give A and C. Once 16 classes are held, further ones are left out.
    explicit ClassSamples(const std::vector<Texture*>& given)
    {
        std::array<uint32_t, 16> classes{};
        for (Texture* t : given) {
            if (t == nullptr)
                continue;
            const uint32_t c = TextureClassOf(t->desc());
            bool known = false;
            for (uint32_t i = 0; i < count && !known; ++i)
                known = classes[i] == c;
            if (known || count == textures.size())
                continue;
            classes[count] = c;
            textures[count++] = t;
        }
        // One null entry keeps the loops in PrepareDraws running once for a stage without
        // textures; a count of 0 would skip the whole set-up, the other stage's textures included.
        if (count == 0)
            count = 1;
    }
    std::span<Texture* const> all() const { return {textures.data(), count}; }
};

bool ValidSetup(const DrawSetup& s)
{
    if (FvfVertexSize(s.fvf) == 0)
        return false;
    if (!ValidRenderStateValue(RenderState::SrcBlend, s.srcBlend) ||
        !ValidRenderStateValue(RenderState::DestBlend, s.destBlend))
        return false;
    for (const DrawSetup::Stage& t : s.stages) {
        const std::pair<StageState, uint32_t> values[] = {{StageState::ColorOp, t.colorOp},
                                                          {StageState::ColorArg1, t.colorArg1},
                                                          {StageState::ColorArg2, t.colorArg2},
                                                          {StageState::AlphaOp, t.alphaOp},
                                                          {StageState::AlphaArg1, t.alphaArg1},
                                                          {StageState::AlphaArg2, t.alphaArg2},
                                                          {StageState::TexCoordIndex, t.texCoordIndex}};
        for (auto [state, value] : values)
            if (!ValidStageValue(state, value))
                return false;
        // kFilterAsSet passes because WithSetup then keeps the current filter. One rule serves all
        // three filters, as their ranges in kStageStateRules are the same.
        for (uint32_t filter : {t.magFilter, t.minFilter, t.mipFilter})
            if (filter != DrawSetup::kFilterAsSet && !ValidStageValue(StageState::MipFilter, filter))
                return false;
    }
    return true;
}

// `current` with the states of the set-up.
DeviceStateBlock WithSetup(const DeviceStateBlock& current, const DrawSetup& s)
{
    // States that the set-up does not name, such as ZFunc and MultisampleAntialias, come from the
    // current block. They should already be set the way the coming draws will use them, or the
    // prepared state may not match.
    DeviceStateBlock b = current;
    b.fvf = s.fvf;
    b.rs[static_cast<uint32_t>(RenderState::AlphaBlendEnable)] = s.alphaBlend ? 1 : 0;
    b.rs[static_cast<uint32_t>(RenderState::SrcBlend)] = s.srcBlend;
    b.rs[static_cast<uint32_t>(RenderState::DestBlend)] = s.destBlend;
    b.rs[static_cast<uint32_t>(RenderState::ZEnable)] = s.depthTest ? ZbTrue : ZbFalse;
    b.rs[static_cast<uint32_t>(RenderState::ZWriteEnable)] = s.depthWrite ? 1 : 0;
    b.rs[static_cast<uint32_t>(RenderState::ShadeMode)] = s.flatShading ? ShadeFlat : ShadeGouraud;
    for (uint32_t stage = 0; stage < kPipelineStages; ++stage) {
        const DrawSetup::Stage& t = s.stages[stage];
        auto& tss = b.tss[stage];
        tss[static_cast<uint32_t>(StageState::ColorOp)] = t.colorOp;
        tss[static_cast<uint32_t>(StageState::ColorArg1)] = t.colorArg1;
        tss[static_cast<uint32_t>(StageState::ColorArg2)] = t.colorArg2;
        tss[static_cast<uint32_t>(StageState::AlphaOp)] = t.alphaOp;
        tss[static_cast<uint32_t>(StageState::AlphaArg1)] = t.alphaArg1;
        tss[static_cast<uint32_t>(StageState::AlphaArg2)] = t.alphaArg2;
        tss[static_cast<uint32_t>(StageState::TexCoordIndex)] = t.texCoordIndex;
        auto filter = [&tss](StageState state, uint32_t value) {
            if (value != DrawSetup::kFilterAsSet)
                tss[static_cast<uint32_t>(state)] = value;
        };
        filter(StageState::MagFilter, t.magFilter);
        filter(StageState::MinFilter, t.minFilter);
        filter(StageState::MipFilter, t.mipFilter);
    }
    return b;
}

} // namespace

Result DeviceBase::PrepareDraws(std::span<const DrawSetup> setups)
{
    // Checking all set-ups before any work means that InvalidCall leaves nothing prepared or
    // recorded.
    for (const DrawSetup& setup : setups)
        if (!ValidSetup(setup))
            return Result::InvalidCall;
    if (drawingBlocked())
        return Result::Ok;
    bool preparing = false;
    for (const DrawSetup& setup : setups) {
        DeviceStateBlock block = WithSetup(state_, setup);
        const ClassSamples first(setup.stages[0].textures), second(setup.stages[1].textures);
        // Tries each pairing of the two stages' samples: three classes on stage 0 and two on stage
        // 1 make six states. The textures are bound in the local copy, so the device's own
        // bindings, inputs and dirty marks are untouched.
        for (Texture* t0 : first.all()) {
            for (Texture* t1 : second.all()) {
                BindTexture(&block, 0, t0);
                BindTexture(&block, 1, t1);
                // States already in the set, from a draw or an earlier pairing, are skipped.
                // Recording the new ones here also keeps a later draw of them out of the
                // unprepared_ count.
                if (drawStates_.Insert(DrawStateOf(block, params_)) != DrawStateSet::Outcome::Added)
                    continue;
                // BeginPreparing waits for the first new state, and EndPreparing runs only if
                // there was one.
                if (!preparing)
                    BeginPreparing();
                preparing = true;
                DoPrepareDraw(block);
            }
        }
    }
    if (preparing)
        EndPreparing();
    return Result::Ok;
}

PipelineStats DeviceBase::pipelineStats() const
{
    return {static_cast<uint32_t>(drawStates_.size()), unprepared_, ProgramsBuilt()};
}

// Unbinds through the setters so that the inputs, cached sizes and dirty marks follow. They
// receive null and read nothing from the old resource, which is being destroyed. One texture can
// sit on several stages, so the loop goes on after a match. ForgetResource comes last, when no
// binding refers to the resource any more.
void DeviceBase::OnResourceReleased(const void* resource)
{
    for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
        if (state_.textures[stage] == resource)
            SetTexture(stage, nullptr);
    }
    if (state_.stream == resource)
        SetStreamSource(0, nullptr, 0);
    if (state_.indices == resource)
        SetIndices(nullptr, state_.baseVertex);
    ForgetResource(resource);
}

Result DeviceBase::CheckBufferArgs(uint32_t length, Pool) const
{
    return length == 0 ? Result::InvalidCall : Result::Ok;
}

Result DeviceBase::CheckTextureArgs(uint32_t width, uint32_t height, Format format, Pool) const
{
    // The limits come from the caps given to the device, and sizes need not be powers of two.
    if (width == 0 || height == 0 || width > caps_.maxTextureWidth || height > caps_.maxTextureHeight)
        return Result::InvalidCall;
    if (!IsTextureFormat(format))
        return Result::InvalidCall;
    return Result::Ok;
}

} // namespace platform::gfx
