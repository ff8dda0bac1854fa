#include "game/core/engine.h"

#include "game/audio/audio_levels.h"
#include "game/base/log.h"
#include "game/gameplay/player_sounds.h"
#include "game/objects/level_objects.h"
#include "game/ui/menu.h"
#include "game/ui/panel_engine.h"
#include "game/world/map.h"

#include <cmath>
#include <cstring>

Engine::Engine(const EngineServices& engineServices) : services(engineServices)
{
    for (std::size_t i = 0; i < sinTable.size(); ++i) {
        sinTable[i] = static_cast<float>(std::sin(static_cast<double>(i) * 0.01));
        cosTable[i] = static_cast<float>(std::cos(static_cast<double>(i) * 0.01));
    }
    LogBegin(services.paths.logFile);
    if (services.settings) {
        Setup() = *services.settings;
        settingsLoaded = true;
    } else {
        settingsLoaded = LoadSetupFile(services.setupProgram, services.paths.setupFile);
    }
    scoresWritable = LoadScores(bestScores, services.paths.scoresFile);
    if (settingsLoaded)
        LoadPlayerConfig(config, configFile, services.paths.configFile);
    cursorX = Setup().screenWidth / 2;
    cursorY = Setup().screenHeight / 2;
    std::memset(console.lines, 0, sizeof console.lines);
    std::memset(console.input, 0, sizeof console.input);
    console.open = false;
}

Engine::~Engine()
{
    LogInfo("Ukonceni programu - uklidime po sobe...");
    if (Setup().musicVolume != 0 && music)
        music->StopMusic();
    if (map) {
        map.reset();
        FreeObjects(*this);
        if (effects)
            effects->FreeEffects();
    }
    effects.reset();
    ReleaseViewWeapons(viewWeapons);
    // The slot screens' pictures go before the device (the program may end on those screens).
    for (SaveSlotEntry& slot : saves.slots)
        slot.picture.reset();
    panels.reset();
    // Also when the sound was turned down to 0 during the run: the sounds go before their output.
    if (SoundOn() || sound.device()) {
        for (auto& s : playerSounds)
            s.reset();
        for (auto& s : effectSounds)
            s.reset();
        for (WeaponDef& w : weapons.weapons)
            w.sound.reset();
        sound.ReleaseSound();
    }
    music.reset();
    input.reset();
    gfx.device.reset();
    gfx.system.reset();
    LogInfo("Hotovo. Good bye!");
}

namespace {

// RestoreDevice releases and recreates the level's buffers around a reset.
void RegisterMapBuffers(Engine& engine)
{
    engine.gfx.resources.Register(DeviceResourceSlot::Map, {[&engine] { return engine.map != nullptr; },
                                                            [&engine] { engine.map->ReleaseMapBuffers(); },
                                                            [&engine] { engine.map->RestoreMapBuffers(); }});
}

} // namespace

bool InitEngine(Engine& engine)
{
    GraphicsSystemFactory graphics = engine.services.graphics;
    if (!graphics)
        graphics = GlGraphicsSystemFactory(engine.services.window);
    if (!CreateDevice3D(engine.gfx, graphics))
        return false;
    RegisterMapBuffers(engine);
    engine.effects = std::make_unique<EffectSystem>(engine.gfx.device.get(), &engine.effectHost);
    RegisterEffectBuffers(engine.gfx.resources, *engine.effects);
    // No sound output is a normal case: one warning row, and the run goes on without sound (no
    // sound file is loaded for a device that is not there). The setting itself is not stored.
    if (SoundOn() && !engine.sound.InitSound(engine.services.window)) {
        LogWarning("Zadne zvukove zarizeni, hra pobezi bez zvuku.");
        Setup().soundVolume = kAudioDisabled;
        engine.soundDeviceMissing = true;
    }
    engine.input = std::make_unique<InputDevices>();
    engine.input->UseSettings(&engine.config.input);
    if (!engine.input->Init(engine.services.input, engine.services.gamepad))
        return false;
    InitMenu(engine);
    return true;
}
