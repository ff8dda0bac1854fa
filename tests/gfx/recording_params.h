#pragma once
// The frame of the recording-device tests: 640 x 480 with a 16-bit depth buffer.

#include "platform/gfx/render_device.h"

inline platform::gfx::PresentParameters RecordingParams()
{
    platform::gfx::PresentParameters p;
    p.backBufferWidth = 640;
    p.backBufferHeight = 480;
    p.enableAutoDepthStencil = true;
    p.autoDepthStencilFormat = platform::gfx::Format::D16;
    return p;
}
