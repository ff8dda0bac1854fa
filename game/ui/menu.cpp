#include "game/ui/menu.h"

#include "game/core/engine.h"
#include "game/core/game_loop.h"
#include "game/render/frame.h"
#include "platform/key_codes.h"

bool IsMenuMode(uint8_t gameMode)
{
    uint8_t mode = ModeOf(gameMode);
    return mode == kModeMainMenu || mode == kModeLevelSelect || mode == kModeScoreScreen || mode == kModeShop;
}

// The menu screens arrive with the menu subsystem. Until then the main menu offers one way out:
// Escape ends the game, as the menu's own end item does.
void InitMenu(Engine&) {}

void SetupMainMenu(Engine&) {}

void UpdateMenu(Engine& engine)
{
    if (PhaseOf(engine.gameMode) == kPhaseSteady && engine.input->KeyPressed(dik::kEscape))
        RequestModeChange(engine, kModeEnd);
    RenderFrame(engine);
}

void DrawMenuScreen(Engine& engine)
{
    if (!engine.gfx.device)
        return;
    engine.gfx.device->Clear(platform::gfx::ClearTarget | platform::gfx::ClearZBuffer, 0xFF000000, 1.0f, 0);
    engine.gfx.device->Present();
}
