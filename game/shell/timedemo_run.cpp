/*
 * Drives the engine through a list of input frames on a manual clock and measures each pass. A
 * session starts a level and then steps the main loop one frame at a time: recording asks a walker
 * for each frame and keeps it, while playing feeds a stored track back and collects times,
 * triangles and allocations. The clock, the random generator and the settings are shared by the
 * whole process, so two sessions must not overlap. The summary works from the collected lists
 * alone.
 */
#include "game/shell/timedemo_run.h"

#include "common/random.h"
#include "game/base/log.h"
#include "game/core/engine.h"
#include "game/core/game_loop.h"
#include "game/core/game_start.h"
#include "game/render/recording_graphics.h"
#include "game/world/map.h"
#include "platform/clock.h"
#include "platform/gfx/recording_device.h"
#include "platform/key_codes.h"
#include "platform/window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace {

// Frames before the allocation count starts: the first passes settle the effects and the music.
constexpr int kWarmUpFrames = 10;

// The reading has no meaning by itself; callers take the difference of two.
double CpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Runs in the data folder; the previous working directory comes back after.
class DataFolderSession {
public:
    // An empty dataDir means the caller is already in the right folder; previousDir_ then stays
    // empty and the destructor changes nothing.
    DataFolderSession(const TimedemoOptions& o, std::string& error)
    {
        if (o.dataDir.empty()) {
            ok_ = true;
            return;
        }
        std::error_code ec;
        previousDir_ = std::filesystem::current_path(ec);
        std::filesystem::current_path(o.dataDir, ec);
        ok_ = !ec;
        if (!ok_)
            error = "cannot enter " + o.dataDir;
    }
    ~DataFolderSession()
    {
        // The error code keeps a failed return from throwing out of the destructor.
        std::error_code ec;
        if (!previousDir_.empty())
            std::filesystem::current_path(previousDir_, ec);
    }
    bool ok() const { return ok_; }

private:
    std::filesystem::path previousDir_;
    bool ok_ = false;
};

// An engine playing `level` from its start, on a headless window or on the recording device.
struct LevelSession {
    platform::Window window;
    platform::ScriptedInputSource input;
    // Its services point at the window and the input above, so it must be destroyed before them.
    std::unique_ptr<Engine> engine;
    platform::gfx::RecordingDevice* recorder = nullptr;

    // The clock, the seed and the settings are reset before the engine is built, so nothing left
    // by an earlier session reaches it. After a failed start the destructor still releases what
    // was made and gives the real clock back.
    bool Start(const TimedemoOptions& o, int level, std::string& error)
    {
        platform::UseManualClock(true);
        GameRandom().Seed(1); // as in a new process: every run of a track meets the same enemies' choices
        ::Setup() = SetupRecord{};
        EngineServices services;
        services.input = &input;
        services.paths = o.paths;
        services.settings = o.settings;
        // The size in the options overrides the one in the settings.
        services.settings->screenWidth = o.width;
        services.settings->screenHeight = o.height;
        if (o.nullRenderer) {
            // Keeping no calls, so what is timed is the engine and the device's own checks.
            platform::gfx::RecordingOptions quiet;
            quiet.keepCalls = false;
            services.graphics = RecordingGraphicsSystemFactory(quiet);
        } else {
            if (!window.Create("Brezal timedemo", o.width, o.height)) {
                error = "no window: " + window.lastError();
                return false;
            }
            services.window = &window;
        }
        engine = std::make_unique<Engine>(services);
        if (!InitEngine(*engine)) {
            error = "the engine did not start (see " + LogFilePath() + ")";
            return false;
        }
        // Null unless the engine's device is a recording one. It is borrowed from the engine and
        // ends with it.
        recorder = dynamic_cast<platform::gfx::RecordingDevice*>(engine->gfx.device.get());
        BeginGameLoop(*engine);
        Engine& e = *engine;
        // The level is chosen by filling these fields instead of going through the menu, and they
        // have to be set before StartGame runs.
        e.progress.levelNumber = level;
        e.menuChoice = static_cast<int16_t>(level);
        e.progress.startHealth = 100;
        e.gameMode = kModePlay;
        e.nextMode = kModePlay;
        StartGame(e);
        // No result of StartGame is looked at, so a level counts as loaded when there is a map
        // with polygons.
        if (!e.map || e.map->polygonCount == 0) {
            error = "level " + std::to_string(level) + " did not load";
            return false;
        }
        return true;
    }
    ~LevelSession()
    {
        // The engine goes before the window it draws in, and the real clock returns only after
        // both are gone.
        engine.reset();
        window.Destroy();
        platform::UseManualClock(false);
    }
    // Turns false when play ends or the map is gone, which stops recording and playing before
    // their frames run out. Needs a started engine.
    bool Playing() const { return ModeOf(engine->gameMode) == kModePlay && engine->map; }

    // One pass of the main loop with `frame`, the GPU's work finished before it returns.
    void Step(uint32_t stepMs, const platform::ScriptedFrame& frame, AllocationMeter* meter)
    {
        // Time moves by exactly stepMs a pass, however long the pass takes, so the engine's time
        // follows the track and not the machine.
        platform::AdvanceManualClock(stepMs);
        // The scripted source queues the frame: its allocation belongs to the harness, not the engine.
        bool counting = meter && meter->counting();
        if (meter)
            meter->Count(false);
        input.Push(frame);
        // Puts back the state found on entry, so warm-up frames stay uncounted.
        if (meter)
            meter->Count(counting);
        RunLoopPass(*engine);
        // This wait is inside the step, so it is part of the wall time that PlayTrack measures.
        engine->gfx.device->FinishFrame();
    }
};

// Holds forward, turns right for a while when the walk stalls, and now and then strafes and jumps.
class Walker {
public:
    // Must be called once per frame, in order, because it compares the position with the one from
    // the previous call.
    TrackFrame Next(const Engine& e, int frame)
    {
        TrackFrame f;
        double moved = std::hypot(e.player.x - lastX_, e.player.z - lastZ_);
        lastX_ = e.player.x;
        lastZ_ = e.player.z;
        // Three calls in a row with less than 2 units of movement start a turn of ten frames at 40
        // each, 400 in all. The stall count keeps running meanwhile, so a walker that is still
        // stuck begins another turn at once.
        stalled_ = moved < 2.0 ? stalled_ + 1 : 0;
        if (stalled_ >= 3 && turning_ == 0)
            turning_ = 10;
        f.keys.push_back(dik::kUp);
        if (turning_ > 0) {
            --turning_;
            f.dx = 40;
        } else if (frame % 90 < 12) {
            // Outside a turn, the first 12 frames of every 90 look aside: frames 0-11 by 15 each,
            // frames 90-101 by -15. dy is 4 for six frames and -4 for six, so it sums to zero
            // unless a turn cuts in.
            f.dx = (frame / 90) % 2 ? -15 : 15;
            f.dy = frame % 90 < 6 ? 4 : -4;
        }
        // Pressed for a single frame at 75, 225, 375 and so on, while the key below is held for
        // frames 171-199 of every 200.
        if (frame % 150 == 75)
            f.keys.push_back(dik::kLShift);
        if (frame % 200 > 170)
            f.keys.push_back(dik::kRight);
        return f;
    }

private:
    double lastX_ = 0, lastZ_ = 0;
    int stalled_ = 0;
    int turning_ = 0;
};

} // namespace

bool RecordWalk(const TimedemoOptions& options, int level, uint32_t stepMs, int frames, InputTrack& track,
                std::string& error)
{
    DataFolderSession folder(options, error);
    if (!folder.ok())
        return false;
    LevelSession s;
    if (!s.Start(options, level, error))
        return false;
    // Replaced only once the level has started, so a failed start leaves the caller's track as it
    // was.
    track = InputTrack{level, stepMs, {}};
    Walker walker;
    // Each frame is chosen from the engine's state before the step and kept after it was played.
    // When play ends early the track is shorter than asked, and the result is still true.
    for (int i = 0; i < frames && s.Playing(); ++i) {
        TrackFrame f = walker.Next(*s.engine, i);
        s.Step(stepMs, f.ToScripted(), nullptr);
        track.frames.push_back(f);
    }
    return true;
}

TimedemoResult PlayTrack(const TimedemoOptions& options, const InputTrack& track)
{
    TimedemoResult r;
    DataFolderSession folder(options, r.error);
    if (!folder.ok())
        return r;
    LevelSession s;
    if (!s.Start(options, track.level, r.error))
        return r;
    r.width = Setup().screenWidth;
    r.height = Setup().screenHeight;
    // Room is reserved and the frames are converted ahead of the loop, so filling these lists does
    // not allocate between the measured passes.
    r.frameMs.reserve(track.frames.size());
    r.cpuMs.reserve(track.frames.size());
    r.processCpuMs.reserve(track.frames.size());
    r.levelTriangles.reserve(track.frames.size());
    r.objectTriangles.reserve(track.frames.size());
    std::vector<platform::ScriptedFrame> frames;
    frames.reserve(track.frames.size());
    for (const TrackFrame& f : track.frames)
        frames.push_back(f.ToScripted());
    uint64_t allocationsBefore = 0, driverBefore = 0;
    // Taken after the load, so the differences at the end cover play alone.
    const platform::gfx::PipelineStats loaded = s.engine->gfx.device->pipelineStats();
    for (std::size_t i = 0; i < frames.size() && s.Playing(); ++i) {
        // Drops the calls of the previous pass, so they do not pile up over the track.
        if (s.recorder)
            s.recorder->ClearCalls();
        if (options.meter && static_cast<int>(i) == kWarmUpFrames) {
            allocationsBefore = options.meter->engineAllocations();
            driverBefore = options.meter->driverAllocations();
            options.meter->Count(true);
        }
        // Three signs are compared because one alone can miss a load: a new map may land at the
        // old address, and restarting a part leaves its number unchanged.
        const Map* mapBefore = s.engine->map.get();
        const int32_t partBefore = s.engine->progress.levelPart;
        const uint32_t startsBefore = s.engine->clock.partStarts;
        auto wall = std::chrono::steady_clock::now();
        // The thread clock covers this thread alone, the process clock all threads, so a gap
        // between them shows work done on other threads.
        double cpu = CpuMs(CLOCK_THREAD_CPUTIME_ID), processCpu = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        s.Step(track.stepMs, frames[i], options.meter);
        double cpuAfter = CpuMs(CLOCK_THREAD_CPUTIME_ID), processCpuAfter = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - wall;
        if (s.engine->map.get() != mapBefore || s.engine->progress.levelPart != partBefore ||
            s.engine->clock.partStarts != startsBefore)
            r.loadFrames.push_back(i);
        r.frameMs.push_back(took.count());
        r.cpuMs.push_back(cpuAfter - cpu);
        r.processCpuMs.push_back(processCpuAfter - processCpu);
        r.levelTriangles.push_back(s.engine->clock.stats.mapPolygons);
        r.objectTriangles.push_back(s.engine->clock.stats.framePolygonsOfObjects);
        ++r.frames;
    }
    if (options.meter) {
        // Counting stops before the totals are read, and so before the session is torn down.
        options.meter->Count(false);
        r.allocations = options.meter->engineAllocations() - allocationsBefore;
        r.driverAllocations = options.meter->driverAllocations() - driverBefore;
    }
    const platform::gfx::PipelineStats played = s.engine->gfx.device->pipelineStats();
    r.unpreparedInPlay = played.unprepared - loaded.unprepared;
    r.programsInPlay = played.programs - loaded.programs;
    // Set even when play ended before the last frame; r.frames tells how many were played.
    r.ok = true;
    return r;
}

SetupRecord TimedemoOptions::QuietTimedemoSettings()
{
    // Starts from the defaults and not from the stored settings, so results do not depend on the
    // player's files.
    SetupRecord r = DefaultSetupRecord();
    r.windowed = 1;
    r.logging = 0;
    r.soundVolume = 255;
    r.musicVolume = 255;
    return r;
}

// Takes ms by value because it sorts it. The slowest frame has to be found before the sort, while
// positions are still frame numbers.
TimedemoFigures SummariseMs(std::vector<double> ms, const std::vector<std::size_t>& loads)
{
    TimedemoFigures f;
    if (ms.empty())
        return f;
    // Frame 0 and the loading frames are left out of this maximum only; they still count in the
    // median, the percentile, max and total.
    for (std::size_t i = 1; i < ms.size(); ++i) {
        if (std::find(loads.begin(), loads.end(), i) != loads.end())
            continue;
        // Tested before the maximum is raised, as afterwards no frame could exceed it. Of equal
        // frames the first is kept.
        if (ms[i] > f.maxAfterFirst)
            f.slowestAfterFirst = i;
        f.maxAfterFirst = std::max(f.maxAfterFirst, ms[i]);
    }
    std::sort(ms.begin(), ms.end());
    // An even count takes the upper middle value: index 2 of 4. The percentile takes index 198 of
    // 200 values and index 49 of 50.
    f.median = ms[ms.size() / 2];
    f.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    f.max = ms.back();
    for (double v : ms)
        f.total += v;
    return f;
}

void PrintTimedemoSummary(const std::string& trackName, const InputTrack& track, const TimedemoResult& result)
{
    TimedemoFigures frame = SummariseMs(result.frameMs, result.loadFrames);
    std::printf("%s (level %d, %dx%d, step %u ms)\n", trackName.c_str(), track.level, result.width, result.height,
                track.stepMs);
    // Game time comes from the step and fps from the measured time: 500 frames at 20 ms are 10.0
    // s, and if they took 2500 ms in all, 200.0 fps. A total of zero prints 0.0 instead of
    // dividing by it.
    std::printf("  %d frames, %.1f s of game time, %.1f fps\n", result.frames, result.frames * track.stepMs / 1000.0,
                frame.total > 0 ? result.frames * 1000.0 / frame.total : 0.0);
    std::printf("  frame time: median %.2f ms, 99th percentile %.2f ms, max %.2f ms, max after the first %.2f ms "
                "(%.1f x the median, frame %zu)\n",
                frame.median, frame.p99, frame.max, frame.maxAfterFirst,
                frame.median > 0 ? frame.maxAfterFirst / frame.median : 0.0, frame.slowestAfterFirst);
    if (!result.loadFrames.empty()) {
        std::printf("  frames that loaded a part (left out of the max after the first):");
        for (std::size_t i : result.loadFrames)
            std::printf(" %zu (%.2f ms)", i, result.frameMs[i]);
        std::printf("\n");
    }
    std::printf("  draw states met unprepared in play: %u; programs built after the load: %u\n",
                result.unpreparedInPlay, result.programsInPlay);
    // Summed frame by frame first, because the median of the sums is in general not the sum of the
    // two medians.
    std::vector<double> triangles = result.levelTriangles;
    for (std::size_t i = 0; i < triangles.size() && i < result.objectTriangles.size(); ++i)
        triangles[i] += result.objectTriangles[i];
    // No loading frames are passed, since only medians and totals are printed and these do not
    // leave any out.
    const TimedemoFigures all = SummariseMs(triangles), level = SummariseMs(result.levelTriangles),
                          objects = SummariseMs(result.objectTriangles);
    std::printf("  triangles per frame: median %.0f, mean %.0f (level median %.0f, objects median %.0f)\n", all.median,
                all.total / double(std::max<std::size_t>(1, triangles.size())), level.median, objects.median);
}
