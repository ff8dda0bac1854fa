// Saved games over the demo episode on the recording device. Saving in the middle of a walk with
// fights and loading again continues exactly: 500 frames after the load end in the same game
// state as the 500 frames after the save did, on every demo level. Broken saves of every kind are
// refused on the load screen with a message and a log row, and the running game stays as it was.

#include "common/byte_reader.h"
#include "common/random.h"
#include "common/regular_file.h"
#include "game/core/engine.h"
#include "game/core/game_loop.h"
#include "game/save/save_file.h"
#include "game/save/save_game.h"
#include "game/save/save_paths.h"
#include "game/save/save_slots.h"
#include "game/save/saved_game.h"
#include "game/ui/menu_layout.h"
#include "game/world/map.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/key_codes.h"
#include "tests/e2e/demo_episode_suite.h"
#include "tests/support/demo_walker.h"
#include "tests/support/game_state_digest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::ScriptedFrame;

// Drives the engine in fixed 20 ms passes with scripted input, so that two runs can be compared by
// a digest of the game state. One test records the input after a save, loads the save and replays
// that input; another writes broken files into a slot beside a good one and clicks them on the
// load screen; the last works the slot screens by keyboard. The comparison holds only while clock,
// input and random numbers are the same in both runs, which is why the helpers control all three.
constexpr uint32_t kStepMs = 20;
// 8 s of play at 20 ms a frame, followed by 10 s that are played twice.
constexpr int kFramesBeforeSave = 400;
constexpr int kFramesAfterSave = 500;

// A level whose first part the broken-saves test takes out of the data folder while it runs, so
// that a save of it names a level the game does not have, whichever levels the episode holds.
constexpr int32_t kHiddenLevel = 10;

// Moves a file aside for the life of the object.
class HiddenFile {
public:
    explicit HiddenFile(std::string path) : path_(std::move(path))
    {
        // A failed rename is kept in error_ instead of thrown, and the test asks hidden() about
        // it.
        std::filesystem::rename(path_, path_ + ".hidden", error_);
    }
    ~HiddenFile()
    {
        // Moves the file back only if it was moved away. Being in the destructor, this also runs
        // when an ASSERT leaves the test early, so later tests find the level again.
        if (!error_)
            std::filesystem::rename(path_ + ".hidden", path_, error_);
    }
    bool hidden() const { return !error_; }

private:
    std::string path_;
    std::error_code error_;
};

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    // A failed read marks the test as failed but does not stop it; the caller then gets whatever
    // is in the buffer.
    EXPECT_TRUE(ReadWholeFile(path, bytes));
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Truncating matters because the cases share one slot file: a short one must not keep the tail
    // of a longer one. The stream is a temporary, so the file is closed when the statement ends
    // and can be read at once.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class SavedGameTest : public DemoEpisodeSuite {
protected:
    static SetupRecord SaveSettings()
    {
        // The size must agree with the 640 and 480 that the click helpers pass to the layout
        // functions, or the clicks miss their targets.
        SetupRecord settings = Settings(640, 480);
        settings.musicVolume = 0;
        return settings;
    }

    void SetUp() override
    {
        ASSERT_TRUE(StartRecording(SaveSettings()));
        // Slots saved by an earlier test would otherwise still be there, and one test relies on
        // slot 2 being empty.
        std::filesystem::remove_all("saves");
    }

    void Pass(const ScriptedFrame& frame = {})
    {
        // The clock and the input are set before the loop runs, so this pass sees both the 20 ms
        // and the frame. Without the step the game would get no time to move.
        platform::AdvanceManualClock(kStepMs);
        input.Push(frame);
        RunLoopPass(*engine);
    }

    void StartLevel(int level)
    {
        engine->map.reset();
        engine->lights.lightCount = 0;
        // Seeded before the level starts, so random numbers drawn during the start are repeatable
        // too. The level number is the seed, which gives each level its own sequence.
        GameRandom().Seed(static_cast<uint32_t>(level));
        StartLevelDirectly(*engine, level);
        ASSERT_EQ(engine->gameMode, kModePlay);
    }

    // Moves the menu cursor onto (x, y) with one pass of mouse motion (two pixels per unit).
    void MoveCursorTo(int32_t x, int32_t y)
    {
        ScriptedFrame f;
        // Whole-number division loses an odd pixel: a distance of 101 becomes 50 units, which move
        // the cursor 100 pixels.
        f.Move((x - engine->cursorX) / 2, (y - engine->cursorY) / 2);
        Pass(f);
    }
    void ClickAt(int32_t x, int32_t y)
    {
        // Three passes: move, press, release. The release lets the next click count as a new
        // press.
        MoveCursorTo(x, y);
        Pass(ScriptedFrame().Button(0));
        Pass();
    }
    void WaitForSteadyMode()
    {
        // Gives a fade up to 100 passes, 2 s of game time. Running out is no failure here, so
        // callers check the mode they expect afterwards.
        for (int i = 0; i < 100 && PhaseOf(engine->gameMode) != kPhaseSteady; ++i)
            Pass();
    }
    void ClickMainMenuItem(int item)
    {
        const MenuRect r = MainMenuItemRect(item, kMenuItemCount, 480);
        // A point 100 pixels in from the left edge and halfway down the item.
        ClickAt(r.left + 100, r.top + r.height / 2);
        WaitForSteadyMode();
    }
    void ClickSlot(int slot)
    {
        const MenuRect r = SaveSlotRect(slot, 640, 480);
        // Clearing the lowest bit makes the target even, 321 becoming 320, so that from an even
        // cursor position the halved motion lands on it exactly. There is no wait for a fade,
        // since a refused slot leaves the screen as it is.
        ClickAt((r.left + r.width / 2) & ~1, (r.top + r.height / 2) & ~1);
    }
};

TEST_F(SavedGameTest, LoadingContinuesEveryDemoLevelExactlyAsItWentOnAfterTheSave)
{
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        StartLevel(level);
        DemoWalker walker;
        // Outlives the loop because the frame held at the moment of saving is needed again after
        // the load.
        ScriptedFrame last;
        for (int i = 0; i < kFramesBeforeSave; ++i)
            Pass(last = walker.Next(*engine, i));
        ASSERT_EQ(engine->gameMode, kModePlay);
        ASSERT_TRUE(WriteSaveSlot(*engine, 0));
        // Taken right after the save with no pass between, so it describes the very state that was
        // written.
        const uint64_t atSave = GameStateDigest(*engine);
        const int32_t scoreAtSave = engine->progress.score;
        const uint8_t emittersAtSave = engine->effects->emitterCount;

        // The second run replays these frames instead of asking the walker again, so the walker's
        // own state cannot make the two runs differ.
        std::vector<ScriptedFrame> frames;
        for (int i = 0; i < kFramesAfterSave; ++i) {
            // The frame index carries on from 400, so the walker sees one unbroken walk.
            frames.push_back(walker.Next(*engine, kFramesBeforeSave + i));
            Pass(frames.back());
        }
        const uint64_t goneOn = GameStateDigest(*engine);
        // Guards the final comparison: if the state had stood still, equal digests would prove
        // nothing.
        EXPECT_NE(goneOn, atSave) << "the walk went on";
        // Either sign of a fight will do, a score that changed after the save or emitters that
        // existed when it was made.
        EXPECT_TRUE(engine->progress.score != scoreAtSave || emittersAtSave > 0) << "with fights";

        auto saved = std::make_unique<SavedGame>();
        const SaveCheck check = ReadSaveSlot(engine->services.paths, 0, *saved);
        ASSERT_TRUE(check.ok()) << check.detail;
        // The call puts the saved state into the engine and returns the mode to go on in, which
        // the caller has to set.
        engine->gameMode = ContinueSavedGame(*engine, *saved);
        EXPECT_EQ(GameStateDigest(*engine), atSave);
        // The keys held when the game was saved are the ones held when it goes on.
        input.Push(last);
        // Polls without stepping the clock or running the loop, so the held keys are known but no
        // game time passes. Otherwise a key held across the save would look newly pressed in the
        // first replayed frame.
        engine->input->PollInput();
        for (const ScriptedFrame& f : frames)
            Pass(f);
        EXPECT_EQ(GameStateDigest(*engine), goneOn);
    }
}

// One broken save: its bytes made from a good save, and what the screen and the log must say.
struct BrokenSave {
    const char* name;
    // Takes the save in both forms: damage to the file works on the bytes, a wrong value is set in
    // the decoded save and encoded again.
    std::function<std::vector<uint8_t>(const std::vector<uint8_t>& good, const SavedGame& saved)> make;
    SaveRefusal refusal;
};

std::vector<uint8_t> Cut(const std::vector<uint8_t>& bytes, std::size_t size)
{
    // The size is limited to what is there, so cutting beyond the end returns the bytes unchanged.
    return {bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min(size, bytes.size()))};
}

// The body cut short but sealed again with a matching length and checksum.
std::vector<uint8_t> SealedCut(const std::vector<uint8_t>& good, std::size_t bodySize)
{
    // The body starts behind the header, so the good save must be at least kSaveHeaderBytes long.
    // With the new seal the length and checksum agree, and the refusal has to come from reading
    // the body itself.
    std::vector<uint8_t> body(good.begin() + kSaveHeaderBytes, good.end());
    body.resize(std::min(bodySize, body.size()));
    return SealSaveBody(body);
}

std::vector<uint8_t> Changed(const SavedGame& saved, const std::function<void(SavedGame&)>& change)
{
    // Works on a copy, so the cases do not build on each other's changes. Encoding seals the
    // result, which leaves the changed value as the sole reason to refuse it.
    auto copy = std::make_unique<SavedGame>(saved);
    change(*copy);
    return EncodeSavedGame(*copy);
}

std::vector<BrokenSave> BrokenSaves()
{
    // Offsets within the body, not the file: a summary of 28 bytes, then the picture at three
    // bytes a pixel.
    constexpr std::size_t summary = 28, picture = SaveThumbnail::kWidth * SaveThumbnail::kHeight * 3;
    // Another eight bytes lie between the picture and the records, which the cuts into the player,
    // the run and the objects count from.
    constexpr std::size_t records = summary + picture + 8;
    using S = SavedGame;
    using B = std::vector<uint8_t>;
    // Takes the bytes by value, so the good save stays whole. The cases that use it capture it by
    // copy, because they run after this function has returned.
    auto patch = [](B bytes, std::size_t at, uint8_t value) {
        bytes[at] = value;
        return bytes;
    };
    return {
        {"empty file", [](const B& g, const S&) { return Cut(g, 0); }, SaveRefusal::Truncated},
        {"cut in the magic", [](const B& g, const S&) { return Cut(g, 3); }, SaveRefusal::Truncated},
        {"cut in the header", [](const B& g, const S&) { return Cut(g, kSaveHeaderBytes - 1); },
         SaveRefusal::Truncated},
        {"header only", [](const B& g, const S&) { return Cut(g, kSaveHeaderBytes); }, SaveRefusal::Truncated},
        {"cut in the picture", [](const B& g, const S&) { return Cut(g, kSaveHeaderBytes + 5000); },
         SaveRefusal::Truncated},
        {"last byte missing", [](const B& g, const S&) { return Cut(g, g.size() - 1); }, SaveRefusal::Truncated},
        {"resealed: cut in the summary", [](const B& g, const S&) { return SealedCut(g, 10); }, SaveRefusal::Corrupt},
        {"resealed: cut in the picture", [](const B& g, const S&) { return SealedCut(g, summary + 100); },
         SaveRefusal::Corrupt},
        {"resealed: cut in the player", [](const B& g, const S&) { return SealedCut(g, records + 20); },
         SaveRefusal::Corrupt},
        {"resealed: cut in the run", [](const B& g, const S&) { return SealedCut(g, records + 160); },
         SaveRefusal::Corrupt},
        {"resealed: cut in the objects", [](const B& g, const S&) { return SealedCut(g, records + 600); },
         SaveRefusal::Corrupt},
        {"resealed: cut in the effects",
         [](const B& g, const S&) { return SealedCut(g, g.size() - kSaveHeaderBytes - 500); }, SaveRefusal::Corrupt},
        {"resealed: cut in the conversation",
         [](const B& g, const S&) { return SealedCut(g, g.size() - kSaveHeaderBytes - 2); }, SaveRefusal::Corrupt},
        {"resealed: a byte too many",
         [](const B& g, const S&) {
             // Sealed with the extra byte included, so the checksum fits and the body is refused
             // as corrupt for being too long.
             B b(g.begin() + kSaveHeaderBytes, g.end());
             b.push_back(0);
             return SealSaveBody(b);
         },
         SaveRefusal::Corrupt},
        {"wrong magic", [=](const B& g, const S&) { return patch(g, 0, 'X'); }, SaveRefusal::NotASave},
        {"newer version",
         [](const B& g, const S&) {
             // The body is unchanged and sealed under the next version number, so nothing but the
             // version can be the reason.
             return SealSaveBody({g.begin() + kSaveHeaderBytes, g.end()}, kSaveVersion + 1);
         },
         SaveRefusal::OtherVersion},
        {"version 0",
         [](const B& g, const S&) {
             return SealSaveBody({g.begin() + kSaveHeaderBytes, g.end()}, 0);
         },
         SaveRefusal::OtherVersion},
        {"bad checksum", [=](const B& g, const S&) { return patch(g, g.size() - 40, uint8_t(g[g.size() - 40] ^ 1)); },
         SaveRefusal::Damaged},
        {"trailing bytes",
         [](const B& g, const S&) {
             // Here the extra byte is added without a new seal, so the file counts as damaged,
             // unlike the resealed case above.
             B b = g;
             b.push_back(7);
             return b;
         },
         SaveRefusal::Damaged},
        {"length past the limit", [=](const B& g, const S&) { return patch(g, 11, 0x7F); }, SaveRefusal::Damaged},
        {"level that is not in the data folder",
         [](const B&, const S& s) {
             // Summary and progress change together. Were they to differ, the save would be
             // refused as corrupt before the missing level file came into it.
             return Changed(s, [](S& c) { c.summary.levelNumber = c.progress.progress.levelNumber = kHiddenLevel; });
         },
         SaveRefusal::NoSuchLevel},
        {"part that does not exist",
         [](const B&, const S& s) {
             return Changed(s, [](S& c) { c.summary.levelPart = c.progress.progress.levelPart = 5; });
         },
         SaveRefusal::NoSuchLevel},
        {"level number past the limit",
         [](const B&, const S& s) {
             // One past level 10, the highest allowed, so the number is corrupt in itself, while
             // 10 merely lacks its file here.
             return Changed(s, [](S& c) { c.summary.levelNumber = c.progress.progress.levelNumber = 11; });
         },
         SaveRefusal::Corrupt},
        {"level files changed",
         [](const B&, const S& s) { return Changed(s, [](S& c) { c.fingerprint.objectFile ^= 1; }); },
         SaveRefusal::LevelChanged},
        {"summary of another level",
         [](const B&, const S& s) { return Changed(s, [](S& c) { c.summary.levelNumber = 2; }); },
         SaveRefusal::Corrupt},
        {"summary of another score",
         [](const B&, const S& s) { return Changed(s, [](S& c) { c.summary.score += 1; }); }, SaveRefusal::Corrupt},
        {"view angle no turn brings back",
         [](const B&, const S& s) { return Changed(s, [](S& c) { c.player.state.yaw = 1e30; }); },
         SaveRefusal::Corrupt},
        {"spawn view angle no turn brings back",
         [](const B&, const S& s) { return Changed(s, [](S& c) { c.progress.progress.spawn.yaw = -1.7e38f; }); },
         SaveRefusal::Corrupt},
        {"151 objects",
         [](const B&, const S& s) { return Changed(s, [](S& c) { c.objects.count = kMaxLevelObjects + 1; }); },
         SaveRefusal::Corrupt},
        {"object position past whole 32-bit units",
         [](const B&, const S& s) { return Changed(s, [](S& c) { c.objects.objects[0].positionX = -2.6e33f; }); },
         SaveRefusal::Corrupt},
        {"object model 20",
         [](const B&, const S& s) { return Changed(s, [](S& c) { c.objects.objects[0].model = 20; }); },
         SaveRefusal::Corrupt},
        {"object with 11 keys",
         [](const B&, const S& s) { return Changed(s, [](S& c) { c.objects.objects[0].keyCount = 11; }); },
         SaveRefusal::Corrupt},
        {"object key past its keys",
         [](const B&, const S& s) {
             return Changed(s, [](S& c) {
                 auto& o = c.objects.objects[0];
                 // Keys are indexed from zero, so an index equal to the count is the first one
                 // outside.
                 o.keyIndex = o.keyCount;
             });
         },
         SaveRefusal::Corrupt},
        {"object action 20",
         [](const B&, const S& s) { return Changed(s, [](S& c) { c.objects.objects[0].actionIndex = kMaxActions; }); },
         SaveRefusal::Corrupt},
        {"object event 10",
         [](const B&, const S& s) { return Changed(s, [](S& c) { c.objects.objects[0].event = kEventCount; }); },
         SaveRefusal::Corrupt},
        {"script of 21 actions",
         [](const B&, const S& s) {
             // A count may equal kMaxActions but not exceed it, whereas an index is already wrong
             // at kMaxActions; hence the + 1 here and not in the action index case.
             return Changed(s, [](S& c) { c.objects.objects[0].script.actionCount = kMaxActions + 1; });
         },
         SaveRefusal::Corrupt},
        {"21 emitters",
         [](const B&, const S& s) { return Changed(s, [](S& c) { c.effects.emitterCount = kMaxEmitters + 1; }); },
         SaveRefusal::Corrupt},
        {"emitter definition 20",
         [](const B&, const S& s) {
             return Changed(s, [](S& c) { c.effects.emitters[3].definition = kMaxParticleDefinitions; });
         },
         SaveRefusal::Corrupt},
        {"ring position 70",
         [](const B&, const S& s) { return Changed(s, [](S& c) { c.effects.rings[1].next = kRingSize; }); },
         SaveRefusal::Corrupt},
        {"particle of emitter 20",
         [](const B&, const S& s) {
             return Changed(s, [](S& c) { c.effects.rings[0].particles[9].emitter = kMaxEmitters; });
         },
         SaveRefusal::Corrupt},
        {"weapon 6 in hand",
         [](const B&, const S& s) { return Changed(s, [](S& c) { c.player.currentWeapon = kMaxWeapons; }); },
         SaveRefusal::Corrupt},
        {"dialogue 31",
         [](const B&, const S& s) { return Changed(s, [](S& c) { c.dialogue.state.current = kDialogueCount; }); },
         SaveRefusal::Corrupt},
        {"talking to an object past the count",
         [](const B&, const S& s) { return Changed(s, [](S& c) { c.dialogue.object = int16_t(c.objects.count); }); },
         SaveRefusal::Corrupt},
        {"HUD message without its end",
         [](const B&, const S& s) {
             // Fills the whole array, leaving no terminating zero, so reading it as a C string
             // would run past its end.
             return Changed(
                 s, [](S& c) { std::fill(std::begin(c.progress.hud.message), std::end(c.progress.hud.message), 'a'); });
         },
         SaveRefusal::Corrupt},
        {"player at NaN",
         [](const B&, const S& s) {
             // Comparisons of NaN with a limit are false, so a check written as "below the minimum
             // or above the maximum" would let it through.
             return Changed(s, [](S& c) { c.player.state.x = std::numeric_limits<double>::quiet_NaN(); });
         },
         SaveRefusal::Corrupt},
        {"object at infinity",
         [](const B&, const S& s) {
             // Infinity is not NaN, so it needs a case of its own.
             return Changed(s, [](S& c) { c.objects.objects[0].positionX = std::numeric_limits<float>::infinity(); });
         },
         SaveRefusal::Corrupt},
    };
}

TEST_F(SavedGameTest, BrokenSavesAreRefusedOnTheLoadScreenAndTheGameStaysAsItWas)
{
    StartLevel(1);
    DemoWalker walker;
    for (int i = 0; i < 150; ++i)
        Pass(walker.Next(*engine, i));
    ASSERT_EQ(engine->gameMode, kModePlay);
    // The object cases change objects[0], which has to be an object the level really has.
    ASSERT_GT(engine->objects.objectCount, 0);
    ASSERT_TRUE(WriteSaveSlot(*engine, 0));
    const std::vector<uint8_t> good = FileBytes(SaveSlotPath(PlayerPaths{}, 0));
    auto saved = std::make_unique<SavedGame>();
    ASSERT_TRUE(ReadSaveSlot(engine->services.paths, 0, *saved).ok());
    // Also the ground for the field cases: re-encoding adds no difference of its own, so a changed
    // save differs from the good one just by the change.
    EXPECT_EQ(EncodeSavedGame(*saved), good) << "a save reads back to the same bytes";

    // Escape to the main menu, then "Nahrát hru".
    Pass(ScriptedFrame().Key(dik::kEscape));
    WaitForSteadyMode();
    ASSERT_EQ(engine->gameMode, kModeMainMenu);
    ClickMainMenuItem(kMenuItemLoad);
    ASSERT_EQ(engine->gameMode, kModeLoadGame);
    // Taken on the load screen, after the walk and the menu fades, as the state that each refusal
    // must leave alone.
    const uint64_t paused = GameStateDigest(*engine);
    // The address shows whether the map was replaced, even by an equal one.
    const Map* map = engine->map.get();

    // Stays hidden to the end of the test, through the final good load, which needs level 1 only.
    const HiddenFile hidden(platform::GamePath(MapFileName(kHiddenLevel, 1, "level")));
    ASSERT_TRUE(hidden.hidden()) << "level " << kHiddenLevel << " is in the demo episode";
    // Slot 1 takes the broken files, so the good save in slot 0 is still intact after the loop.
    const std::string broken = SaveSlotPath(PlayerPaths{}, 1);
    for (const BrokenSave& c : BrokenSaves()) {
        SCOPED_TRACE(c.name);
        WriteBytes(broken, c.make(good, *saved));
        // The file is first read directly for its exact refusal, then clicked to see what the
        // player gets. The separate target keeps the good save in 'saved' for the comparisons at
        // the end.
        auto scratch = std::make_unique<SavedGame>();
        EXPECT_EQ(ReadSaveSlot(engine->services.paths, 1, *scratch).refusal, c.refusal)
            << ReadSaveSlot(engine->services.paths, 1, *scratch).detail;
        // The search in the log starts at this size, so a row from an earlier case with the same
        // refusal does not count.
        const std::size_t logBefore = ReadTextFile("gamelog.html").size();
        ClickSlot(1);
        EXPECT_EQ(engine->gameMode, kModeLoadGame) << "the screen stays";
        // rfind from position 0 tests for a prefix. Slots are shown counted from one, so slot 1
        // reads as 2, and the accented letter is a single byte.
        EXPECT_EQ(std::string(engine->saves.message).rfind("Pozici 2 nelze nahr\xE1t: ", 0), 0u)
            << engine->saves.message;
        EXPECT_NE(ReadTextFile("gamelog.html").find(std::string("nelze nahrat: ") + RefusalText(c.refusal), logBefore),
                  std::string::npos);
        EXPECT_EQ(GameStateDigest(*engine), paused);
        EXPECT_EQ(engine->map.get(), map);
    }
    ClickSlot(2);
    EXPECT_NE(std::string(engine->saves.message).find("pr\xE1zdn\xE1"), std::string::npos) << "an empty slot";

    // The good save still loads and puts the game back to the moment it was saved (the pass that
    // ends the fade runs a frame of 0 ms, as after every level start).
    ClickSlot(0);
    WaitForSteadyMode();
    ASSERT_EQ(engine->gameMode, kModePlay);
    const Engine& e = *engine;
    EXPECT_EQ(e.progress.levelNumber, 1);
    EXPECT_EQ(e.progress.levelTimeMs, saved->progress.progress.levelTimeMs);
    EXPECT_EQ(e.progress.score, saved->progress.progress.score);
    EXPECT_EQ(e.player.x, saved->player.state.x);
    EXPECT_EQ(e.player.z, saved->player.state.z);
    EXPECT_EQ(e.player.yaw, saved->player.state.yaw);
    // Has to stop the test on a mismatch, because the loop indexes both object lists by this
    // count.
    ASSERT_EQ(e.objects.objectCount, saved->objects.count);
    for (int i = 0; i < e.objects.objectCount; ++i) {
        EXPECT_EQ(e.objects.objects[std::size_t(i)].life, saved->objects.objects[std::size_t(i)].life);
        EXPECT_EQ(e.objects.objects[std::size_t(i)].positionX, saved->objects.objects[std::size_t(i)].positionX);
    }
    // The state is no longer the paused one, so the click did more than leave the screen.
    EXPECT_NE(GameStateDigest(*engine), paused);
}

TEST_F(SavedGameTest, ArrowsPickASlotReturnSavesIntoItAndEscapeLeadsBack)
{
    StartLevel(2);
    for (int i = 0; i < 30; ++i)
        Pass(ScriptedFrame().Key(dik::kUp));
    Pass(ScriptedFrame().Key(dik::kEscape));
    WaitForSteadyMode();
    ClickMainMenuItem(kMenuItemSave);
    ASSERT_EQ(engine->gameMode, kModeSaveGame);
    // Taken together the keys move one slot to the right and one row down.
    for (uint8_t key : {dik::kRight, dik::kRight, dik::kDown, dik::kLeft, dik::kUp, dik::kDown}) {
        Pass(ScriptedFrame().Key(key));
        // The empty pass releases the key; without it the two presses of the right arrow would be
        // one long hold.
        Pass();
    }
    EXPECT_EQ(engine->saves.selected, 5);
    Pass(ScriptedFrame().Key(dik::kReturn));
    // No further pass is run after Return, so the file must be written within the pass that sees
    // the key.
    EXPECT_TRUE(std::filesystem::is_regular_file(SaveSlotPath(PlayerPaths{}, 5)));
    const SaveSlotEntry& slot = engine->saves.slots[5];
    EXPECT_TRUE(slot.check.ok());
    EXPECT_EQ(slot.summary.levelNumber, 2);
    // Equal because level time stands still while the menus are open.
    EXPECT_EQ(slot.summary.levelTimeMs, engine->progress.levelTimeMs);
    EXPECT_TRUE(slot.picture) << "the slot shows its picture at once";
    Pass(ScriptedFrame().Key(dik::kEscape));
    WaitForSteadyMode();
    EXPECT_EQ(engine->gameMode, kModeMainMenu);
    EXPECT_FALSE(engine->saves.slots[5].picture) << "the pictures go with the screen";
    // The program may end on a slot screen: its pictures go before the device.
    ClickMainMenuItem(kMenuItemLoad);
    // The test ends here without leaving the screen, so the engine is taken down with a picture
    // still loaded; the assert makes sure that this case really arises.
    ASSERT_TRUE(engine->saves.slots[5].picture);
}

} // namespace
