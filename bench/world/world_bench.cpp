// Benchmarks of the world's hot paths: GatherVisiblePolygons in its three layouts (plus the
// static layout with our own index list), a plain copy of the bytes each one writes for
// comparison, and LineOfSight on player-sized segments.

#include "common/random.h"
#include "game/core/settings.h"
#include "game/world/map.h"
#include "platform/gfx/recording_device.h"
#include "tests/world/level_fixture.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

namespace gfx = platform::gfx;

// 10,000 floor and ceiling quads over a 16 x 16 grid of joined cells (one leaf each), 10
// textures x 10 lightmaps in sorted stretches; every other quad faces down (culled from above).
LevelFixture BigLevel()
{
    LevelFixture f;
    for (int t = 0; t < 10; ++t)
        f.textureNames.push_back("t" + std::to_string(t));
    constexpr int kCells = 16;
    constexpr float kCell = 400;
    for (int i = 0; i < kCells; ++i)
        for (int j = 0; j < kCells; ++j)
            f.leaves.push_back({{i * kCell, 0, j * kCell}, {(i + 1) * kCell, 300, (j + 1) * kCell}});
    f.BuildTree();
    f.pvs = std::vector<uint8_t>(f.leaves.size() * f.leaves.size(), 1);
    constexpr int kPolygons = 10000;
    for (int n = 0; n < kPolygons; ++n) {
        const uint16_t group = uint16_t(n * 10 / kPolygons);
        const int leaf = n % int(f.leaves.size());
        const LeafBox& box = f.leaves[std::size_t(leaf)];
        const float x = box.min.x + float(n % 7) * 50, z = box.min.z + float(n % 5) * 60;
        f.AddFace({1, float(n % 2) * 100, x, x + 40, z, z + 40, n % 2 ? -1 : +1}, group, group, uint16_t(leaf));
    }
    for (int l = 0; l < 10; ++l)
        f.AddLightmap({uint8_t(100 + l), 100, 100});
    return f;
}

struct Scene {
    std::unique_ptr<gfx::RecordingDevice> device = gfx::CreateRecordingDevice({});
    std::unique_ptr<Map> map;
    std::array<Plane, 6> frustum{};
    std::string folder;

    Scene(uint8_t dynamicVertexBuffer, uint8_t dynamicIndexBuffer)
    {
        folder = (std::filesystem::temp_directory_path() / "brezal-bench-world").string();
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
        ::Setup() = DefaultSetupRecord();
        ::Setup().logging = 0;
        ::Setup().dynamicVertexBuffer = dynamicVertexBuffer;
        ::Setup().dynamicIndexBuffer = dynamicIndexBuffer;
        ::Capabilities() = {1, 1};
        BigLevel().Write(1, 1);
        map = LoadMap(device.get(), 1, 1);
        frustum.fill(Plane{0, 0, 0, -1});
        map->currentLeaf = 0;
    }
    ~Scene()
    {
        map.reset();
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::filesystem::remove_all(folder);
    }
};

uint64_t GatheredBytes(const Map& map)
{
    switch (map.layout()) {
    case MapLayout::GatheredVertices:
        return uint64_t(map.gatheredIndexCount) * kLevelVertexBytes;
    case MapLayout::GatheredIndexed:
        return uint64_t(map.gatheredVertexCount) * kLevelVertexBytes + uint64_t(map.gatheredIndexCount) * 2;
    default:
        return uint64_t(map.gatheredIndexCount) * 2;
    }
}

void Gather(benchmark::State& state)
{
    Scene scene(uint8_t(state.range(0)), uint8_t(state.range(1)));
    Map& map = *scene.map;
    uint64_t bytes = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.GatherVisiblePolygons(2000, 150, 2000, scene.frustum));
        bytes += GatheredBytes(map);
        if (++frames % 256 == 0) {
            state.PauseTiming();
            scene.device->ClearCalls();
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["polygons"] = double(map.polygonCount);
    state.counters["gathered_indices"] = double(map.gatheredIndexCount);
}

// The bytes one gather writes, copied with memcpy from the level's own vertex data.
void PlainCopy(benchmark::State& state)
{
    Scene scene(uint8_t(state.range(0)), uint8_t(state.range(1)));
    Map& map = *scene.map;
    map.GatherVisiblePolygons(2000, 150, 2000, scene.frustum);
    const std::size_t n = std::size_t(GatheredBytes(map));
    std::vector<uint8_t> source(n + kLevelPolygonBytes), target(n);
    std::memcpy(source.data(), map.polygons.data(), std::min(source.size(), map.polygons.size() * kLevelPolygonBytes));
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

// {dynamicVertexBuffer, dynamicIndexBuffer}
void Layouts(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"dynVB", "dynIB"});
    b->Args({1, 0})->Args({1, 1})->Args({0, 1})->Args({0, 0});
}

BENCHMARK(Gather)->Apply(Layouts);
BENCHMARK(PlainCopy)->Apply(Layouts);

// Segments of 100 units from random points of the open cells in random directions.
void LineOfSightSegments(benchmark::State& state)
{
    ::Setup().logging = 0;
    const LevelFixture f = BigLevel();
    BspTree tree;
    tree.Assign(f.nodes, f.leaves);
    Random15 random(11);
    auto unit = [&] { return float(random.Next()) / 32767.0f; };
    std::vector<std::pair<Vec3f, Vec3f>> segments;
    while (segments.size() < 4096) {
        const Vec3f s{unit() * 6400, unit() * 300, unit() * 6400};
        Vec3f d{unit() - 0.5f, (unit() - 0.5f) * 0.2f, unit() - 0.5f};
        const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (len < 1e-3f || tree.FindLeaf(s) < 0)
            continue;
        segments.push_back({s, {s.x + d.x * 100 / len, s.y + d.y * 100 / len, s.z + d.z * 100 / len}});
    }
    std::size_t i = 0, free = 0;
    for (auto _ : state) {
        const auto& [s, e] = segments[i++ & 4095];
        free += tree.LineOfSight(0, s, s, e);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["free_share"] = double(free) / double(state.iterations());
    state.counters["nodes"] = double(tree.nodeCount());
}

BENCHMARK(LineOfSightSegments);

} // namespace

BENCHMARK_MAIN();
