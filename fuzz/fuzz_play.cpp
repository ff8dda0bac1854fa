#include "fuzz/fuzz_play.h"

#include "fuzz/fuzz_support.h"
#include "game/base/settings.h"
#include "game/core/game_loop.h"
#include "game/core/game_start.h"
#include "game/input/input_devices.h"
#include "game/models/model_file.h"
#include "game/objects/level_objects.h"
#include "game/render/recording_graphics.h"
#include "game/world/map.h"
#include "platform/clock.h"
#include "platform/gfx/recording_device.h"
#include "tests/world/level_fixture.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace fuzz {
namespace {

// Box models: phase k is k units taller, so every phase named by a move exists.
std::vector<uint8_t> BoxModelFile(int phases)
{
    ModelFileImage image;
    image.vertexCount = 8;
    image.indices = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1,
                     1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3, 3, 7, 4, 3, 4, 0};
    const float corners[4][2] = {{-20, -20}, {20, -20}, {20, 20}, {-20, 20}};
    for (int p = 0; p < phases; ++p) {
        std::vector<ModelVertex> phase;
        for (int level = 0; level < 2; ++level)
            for (const auto& c : corners)
                phase.push_back({level ? 150.0f + float(p) : 0.0f, c[0] > 0 ? 1.0f : 0.0f, c[1] > 0 ? 1.0f : 0.0f,
                                 std::sqrt(c[0] * c[0] + c[1] * c[1]), std::atan2(c[1], c[0])});
        image.phases.push_back(std::move(phase));
    }
    return EncodeModelFile(image);
}

// Definitions that use every kind of move and event step the behaviour knows.
const char* const kDefinitions[] = {
    // a guard that walks its keys, aims and shoots
    "Vyska 175 Rotace 0 Osy 0 Zivot 60 Zmizet 2\n"
    "Pohyb stoj doba 1000\n  faze 0 doba 100\nkonec\n"
    "Pohyb chuze doba 900\n  faze 1 doba 25\n  faze 0 doba 25\n  faze 2 doba 25\nkonec\n"
    "Pohyb miri doba 500\n  faze 3 doba 100\nkonec\n"
    "Pohyb strelba doba 300\n  faze 4 doba 40\n  faze 3 doba 60\nkonec\n"
    "Pohyb smrt doba 900\n  faze 5 doba 50\n  faze 6 doba 50\nkonec\n"
    "Event nicnapraci\n  pohyb 1 key next otoceni next rychlost 9\n  pohyb 0 doba 2000\nend\n"
    "Event vidihrace\n  pohyb 2 otoceni hrac doba 500\n  pohyb 3 efekt 0 doba 300\nend\n"
    "Event ostrazitost\n  pohyb 1 key hrac otoceni keyhrac rychlost 7\n  pohyb 2 otoceni hrac doba 900\nend\n"
    "Event zasazenhracem\n  pohyb 3 doba 500\n  pohyb 2 otoceni hrac doba 300\nend\n"
    "Event umira\n  pohyb 4 doba 900\nend\n",
    // a talker
    "Vyska 170 Rotace 0 Osy 0 Zivot 100 Zmizet 0\n"
    "Pohyb stoj doba 1000\n  faze 0 doba 100\nkonec\n"
    "Pohyb mluveni doba 1200\n  faze 2 doba 50\n  faze 0 doba 50\nkonec\n"
    "Event nicnapraci\n  pohyb 0 otoceni 40 doba 1500\n  pohyb 0 otoceni -40 doba 1500\nend\n"
    "Event blizkohrace\n  pohyb 1 otoceni hrac doba 800\nend\n"
    "Event rozhovor\n  pohyb 1 otoceni hrac doba 900\nend\n",
    // a turning thing on its axes
    "Vyska 60 Rotace 1 Osy 1 Zivot 10 Zmizet 1\n"
    "Pohyb toc doba 500\n  faze 0 doba 50\n  faze 1 doba 50\nkonec\n"
    "Event nicnapraci\n  pohyb 0 otoceni 90 doba 500\nend\n",
    // a model without definitions
    "",
    // a mover between its keys
    "Vyska 40 Rotace 0 Osy 0 Zivot 0 Zmizet 0\n"
    "Pohyb jed doba 1000\n  faze 0 doba 100\nkonec\n"
    "Event nicnapraci\n  pohyb 0 key next rychlost 20\nend\n",
};
constexpr int kModels = int(sizeof kDefinitions / sizeof kDefinitions[0]);

// Two weapons, so that the player's shots reach the objects.
constexpr const char kWeapons[] =
    "zbran Pistole\n  kadence 200 damage 100 dosah 5000 plynula 0 efekthrac 0 efektstopa 0\nend\n"
    "zbran Samopal\n  kadence 100 damage 40 dosah 3000 plynula 1 efekthrac 0 efektstopa 0\nend\n"
    "bonusy\n100 Bonus end\n";

void WriteData(std::string_view levelObjects)
{
    SetupRecord& settings = ::Setup();
    settings.windowed = 1;
    settings.screenWidth = 640;
    settings.screenHeight = 480;
    settings.meshes = 1;
    settings.godMode = 1; // the level goes on whatever the objects do to the player
    // In memory once (what the console writes goes to the data folder and is never read back).
    static bool written = false;
    if (!written) {
        const LevelFixture level = TwoRoomsFixture();
        WriteGameFile("maps\\11level.dat", level.LevelBytes());
        WriteGameFile("maps\\11bsptree.dat", level.TreeBytes());
        WriteGameFile("maps\\11visibleset.dat", level.pvs.value_or(std::vector<uint8_t>{}));
        WriteGameFile("maps\\11lights.dat", level.LightBytes());
        // No lightmaps: making them would take most of each input's time.
        WriteGameFile("maps\\11lightmapdata.dat", std::string_view());
        for (const std::string& name : level.textureNames)
            WriteSmallBmp("Textures\\" + name + ".bmp", 4, 4);
        for (int n = 0; n < kModels; ++n) {
            const std::string base = "Objects\\object" + std::to_string(n);
            WriteSmallBmp(base + ".bmp", 8, 8);
            WriteGameFile(ModelFileName(n, false), BoxModelFile(8));
            WriteGameFile(base + ".txt", std::string_view(kDefinitions[n]));
        }
        WriteGameFile("Objects\\zbrane.txt", std::string_view(kWeapons));
        written = true;
    }
    WriteGameFile("Objects\\level1.txt", levelObjects);
    const auto bytes = SetupRecordBytes(settings);
    WriteGameFile("setup.dat", std::span<const uint8_t>(bytes.data(), bytes.size()));
}

} // namespace

PlayEngine& PlayEngine::Restart(std::string_view levelObjects)
{
    WriteData(levelObjects);
    static PlayEngine* play = new PlayEngine(); // never destroyed: the process ends with it
    play->StartLevel();
    return *play;
}

PlayEngine::PlayEngine()
{
    platform::UseManualClock(true);
    EngineServices services;
    services.input = &input_;
    services.setupProgram = "/nonexistent/brezal-setup";
    services.graphics = RecordingGraphicsSystemFactory(fuzz::DeviceOptions());
    engine_ = std::make_unique<Engine>(services);
    if (!InitEngine(*engine_))
        std::abort(); // the fixture data folder is complete: a failed start is a fault of its own
    BeginGameLoop(*engine_);
}

void PlayEngine::StartLevel()
{
    Engine& e = *engine_;
    e.console = ConsoleState{};
    if (e.progress.levelNumber != 1 || e.progress.levelPart != 1)
        e.map.reset(); // a command took the game elsewhere: part 1 is loaded again
    FreeObjects(e);
    e.progress.levelNumber = 1;
    e.progress.levelPart = 1;
    e.progress.startHealth = 100;
    e.player.health = 100;
    e.progress.scoreAtPartStart = 0;
    e.progress.levelTimeAtPartStart = 0;
    e.gameMode = kModePlay;
    e.nextMode = kModePlay;
    StartGame(e);
    if (e.map)
        e.map->goalPosition = {100000, 0, 100000}; // the level never ends under the input
}

void PlayEngine::Poll(const platform::ScriptedFrame& frame)
{
    input_.Push(frame);
    engine_->input->SetTyping(engine_->console.open);
    engine_->input->PollInput();
}

void PlayEngine::Step(const platform::ScriptedFrame& frame, uint32_t ms)
{
    platform::AdvanceManualClock(ms);
    input_.Push(frame);
    RunLoopPass(*engine_); // what the frame drew is not kept (fuzz::DeviceOptions)
}

} // namespace fuzz
