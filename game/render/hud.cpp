/*
 * Copies the text, cut to the engine's buffer, logs what was kept and sets its starting time.
 */
#include "game/render/hud.h"

#include "game/core/engine.h"
#include "game/core/log.h"

#include <cstdio>

void ShowMessage(Engine& engine, const char* text, bool isShort)
{
    std::snprintf(engine.message, sizeof engine.message, "%s", text);
    LogInfo("Message: %s", Html(engine.message).c_str());
    engine.messageTimeMs = isShort ? 2400 : 0;
}
