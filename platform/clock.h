#pragma once
// Time services: a high-resolution counter (10 MHz, like the Windows performance counter), a
// 32-bit millisecond tick that wraps, and sleeping. Tests switch to a manual clock that only moves
// when advanced or slept on, so time-dependent code runs the same on every machine.

#include <cstdint>

namespace platform {

inline constexpr int64_t kCounterFrequency = 10'000'000;

// False when no high-resolution counter is available.
bool QueryCounter(int64_t& counter);
int64_t CounterFrequency();
// Milliseconds since an arbitrary start, wrapping at 2^32.
uint32_t TickMs();
void SleepMs(uint32_t ms);

// Test hook: while on, the clock starts at `startMs` and advances only through
// AdvanceManualClock and SleepMs.
void UseManualClock(bool on, uint64_t startMs = 1'000'000);
void AdvanceManualClock(uint64_t ms);
bool ManualClockActive();

} // namespace platform
