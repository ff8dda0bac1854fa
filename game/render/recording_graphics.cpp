/*
 * The factory holds its own copy of the options, so it may outlive the caller's.
 */
#include "game/render/recording_graphics.h"

GraphicsSystemFactory RecordingGraphicsSystemFactory(const platform::gfx::RecordingOptions& options)
{
    return [options]() { return platform::gfx::CreateRecordingGraphicsSystem(options); };
}
