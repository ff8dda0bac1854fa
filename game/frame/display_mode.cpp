#include "game/frame/display_mode.h"

#include "game/core/engine.h"

void ApplyDisplaySettings(Engine& engine)
{
    if (!engine.gfx.device)
        return;
    BuildPresentParameters(engine.gfx);
    RestoreDevice(engine.gfx);
}

void DiscardManagedResources(Engine& engine)
{
    if (engine.gfx.device)
        engine.gfx.device->EvictManagedResources();
}
