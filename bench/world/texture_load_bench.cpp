// Speed of a level part's base textures as a load makes them: 40 texture names of 64 x 64 pictures,
// each a file of its own in Textures\, or all missing, so that each takes the replacement
// textura.bmp.

#include "game/base/settings.h"
#include "game/world/map.h"
#include "platform/files.h"
#include "platform/gfx/recording_device.h"
#include "platform/image/image.h"
#include "tests/world/level_fixture.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace gfx = platform::gfx;

constexpr int kTextures = 40;
constexpr uint32_t kSide = 64;

// Writes a plain grey picture, since the three channels share one shade. The stream is a temporary
// that closes at the end of the statement, so the file is complete before the map load reads it.
void WriteBmp(const std::string& path, uint8_t shade)
{
    const std::vector<uint8_t> rgb(std::size_t(kSide) * kSide * 3, shade);
    const std::vector<uint8_t> bytes = platform::image::Bmp24Bytes(kSide, kSide, rgb);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct TextureScene {
    std::unique_ptr<gfx::RecordingDevice> device = gfx::CreateRecordingDevice({});
    std::unique_ptr<Map> map;
    std::vector<std::string> names;
    std::string folder;

    explicit TextureScene(bool present)
    {
        // One folder per process: runs side by side must not remove each other's files.
        folder =
            (std::filesystem::temp_directory_path() / ("brezal-bench-textures-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder + "/Textures");
        // The paths of the pictures below are relative, so the folder must be current before they
        // are written.
        std::filesystem::current_path(folder);
        ::Setup() = DefaultSetupRecord();
        ::Setup().logging = 0;
        LevelFixture level;
        level.leaves.push_back({{0, 0, 0}, {400, 300, 400}});
        level.BuildTree();
        // One face per texture index, so the level uses all 40 names. Shades run from 0 to 39 * 5
        // = 195, within a byte.
        for (int t = 0; t < kTextures; ++t) {
            names.push_back("wall" + std::to_string(t));
            level.AddFace({1, 0, 0, 100, 0, 100, 1}, uint16_t(t), 0, 0);
            if (present)
                WriteBmp("Textures/" + names.back() + ".bmp", uint8_t(t * 5));
        }
        level.textureNames = names;
        level.Write(1, 1);
        // Written in both cases and before the load, so that missing names have their replacement.
        WriteBmp("textura.bmp", 128);
        map = LoadMap(device.get(), 1, 1);
    }
    // The map goes before the device it was loaded with, and the process leaves the folder before
    // deleting it.
    ~TextureScene()
    {
        map.reset();
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::filesystem::remove_all(folder);
    }
};

// Building the scene, with its first load in LoadMap, stays outside the timing. Each iteration
// then passes the 40 names to the same map again and counts as 40 items.
void LoadMapTextures(benchmark::State& state, bool present)
{
    TextureScene scene(present);
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.map->LoadMapTextures(scene.names));
    state.SetItemsProcessed(state.iterations() * kTextures);
}

} // namespace

BENCHMARK_CAPTURE(LoadMapTextures, files, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LoadMapTextures, replacement, false)->Unit(benchmark::kMicrosecond);
