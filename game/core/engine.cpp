#include "game/core/engine.h"

#include "game/core/log.h"
#include "game/ui/menu.h"

#include <cmath>
#include <cstring>

Engine::Engine(const EngineServices& engineServices) : services(engineServices)
{
    for (std::size_t i = 0; i < sinTable.size(); ++i) {
        sinTable[i] = static_cast<float>(std::sin(static_cast<double>(i) * 0.01));
        cosTable[i] = static_cast<float>(std::cos(static_cast<double>(i) * 0.01));
    }
    LogBegin();
    settingsLoaded = LoadSetupFile(services.setupProgram);
    LoadScores(bestScores);
    cursorX = Setup().screenWidth / 2;
    cursorY = Setup().screenHeight / 2;
    std::memset(console.lines, 0, sizeof console.lines);
    std::memset(console.input, 0, sizeof console.input);
    console.open = false;
}

Engine::~Engine()
{
    LogInfo("Ukonceni programu - uklidime po sobe...");
    input.reset();
    LogInfo("Hotovo. Good bye!");
}

bool InitEngine(Engine& engine)
{
    engine.input = std::make_unique<InputDevices>();
    if (!engine.input->Init(engine.services.input))
        return false;
    InitMenu(engine);
    return true;
}
