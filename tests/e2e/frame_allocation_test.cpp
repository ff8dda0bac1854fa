// Once a level runs, a pass of the main loop allocates nothing: every demo level is walked,
// shot in and jumped through on the recording device (with a gamepad's sticks pushed as well)
// while the test thread's operator new calls are counted, and the first level on the OpenGL backend, where what the GL
// driver allocates (its shader compiler, when a render state is first met) is told apart by the call stack. Passes that
// load (the next part, a restart after death) are left out.

#include "common/random.h"
#include "game/core/engine.h"
#include "game/core/game_loop.h"
#include "game/world/map.h"
#include "platform/clock.h"
#include "platform/gfx/recording_device.h"
#include "platform/process.h"
#include "tests/e2e/demo_episode_suite.h"
#include "tests/support/demo_walker.h"
#include "tests/support/fake_gamepad.h"
#include "tests/support/gl_driver_call_stack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>

namespace {

// Only the thread that runs the loop counts: the sound library's own threads are not the frame.
thread_local bool countHere = false;
thread_local bool tellDriverApart = false;
thread_local bool classifying = false;
thread_local long allocationsHere = 0;
thread_local long driverAllocationsHere = 0;

void Count()
{
    if (!countHere || classifying)
        return;
    if (!tellDriverApart) {
        ++allocationsHere;
        return;
    }
    classifying = true;
    ++(CalledFromGlDriver() ? driverAllocationsHere : allocationsHere);
    classifying = false;
}

void* Allocate(std::size_t size)
{
    Count();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
    Count();
    const std::size_t a = static_cast<std::size_t>(alignment);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

template <typename Allocation>
void* OrNull(Allocation allocate) noexcept
{
    try {
        return allocate();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

// Every form of the global operator new and delete, on malloc and free, so that each allocation
// is counted and each pair matches (the address sanitizer checks that).
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return OrNull([=] { return Allocate(size); });
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return OrNull([=] { return Allocate(size); });
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return OrNull([=] { return AllocateAligned(size, a); });
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return OrNull([=] { return AllocateAligned(size, a); });
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

constexpr uint32_t kStepMs = 20;
constexpr int kWarmUpFrames = 100;
constexpr int kCountedFrames = 1500;

class FrameAllocationTest : public DemoEpisodeSuite {
protected:
    // Sounds on (steps, shots, landings play from the frame); music off: its thread decodes on its own.
    static SetupRecord AllocationSettings(int width, int height)
    {
        SetupRecord settings = Settings(width, height);
        settings.soundVolume = 80;
        return settings;
    }

    bool Playing() const { return ModeOf(engine->gameMode) == kModePlay && PhaseOf(engine->gameMode) == kPhaseSteady; }

    // One pass; the allocations it made when it is counted.
    long Pass(const platform::ScriptedFrame& frame, bool counted)
    {
        platform::AdvanceManualClock(kStepMs);
        input.Push(frame);
        allocationsHere = 0;
        countHere = counted;
        RunLoopPass(*engine);
        countHere = false;
        if (auto* recorder = dynamic_cast<platform::gfx::RecordingDevice*>(engine->gfx.device.get()))
            recorder->ClearCalls(); // the record of the calls is the test's, not the game's
        return allocationsHere;
    }

    // Starts `level` and walks it, expecting no allocation in any pass after the first
    // `warmUpFrames`.
    void WalkCounting(int level, int warmUpFrames = kWarmUpFrames)
    {
        engine->map.reset();
        // Loading allocates: proof that the count sees the engine's operator new (counted whole:
        // telling the driver's apart would take a call stack for each of the load's allocations).
        const bool classified = tellDriverApart;
        tellDriverApart = false;
        allocationsHere = 0;
        countHere = true;
        GameRandom().Seed(static_cast<uint32_t>(level));
        StartLevelDirectly(*engine, level);
        countHere = false;
        tellDriverApart = classified;
        EXPECT_GT(allocationsHere, 0);
        ASSERT_TRUE(Playing());
        DemoWalker walker;
        long total = 0;
        int counted = 0;
        for (int i = 0; i < warmUpFrames + kCountedFrames && ModeOf(engine->gameMode) == kModePlay; ++i) {
            const int part = engine->progress.levelPart;
            const bool wasPlaying = Playing();
            const long made = Pass(walker.Next(*engine, i), i >= warmUpFrames && wasPlaying);
            // A pass that loaded the next part or restarted this one is not a frame of a running level.
            if (engine->progress.levelPart != part || !Playing())
                continue;
            if (i >= warmUpFrames) {
                EXPECT_EQ(made, 0) << "frame " << i;
                total += made;
                ++counted;
            }
        }
        EXPECT_EQ(total, 0);
        EXPECT_GT(counted, kCountedFrames / 2);
    }
};

TEST_F(FrameAllocationTest, PlayingADemoLevelAllocatesNothingPerFrame)
{
    // A strafe and a slow turn from the sticks on top of the walker's keys and mouse.
    FakeGamepad pad;
    pad.Plug();
    pad.Tilt(platform::GamepadAxis::LeftX, 15000);
    pad.Tilt(platform::GamepadAxis::RightX, 12000);
    gamepad = &pad;
    ASSERT_TRUE(StartRecording(AllocationSettings(640, 480)));
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        WalkCounting(level);
    }
}

TEST_F(FrameAllocationTest, OnTheGlBackendNeitherTheEngineNorItsRendererAllocatesPerFrame)
{
    ASSERT_TRUE(Start(AllocationSettings(320, 240))) << window.lastError();
    driverAllocationsHere = 0;
    tellDriverApart = true;
    // From the first frame on: the backend meets every render state of the level for the first
    // time while counted (its programs are built then).
    WalkCounting(1, 0);
    tellDriverApart = false;
    // The driver compiles a program the first time a render state is met; that is its own.
    std::printf("GL driver allocations while walking: %ld\n", driverAllocationsHere);
}

} // namespace
