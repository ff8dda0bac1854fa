/*
 * Lays out a 24-bit bitmap in memory: a 54-byte header whose sizes follow from the padded row
 * length, then the pixel rows.
 */
#include "tools/bmp_image.h"

#include "tools/little_endian.h"

std::vector<uint8_t> Bmp24Bytes(int width, int height, const std::vector<uint8_t>& rgb)
{
    // Rounds the row up to a multiple of 4: a width of 2 gives 6 + 3 = 9, cut to 8, while a width
    // of 4 stays at 12.
    const int rowBytes = (width * 3 + 3) & ~3;
    const uint32_t pixelBytes = static_cast<uint32_t>(rowBytes) * static_cast<uint32_t>(height);
    std::vector<uint8_t> out;
    out.reserve(54 + pixelBytes);
    out.push_back('B'), out.push_back('M');
    PutLe32(out, 54 + pixelBytes), PutLe32(out, 0), PutLe32(out, 54);
    PutLe32(out, 40), PutLe32(out, static_cast<uint32_t>(width)), PutLe32(out, static_cast<uint32_t>(height));
    PutLe16(out, 1), PutLe16(out, 24), PutLe32(out, 0), PutLe32(out, pixelBytes);
    PutLe32(out, 2835), PutLe32(out, 2835), PutLe32(out, 0), PutLe32(out, 0); // 72 dpi, no palette
    // The positive height in the header means that the bottom row comes first, so the source rows
    // are taken from the last to the first.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            out.push_back(p[2]), out.push_back(p[1]), out.push_back(p[0]);
        }
        out.insert(out.end(), static_cast<std::size_t>(rowBytes - width * 3), 0);
    }
    return out;
}
