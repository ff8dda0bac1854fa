#pragma once
// Checks of an image file's bytes before any pixel is decoded. The decoder takes a file at its
// header's word: it allocates the stated size and fills what the file does not hold with zeros,
// so a header of a few bytes can ask for gigabytes. A file passes when the data its header
// announces can be in it: all of it for uncompressed data and run-length packets (walked to
// their end), enough bytes for the stated size at the compression's best ratio for deflate and
// JPEG, and for JPEG a scan for every component with the tables it names.

#include <cstdint>
#include <span>
#include <string>

namespace platform::image {

// How large a picture may be decoded: neither side above maxSide, at most maxPixels in all.
struct DecodeBudget {
    uint32_t maxSide = 16384;
    uint64_t maxPixels = uint64_t(1) << 24; // 64 MiB of decoded pixels
};

// The budget of a picture that becomes a texture of a device whose textures are at most
// maxTextureWidth x maxTextureHeight.
DecodeBudget TextureBudget(uint32_t maxTextureWidth, uint32_t maxTextureHeight);

// True when a width x height picture is within the budget.
bool WithinBudget(const DecodeBudget& budget, uint64_t width, uint64_t height);

// False, with the reason in *why, for a BMP, TGA, PNG or JPEG file whose data cannot all be in
// it (see above) or whose JPEG tables are broken in ways the decoder does not survive. Files of
// other kinds pass (the decoder refuses them).
bool ImageDataPresent(std::span<const uint8_t> bytes, std::string* why);

} // namespace platform::image
