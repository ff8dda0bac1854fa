/*
 * Derives the counter, the tick and sleeping from one microsecond count, NowUs, which reads either
 * the system's monotonic clock or the manual count.
 */
#include "platform/clock.h"

#include <atomic>
#include <ctime>
#include <thread>

namespace platform {
namespace {

struct ManualClock {
    std::atomic<bool> on{false};
    std::atomic<uint64_t> nowUs{0};
};

ManualClock& Manual()
{
    static ManualClock clock;
    return clock;
}

uint64_t MonotonicUs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

uint64_t NowUs() { return Manual().on ? Manual().nowUs.load() : MonotonicUs(); }

} // namespace

bool QueryCounter(int64_t& counter)
{
    // Ten ticks per microsecond match kCounterFrequency, so the counter moves in steps of 10.
    counter = static_cast<int64_t>(NowUs() * 10u);
    return true;
}

int64_t CounterFrequency() { return kCounterFrequency; }

uint32_t TickMs() { return static_cast<uint32_t>(NowUs() / 1000u); }

void SleepMs(uint32_t ms)
{
    if (Manual().on) {
        // Sleeping on the manual clock returns at once: SleepMs(5) just adds 5000 microseconds.
        Manual().nowUs += uint64_t(ms) * 1000u;
        return;
    }
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void UseManualClock(bool on, uint64_t startMs)
{
    // The count is set before the switch, so a thread that sees the manual clock turned on also
    // sees its start time.
    Manual().nowUs = startMs * 1000u;
    Manual().on = on;
}

void AdvanceManualClock(uint64_t ms) { Manual().nowUs += ms * 1000u; }

bool ManualClockActive() { return Manual().on; }

} // namespace platform
