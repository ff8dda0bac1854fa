#pragma once
// A graphics system that records instead of drawing, for runs without a window: engine tests,
// fuzzing and benchmarks that leave the driver out.

#include "game/render/device_setup.h"
#include "platform/gfx/recording_device.h"

GraphicsSystemFactory RecordingGraphicsSystemFactory(const platform::gfx::RecordingOptions& options = {});
