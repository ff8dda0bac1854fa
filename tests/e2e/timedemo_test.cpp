// The timedemo replays what it recorded: a track played twice in one process meets the same
// frames (the enemies' random choices start afresh with every run), and the passes that load a
// part stay out of the maximum after the first frame.

#include "game/shell/timedemo_run.h"
#include "tests/e2e/demo_episode_suite.h"

#include <gtest/gtest.h>

namespace {

TEST(TimedemoFigures, PassesThatLoadStayOutOfTheMaximumAfterTheFirst)
{
    const TimedemoFigures plain = SummariseMs({30, 2, 3, 40, 2, 4});
    EXPECT_EQ(plain.maxAfterFirst, 40);
    EXPECT_EQ(plain.slowestAfterFirst, 3u);
    EXPECT_EQ(plain.max, 40);
    const TimedemoFigures loads = SummariseMs({30, 2, 3, 40, 2, 4}, {3});
    EXPECT_EQ(loads.maxAfterFirst, 4);
    EXPECT_EQ(loads.slowestAfterFirst, 5u);
    EXPECT_EQ(loads.max, 40); // the whole series still counts for the maximum and the total
    EXPECT_EQ(loads.total, 81);
}

class TimedemoReplay : public DemoEpisodeSuite {};

TEST_F(TimedemoReplay, ATrackPlayedTwiceMeetsTheSameFramesAndTheSameLoads)
{
    TimedemoOptions options;
    options.nullRenderer = true;
    InputTrack track;
    std::string error;
    // On level 10 the walker meets enemies that fire at random and is killed: the runs also cross
    // the restart's load.
    ASSERT_TRUE(RecordWalk(options, 10, 50, 600, track, error)) << error;
    const TimedemoResult first = PlayTrack(options, track);
    const TimedemoResult second = PlayTrack(options, track);
    ASSERT_TRUE(first.ok) << first.error;
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(first.frames, static_cast<int>(track.frames.size()));
    EXPECT_EQ(first.frames, second.frames);
    EXPECT_EQ(first.levelTriangles, second.levelTriangles);
    EXPECT_EQ(first.objectTriangles, second.objectTriangles);
    ASSERT_FALSE(first.loadFrames.empty()) << "the walk on level 10 no longer ends in a restart";
    EXPECT_EQ(first.loadFrames, second.loadFrames);
}

} // namespace
