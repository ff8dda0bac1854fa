#pragma once
// The state of a draw as far as it decides what a driver compiles for it: the fixed-function
// program (stage operations and arguments, coordinate sets, diffuse colour), blending, the depth
// test, the vertex layout, multisampling, the frame's depth format and samples, and for each stage
// the program samples its filters and the class of texture bound (texel layout, power-of-two
// sides, mipmapped). Two draws with the same state run the same compiled code whatever their
// textures, buffers, matrices, viewport or texture factor. Internal to platform/gfx.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/gfx/render_device.h"

namespace platform::gfx {

struct DeviceStateBlock;

// One stage of a program key, unpacked.
struct ProgramStage {
    uint32_t colorOp = 0, colorArg1 = 0, colorArg2 = 0, alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0;
    uint32_t coordSet = 0; // 0, 1, or kNoCoordSet
    bool hasTexture = false;
};
constexpr uint32_t kNoCoordSet = 2;

// The fixed-function set-up of a draw, packed: per stage (stages 0 and 1) the colour and alpha
// operations and arguments, the coordinate set read (0, 1, or none) and whether a texture is bound;
// plus whether the vertices carry a diffuse colour. Parts that nothing reads are zero (arguments
// the operations do not take, and the alpha operations unless blending reads the source alpha),
// so equivalent set-ups share a program. A diffuse colour is flat when the shade mode asks for it.
uint64_t ProgramKey(const DeviceStateBlock& state);
ProgramStage ProgramStageOf(uint64_t programKey, uint32_t stage);
bool ProgramHasDiffuse(uint64_t programKey);
bool ProgramHasFlatDiffuse(uint64_t programKey);

struct DrawState {
    uint64_t program = 0;  // ProgramKey
    uint32_t raster = 0;   // blending, depth test, vertex layout, multisampling, frame formats
    uint32_t samplers = 0; // per sampled stage: filters and texture class (16 bits each)

    bool operator==(const DrawState&) const = default;
};

// The draw state of `state` on a frame made with `frame` (its depth format and samples).
DrawState DrawStateOf(const DeviceStateBlock& state, const PresentParameters& frame);

// Sampler bits of one stage: whether it samples, the texture class (4), filters (4).
enum SamplerBit : uint32_t {
    kSampled = 1u << 0,
    kOpaqueAlpha = 1u << 1,
    kPowerOfTwoWidth = 1u << 2,
    kPowerOfTwoHeight = 1u << 3,
    kMipmapped = 1u << 4,
    kMagLinear = 1u << 5,
    kMinLinear = 1u << 6,
    kMipShift = 7, // 2 bits: TextureFilter
};

// Whether v is a power of two (std::has_single_bit may call a library popcount).
constexpr bool PowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// The class of a texture as a draw state sees it: texel layout, power-of-two sides, mipmapped.
inline uint32_t TextureClassOf(const Texture::Desc& d)
{
    return (d.format == Format::X8R8G8B8 ? kOpaqueAlpha : 0u) | (PowerOfTwo(d.width) ? kPowerOfTwoWidth : 0u) |
           (PowerOfTwo(d.height) ? kPowerOfTwoHeight : 0u) | (d.levels > 1 ? kMipmapped : 0u);
}

// What a draw state is made from, packed: equal inputs give equal draw states (on one frame). The
// device keeps them up to date as states are set, so a draw tells that its state is the last one
// or a recent one by comparing two words instead of making the state anew.
struct DrawInputs {
    uint64_t stages = 0; // pipeline stages 0 and 1, 32 bits each
    uint64_t device = 0; // blending, depth test and multisampling; the vertex format in the high half

    bool operator==(const DrawInputs&) const = default;
};
// Inputs no device has (the vertex format ~0 is refused).
constexpr DrawInputs kNoDrawInputs{0, ~0ull};

// The draw states of recent inputs: a small direct-mapped table, each slot holding the last inputs
// met that fall in it. The frame the states were made for is the caller's to keep (Clear when it
// changes).
class DrawStateCache {
public:
    static constexpr int kSlotBits = 6;
    static constexpr size_t kCapacity = size_t(1) << kSlotBits;

    struct Slot {
        DrawInputs inputs = kNoDrawInputs;
        DrawState state;
    };
    // The slot of `inputs`: it holds their state when its inputs are these.
    Slot& SlotOf(const DrawInputs& inputs)
    {
        // Fibonacci hashing of both words (the device's changing bits moved where the stages' are not).
        const uint64_t mixed = inputs.stages ^ std::rotl(inputs.device, 29);
        return slots_[(mixed * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)];
    }
    void Clear() { slots_.fill(Slot{}); }

private:
    std::array<Slot, kCapacity> slots_{};
};

// The draw states met so far, in a fixed table (no allocation, no rehash). Insert tells whether a
// state is new; a full table takes nothing more and says so.
class DrawStateSet {
public:
    static constexpr size_t kCapacity = 1024;

    enum class Outcome { Known, Added, Full };
    Outcome Insert(const DrawState& state);
    bool Contains(const DrawState& state) const;
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

private:
    struct Slot {
        DrawState state;
        bool used = false;
    };
    std::array<Slot, kCapacity> slots_{};
    size_t count_ = 0;
};

} // namespace platform::gfx
