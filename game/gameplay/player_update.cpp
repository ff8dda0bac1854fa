#include "game/gameplay/player_update.h"

#include "game/core/engine.h"
#include "game/core/game_loop.h"
#include "platform/key_codes.h"

void UpdateGame(Engine& engine)
{
    if (engine.input->KeyPressed(dik::kEscape))
        RequestModeChange(engine, kModeMainMenu);
}
