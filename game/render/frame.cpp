#include "game/render/frame.h"

#include "game/core/engine.h"

// The frame of play is composed once the render device and the level renderer join the Engine.
void RenderFrame(Engine&) {}
