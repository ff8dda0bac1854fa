/*
 * Runs the program from start to exit: it wires the window and input into the engine's services,
 * opens the window, adds the gamepads and enters the game loop. The services hold plain pointers
 * to locals of main, so those locals must outlive the engine.
 */
#include "game/core/engine.h"
#include "game/core/game_loop.h"
#include "game/base/log.h"
#include "game/base/player_files.h"
#include "platform/gamepad.h"
#include "platform/input.h"
#include "platform/process.h"
#include "platform/window.h"

#include <cstdio>

int main()
{
    platform::Window window;
    platform::SdlInputSource input(window);
    EngineServices services;
    services.window = &window;
    services.input = &input;
    services.setupProgram = platform::ExecutableFolder() + "/brezal-setup";

    // The settings are read before the window exists, so it opens at the chosen size.
    auto engine = std::make_unique<Engine>(services);
    if (!engine->settingsLoaded)
        return 1;
    if (!window.Create(":: morvane 3d engine ::", Setup().screenWidth, Setup().screenHeight)) {
        LogError("Nepodarilo se vytvorit okno: %s", Html(window.lastError()).c_str());
        std::fprintf(stderr, "brezal: cannot open the game window: %s\n", window.lastError().c_str());
        return 1;
    }
    // Game controllers (with the player's own mappings, if any) once the window is up.
    const std::string mappings = PlayerFilePath(kGamepadMappingFileName);
    platform::SdlGamepadSource gamepad(mappings);
    // A negative count marks a file that was found but not read; a missing file logs nothing.
    if (gamepad.mappingFileFound() && gamepad.mappingsAdded() < 0)
        LogWarning("%s nelze precist.", Html(mappings).c_str());
    else if (gamepad.mappingFileFound())
        LogInfo("%s nacten (%d novych mapovani gamepadu).", Html(mappings).c_str(),
                gamepad.mappingsAdded());
    engine->services.gamepad = &gamepad;
    if (InitEngine(*engine))
        RunGameLoop(*engine);
    // Locals die in reverse order, so the gamepad would go before the engine that points to it;
    // resetting here ends the engine first.
    engine.reset();
    return 0;
}
