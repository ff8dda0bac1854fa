#include "game/ui/menu.h"

#include "game/core/engine.h"
#include "game/core/game_loop.h"
#include "platform/key_codes.h"

// The menu screens arrive with the menu subsystem. Until then the main menu offers one way out:
// Escape ends the game, as the menu's own end item does.
void InitMenu(Engine&) {}

void SetupMainMenu(Engine&) {}

void UpdateMenu(Engine& engine)
{
    if (PhaseOf(engine.gameMode) == kPhaseSteady && engine.input->KeyPressed(dik::kEscape))
        RequestModeChange(engine, kModeEnd);
}
