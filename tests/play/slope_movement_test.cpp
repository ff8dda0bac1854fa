// The player on sloped floors built by the level compiler, under the game's own movement rules:
// which ramps the step-up climbs while walking, that walking down never sinks into the slope, and
// that a ramp too steep for the step-up stops the player like a wall.

#include "game/world/map.h"
#include "platform/key_codes.h"
#include "tests/play/play_fixture.h"
#include "tools/level/level_compiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr double kRampStart = 256, kRampLength = 256, kRampTop = kRampStart + kRampLength;
constexpr double kHalfTurn = 3.141592653589793;

// A corridor along +x with a ramp rising `rise` units over 256 (x 256 ... 512) to a landing.
std::string RampCorridor(int rise)
{
    const std::string r = std::to_string(rise);
    return "level 1\n"
           "carve -640 0 0 1024 " +
           std::to_string(rise + 256) +
           " 256\n"
           "solid wedge +x 256 0 0 512 " +
           r +
           " 256\n"
           "solid 512 0 0 1024 " +
           r +
           " 256\n"
           "light 512 200 128 255 255 255 900\n"
           "start 100 0 128\ngoal -560 0 128\n";
}

struct SlopeMovementTest : PlayTest {
    void PlaySource(const std::string& source, double x, double feetY, double z, double yaw)
    {
        std::vector<levelc::PartReport> reports;
        std::string error;
        levelc::CompileOptions options;
        options.jobs = 1;
        ASSERT_TRUE(levelc::BuildLevelText(source, "ramp.lvl", ".", options, reports, error)) << error;
        PlayWritten(x, feetY, z, yaw);
    }
};

// The height of the ramp's surface under the highest of the player's foot corners.
double SurfaceUnder(double x, int rise)
{
    return std::clamp((x + 15 - kRampStart) / kRampLength * rise, 0.0, double(rise));
}

TEST_F(SlopeMovementTest, WalkingClimbsRampsUpToAbout54DegreesAndSteeperOnesAreWalls)
{
    // Frames of 16 ms at full speed: the step-up needs free room 27 units above the feet just
    // ahead of the player, so a slope that rises more than that over one frame's walk and the
    // look-ahead stops the player at its foot as a wall does.
    const struct {
        int rise;
        bool climbs;
    } cases[] = {{32, true}, {64, true}, {128, true}, {256, true}, {352, true}, {368, false}, {512, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rise);
        PlaySource(RampCorridor(c.rise), 100, 0, 128, kHalfTurn / 2);
        double lowest = 1e9;
        for (int i = 0; i < 120; ++i) {
            Hold(dik::kUp, 1);
            lowest = std::min(lowest, Feet() - SurfaceUnder(e.player.x, c.rise));
        }
        EXPECT_GE(lowest, -0.5) << "the feet never sink into the slope";
        if (c.climbs) {
            EXPECT_GT(e.player.x, kRampTop + 100);
            EXPECT_NEAR(Feet(), c.rise, 0.5);
        } else {
            EXPECT_LT(e.player.x, kRampStart);
            EXPECT_LT(Feet(), 27);
        }
    }
}

TEST_F(SlopeMovementTest, WalkingDownHopsAlongTheSlopeAndNeverSinksIntoIt)
{
    for (int rise : {64, 256}) {
        SCOPED_TRACE(rise);
        PlaySource(RampCorridor(rise), 100, 0, 128, kHalfTurn / 2);
        PlayWritten(900, rise, 128, -kHalfTurn / 2);
        double lowest = 1e9;
        int airborne = 0;
        for (int i = 0; i < 100; ++i) {
            Hold(dik::kUp, 1);
            lowest = std::min(lowest, Feet() - SurfaceUnder(e.player.x, rise));
            airborne += e.player.verticalSpeed != 0;
        }
        EXPECT_GE(lowest, -0.5);
        EXPECT_LT(e.player.x, kRampStart - 100) << "down and on along the floor";
        EXPECT_LT(Feet(), 16);
        EXPECT_GT(airborne, 0) << "a walk down the slope is a run of short falls";
    }
}

} // namespace
