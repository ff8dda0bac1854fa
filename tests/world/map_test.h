/*
 * Gives map tests a level written to disk and loaded through a recording device, whose list of
 * calls can then be counted.
 */
#pragma once
// Maps loaded from fixtures on a recording device.

#include "game/world/map.h"
#include "platform/gfx/recording_device.h"
#include "tests/world/level_fixture.h"
#include "tests/world/world_test.h"

#include <filesystem>
#include <memory>

class MapTest : public WorldTest {
protected:
    // The map is released while the device still exists; declaring the device first keeps the same
    // order for the members.
    ~MapTest() override { map.reset(); }

    void Load(const LevelFixture& f, int32_t level = 1, int32_t part = 1)
    {
        map.reset();
        f.Write(level, part);
        map = LoadMap(device.get(), level, part);
    }
    void WriteLevelBytes(const std::vector<uint8_t>& bytes, int32_t level = 1, int32_t part = 1)
    {
        std::filesystem::create_directories("maps");
        // Level 1, part 1 becomes maps/11level.dat.
        WriteBinaryFile("maps/" + std::to_string(level) + std::to_string(part) + "level.dat", bytes);
    }
    std::size_t CountCalls(platform::gfx::CallKind kind) const
    {
        std::size_t n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto& c : device->calls())
            n += c.kind == kind;
        return n;
    }

    std::unique_ptr<platform::gfx::RecordingDevice> device = platform::gfx::CreateRecordingDevice({});
    std::unique_ptr<Map> map;
};
