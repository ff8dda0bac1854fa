// FireShot against a full object table: 150 barrels in a grid across the entrance hall of the demo
// episode's level 1 (compiled into a temporary folder), the recording device behind the engine.
// A shot walks to the wall, marks it and tests every object: the line of objects it flies along
// (one hit, the others covered by the first one's box), and a shot that passes between the rows.

#include "bench/support/demo_object_grid.h"
#include "game/gameplay/weapons.h"
#include "game/objects/level_objects.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kColumns = 15;
constexpr int kRows = 10;
constexpr int kBarrelModel = 4;

struct ShotScene : DemoObjectGrid {
    ShotScene() : DemoObjectGrid({"levels", "models", "effects"}, kBarrelModel, kColumns, kRows)
    {
        if (!ready)
            return;
        LoadWeapons(e.weapons, nullptr);
        ready = e.weapons.weaponCount > 0;
        for (int i = 0; i < e.objects.objectCount; ++i) {
            e.objects.objects[std::size_t(i)].life = 1 << 30; // never dies while measured
            SyncObjectBox(e.objects, i);
        }
        e.currentWeapon = 0;
        e.player.y = 90;
        e.player.z = 100;
        e.playerMotion.lookDir[0] = 0;
        e.playerMotion.lookDir[1] = 0;
        e.playerMotion.lookDir[2] = 1;
    }
};

// x of the eye: 376 flies along column 7, 400 between columns 7 and 8.
void BM_FireShot(benchmark::State& state)
{
    ShotScene* scene = SharedScene<ShotScene>(state);
    if (!scene)
        return;
    ShotScene& s = *scene;
    s.e.player.x = static_cast<double>(state.range(0));
    for (auto _ : state) {
        FireShot(s.e);
        benchmark::DoNotOptimize(s.e.progress.score);
    }
    state.counters["objects"] = s.e.objects.objectCount;
    state.counters["shots/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FireShot)->Arg(376)->Arg(400)->ArgName("eyeX");

} // namespace
