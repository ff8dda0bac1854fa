#pragma once
// An Engine (recording device) in a compiled test level with models made in code: box-shaped
// models of any size and phase count with definitions from text, placed by a level object file
// text, and the object pass run frame by frame with the player placed by hand.

#include "game/core/engine.h"
#include "game/objects/level_object.h"
#include "platform/gfx/recording_device.h"
#include "tests/support/engine_harness.h"
#include "tests/world/level_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// One open room [0, 4000] x [0, 400] x [0, 400] (a single leaf).
LevelFixture LongRoomFixture();
// The long room with a solid pillar [1900, 2100] x [0, 400] x [150, 250] in its middle.
LevelFixture PillarRoomFixture();

// A box of half width `halfWidth` and height `height` in every phase (phase k is k units taller,
// so phases can be told apart), 8 vertices and 12 triangles.
ModelSlot BoxModel(float halfWidth, float height, int phases);

class ObjectRoom : public ::testing::Test {
protected:
    ObjectRoom();
    ~ObjectRoom() override;

    // Writes and loads the level part 1 of level 1, and creates the object buffers.
    void Level(const LevelFixture& fixture);
    // Model n: a box with `definitions` (the text of an object<n>.txt).
    void Model(int n, const std::string& definitions, float halfWidth = 20, float height = 150, int phases = 1);
    // Places the objects of a level object file text (the table is emptied first).
    void Place(const std::string& levelText);
    // Puts the player's eye at (x, y, z); the previous position follows unless `keepPrevious`.
    void PlayerAt(double x, double y, double z, bool keepPrevious = false);
    // One object pass of `ms` milliseconds; returns the triangles drawn.
    uint32_t Frame(uint16_t ms = 20);
    // Frames until `ms` milliseconds have passed.
    void Run(int ms, uint16_t step = 20);

    LevelObject& Object(int i) { return e.objects.objects[std::size_t(i)]; }
    platform::gfx::RecordingDevice& Device();
    std::string Log() const { return h.Log(); }
    int Count(const std::string& row) const;

    EngineHarness h;
    Engine& e;
    // Effects started through the hooks: (effect, y) of each.
    std::vector<std::pair<int, float>> effects;
    uint16_t shotDamage = 0; // the damage of every effect's shot
};
