// FireShot against a full object table: 150 barrels in a grid across the entrance hall of the demo
// episode's level 1 (compiled into a temporary folder), the recording device behind the engine.
// A shot walks to the wall, marks it and tests every object: the line of objects it flies along
// (one hit, the others covered by the first one's box), and a shot that passes between the rows.

#include "game/core/engine.h"
#include "game/core/game_start.h"
#include "game/gameplay/weapons.h"
#include "game/objects/level_objects.h"
#include "tests/support/engine_harness.h"
#include "tools/tool_command.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kColumns = 15;
constexpr int kRows = 10;
constexpr int kBarrelModel = 4;

struct ShotScene {
    EngineHarness h;
    Engine& e = *h.engine;
    bool ready = false;

    ShotScene()
    {
        for (const DemoStep& step : DemoSteps())
            if ((step.name == "levels" || step.name == "models" || step.name == "effects") &&
                !step.build(BREZAL_CONTENT_DIR, "."))
                return;
        LoadWeapons(e.weapons, nullptr);
        ::Setup().soundVolume = 0;
        ::Setup().meshes = 1;
        ::Setup().effectsLevel = 2;
        e.levelNumber = 1;
        e.levelPart = 1;
        e.startHealth = 100;
        e.gameMode = e.nextMode = kModePlay;
        if (!StartGame(e) || e.weapons.weaponCount == 0)
            return;
        ::Setup().logging = 0;
        std::string text;
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                text += "objekt " + std::to_string(kBarrelModel) + " 1\n  key " + std::to_string(40 + 48 * column) +
                        " 0 " + std::to_string(300 + 40 * row) + "\nend\n";
        e.objects.objectCount = 0;
        ParseLevelObjects(e, text);
        for (int i = 0; i < e.objects.objectCount; ++i) {
            e.objects.objects[std::size_t(i)].life = 1 << 30; // never dies while measured
            SyncObjectBox(e.objects, i);
        }
        e.currentWeapon = 0;
        e.playerY = 90;
        e.playerZ = 100;
        e.lookDir[0] = 0;
        e.lookDir[1] = 0;
        e.lookDir[2] = 1;
        ready = e.objects.objectCount == kColumns * kRows;
    }
};

ShotScene& Scene()
{
    static ShotScene scene; // one level for every run; its temporary folder goes at exit
    return scene;
}

// x of the eye: 376 flies along column 7, 400 between columns 7 and 8.
void BM_FireShot(benchmark::State& state)
{
    ShotScene& s = Scene();
    if (!s.ready) {
        state.SkipWithError("the demo level or its objects could not be set up");
        return;
    }
    s.e.playerX = static_cast<double>(state.range(0));
    for (auto _ : state) {
        FireShot(s.e);
        benchmark::DoNotOptimize(s.e.score);
    }
    state.counters["objects"] = s.e.objects.objectCount;
    state.counters["shots/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FireShot)->Arg(376)->Arg(400)->ArgName("eyeX");

} // namespace
