// Benchmarks of the world's hot paths: GatherVisiblePolygons in its three layouts (plus the
// static layout with our own index list), a plain copy of the bytes each one writes for
// comparison (into a buffer of its own, and into the level's buffers along the same ring), and
// LineOfSight on player-sized segments. The gather runs on two scenes: the worst
// case (every other polygon faces away, nothing culled per leaf) and rooms laid out as a level
// compiler leaves them (long visible runs, leaves culled by the PVS and the frustum).

#include "common/random.h"
#include "game/base/settings.h"
#include "game/world/map.h"
#include "platform/gfx/recording_device.h"
#include "tests/world/level_fixture.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <unistd.h>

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

// 16 x 16 rooms of 400 x 300 x 400 (one leaf each) with tiled floors (3 x 3), ceilings (3 x 3)
// and walls (3 x 2 per side) facing into the room: 10,752 polygons. Ordered as the level compiler
// writes them: by texture (floors by 4 x 4 block of rooms, walls by 8 x 8 block, two for the
// ceilings), the polygons of a leaf together, and the 16 lightmap pages filled in that order (the
// loader wants textures and lightmaps both non-decreasing). The PVS lets each room see the rooms
// up to 4 cells away.
LevelFixture RoomsLevel()
{
    LevelFixture f;
    for (int t = 0; t < 10; ++t)
        f.textureNames.push_back("t" + std::to_string(t));
    constexpr int kCells = 16;
    constexpr float kCell = 400, kHeight = 300;
    for (int i = 0; i < kCells; ++i)
        for (int j = 0; j < kCells; ++j)
            f.leaves.push_back({{i * kCell, 0, j * kCell}, {(i + 1) * kCell, kHeight, (j + 1) * kCell}});
    f.BuildTree();
    const std::size_t leaves = f.leaves.size();
    f.pvs = std::vector<uint8_t>(leaves * leaves, 0);
    for (std::size_t a = 0; a < leaves; ++a)
        for (std::size_t b = 0; b < leaves; ++b)
            (*f.pvs)[a * leaves + b] =
                std::abs(int(a / kCells) - int(b / kCells)) <= 4 && std::abs(int(a % kCells) - int(b % kCells)) <= 4;
    for (int i = 0; i < kCells; ++i) {
        for (int j = 0; j < kCells; ++j) {
            const uint16_t leaf = uint16_t(i * kCells + j);
            const uint16_t lightmap = 0; // pages are filled after sorting
            const uint16_t floorTexture = uint16_t((i / 4 + j / 4) % 4);
            const uint16_t wallTexture = uint16_t(4 + (i / 8 * 2 + j / 8));
            const uint16_t ceilingTexture = uint16_t(8 + j / 8);
            const float x0 = i * kCell, z0 = j * kCell, tile = kCell / 3, band = kHeight / 2;
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) {
                    const float lo1 = x0 + a * tile, lo2 = z0 + b * tile;
                    f.AddFace({1, 0, lo1, lo1 + tile, lo2, lo2 + tile, +1}, floorTexture, lightmap, leaf);
                    f.AddFace({1, kHeight, lo1, lo1 + tile, lo2, lo2 + tile, -1}, ceilingTexture, lightmap, leaf);
                }
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 2; ++b) {
                    const float y = b * band, along = a * tile;
                    f.AddFace({0, x0, y, y + band, z0 + along, z0 + along + tile, +1}, wallTexture, lightmap, leaf);
                    f.AddFace({0, x0 + kCell, y, y + band, z0 + along, z0 + along + tile, -1}, wallTexture, lightmap,
                              leaf);
                    f.AddFace({2, z0, x0 + along, x0 + along + tile, y, y + band, +1}, wallTexture, lightmap, leaf);
                    f.AddFace({2, z0 + kCell, x0 + along, x0 + along + tile, y, y + band, -1}, wallTexture, lightmap,
                              leaf);
                }
        }
    }
    f.SortPolygons(); // stable: the polygons of a leaf stay together within a texture
    constexpr std::size_t kPages = 16;
    for (std::size_t n = 0; n < f.polygons.size(); ++n)
        f.polygons[n].lightmap = uint16_t(n * kPages / f.polygons.size());
    for (std::size_t l = 0; l < kPages; ++l)
        f.AddLightmap({uint8_t(100 + l), 100, 100});
    return f;
}

// A 90 x 67.5 degree view along +x from (x, y, z), 3,000 units deep; inside is a . p + d <= 0.
std::array<Plane, 6> ViewAlongX(float x, float y, float z)
{
    return {Plane{-1, 0, 1, x - z},
            Plane{-1, 0, -1, x + z},
            Plane{-0.75f, 1, 0, 0.75f * x - y},
            Plane{-0.75f, -1, 0, 0.75f * x + y},
            Plane{-1, 0, 0, x + 1},
            Plane{1, 0, 0, -x - 3000}};
}

enum class SceneKind { WorstCase, Rooms };

struct Scene {
    std::unique_ptr<gfx::RecordingDevice> device = gfx::CreateRecordingDevice({});
    std::unique_ptr<Map> map;
    std::array<Plane, 6> frustum{};
    double cameraX = 2000, cameraY = 150, cameraZ = 2000;
    std::string folder;

    Scene(SceneKind kind, uint8_t dynamicVertexBuffer, uint8_t dynamicIndexBuffer)
    {
        // One folder per process: runs side by side must not remove each other's files.
        folder = (std::filesystem::temp_directory_path() / ("brezal-bench-world-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
        ::Setup() = DefaultSetupRecord();
        ::Setup().logging = 0;
        ::Setup().dynamicVertexBuffer = dynamicVertexBuffer;
        ::Setup().dynamicIndexBuffer = dynamicIndexBuffer;
        ::Capabilities() = {1, 1};
        if (kind == SceneKind::WorstCase) {
            BigLevel().Write(1, 1);
            map = LoadMap(device.get(), 1, 1);
            frustum.fill(Plane{0, 0, 0, -1});
            map->currentLeaf = 0;
        } else {
            RoomsLevel().Write(1, 1);
            map = LoadMap(device.get(), 1, 1);
            // In room (5, 8), a third of the way in, looking along +x.
            cameraX = 5 * 400 + 130, cameraY = 170, cameraZ = 8 * 400 + 210;
            frustum = ViewAlongX(float(cameraX), float(cameraY), float(cameraZ));
            map->currentLeaf = 5 * 16 + 8;
        }
    }
    ~Scene()
    {
        map.reset();
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::filesystem::remove_all(folder);
    }
    bool Gather() { return map->GatherVisiblePolygons(cameraX, cameraY, cameraZ, frustum); }
};

uint64_t GatheredBytes(const Map& map)
{
    switch (map.layout()) {
    case MapLayout::GatheredVertices: return uint64_t(map.gatheredIndexCount) * kLevelVertexBytes;
    case MapLayout::GatheredIndexed:
        return uint64_t(map.gatheredVertexCount) * kLevelVertexBytes + uint64_t(map.gatheredIndexCount) * 2;
    default: return uint64_t(map.gatheredIndexCount) * 2;
    }
}

void Gather(benchmark::State& state, SceneKind kind)
{
    Scene scene(kind, uint8_t(state.range(0)), uint8_t(state.range(1)));
    Map& map = *scene.map;
    uint64_t bytes = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.Gather());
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
    state.counters["gathered_vertices"] = double(map.gatheredVertexCount);
}

// The bytes one gather writes, copied with memcpy from the level's own vertex data.
void PlainCopy(benchmark::State& state, SceneKind kind)
{
    Scene scene(kind, uint8_t(state.range(0)), uint8_t(state.range(1)));
    Map& map = *scene.map;
    scene.Gather();
    const std::size_t n = std::size_t(GatheredBytes(map));
    std::vector<uint8_t> source(n + kLevelPolygonBytes), target(n);
    std::memcpy(source.data(), map.polygons.data(), std::min(source.size(), map.polygons.size() * kLevelPolygonBytes));
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

// The same bytes copied with memcpy into the level's dynamic buffers, locked where the gather
// locks them: the ring of append positions, discarding at capacity. The copy pays what the
// destination costs (a new part of the ring each frame), the gather's work apart.
struct RingCopy {
    gfx::VertexBuffer* vertices = nullptr;
    gfx::IndexBuffer* indices = nullptr;
    uint32_t vertexBytes = 0, indexBytes = 0;
    uint32_t vertexBase = 0, indexBase = 0;

    template <typename Buffer>
    static void Copy(Buffer* buffer, uint32_t& base, uint32_t bytes, uint32_t capacity, const uint8_t* source)
    {
        uint32_t flags = gfx::LockNoOverwrite;
        base += bytes;
        if (uint64_t(base) + bytes >= capacity) {
            base = 0;
            flags = gfx::LockDiscard;
        }
        void* data = nullptr;
        if (buffer->Lock(base, bytes, &data, flags) != gfx::Result::Ok)
            return;
        if (data)
            std::memcpy(data, source, bytes);
        buffer->Unlock();
    }
    void Run(const uint8_t* source)
    {
        if (vertices && vertexBytes)
            Copy(vertices, vertexBase, vertexBytes, kLevelVertexBufferBytes, source);
        if (indices && indexBytes)
            Copy(indices, indexBase, indexBytes, kLevelIndexBufferBytes, source + vertexBytes);
    }
};

void PlainCopyIntoBuffers(benchmark::State& state, SceneKind kind)
{
    Scene scene(kind, uint8_t(state.range(0)), uint8_t(state.range(1)));
    Map& map = *scene.map;
    scene.Gather();
    RingCopy ring;
    const bool dynamicVertices =
        map.layout() == MapLayout::GatheredVertices || map.layout() == MapLayout::GatheredIndexed;
    if (dynamicVertices) {
        ring.vertices = map.vertexBuffer.get();
        ring.vertexBytes =
            (map.layout() == MapLayout::GatheredVertices ? map.gatheredIndexCount : map.gatheredVertexCount) *
            kLevelVertexBytes;
    }
    if (map.layout() != MapLayout::GatheredVertices) {
        ring.indices = map.indexBuffer.get();
        ring.indexBytes = map.gatheredIndexCount * 2;
    }
    const std::size_t n = std::size_t(ring.vertexBytes) + ring.indexBytes;
    std::vector<uint8_t> source(n + kLevelPolygonBytes);
    std::memcpy(source.data(), map.polygons.data(), std::min(source.size(), map.polygons.size() * kLevelPolygonBytes));
    int64_t frames = 0;
    for (auto _ : state) {
        ring.Run(source.data());
        benchmark::ClobberMemory();
        if (++frames % 256 == 0) {
            state.PauseTiming();
            scene.device->ClearCalls();
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

// {dynamicVertexBuffer, dynamicIndexBuffer}
void Layouts(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"dynVB", "dynIB"});
    b->Args({1, 0})->Args({1, 1})->Args({0, 1})->Args({0, 0});
}

BENCHMARK_CAPTURE(Gather, worst_case, SceneKind::WorstCase)->Apply(Layouts);
BENCHMARK_CAPTURE(PlainCopy, worst_case, SceneKind::WorstCase)->Apply(Layouts);
BENCHMARK_CAPTURE(PlainCopyIntoBuffers, worst_case, SceneKind::WorstCase)->Apply(Layouts);
BENCHMARK_CAPTURE(Gather, rooms, SceneKind::Rooms)->Apply(Layouts);
BENCHMARK_CAPTURE(PlainCopy, rooms, SceneKind::Rooms)->Apply(Layouts);
BENCHMARK_CAPTURE(PlainCopyIntoBuffers, rooms, SceneKind::Rooms)->Apply(Layouts);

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
