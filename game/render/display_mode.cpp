#include "game/render/display_mode.h"

#include "game/core/engine.h"

// Both act on the render device once it joins the Engine.
void ApplyDisplaySettings(Engine&) {}
void DiscardManagedResources(Engine&) {}
