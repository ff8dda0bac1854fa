// bench_timedemo: records input tracks on the demo levels and plays them back at a fixed step.
//
//   bench_timedemo record LEVEL -d DATA -o TRACK [--frames N] [--step MS]
//   bench_timedemo play TRACK... -d DATA [--size WxH] [--no-engine-split] [--frame-times FILE]
//
// Playback prints per track: frames, game seconds, fps, frame time median / 99th percentile /
// maximum (and the maximum after the first frame), the triangles drawn, the draw states the level
// load had not prepared (a frame meeting one may wait for a shader compile), the engine's CPU
// share and the allocations of the frame loop (counted in a second run, since counting slows the
// frames that allocate). The engine's time is the same track played on the recording device,
// keeping no calls (it draws nothing); the rest of the frame is the driver and the rasteriser.

#include "bench/play/allocation_counter.h"
#include "game/shell/timedemo_run.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The allocation count of this binary's operator new.
class CountingMeter final : public AllocationMeter {
public:
    void Count(bool on) override { CountAllocations(on); }
    bool counting() const override { return AllocationCounting(); }
    uint64_t engineAllocations() const override { return AllocationCount(); }
    uint64_t driverAllocations() const override { return DriverAllocationCount(); }
};

// One row per frame of a track: the track, the frame's number, its wall milliseconds, the CPU
// milliseconds of the main thread and of the whole process (with the driver's threads), and its
// level and object triangles. The process's CPU time is the work of the frame: unlike the wall
// time it leaves out the waits of a loaded machine.
void WriteFrameTimes(std::FILE* out, const std::string& trackName, const TimedemoResult& r)
{
    for (std::size_t i = 0; i < r.frameMs.size(); ++i)
        std::fprintf(out, "%s\t%zu\t%.3f\t%.3f\t%.3f\t%.0f\t%.0f\n", trackName.c_str(), i, r.frameMs[i], r.cpuMs[i],
                     r.processCpuMs[i], r.levelTriangles[i], r.objectTriangles[i]);
}

int Usage()
{
    std::fprintf(stderr, "usage: bench_timedemo record LEVEL -d DATA -o TRACK [--frames N] [--step MS]\n"
                         "       bench_timedemo play TRACK... -d DATA [--size WxH] [--no-engine-split] "
                         "[--frame-times FILE]\n");
    return 2;
}

int Record(const std::vector<std::string>& args)
{
    TimedemoOptions o;
    std::string out;
    int level = 0, frames = 600;
    uint32_t step = 50;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool more = i + 1 < args.size();
        if (a == "-d" && more)
            o.dataDir = args[++i];
        else if (a == "-o" && more)
            out = args[++i];
        else if (a == "--frames" && more)
            frames = std::atoi(args[++i].c_str());
        else if (a == "--step" && more)
            step = static_cast<uint32_t>(std::atoi(args[++i].c_str()));
        else if (level == 0)
            level = std::atoi(a.c_str());
        else
            return Usage();
    }
    if (level < 1 || o.dataDir.empty() || out.empty() || frames < 1 || step < 1 || step > 1000)
        return Usage();
    InputTrack track;
    std::string error;
    if (!RecordWalk(o, level, step, frames, track, error)) {
        std::fprintf(stderr, "bench_timedemo: %s\n", error.c_str());
        return 1;
    }
    if (!WriteTrack(out, track)) {
        std::fprintf(stderr, "bench_timedemo: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: level %d, %zu frames of %u ms\n", out.c_str(), level, track.frames.size(), step);
    return 0;
}

int Play(const std::vector<std::string>& args)
{
    CountingMeter meter;
    TimedemoOptions o;
    o.meter = &meter;
    std::vector<std::string> tracks;
    bool split = true;
    std::string frameTimes;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool more = i + 1 < args.size();
        if (a == "-d" && more)
            o.dataDir = args[++i];
        else if (a == "--size" && more) {
            if (std::sscanf(args[++i].c_str(), "%dx%d", &o.width, &o.height) != 2)
                return Usage();
        } else if (a == "--no-engine-split")
            split = false;
        else if (a == "--frame-times" && more)
            frameTimes = args[++i];
        else
            tracks.push_back(a);
    }
    if (tracks.empty() || o.dataDir.empty())
        return Usage();
    std::FILE* frameTable = nullptr;
    if (!frameTimes.empty()) {
        frameTable = std::fopen(frameTimes.c_str(), "w");
        if (frameTable == nullptr) {
            std::fprintf(stderr, "bench_timedemo: cannot write %s\n", frameTimes.c_str());
            return 1;
        }
        std::fprintf(frameTable,
                     "track\tframe\twall_ms\tthread_cpu_ms\tprocess_cpu_ms\tlevel_triangles\tobject_triangles\n");
    }
    int status = 0;
    for (const std::string& path : tracks) {
        InputTrack track;
        std::string error;
        if (!ReadTrack(path, track, error)) {
            std::fprintf(stderr, "bench_timedemo: %s\n", error.c_str());
            status = 1;
            continue;
        }
        TimedemoOptions timed = o;
        timed.meter = nullptr;
        TimedemoResult gl = PlayTrack(timed, track);
        TimedemoResult counted = gl.ok ? PlayTrack(o, track) : gl;
        if (!gl.ok || !counted.ok) {
            std::fprintf(stderr, "bench_timedemo: %s: %s\n", path.c_str(), (gl.ok ? counted : gl).error.c_str());
            status = 1;
            continue;
        }
        TimedemoFigures frame = SummariseMs(gl.frameMs, gl.loadFrames), cpu = SummariseMs(gl.cpuMs, gl.loadFrames);
        PrintTimedemoSummary(path, track, gl);
        if (frameTable != nullptr)
            WriteFrameTimes(frameTable, path, gl);
        // The thread's CPU time, unlike the wall time, leaves out the waits of a loaded machine: a
        // frame that compiles a shader shows here.
        std::printf("  main thread CPU per frame: median %.2f ms, max after the first %.2f ms (frame %zu)\n",
                    cpu.median, cpu.maxAfterFirst, cpu.slowestAfterFirst);
        std::printf("  allocations in the frame loop (after 10 frames): engine %llu, GL driver %llu\n",
                    static_cast<unsigned long long>(counted.allocations),
                    static_cast<unsigned long long>(counted.driverAllocations));
        if (split) {
            TimedemoOptions nullOptions = o;
            nullOptions.nullRenderer = true;
            TimedemoResult engine = PlayTrack(nullOptions, track);
            if (engine.ok && engine.frames == gl.frames) {
                TimedemoFigures e = SummariseMs(engine.frameMs);
                std::printf("  engine CPU: median %.2f ms per frame, %.1f %% of the frame time; driver and "
                            "rasteriser %.2f ms; allocations without a renderer: %llu\n",
                            e.median, frame.total > 0 ? 100.0 * e.total / frame.total : 0.0, frame.median - e.median,
                            static_cast<unsigned long long>(engine.allocations));
            } else {
                std::printf("  engine CPU: not measured (%s)\n", engine.ok ? "the runs differ" : engine.error.c_str());
            }
        }
    }
    if (frameTable != nullptr && std::fclose(frameTable) != 0) {
        std::fprintf(stderr, "bench_timedemo: cannot write %s\n", frameTimes.c_str());
        status = 1;
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return Usage();
    std::string command = args.front();
    args.erase(args.begin());
    if (command == "record")
        return Record(args);
    if (command == "play")
        return Play(args);
    return Usage();
}
