#include "game/core/game_start.h"

#include "game/core/engine.h"
#include "game/core/log.h"

namespace {

void ResetPlayer(Engine& engine)
{
    engine.playerX = engine.spawn.x;
    engine.playerY = engine.spawn.y;
    engine.playerZ = engine.spawn.z;
    engine.yaw = engine.spawn.yaw;
    engine.pitch = engine.spawn.pitch;
    engine.forwardSpeed = 0;
    engine.verticalSpeed = 0;
    engine.strafeSpeed = 0;
    engine.eyeOffsetY = 0;
    engine.health = engine.startHealth;
}

} // namespace

bool StartGame(Engine& engine)
{
    LogInfo("Inicializace hry:");
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Vytvareni objektu a ladovani textur...");
    ResetPlayer(engine);
    engine.modeTimeMs = 0;
    engine.lastFrameTime = EngineTimeMs();
    engine.frameMs = 0;
    LogInfo("Inicializace hry OK.");
    engine.score = engine.scoreAtPartStart;
    engine.levelTimeMs = engine.levelTimeAtPartStart;
    return true;
}
