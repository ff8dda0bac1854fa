// Soak: the whole engine plays every demo level for a long run of seeded random input at a fixed
// step (keys, mouse, fire, jumps, weapons, dialogue answers, Escape to the main menu and back, the
// console opened, typed into and closed). No crash, no error row the random play does not
// explain, and the heap and the resident set stay flat after the warm-up.
//
// The default run is short enough for every test run; BREZAL_SOAK_FRAMES (frames per level) or
// BREZAL_SOAK_SECONDS (game seconds per level) make it as long as wanted, BREZAL_SOAK_SEED picks
// another seed, BREZAL_SOAK_TRACE prints the memory samples. The recording device plays every
// level; the OpenGL backend plays a quarter of the frames on the first.

#include "common/atomic_file.h"
#include "common/random.h"
#include "game/base/log.h"
#include "game/core/engine.h"
#include "game/core/game_loop.h"
#include "game/core/game_start.h"
#include "game/world/map.h"
#include "platform/clock.h"
#include "platform/gfx/recording_device.h"
#include "platform/key_codes.h"
#include "platform/process.h"
#include "platform/window.h"
#include "tests/e2e/demo_episode_suite.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kStepMs = 20;
constexpr int kDemoLevels = 10;
// Frames before the memory baseline: every kind of visit (menu, console, a reload of the models
// and the textures) happens at least once in them, and the effects' pools have filled.
constexpr int kWarmUpFrames = 1500;
// What the run may grow by after the warm-up: the heap in use and the resident set. A leak of a
// few dozen bytes a frame passes the first bound within the default run.
// Growth over the last two thirds of the run is what a leak shows; the first third after the
// warm-up may also make things once that the warm-up could not force (the dialogue panels on the
// first talk, shader variants of the GL driver for a state first met), bounded on its own.
constexpr long kHeapGrowthBound = 256 * 1024;
// On the GL backend the heap holds llvmpipe's memory too, which swings by 1 to 2 MB between samples
// in a steady scene (it frees what the rasteriser used once its work is done): a bound above that.
constexpr long kGlHeapGrowthBound = 4 * 1024 * 1024;
constexpr long kResidentGrowthBound = 4 * 1024 * 1024;
constexpr long kOneTimeBound = 8 * 1024 * 1024;
// Under AddressSanitizer freed blocks wait in its quarantine instead of being reused, so every
// level restart (a fall into a pit) adds to the resident set without a leak: the resident bounds
// hold only for the real allocator.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentIsMeasured = false;
#else
constexpr bool kResidentIsMeasured = true;
#endif

int EnvInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// Frames per level: BREZAL_SOAK_FRAMES, else BREZAL_SOAK_SECONDS of game time, else `fallback`.
int SoakFrames(int fallback)
{
    if (int frames = EnvInt("BREZAL_SOAK_FRAMES", 0); frames > 0)
        return std::max(frames, kWarmUpFrames + 1);
    if (int seconds = EnvInt("BREZAL_SOAK_SECONDS", 0); seconds > 0)
        return std::max(seconds * 1000 / int(kStepMs), kWarmUpFrames + 1);
    return fallback;
}

// Bytes handed out by malloc, in its arenas and in chunks of their own.
long HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return long(m.uordblks + m.hblkhd);
}

long ResidentBytes()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// ---- the random player ----

// Console lines the player types: harmless switches in pairs, reloads of the models, textures,
// effects and objects, and words that name no command ('q' starts none).
const char* const kConsoleLines[] = {
    "fps on",        "fps off",      "hud off",       "hud on",       "lights off",   "lights on",
    "clear",         "weapon",       "bodies",        "pvs off",      "pvs on",       "skybox off",
    "skybox on",     "flares off",   "flares on",     "mesh off",     "mesh on",      "wireframe on",
    "wireframe off", "frustrum off", "frustrum on",   "backface off", "backface on",  "models low",
    "models high",   "textures low", "textures high", "effects low",  "effects high", "fly on",
    "fly off",       "bird on",      "bird off",      "traxl",        "traxl",        "pocketfulsand",
};
constexpr int kConsoleLineCount = int(sizeof kConsoleLines / sizeof kConsoleLines[0]);
// The warm-up goes through every reload once and ends at full detail, the most memory any later
// line can ask for.
const char* const kWarmUpReloads[3][2] = {
    {"models low", "models high"}, {"textures low", "textures high"}, {"effects low", "effects high"}};

uint8_t KeyOf(char c)
{
    static constexpr uint8_t letters[26] = {dik::kA, dik::kB, dik::kC, dik::kD, dik::kE, dik::kF, dik::kG,
                                            dik::kH, dik::kI, dik::kJ, dik::kK, dik::kL, dik::kM, dik::kN,
                                            dik::kO, dik::kP, dik::kQ, dik::kR, dik::kS, dik::kT, dik::kU,
                                            dik::kV, dik::kW, dik::kX, dik::kY, dik::kZ};
    if (c >= 'a' && c <= 'z')
        return letters[c - 'a'];
    if (c == '0')
        return dik::k0;
    if (c >= '1' && c <= '9')
        return static_cast<uint8_t>(dik::k1 + (c - '1'));
    return dik::kSpace;
}

class RandomPlayer {
public:
    explicit RandomPlayer(uint32_t seed) : rng_(seed) {}

    platform::ScriptedFrame Next(const Engine& e, int frame)
    {
        const uint8_t mode = ModeOf(e.gameMode);
        if (consoleLeft_ > 0 || e.console.open)
            return Console(e);
        if (mode == kModeMainMenu)
            return Menu(e);
        if (mode == kModeDialogue)
            return Dialogue();
        // The warm-up visits the menu and the console early; afterwards they come at random.
        const bool steady = PhaseOf(e.gameMode) == kPhaseSteady;
        if (steady && mode == kModePlay && (frame == 200 || (frame > kWarmUpFrames && Chance(1500)))) {
            ++menuTrips;
            menuFrames_ = 10 + Roll(150);
            return platform::ScriptedFrame{}.Key(dik::kEscape);
        }
        const char* const* warmUp = frame == 500    ? kWarmUpReloads[0]
                                    : frame == 800  ? kWarmUpReloads[1]
                                    : frame == 1100 ? kWarmUpReloads[2]
                                                    : nullptr;
        if (steady && mode == kModePlay && (warmUp || Chance(700))) {
            queued_.clear();
            if (warmUp)
                queued_.assign(warmUp, warmUp + 2);
            consoleLeft_ = warmUp ? 2 : 1 + Roll(3);
            NewLine();
            return platform::ScriptedFrame{}.Key(dik::kGrave);
        }
        return Play();
    }

    int menuTrips = 0;
    int consoleLines = 0;

private:
    int Roll(int n) { return rng_.Next() % n; }
    bool Chance(int oneIn) { return Roll(oneIn) == 0; }

    platform::ScriptedFrame Play()
    {
        platform::ScriptedFrame f;
        if (--moveFrames_ <= 0) {
            moveFrames_ = 5 + Roll(60);
            const int pick = Roll(10);
            forward_ = pick < 6;
            back_ = pick == 6;
            left_ = pick == 7 || (pick < 6 && Chance(4));
            right_ = pick == 8 || (pick < 6 && !left_ && Chance(4));
            turnDx_ = Roll(41) - 20;
            turnDy_ = Roll(9) - 4;
        }
        if (forward_)
            f.Key(dik::kUp);
        if (back_)
            f.Key(dik::kDown);
        if (left_)
            f.Key(dik::kLeft);
        if (right_)
            f.Key(dik::kRight);
        int dx = turnDx_ + Roll(11) - 5, dy = turnDy_ + Roll(5) - 2;
        if (Chance(200))
            dx += Roll(801) - 400; // a flick
        if (Chance(30))
            dy = -dy * 3;
        f.Move(dx, dy, Chance(100) ? Roll(241) - 120 : 0);
        if (fireFrames_ > 0) {
            --fireFrames_;
            f.Button(0);
        } else if (Chance(25)) {
            fireFrames_ = 1 + Roll(40);
        }
        if (Chance(300))
            f.Button(1 + Roll(3));
        if (Chance(60))
            f.Key(Chance(2) ? dik::kLShift : dik::kRShift);
        if (Chance(250))
            f.Key(static_cast<uint8_t>(dik::k1 + Roll(5)));
        return f;
    }

    // Mouse motion only: a click could choose a menu item (the game's end among them).
    platform::ScriptedFrame Menu(const Engine& e)
    {
        platform::ScriptedFrame f;
        f.Move(Roll(21) - 10, Roll(21) - 10);
        if (PhaseOf(e.gameMode) == kPhaseSteady && e.map && --menuFrames_ <= 0)
            f.Key(dik::kEscape);
        return f;
    }

    // A digit answers (or is ignored), Escape leaves.
    platform::ScriptedFrame Dialogue()
    {
        platform::ScriptedFrame f;
        if (Chance(15))
            f.Key(Chance(4) ? dik::kEscape : static_cast<uint8_t>(dik::k1 + Roll(4)));
        return f;
    }

    void NewLine()
    {
        typed_ = 0;
        if (!queued_.empty()) {
            line_ = queued_.front();
            queued_.erase(queued_.begin());
        } else if (Chance(3)) {
            line_ = "q";
            for (int n = Roll(12); n > 0; --n)
                line_ += "abcdefghijklmnopqrstuvwxyz0123456789 "[Roll(37)];
        } else {
            line_ = kConsoleLines[Roll(kConsoleLineCount)];
        }
    }

    // Every key is pressed for one pass and released for one, so each press is a new one.
    platform::ScriptedFrame Console(const Engine& e)
    {
        platform::ScriptedFrame f;
        if (release_) {
            release_ = false;
            return f;
        }
        release_ = true;
        if (consoleLeft_ == 0 || !e.console.open) {
            consoleLeft_ = 0;
            return f.Key(dik::kGrave); // closes it (or opens it again to finish the session)
        }
        if (typed_ < line_.size()) {
            if (Chance(20) && typed_ > 0)
                return f.Key(dik::kBack), --typed_, f;
            return f.Key(KeyOf(line_[typed_++]));
        }
        ++consoleLines;
        if (--consoleLeft_ > 0)
            NewLine();
        return f.Key(dik::kReturn);
    }

    Random15 rng_;
    bool forward_ = false, back_ = false, left_ = false, right_ = false;
    int moveFrames_ = 0, fireFrames_ = 0, turnDx_ = 0, turnDy_ = 0;
    int menuFrames_ = 0;
    int consoleLeft_ = 0;
    std::vector<std::string> queued_;
    bool release_ = false;
    std::string line_;
    std::size_t typed_ = 0;
};

// ---- the run ----

// The error rows the random play explains. None so far: the console lines it types are valid or
// name no command (a reply, not a row), and Escape, the menu and the reloads log no error. A row
// that the play comes to explain goes here with the reason.
struct ExplainedError {
    const char* text;
    const char* why;
};
const ExplainedError kExplainedErrors[] = {
    {"", ""}, // (no entry: an empty text matches nothing)
};

std::vector<std::string> ErrorRows(const std::string& log)
{
    std::vector<std::string> rows;
    for (std::size_t at = log.find("Error:"); at != std::string::npos; at = log.find("Error:", at + 6)) {
        std::size_t end = log.find('<', at);
        rows.push_back(log.substr(at, end == std::string::npos ? std::string::npos : end - at));
    }
    return rows;
}

std::size_t Rows(const std::string& log, const std::string& tag)
{
    std::size_t n = 0;
    for (std::size_t at = log.find(tag); at != std::string::npos; at = log.find(tag, at + tag.size()))
        ++n;
    return n;
}

bool Explained(const std::string& row)
{
    for (const ExplainedError& e : kExplainedErrors)
        if (*e.text && row.find(e.text) != std::string::npos)
            return true;
    return false;
}

// What the detail switches load or free (the models, the lights, the sky, the textures and models
// at their detail, the effects), packed: memory is compared only between samples taken in the
// same state, since a switch that was off through the early samples adds what it loads later.
uint32_t DetailState()
{
    const SetupRecord& s = ::Setup();
    return uint32_t(s.meshes != 0) | uint32_t(s.lighting != 0) << 1 | uint32_t(s.skybox != 0) << 2 |
           uint32_t(s.textureDetail) << 4 | uint32_t(s.modelDetail) << 12 | uint32_t(s.effectsLevel) << 20;
}

// Memory of one level part in one detail state: the figures when it was first sampled after the
// warm-up, and the largest growth over them whenever it was sampled again.
struct PartMemory {
    bool seen = false;
    long heapBaseline = 0, residentBaseline = 0;
    long heapGrowth = 0, residentGrowth = 0; // over the baseline, at most
    long heapLate = 0, residentLate = 0;     // the peaks before the late window
    long heapLateGrowth = 0, residentLateGrowth = 0;
};

struct SoakSummary {
    int frames = 0;
    int levelStarts = 0;
    int partChanges = 0;
    int menuTrips = 0;
    int consoleLines = 0;
    std::map<std::pair<int, uint32_t>, PartMemory> memory; // by part and detail state
};

class SoakTest : public DemoEpisodeSuite {
protected:
    // A fresh engine on the recording device or the GL backend; sound on the null device.
    void StartEngine(bool gl, int width, int height)
    {
        std::remove("gamelog.html");
        SetupRecord settings = Settings(width, height);
        settings.soundVolume = 80; // music stays off: the player's thread would make the heap figures drift
        ASSERT_TRUE(gl ? Start(settings) : StartRecording(settings)) << window.lastError();
    }

    // Plays `level` for `frames` passes of random input from `seed`.
    SoakSummary Soak(int level, int frames, uint32_t seed)
    {
        SoakSummary s;
        Engine& e = *engine;
        GameRandom().Seed(seed);
        RandomPlayer player(seed);
        StartLevelDirectly(e, level);
        ++s.levelStarts;
        int awayFrames = 0;
        int part = e.progress.levelPart;
        int partFrames = 0;
        auto* recorder = dynamic_cast<platform::gfx::RecordingDevice*>(e.gfx.device.get());
        for (int i = 0; i < frames; ++i) {
            // The level ended (goal, death) and the score screen or the level list is up: the
            // level starts again, as choosing it in the menus would do.
            const uint8_t mode = ModeOf(e.gameMode);
            const bool away = mode != kModePlay && mode != kModeDialogue && !(mode == kModeMainMenu && e.map);
            awayFrames = away ? awayFrames + 1 : 0;
            if (awayFrames > 100 && PhaseOf(e.gameMode) == kPhaseSteady) {
                e.map.reset();
                e.lights.lightCount = 0;
                StartLevelDirectly(e, level);
                ++s.levelStarts;
                awayFrames = 0;
            }
            platform::AdvanceManualClock(kStepMs);
            input.Push(player.Next(e, i));
            if (!RunLoopPass(e)) {
                ADD_FAILURE() << "the game ended at frame " << i << " of level " << level;
                break;
            }
            if (input.Pending() > 1) {
                ADD_FAILURE() << "the loop stopped reading the input at frame " << i;
                break;
            }
            if (recorder)
                recorder->ClearCalls(); // the device's record of the calls is the test's, not the game's
            if (e.progress.levelPart != part) {
                part = e.progress.levelPart;
                partFrames = 0;
                ++s.partChanges;
            }
            ++partFrames;
            s.frames = i + 1;
            // A sample a while after the warm-up and after the part was entered, then every 500 frames.
            if (i < kWarmUpFrames || partFrames < 200 || (i % 500 != 0 && i != frames - 1))
                continue;
            PartMemory& m = s.memory[{part, DetailState()}];
            malloc_trim(0);
            const long heap = HeapInUse(), resident = ResidentBytes();
            if (std::getenv("BREZAL_SOAK_TRACE"))
                std::printf(
                    "  frame %d part %d mode %d: heap %ld resident %ld lines %d x %.0f z %.0f health %d score %d\n", i,
                    part, e.gameMode, heap, resident, player.consoleLines, e.player.x, e.player.z, int(e.player.health),
                    int(e.progress.score));
            if (!m.seen) {
                m = PartMemory{true, heap, resident, 0, 0};
                continue;
            }
            m.heapGrowth = std::max(m.heapGrowth, heap - m.heapBaseline);
            m.residentGrowth = std::max(m.residentGrowth, resident - m.residentBaseline);
            // The detail switches move the figures both ways: peaks are compared, not samples.
            if (i < kWarmUpFrames + (frames - kWarmUpFrames) / 3) {
                m.heapLate = std::max(m.heapLate, heap);
                m.residentLate = std::max(m.residentLate, resident);
                continue;
            }
            m.heapLateGrowth = std::max(m.heapLateGrowth, heap - std::max(m.heapLate, m.heapBaseline));
            m.residentLateGrowth =
                std::max(m.residentLateGrowth, resident - std::max(m.residentLate, m.residentBaseline));
        }
        s.menuTrips = player.menuTrips;
        s.consoleLines = player.consoleLines;
        return s;
    }

    void Check(int level, const SoakSummary& s, int frames, long heapLateBound = kHeapGrowthBound)
    {
        std::printf("soak level %d: %d frames, %d starts, %d part changes, %d menu trips, %d console lines\n", level,
                    s.frames, s.levelStarts, s.partChanges, s.menuTrips, s.consoleLines);
        EXPECT_EQ(s.frames, frames) << "level " << level;
        EXPECT_GT(s.menuTrips, 0);
        EXPECT_GT(s.consoleLines, 0);
        for (const auto& [where, m] : s.memory) {
            const int part = where.first;
            std::printf("  part %d, details %06x: heap %ld KiB, + %ld bytes at most, + %ld late; resident %ld KiB, "
                        "+ %ld KiB at most, + %ld KiB late\n",
                        part, where.second, m.heapBaseline / 1024, m.heapGrowth, m.heapLateGrowth,
                        m.residentBaseline / 1024, m.residentGrowth / 1024, m.residentLateGrowth / 1024);
            EXPECT_LE(m.heapLateGrowth, heapLateBound) << "heap growth on level " << level << " part " << part;
            EXPECT_LE(m.heapGrowth, kOneTimeBound) << "heap growth on level " << level << " part " << part;
            if (kResidentIsMeasured) {
                EXPECT_LE(m.residentLateGrowth, kResidentGrowthBound)
                    << "resident growth on level " << level << " part " << part;
                EXPECT_LE(m.residentGrowth, kOneTimeBound) << "resident growth on level " << level << " part " << part;
            }
        }
        const std::string log = ReadTextFile("gamelog.html");
        std::printf("  %zu error rows, %zu warning rows in the log\n", ErrorRows(log).size(), Rows(log, "Warning:"));
        for (const std::string& row : ErrorRows(log))
            EXPECT_TRUE(Explained(row)) << "level " << level << ": " << row;
    }
};

uint32_t Seed() { return uint32_t(EnvInt("BREZAL_SOAK_SEED", 12)); }

TEST_F(SoakTest, EveryDemoLevelOnTheRecordingDevice)
{
    const int frames = SoakFrames(6000);
    for (int level = 1; level <= kDemoLevels; ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        StartEngine(false, 640, 480);
        if (HasFatalFailure())
            return;
        Check(level, Soak(level, frames, Seed() + uint32_t(level)), frames);
        engine.reset();
    }
}

TEST_F(SoakTest, FirstDemoLevelOnTheGlBackend)
{
    const int frames = std::max(SoakFrames(2500) / 4, kWarmUpFrames + 500);
    StartEngine(true, 320, 240);
    if (HasFatalFailure())
        return;
    Check(1, Soak(1, frames, Seed()), frames, kGlHeapGrowthBound);
}

} // namespace
