/*
 * Turns results, formats and vertex-format masks into log texts, byte sizes and mip counts,
 * keeping no state; an unsupported format gives size 0.
 */
#include "platform/gfx/gfx_types.h"

#include "platform/gfx/render_device.h"

namespace platform::gfx {

const char* ResultText(Result r)
{
    switch (r) {
    case Result::Ok: return "Ok";
    case Result::DeviceLost: return "DeviceLost";
    case Result::DeviceNotReset: return "DeviceNotReset";
    case Result::InvalidCall: return "InvalidCall";
    case Result::OutOfMemory: return "OutOfMemory";
    case Result::NotAvailable: return "NotAvailable";
    case Result::DriverError: return "DriverError";
    }
    return "Unknown";
}

uint32_t BytesPerTexel(Format f)
{
    switch (f) {
    case Format::R5G6B5: return 2;
    case Format::X8R8G8B8:
    case Format::A8R8G8B8: return 4;
    default: return 0;
    }
}

uint32_t FvfVertexSize(uint32_t fvf)
{
    const uint32_t known = FvfXyz | FvfDiffuse | FvfTexCountMask;
    if ((fvf & ~known) != 0 || (fvf & FvfXyz) == 0)
        return 0;
    const uint32_t texSets = (fvf & FvfTexCountMask) >> FvfTexCountShift;
    if (texSets > 2)
        return 0;
    // Position takes 12 bytes, a colour 4, each coordinate set 8: 0x142 gives 12 + 4 + 8 = 24.
    return 12 + ((fvf & FvfDiffuse) ? 4 : 0) + texSets * 8;
}

uint32_t FullMipChainLevels(uint32_t width, uint32_t height)
{
    uint32_t size = width > height ? width : height;
    uint32_t levels = 1;
    // Halving rounds down: 640 x 480 runs 640, 320, ... 5, 2, 1, ten levels. Sizes 0 and 1 both
    // give one level.
    while (size > 1) {
        size /= 2;
        ++levels;
    }
    return levels;
}

} // namespace platform::gfx
