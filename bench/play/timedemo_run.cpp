/*
 * Drives the engine one pass at a time on a manual clock, either making up input from the player's
 * movement or replaying stored input while measuring each pass. Both entry points enter the data
 * folder, write a setup.dat there, start the level, then step until the frames run out or play
 * ends. The folder session is declared before the level session, so the engine is torn down while
 * its folder is still current, and only then is the old setup.dat put back.
 */
#include "bench/play/timedemo_run.h"

#include "bench/play/allocation_counter.h"
#include "common/atomic_file.h"
#include "common/setup_record.h"
#include "game/render/recording_graphics.h"
#include "game/core/engine.h"
#include "game/core/game_loop.h"
#include "game/core/game_start.h"
#include "game/base/log.h"
#include "game/world/map.h"
#include "platform/clock.h"
#include "platform/gfx/recording_device.h"
#include "platform/key_codes.h"
#include "platform/window.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

// Frames before the allocation count starts: the first passes settle the effects and the music.
constexpr int kWarmUpFrames = 10;

// CPU time of the calling thread alone, so work on other threads shows up only in the wall time. 2
// s and 500,000,000 ns give 2000 + 500 = 2500 ms.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Runs in the data folder with a setup.dat of its own; the folder's own file comes back after.
class DataFolderSession {
public:
    DataFolderSession(const TimedemoOptions& o, std::string& error)
    {
        std::error_code ec;
        previousDir_ = std::filesystem::current_path(ec);
        std::filesystem::current_path(o.dataDir, ec);
        if (ec) {
            error = "cannot enter " + o.dataDir;
            return;
        }
        std::ifstream old("setup.dat", std::ios::binary);
        hadSetup_ = static_cast<bool>(old);
        if (hadSetup_)
            oldSetup_.assign(std::istreambuf_iterator<char>(old), {});
        SetupRecord r = DefaultSetupRecord();
        r.windowed = 1;
        r.screenWidth = o.width;
        r.screenHeight = o.height;
        r.logging = 0;
        r.soundVolume = 255;
        r.musicVolume = 255;
        auto bytes = SetupRecordBytes(r);
        ok_ = WriteFileAtomically("setup.dat", bytes.data(), bytes.size());
        if (!ok_)
            error = "cannot write setup.dat in " + o.dataDir;
    }
    // Writes the saved bytes back before leaving, because the name is relative to the data folder.
    // When the constructor could not enter the folder, hadSetup_ is still false and nothing is
    // written.
    ~DataFolderSession()
    {
        if (hadSetup_)
            WriteFileAtomically("setup.dat", reinterpret_cast<const uint8_t*>(oldSetup_.data()), oldSetup_.size());
        std::error_code ec;
        std::filesystem::current_path(previousDir_, ec);
    }
    bool ok() const { return ok_; }

private:
    std::filesystem::path previousDir_;
    bool hadSetup_ = false;
    bool ok_ = false;
    std::string oldSetup_;
};

// An engine playing `level` from its start, on a headless window or on the recording device.
struct LevelSession {
    platform::Window window;
    platform::ScriptedInputSource input;
    std::unique_ptr<Engine> engine;
    platform::gfx::RecordingDevice* recorder = nullptr;

    bool Start(const TimedemoOptions& o, int level, std::string& error)
    {
        platform::UseManualClock(true);
        ::Setup() = SetupRecord{};
        EngineServices services;
        services.input = &input;
        if (o.nullRenderer) {
            services.graphics = RecordingGraphicsSystemFactory();
        } else {
            if (!window.Create("Brezal timedemo", o.width, o.height)) {
                error = "no window: " + window.lastError();
                return false;
            }
            services.window = &window;
        }
        engine = std::make_unique<Engine>(services);
        if (!InitEngine(*engine)) {
            error = "the engine did not start (see gamelog.html)";
            return false;
        }
        // Stays null when the device is not a recording one; PlayTrack tests it before clearing
        // calls.
        recorder = dynamic_cast<platform::gfx::RecordingDevice*>(engine->gfx.device.get());
        BeginGameLoop(*engine);
        Engine& e = *engine;
        e.progress.levelNumber = level;
        e.menuChoice = static_cast<int16_t>(level);
        e.progress.startHealth = 100;
        e.gameMode = kModePlay;
        e.nextMode = kModePlay;
        StartGame(e);
        if (!e.map || e.map->polygonCount == 0) {
            error = "level " + std::to_string(level) + " did not load";
            return false;
        }
        return true;
    }
    // The engine was given pointers to the input and perhaps the window, so it goes first, while
    // both still exist.
    ~LevelSession()
    {
        engine.reset();
        window.Destroy();
        platform::UseManualClock(false);
    }
    bool Playing() const { return ModeOf(engine->gameMode) == kModePlay && engine->map; }

    // One pass of the main loop with `frame`, the GPU's work finished before it returns.
    void Step(uint32_t stepMs, const platform::ScriptedFrame& frame)
    {
        platform::AdvanceManualClock(stepMs);
        // The scripted source queues the frame: its allocation belongs to the harness, not the engine.
        bool counting = AllocationCounting();
        // Passes run both with counting on and with it off, so the earlier state is saved and put
        // back rather than simply switched on.
        CountAllocations(false);
        input.Push(frame);
        CountAllocations(counting);
        RunLoopPass(*engine);
        engine->gfx.device->FinishFrame();
    }
};

// Holds forward, turns right for a while when the walk stalls, and now and then strafes and jumps.
class Walker {
public:
    // Picks one frame's input from the distance moved since the previous call and from the frame
    // number, so it must be called once before each pass, with rising numbers.
    TrackFrame Next(const Engine& e, int frame)
    {
        TrackFrame f;
        double moved = std::hypot(e.player.x - lastX_, e.player.z - lastZ_);
        lastX_ = e.player.x;
        lastZ_ = e.player.z;
        // Under 2 units in the x-z plane counts as a stall. The third stalled frame in a row
        // starts a turn of 10 frames at 40 each, 400 in all. Stalls keep counting during the turn,
        // so a player still stuck at its end starts the next turn at once.
        stalled_ = moved < 2.0 ? stalled_ + 1 : 0;
        if (stalled_ >= 3 && turning_ == 0)
            turning_ = 10;
        f.keys.push_back(dik::kUp);
        if (turning_ > 0) {
            --turning_;
            f.dx = 40;
        } else if (frame % 90 < 12) {
            // Frames 0 to 11 sway by 15 and frames 90 to 101 by -15, so the two cancel unless a
            // turn replaces some of them. In dy, 6 frames of 4 cancel 6 of -4 within one sway.
            f.dx = (frame / 90) % 2 ? -15 : 15;
            f.dy = frame % 90 < 6 ? 4 : -4;
        }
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
    // Assigned only after a successful start, so a failure leaves the caller's track as it was.
    track = InputTrack{level, stepMs, {}};
    Walker walker;
    for (int i = 0; i < frames && s.Playing(); ++i) {
        TrackFrame f = walker.Next(*s.engine, i);
        s.Step(stepMs, f.ToScripted());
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
    r.frameMs.reserve(track.frames.size());
    r.cpuMs.reserve(track.frames.size());
    std::vector<platform::ScriptedFrame> frames;
    frames.reserve(track.frames.size());
    // Converted ahead of the loop, so the conversion and its allocations stay out of the measured
    // passes.
    for (const TrackFrame& f : track.frames)
        frames.push_back(f.ToScripted());
    uint64_t allocationsBefore = 0, driverBefore = 0;
    for (std::size_t i = 0; i < frames.size() && s.Playing(); ++i) {
        if (s.recorder)
            s.recorder->ClearCalls();
        // Passes 0 to 9 go uncounted; the totals just before pass 10 become the baseline
        // subtracted at the end.
        if (options.countAllocations && static_cast<int>(i) == kWarmUpFrames) {
            allocationsBefore = AllocationCount();
            driverBefore = DriverAllocationCount();
            CountAllocations(true);
        }
        auto wall = std::chrono::steady_clock::now();
        double cpu = ThreadCpuMs();
        s.Step(track.stepMs, frames[i]);
        double cpuAfter = ThreadCpuMs();
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - wall;
        r.frameMs.push_back(took.count());
        r.cpuMs.push_back(cpuAfter - cpu);
        ++r.frames;
    }
    // Stops before the sessions are destroyed, so teardown is not counted.
    CountAllocations(false);
    r.allocations = AllocationCount() - allocationsBefore;
    r.driverAllocations = DriverAllocationCount() - driverBefore;
    r.ok = true;
    return r;
}
