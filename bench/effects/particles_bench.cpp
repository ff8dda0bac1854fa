// A frame of particles with both rings full (140 live particles): UpdateParticles alone, and
// DrawParticles (simulation, quads, two passes) on the recording device and on OpenGL.
// Run with SDL_VIDEODRIVER=offscreen where there is no display (set here when unset).

#include "common/setup_record.h"
#include "game/base/settings.h"
#include "game/effects/effect_system.h"
#include "game/render/device_setup.h"
#include "platform/gfx/matrix.h"
#include "platform/gfx/recording_device.h"
#include "platform/window.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace gfx = platform::gfx;

namespace {

void UseBenchSettings()
{
    ::Setup() = DefaultSetupRecord();
    ::Setup().logging = 0;
    ::Setup().effectsLevel = 2;
    ::Setup().screenWidth = 640;
    ::Setup().screenHeight = 480;
    ::Setup().windowed = 1;
    ::Setup().fsaa = 2;
}

// Two endless emitters shedding 1000 particles a second each into the two rings; after the first
// frames every particle of both rings is alive.
void FillRings(EffectSystem& effects)
{
    for (int ring = 0; ring < kRingCount; ++ring) {
        ParticleDefinition d;
        d.frequency = 1000;
        d.lifeMs = 59999;
        d.gravity = 1;
        d.vector[1] = 0.5f;
        d.additive = static_cast<uint8_t>(ring);
        effects.definitions.entries[static_cast<std::size_t>(ring)] = d;
    }
    effects.definitions.count = 2;
    effects.AddEmitter(0, 0, 300, 0);
    effects.AddEmitter(50, 0, 300, 1);
    effects.UpdateParticles(200);
}

void BM_UpdateParticles(benchmark::State& state)
{
    UseBenchSettings();
    EffectSystem effects(nullptr, nullptr);
    FillRings(effects);
    for (auto _ : state) {
        effects.UpdateParticles(20);
        benchmark::DoNotOptimize(effects.rings[1].next);
    }
}
BENCHMARK(BM_UpdateParticles);

void BM_DrawParticlesRecording(benchmark::State& state)
{
    UseBenchSettings();
    auto device = gfx::CreateRecordingDevice({});
    EffectSystem effects(device.get(), nullptr);
    effects.CreateEffectBuffers();
    FillRings(effects);
    float yaw = 0.0f;
    for (auto _ : state) {
        effects.DrawParticles(20, yaw);
        yaw += 0.01f;
        device->ClearCalls();
    }
}
BENCHMARK(BM_DrawParticlesRecording);

void BM_DrawParticlesOpenGl(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    UseBenchSettings();
    platform::Window window;
    GameDevice gd;
    if (!window.Create("bench particles", 640, 480) || !CreateDevice3D(gd, GlGraphicsSystemFactory(&window))) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    auto effects = std::make_unique<EffectSystem>(gd.device.get(), nullptr);
    effects->CreateEffectBuffers();
    FillRings(*effects);
    gfx::Device& d = *gd.device;
    d.SetTransform(gfx::TransformState::View, gfx::MatrixLookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0}));
    d.SetTransform(gfx::TransformState::Projection, gfx::MatrixPerspectiveFovLH(1.12f, 1.99f, 5.0f, 10000.0f));
    float yaw = 0.0f;
    for (auto _ : state) {
        d.BeginScene();
        d.Clear(gfx::ClearTarget | gfx::ClearZBuffer, 0xFF000000u, 1.0f, 0);
        effects->DrawParticles(20, yaw);
        d.EndScene();
        d.FinishFrame();
        yaw += 0.01f;
    }
    effects.reset();
}
BENCHMARK(BM_DrawParticlesOpenGl)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
