#pragma once
// Shared pieces of the play tests: an engine on the recording device playing a level part built
// in code, and the player's sounds loaded on a loopback output so that every start of a sound
// can be seen (a loopback device mixes only when asked, so a started sound stays playing).

#include "game/audio/sound_system.h"
#include "game/core/engine.h"
#include "game/gameplay/player_sounds.h"
#include "tests/support/engine_harness.h"
#include "tests/world/level_fixture.h"

#include <gtest/gtest.h>

#include <array>

struct PlayTest : ::testing::Test {
    EngineHarness h;
    Engine& e = *h.engine;

    // Loads `fixture` as level 1 part 1 and puts the feet at (x, feetY, z), facing `yaw`.
    void Play(const LevelFixture& fixture, double x, double feetY, double z, double yaw = 1.5707963267948966);
    // The same for the level 1 part 1 that the data folder already holds.
    void PlayWritten(double x, double feetY, double z, double yaw);
    // Writes `fixture` as level 1 and starts the game on it as the menu does (StartGame: the map,
    // its objects, lights and the level's resources).
    void StartGameOn(const LevelFixture& fixture);
    void Hold(uint8_t key, int frames, uint32_t frameMs = 16);
    void Idle(int frames, uint32_t frameMs = 16);
    double Feet() const { return e.player.y - PlayerState::kEyeHeight; }
};

// Counts how many frames started each player sound.
struct SoundCounter {
    // Writes sounds\*.wav, loads them on a loopback device and hands them to the engine.
    explicit SoundCounter(Engine& engine);
    // Looks at every player sound once: a playing one counts and is stopped again.
    void Collect();
    int Count(PlayerSound sound) const { return counts[static_cast<std::size_t>(sound)]; }
    int Steps() const;

    Engine& e;
    SoundSystem loopback{platform::AudioDeviceKind::Loopback};
    std::array<int, 9> counts{};
};

// A one-room level: the box [0, 600] x [0, 300] x [0, 600] with its floor.
LevelFixture OpenRoom();
