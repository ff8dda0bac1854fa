// The player's movement on level geometry built in code: sliding along walls, jumping over a low
// block, the landing and footstep sounds, and flying.

#include "game/world/map.h"
#include "platform/key_codes.h"
#include "tests/play/play_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using platform::ScriptedFrame;

constexpr double kQuarterTurn = 1.5707963267948966;
// Looks half way between +x and +z; the negative angle looks between -x and +z.
constexpr double kEighthTurn = 0.7853981633974483;

// Floor at 0 on both sides of a block 40 high and 40 deep across the whole width (x 500 ... 540):
// too high to step on, low enough to jump over.
LevelFixture JumpCourse()
{
    LevelFixture f;
    f.textureNames = {"floor"};
    // The middle leaf starts at y 40: the space below it belongs to no leaf, and that is what
    // makes the block solid. Its top gets a face, its sides do not.
    f.leaves = {{{0, 0, 0}, {500, 300, 400}}, {{500, 40, 0}, {540, 300, 400}}, {{540, 0, 0}, {2000, 300, 400}}};
    f.AddFace({1, 0, 0, 500, 0, 400, +1}, 0, 0, 0);
    f.AddFace({1, 40, 500, 540, 0, 400, +1}, 0, 0, 1);
    f.AddFace({1, 0, 540, 2000, 0, 400, +1}, 0, 0, 2);
    f.SortPolygons();
    f.BuildTree();
    // A 3 by 3 table in which each leaf sees each other leaf and itself.
    f.pvs = std::vector<uint8_t>(9, 1);
    f.AddLightmap({128, 128, 128});
    f.start = {300, 0, 200};
    // Far outside the course, so that no run in these tests can reach the goal.
    f.goal = {5000, 5000, 5000};
    return f;
}

struct MovementTest : PlayTest {};

TEST_F(MovementTest, AWallStopsThePlayerWhoSlidesAlongIt)
{
    struct Case {
        const char* what;
        double x, z, yaw;
        bool blockedInX;  // else blocked in z
        double wallSide;  // where the player's centre stops: the wall minus the radius
        double slideSign; // the other axis moves this way
    };
    // The room is 600 wide and the player's radius is 15, so the centre stops at 585 or at 15.
    // Each run starts 85 units from that point and looks diagonally at the wall, which leaves half
    // of the movement for the slide. In all three rows the free axis grows, hence +1.
    const Case cases[] = {
        {"north-east into the +x wall", 500, 300, kEighthTurn, true, 585, +1},
        {"north-east into the +z wall", 300, 500, kEighthTurn, false, 585, +1},
        {"north-west into the -x wall", 100, 300, -kEighthTurn, true, 15, +1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Play(OpenRoom(), c.x, 0, c.z, c.yaw);
        Hold(dik::kUp, 20);
        // One axis is checked for the stop and the other for the slide; the table says which is
        // which.
        double blocked = c.blockedInX ? e.player.x : e.player.z;
        double slid = c.blockedInX ? e.player.z - c.z : e.player.x - c.x;
        EXPECT_NEAR(blocked, c.wallSide, 5.0) << "stopped at the wall";
        EXPECT_GE(blocked, 15 - 0.5);
        EXPECT_LE(blocked, 585 + 0.5) << "never inside the wall";
        EXPECT_GT(slid * c.slideSign, 150) << "kept going along the wall";
        EXPECT_NEAR(Feet(), 0, 0.5);
    }
}

TEST_F(MovementTest, AJumpClearsALowBlockThatStopsAWalk)
{
    Play(JumpCourse(), 300, 0, 200);
    Hold(dik::kUp, 80);
    EXPECT_LE(e.player.x, 500 - PlayerState::kRadius + 0.5) << "40 units is no step";
    // Shows that the player did reach the block, and was not held up somewhere before it.
    EXPECT_GT(e.player.x, 470);
    EXPECT_NEAR(Feet(), 0, 0.5);

    Play(JumpCourse(), 300, 0, 200);
    SoundCounter sounds(e);
    // Takes a run-up to x 400, so the jump starts about 100 units before the block's near side.
    while (e.player.x < 400)
        h.Step(16, ScriptedFrame{}.Key(dik::kUp));
    // The jump key is down for this one frame, while forward stays held through the flight.
    h.Step(16, ScriptedFrame{}.Key(dik::kUp).Key(dik::kLShift));
    sounds.Collect();
    EXPECT_EQ(sounds.Count(PlayerSound::Jump), 1);
    // Collecting after each step stops the sounds that are playing, so a second jump or landing
    // would be counted as well.
    for (int i = 0; i < 80; ++i) {
        h.Step(16, ScriptedFrame{}.Key(dik::kUp));
        sounds.Collect();
    }
    EXPECT_GT(e.player.x, 540 + PlayerState::kRadius) << "over the block";
    EXPECT_NEAR(Feet(), 0, 0.5) << "and down on the far side";
    EXPECT_EQ(sounds.Count(PlayerSound::Jump), 1);
    EXPECT_EQ(sounds.Count(PlayerSound::Fall), 1) << "one landing";
}

TEST_F(MovementTest, LandingPlaysTheLandingSoundOnce)
{
    struct Case {
        const char* what;
        double feetY;
        uint8_t key; // 0: nothing held
        int landings;
    };
    const Case cases[] = {
        {"dropped from 150 units", 150, 0, 1},
        {"dropped from 20 units", 20, 0, 1},
        {"standing", 0, 0, 0},
        {"walking on the floor", 0, dik::kUp, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Play(OpenRoom(), 100, c.feetY, 300);
        SoundCounter sounds(e);
        // 60 frames of 16 ms are 960 ms, enough for the drop from 150 to end and for a repeated
        // landing sound to show up.
        for (int i = 0; i < 60; ++i) {
            h.Step(16, c.key ? ScriptedFrame{}.Key(c.key) : ScriptedFrame{});
            sounds.Collect();
        }
        EXPECT_NEAR(Feet(), 0, 3.0) << "on the floor, within the ground probe's depth";
        EXPECT_EQ(sounds.Count(PlayerSound::Fall), c.landings);
    }
}

// A step is due each 400 ms of level time, so 4 s give 10 steps at frame lengths of 16, 25 or 50
// ms. One frame plays at most one step: 8 frames of 500 ms give 8, not 10. In 700 ms the step at
// 400 fits and the one at 800 does not.
TEST_F(MovementTest, FootstepsFollowTheLevelClockNotTheDistance)
{
    struct Case {
        const char* what;
        double feetY;
        uint8_t key;
        uint32_t frameMs;
        int frames;
        int steps;
    };
    // The player faces the +x wall and touches it: holding forward moves nothing.
    const Case cases[] = {
        {"4 s in 16 ms frames", 0, dik::kUp, 16, 250, 10},
        {"4 s in 50 ms frames", 0, dik::kUp, 50, 80, 10},
        {"backwards, 4 s in 25 ms frames", 0, dik::kDown, 25, 160, 10},
        {"frames longer than a step", 0, dik::kUp, 500, 8, 8},
        {"700 ms", 0, dik::kUp, 7, 100, 1},
        {"nothing held", 0, 0, 16, 250, 0},
        {"strafing only", 0, dik::kLeft, 16, 100, 0},
        {"in the air", 200, dik::kUp, 20, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Play(OpenRoom(), 585, c.feetY, 300, kQuarterTurn);
        // Steps are timed by this clock, so each case starts it at the same point.
        e.progress.levelTimeMs = 0;
        SoundCounter sounds(e);
        for (int i = 0; i < c.frames; ++i) {
            h.Step(c.frameMs, c.key ? ScriptedFrame{}.Key(c.key) : ScriptedFrame{});
            sounds.Collect();
        }
        EXPECT_EQ(sounds.Steps(), c.steps);
        // The backwards case walks away from the wall and the one in the air is still falling, so
        // neither is held to this position.
        if (c.key == dik::kUp && c.feetY == 0) {
            EXPECT_NEAR(e.player.x, 585, 0.5) << "standing at the wall";
        }
    }
}

TEST_F(MovementTest, FlyingHasNoCollision)
{
    ::Setup().flying = 1;
    Play(OpenRoom(), 500, 100, 300, kQuarterTurn);
    // Taken after Play() has placed the eye. With a level view and no gravity nothing may touch
    // it, which is why the comparison below is exact.
    const double y = e.player.y;
    Hold(dik::kUp, 30);
    EXPECT_GT(e.player.x, 700) << "through the wall";
    EXPECT_EQ(e.player.y, y) << "no gravity, level view";
    EXPECT_EQ(e.player.verticalSpeed, 0);
    ::Setup().flying = 0;
}

} // namespace
