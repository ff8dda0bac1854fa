#pragma once
// Playing a demo level with the whole engine at a fixed time step: recording a track with a
// scripted walker, and playing a track back on the OpenGL renderer (or, for the engine's own
// time, on the recording device that draws nothing).

#include "bench/play/timedemo_track.h"

#include <string>
#include <vector>

struct TimedemoOptions {
    std::string dataDir;  // the demo episode (brezal-tool demo -o DIR)
    int width = 640;
    int height = 480;
    bool nullRenderer = false;
    // Counting classifies each allocation by its call stack, which is slow: a frame that compiles
    // a shader then takes seconds. Timed runs leave it off.
    bool countAllocations = true;
};

struct TimedemoResult {
    bool ok = false;
    std::string error;
    int frames = 0;                 // frames played (the track stops early when the level ends)
    std::vector<double> frameMs;    // wall time of each pass, the GPU finished
    std::vector<double> cpuMs;      // CPU time of the main thread in each pass
    uint64_t allocations = 0;       // operator new calls of the engine after the first frames
    uint64_t driverAllocations = 0; // those of the GL driver (shader variants compiled on first use)
};

// Walks level `level` for `frames` frames of `stepMs` and returns the input it gave.
bool RecordWalk(const TimedemoOptions& options, int level, uint32_t stepMs, int frames, InputTrack& track,
                std::string& error);
TimedemoResult PlayTrack(const TimedemoOptions& options, const InputTrack& track);
