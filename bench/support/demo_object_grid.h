#pragma once
// Level 1 of the demo episode, built into a temporary folder and started on the recording
// device, with a grid of objects of one model across its entrance hall: columns along x from 40
// every 48 units, rows along z from 300 every 40.

#include "game/core/engine.h"
#include "tests/support/engine_harness.h"

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <string_view>

struct DemoObjectGrid {
    // `steps`: the demo steps to build (the levels and the models at least).
    DemoObjectGrid(std::initializer_list<std::string_view> steps, int model, int columns, int rows);

    EngineHarness h;
    Engine& e;
    bool ready = false; // the level started and every object was placed
};

// The one scene of type Scene for every run of the benchmarks (its temporary folder goes at
// exit); null, with the run skipped, when it could not be set up.
template <typename Scene>
Scene* SharedScene(benchmark::State& state)
{
    static Scene scene;
    if (scene.ready)
        return &scene;
    state.SkipWithError("the demo level or its objects could not be set up");
    return nullptr;
}
