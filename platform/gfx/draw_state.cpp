/*
 * Packs the parts of the device's state that decide a draw's compiled code into one comparable
 * value, and keeps a set of the values met. DrawStateOf fills in the raster bits and the program
 * key, then adds sampler bits for the stages whose key says they sample a texture. State that a
 * draw would not use, such as blend factors while blending is off, is packed as zero so that
 * equivalent set-ups compare equal. ProgramStageOf and the diffuse queries unpack the key, so
 * their shifts and masks must match the packing in StageBits.
 */
#include "platform/gfx/draw_state.h"

#include <bit>

#include "platform/gfx/device_state.h"

namespace platform::gfx {
namespace {

// Bit layout of one stage in the program key (20 bits).
constexpr int kStageBits = 20;
// The two stages fill bits 0 to 39, so the diffuse flag is bit 40 and the flat flag bit 41.
constexpr uint64_t kDiffuseBit = 1ull << (2 * kStageBits);
constexpr uint64_t kFlatDiffuseBit = kDiffuseBit << 1;

bool UsesArg1(uint32_t op) { return op != TopDisable && op != TopSelectArg2; }
bool UsesArg2(uint32_t op) { return op != TopDisable && op != TopSelectArg1; }

// The packed bits of one stage (arguments the operations do not take are zero, so they read as
// diffuse, which is never the texture).
inline uint64_t StageBits(const DeviceStateBlock& st, uint32_t stage, uint32_t texSets, bool alphaMatters)
{
    const auto& t = st.tss[stage];
    auto get = [&t](StageState s) { return t[static_cast<uint32_t>(s)]; };
    const uint32_t colorOp = get(StageState::ColorOp);
    const uint32_t colorArg1 = UsesArg1(colorOp) ? get(StageState::ColorArg1) : 0;
    const uint32_t colorArg2 = UsesArg2(colorOp) ? get(StageState::ColorArg2) : 0;
    // Alpha that nothing reads is left out (zero: the program keeps the diffuse alpha).
    uint32_t alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0;
    if (alphaMatters) {
        alphaOp = get(StageState::AlphaOp);
        alphaArg1 = UsesArg1(alphaOp) ? get(StageState::AlphaArg1) : 0;
        alphaArg2 = UsesArg2(alphaOp) ? get(StageState::AlphaArg2) : 0;
    }
    // Tested on the filtered arguments, so a texture named only by an unused argument, or only by
    // the alpha operation while alpha is not read, does not count as sampled.
    const bool readsTexture =
        colorArg1 == TaTexture || colorArg2 == TaTexture || alphaArg1 == TaTexture || alphaArg2 == TaTexture;
    const bool hasTexture = readsTexture && st.textures[stage] != nullptr;
    const uint32_t set = get(StageState::TexCoordIndex);
    // A coordinate index the vertex format does not supply becomes kNoCoordSet: with one set in
    // the format, index 0 stays 0 and index 1 becomes 2.
    const uint32_t coordSet = !hasTexture ? 0 : (set < texSets ? set : kNoCoordSet);
    // Nothing is masked here, so the packing relies on operations below 16 and arguments below 4;
    // a larger value would run into the next field.
    return uint64_t(colorOp) | uint64_t(colorArg1) << 4 | uint64_t(colorArg2) << 6 | uint64_t(alphaOp) << 8 |
           uint64_t(alphaArg1) << 12 | uint64_t(alphaArg2) << 14 | uint64_t(coordSet) << 16 |
           uint64_t(hasTexture) << 18;
}

inline bool StageHasTexture(uint64_t programKey, uint32_t stage)
{
    return ((programKey >> (stage * kStageBits + 18)) & 1) != 0;
}

bool ReadsSourceAlpha(uint32_t factor) { return factor == BlendSrcAlpha || factor == BlendInvSrcAlpha; }

// Raster bits: blending (7), depth test (6), vertex layout (3), multisampling (1), and the frame's
// depth format (2) and samples (2).
constexpr uint32_t kBlendShift = 0, kDepthShift = 7, kLayoutShift = 13, kMultisampleShift = 16;
constexpr uint32_t kDepthFormatShift = 17, kSamplesShift = 19;

uint32_t DepthFormatCode(const PresentParameters& p)
{
    // Code 0 means no depth buffer, and 3 stands for every format other than the two named.
    if (!p.enableAutoDepthStencil)
        return 0;
    return p.autoDepthStencilFormat == Format::D16 ? 1 : p.autoDepthStencilFormat == Format::D24X8 ? 2 : 3;
}

uint32_t SamplesCode(const PresentParameters& p)
{
    return p.multiSampleType == MultiSample4 ? 2 : p.multiSampleType == MultiSample2 ? 1 : 0;
}

uint32_t RasterBits(const DeviceStateBlock& st, const PresentParameters& frame)
{
    const bool depthBuffer = frame.enableAutoDepthStencil;
    const bool multisampled = frame.multiSampleType != MultiSampleNone;
    uint32_t bits = DepthFormatCode(frame) << kDepthFormatShift | SamplesCode(frame) << kSamplesShift;
    // With blending off the factors stay out, so changing them then does not make a new state.
    if (BlendEnabled(st))
        bits |= (1u | st.get(RenderState::SrcBlend) << 1 | st.get(RenderState::DestBlend) << 4) << kBlendShift;
    // Without the test nothing is written to depth either.
    if (depthBuffer && st.get(RenderState::ZEnable) != ZbFalse) {
        const uint32_t write = st.get(RenderState::ZWriteEnable) != 0 ? 1u : 0u;
        bits |= (1u | write << 1 | st.get(RenderState::ZFunc) << 2) << kDepthShift;
    }
    // The diffuse flag is the low bit and the count of coordinate sets sits above it: diffuse with
    // two sets gives 1 | 2 << 1 = 5.
    const uint32_t layout = ((st.fvf & FvfDiffuse) ? 1u : 0u) | ((st.fvf & FvfTexCountMask) >> FvfTexCountShift) << 1;
    bits |= layout << kLayoutShift;
    if (multisampled && st.get(RenderState::MultisampleAntialias) != 0)
        bits |= 1u << kMultisampleShift;
    return bits;
}

// A stage uses 9 of its 16 bits, the highest being the two of the mip filter at kMipShift, so two
// stages fit the 32-bit samplers word.
constexpr uint32_t kSamplerStageBits = 16;

uint32_t SamplerBits(const DeviceStateBlock& st, uint32_t stage)
{
    // kSampled keeps a sampled stage from being zero when its class and filters are, which tells
    // it apart from a stage that samples nothing. The class comes from textureClasses, so it is
    // only as current as the last BindTexture.
    uint32_t bits = kSampled | st.textureClasses[stage];
    if (st.get(stage, StageState::MagFilter) == TexfLinear)
        bits |= kMagLinear;
    if (st.get(stage, StageState::MinFilter) == TexfLinear)
        bits |= kMinLinear;
    return bits | st.get(stage, StageState::MipFilter) << kMipShift;
}

size_t SlotOf(const DrawState& s, size_t capacity)
{
    // The multiplication binds before the XOR: raster and samplers are scrambled as one word, then
    // combined with the program. The shift below keeps the top bits, 10 of them for 1024 slots, so
    // the index is always within a power-of-two capacity.
    const uint64_t mixed = s.program ^ (uint64_t(s.raster) << 32 | s.samplers) * 0xC2B2AE3D27D4EB4Full;
    // Fibonacci hashing spreads the bits over the table.
    return static_cast<size_t>((mixed * 0x9E3779B97F4A7C15ull) >> (64 - std::countr_zero(capacity)));
}

// The frame's alpha is never shown: only a blend factor can read what the program gives.
bool AlphaMatters(const DeviceStateBlock& st)
{
    return BlendEnabled(st) &&
           (ReadsSourceAlpha(st.get(RenderState::SrcBlend)) || ReadsSourceAlpha(st.get(RenderState::DestBlend)));
}

} // namespace

uint64_t ProgramKey(const DeviceStateBlock& st)
{
    const uint32_t texSets = (st.fvf & FvfTexCountMask) >> FvfTexCountShift;
    const bool alphaMatters = AlphaMatters(st);
    uint64_t key = 0;
    // A disabled colour operation ends the pipeline at that stage.
    if (st.get(0, StageState::ColorOp) != TopDisable) {
        key = StageBits(st, 0, texSets, alphaMatters);
        if (st.get(1, StageState::ColorOp) != TopDisable)
            key |= StageBits(st, 1, texSets, alphaMatters) << kStageBits;
    }
    // The flat flag is set only along with a diffuse colour, so the shade mode does not change the
    // key of vertices without one.
    if (st.fvf & FvfDiffuse) {
        key |= kDiffuseBit;
        if (st.get(RenderState::ShadeMode) == ShadeFlat)
            key |= kFlatDiffuseBit;
    }
    return key;
}

ProgramStage ProgramStageOf(uint64_t key, uint32_t stage)
{
    // For stage 0 the higher bits still hold stage 1 and the diffuse flags; the mask on each field
    // drops them.
    const uint64_t bits = key >> (stage * kStageBits);
    ProgramStage s;
    s.colorOp = bits & 0xF;
    s.colorArg1 = (bits >> 4) & 3;
    s.colorArg2 = (bits >> 6) & 3;
    s.alphaOp = (bits >> 8) & 0xF;
    s.alphaArg1 = (bits >> 12) & 3;
    s.alphaArg2 = (bits >> 14) & 3;
    s.coordSet = (bits >> 16) & 3;
    s.hasTexture = (bits >> 18) & 1;
    return s;
}

bool ProgramHasDiffuse(uint64_t key) { return (key & kDiffuseBit) != 0; }

bool ProgramHasFlatDiffuse(uint64_t key) { return (key & kFlatDiffuseBit) != 0; }

DrawState DrawStateOf(const DeviceStateBlock& st, const PresentParameters& frame)
{
    DrawState s;
    s.raster = RasterBits(st, frame);
    s.program = ProgramKey(st);
    // Runs after the program key is made, since the key decides which stages are sampled. A filter
    // change on an unsampled stage therefore leaves the draw state as it was.
    for (uint32_t stage = 0; stage < kPipelineStages; ++stage)
        if (StageHasTexture(s.program, stage))
            s.samplers |= SamplerBits(st, stage) << (stage * kSamplerStageBits);
    return s;
}

// SlotOf takes the logarithm of the capacity from its trailing zeros, which is right only for a
// power of two.
static_assert(std::has_single_bit(DrawStateSet::kCapacity));

// Probes from the hashed slot onwards, wrapping from the last slot to the first. Slots are never
// freed, so the first unused one proves the state is new and is where it goes. The probe count
// ends the search in a full table, where a state already stored still gives Known.
DrawStateSet::Outcome DrawStateSet::Insert(const DrawState& state)
{
    size_t index = SlotOf(state, kCapacity);
    for (size_t probe = 0; probe < kCapacity; ++probe, index = (index + 1) % kCapacity) {
        Slot& slot = slots_[index];
        if (slot.used && slot.state == state)
            return Outcome::Known;
        if (!slot.used) {
            slot.state = state;
            slot.used = true;
            ++count_;
            return Outcome::Added;
        }
    }
    return Outcome::Full;
}

bool DrawStateSet::Contains(const DrawState& state) const
{
    size_t index = SlotOf(state, kCapacity);
    for (size_t probe = 0; probe < kCapacity; ++probe, index = (index + 1) % kCapacity) {
        const Slot& slot = slots_[index];
        // Checked before the comparison, because an unused slot holds a default state that could
        // equal the one sought.
        if (!slot.used)
            return false;
        if (slot.state == state)
            return true;
    }
    return false;
}

} // namespace platform::gfx
