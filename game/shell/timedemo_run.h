#pragma once
// Playing a demo level with the whole engine at a fixed time step: recording a track with a
// scripted walker, and playing a track back on the OpenGL renderer (or, for the engine's own
// time, on the recording device that draws nothing). The game's --timedemo and the benchmark
// runner bench_timedemo both play through here.

#include "common/game_folders.h"
#include "common/setup_record.h"
#include "game/shell/timedemo_track.h"

#include <cstdint>
#include <string>
#include <vector>

// Counts the allocations of the frame loop for a run (the benchmark runner replaces operator new
// to do it; the game has none).
class AllocationMeter {
public:
    virtual ~AllocationMeter() = default;
    virtual void Count(bool on) = 0;
    virtual bool counting() const = 0;
    virtual uint64_t engineAllocations() const = 0;
    virtual uint64_t driverAllocations() const = 0;
};

struct TimedemoOptions {
    std::string dataDir; // the demo episode (brezal-tool demo -o DIR); empty: the working directory
    int width = 640;
    int height = 480;
    bool nullRenderer = false;
    // The run's settings; the size and window mode above are put into them. Sound and music are
    // off: the run measures the frame, not the mixer.
    SetupRecord settings = QuietTimedemoSettings();
    PlayerPaths paths; // where the log goes (default: the data folder)
    // Counting classifies each allocation by its call stack, which is slow: a frame that compiles
    // a shader then takes seconds. Timed runs leave it unset.
    AllocationMeter* meter = nullptr;

    static SetupRecord QuietTimedemoSettings();
};

struct TimedemoResult {
    bool ok = false;
    std::string error;
    int width = 0, height = 0;           // the frame size played (full screen may take the desktop's)
    int frames = 0;                      // frames played (the track stops early when the level ends)
    std::vector<double> frameMs;         // wall time of each pass, the GPU finished
    std::vector<double> cpuMs;           // CPU time of the main thread in each pass
    std::vector<double> processCpuMs;    // and of every thread of the process (the rasteriser's too)
    std::vector<double> levelTriangles;  // triangles of the level passes in each pass
    std::vector<double> objectTriangles; // and of the objects
    uint64_t allocations = 0;            // operator new calls of the engine after the first frames
    uint64_t driverAllocations = 0;      // those of the GL driver (shader variants compiled on first use)
    uint32_t unpreparedInPlay = 0;       // draw states a frame met that the level load had not prepared
    uint32_t programsInPlay = 0;         // programs built after the level load (by frames or part loads)
    std::vector<std::size_t> loadFrames; // passes that loaded a part (the next part, or the level again)
};

// Walks level `level` for `frames` frames of `stepMs` and returns the input it gave.
bool RecordWalk(const TimedemoOptions& options, int level, uint32_t stepMs, int frames, InputTrack& track,
                std::string& error);
TimedemoResult PlayTrack(const TimedemoOptions& options, const InputTrack& track);

// Median, 99th percentile, maximum and sum of a series (milliseconds, or counts), and the maximum after the
// first frame, leaving out the passes in `loads` too: the first meets the first present and uploads, and a
// pass that loads a part is a load, not a frame of play.
struct TimedemoFigures {
    double median = 0, p99 = 0, max = 0, total = 0;
    double maxAfterFirst = 0;
    std::size_t slowestAfterFirst = 0; // the index of that frame
};
TimedemoFigures SummariseMs(std::vector<double> ms, const std::vector<std::size_t>& loads = {});

// The lines every timedemo prints: the track, its frames, game seconds and fps, and the frame
// time median / 99th percentile / maximum (and after the first frame), the draw states met unprepared and the
// triangles drawn per frame.
void PrintTimedemoSummary(const std::string& trackName, const InputTrack& track, const TimedemoResult& result);
