// The object vertex pass: DrawObjectList turning, blending and placing every vertex of 100
// soldiers of the demo episode (their models built into a temporary folder) into the object
// buffers of the recording device, with the sine tables (meshFastLock on) and with exact sines.

#include "bench/support/demo_object_grid.h"
#include "game/objects/object_draw.h"
#include "platform/gfx/recording_device.h"

#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

namespace {

constexpr int kSoldierModel = 0;
constexpr int kColumns = 10;
constexpr int kRows = 10;

struct CrowdScene : DemoObjectGrid {
    std::vector<uint16_t> list;

    CrowdScene() : DemoObjectGrid({"levels", "models"}, kSoldierModel, kColumns, kRows)
    {
        // Each faces its own way, so that no two share their sines.
        for (int i = 0; i < e.objects.objectCount; ++i)
            e.objects.objects[std::size_t(i)].heading = 0.0628f * float(i);
        list.resize(std::size_t(e.objects.objectCount));
        std::iota(list.begin(), list.end(), uint16_t(0));
    }
};

void BM_DrawObjectList(benchmark::State& state)
{
    CrowdScene* scene = SharedScene<CrowdScene>(state);
    if (!scene)
        return;
    CrowdScene& s = *scene;
    ::Setup().meshFastLock = uint8_t(state.range(0));
    auto& device = static_cast<platform::gfx::RecordingDevice&>(*s.e.gfx.device);
    int64_t frames = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DrawObjectList(s.e, s.list));
        if (++frames % 256 == 0) {
            state.PauseTiming();
            device.ClearCalls();
            state.ResumeTiming();
        }
    }
    const double vertices = double(s.list.size()) * s.e.objects.models[kSoldierModel].vertexCount;
    state.counters["objects"] = double(s.list.size());
    state.counters["vertices"] = vertices;
    state.counters["vertices/s"] =
        benchmark::Counter(vertices * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawObjectList)->Arg(1)->Arg(0)->ArgName("meshFastLock");

} // namespace
