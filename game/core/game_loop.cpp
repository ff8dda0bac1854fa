/*
 * Drives the run one pass at a time over the state in Engine, above all gameMode, which packs a
 * screen and its fade phase into one number. An active pass takes the time step first, because
 * fades, timers and speed damping use it, and polls the devices before any key is tested. Menu
 * screens end the pass after their own update, while play and dialogue advance their timers,
 * update and draw a frame. A requested mode change only starts a fade-out; the switch comes in a
 * later pass, once modeTimeMs exceeds kFadeMs.
 */
#include "game/core/game_loop.h"

#include "game/base/log.h"
#include "game/core/engine.h"
#include "game/core/game_start.h"
#include "game/dialogue/dialogue_mode.h"
#include "game/frame/display_mode.h"
#include "game/frame/frame.h"
#include "game/frame/hud.h"
#include "game/gameplay/level_music.h"
#include "game/gameplay/player_update.h"
#include "game/objects/level_objects.h"
#include "game/render/screenshot.h"
#include "game/ui/console.h"
#include "game/ui/menu.h"
#include "game/ui/menu_settings.h"
#include "platform/clock.h"
#include "platform/window.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr uint32_t kHourMs = 3'600'000;
constexpr uint32_t kWrappedTimeMs = 60'000;
constexpr uint32_t kFlashLimitMs = 30'000;

void PumpMessages(Engine& engine)
{
    if (engine.services.window && engine.services.window->Pump().quit)
        engine.quitRequested = true;
}

void MeasureFrame(Engine& engine)
{
    uint64_t now = EngineTimeMs();
    engine.clock.frameMs = static_cast<int32_t>(static_cast<uint32_t>(now - engine.clock.lastFrameTime));
    // The clock advances by the very step handed out, so successive steps add up to the elapsed
    // time.
    engine.clock.lastFrameTime += static_cast<uint32_t>(engine.clock.frameMs);
    engine.clock.stats.milliseconds += static_cast<uint32_t>(engine.clock.frameMs);
    engine.modeTimeMs += static_cast<uint32_t>(engine.clock.frameMs);
    ++engine.clock.stats.frames;
}

// A mode of 23 is the main menu fading in: past 500 ms it drops to 3, the steady phase. 43 is the
// same screen fading out, and there the transition takes over. Steady modes match neither test,
// however large modeTimeMs grows.
void AdvanceFades(Engine& engine)
{
    if (engine.modeTimeMs <= kFadeMs)
        return;
    if (PhaseOf(engine.gameMode) == kPhaseFadingIn)
        engine.gameMode -= 20;
    else if (PhaseOf(engine.gameMode) == kPhaseFadingOut)
        CompleteModeTransition(engine);
}

void CountStatistics(Engine& engine)
{
    FrameStatistics& s = engine.clock.stats;
    // These are the counts of the last drawn frame, since this pass has not rendered yet.
    s.levelPolygons += s.mapPolygons;
    s.objectPolygons += s.framePolygonsOfObjects;
    if (s.milliseconds < 1000)
        return;
    // The remainder counts toward the next second: 1016 ms leaves 16.
    s.milliseconds -= 1000;
    ++s.seconds;
    s.lastFps = s.frames;
    int frames = static_cast<int>(s.frames);
    int level = frames ? static_cast<int>(s.levelPolygons) / frames : 0;
    int objects = frames ? static_cast<int>(s.objectPolygons) / frames : 0;
    LogDetail("&nbsp;&nbsp;&nbsp;&nbsp;%3d sec, %3d fps, prum. %5d + %5d poly", s.seconds, frames, level, objects);
    if (s.seconds % 5 == 0)
        AddConsoleLine(engine, "%3d sec, %3d fps, prum. %d + %d poly", s.seconds, frames, level, objects);
    s.frames = 0;
    s.levelPolygons = 0;
    s.objectPolygons = 0;
}

void PollDevices(Engine& engine)
{
    // The keys that type into an open console do not act in the game meanwhile.
    engine.input->SetTyping(engine.console.open);
    if (engine.input->PollInput())
        return;
    LogWarning("Chyba pri cteni z klavesnice/mysky!");
    // The half-second pause stays out of the game's time: the step is 0 for the rest of the pass
    // and the clock restarts from now, so the next pass does not jump ahead.
    platform::SleepMs(500);
    engine.clock.frameMs = 0;
    engine.clock.lastFrameTime = EngineTimeMs();
}

void SwitchWindowed(Engine& engine)
{
    Setup().windowed = Setup().windowed ? 0 : 1;
    if (Setup().windowed)
        LogInfo("Prepnuti do okna!");
    else
        LogInfo("Prepnuti na celou obrazovku!");
    ApplyDisplaySettings(engine);
}

// Weapon 0 is always there; weapon n is owned when shop entry n + 1 has been bought.
bool WeaponOwned(const Engine& engine, int weapon)
{
    return weapon == 0 || engine.weapons.bonuses[static_cast<std::size_t>(weapon + 1)].bought || Setup().allWeapons;
}

void SelectWeapon(Engine& engine, uint8_t weapon, const char* missingMessage)
{
    // A weapon that is not owned leaves the current one in hand.
    if (WeaponOwned(engine, weapon))
        engine.currentWeapon = weapon;
    else
        ShowMessage(engine, missingMessage, false);
}

// F12: the shot's file is named on the HUD (in play) and on stdout.
void SaveScreenshot(Engine& engine)
{
    std::string saved;
    if (!TakeScreenshot(engine.gfx, engine.services.paths.screenshotsFolder, &saved))
        return;
    std::printf("brezal: screenshot %s\n", saved.c_str());
    // Flushed so that the name comes out at once even when stdout goes to a file or a pipe.
    std::fflush(stdout);
    const uint8_t mode = ModeOf(engine.gameMode);
    if (mode == kModePlay || mode == kModeDialogue) {
        const std::string name = std::filesystem::path(saved).filename().string();
        ShowMessage(engine, ("Snimek " + name).c_str(), false);
    }
}

// The next (or previous) owned weapon after the current one, round the five; unowned ones are
// passed over without a message.
void CycleWeapon(Engine& engine, int step)
{
    int weapon = engine.currentWeapon;
    for (int i = 0; i < kMaxWeapons; ++i) {
        // Adding kMaxWeapons keeps the value from going negative: with five weapons, stepping back
        // from 0 gives (0 - 1 + 5) % 5 = 4. The last try lands on the current weapon again, so it
        // stays when no other is owned.
        weapon = (weapon + step + kMaxWeapons) % kMaxWeapons;
        if (WeaponOwned(engine, weapon)) {
            engine.currentWeapon = static_cast<uint8_t>(weapon);
            return;
        }
    }
}

void HandleGlobalKeys(Engine& engine)
{
    const InputDevices& in = *engine.input;
    // A key pressed for a binding only binds.
    if (BindingCaptureActive(engine))
        return;
    // Once per press: holding the keys switches once.
    if (in.ActionPressed(Action::FullScreen))
        SwitchWindowed(engine);
    if (!engine.console.open) {
        if (in.ActionPressed(Action::Music))
            PlayLevelMusic(engine, false);
    }
    // In the dialogue mode the number keys answer and do nothing else.
    if (!engine.console.open && ModeOf(engine.gameMode) != kModeDialogue) {
        // The five direct keys also work on menu screens; only the cycling below is held back
        // there.
        if (in.ActionPressed(Action::Weapon1))
            engine.currentWeapon = 0;
        if (in.ActionPressed(Action::Weapon2))
            SelectWeapon(engine, 1, "Nemas plamenomet.");
        if (in.ActionPressed(Action::Weapon3))
            SelectWeapon(engine, 2, "Nemas samopal.");
        if (in.ActionPressed(Action::Weapon4))
            SelectWeapon(engine, 3, "Nemas brokovnici.");
        if (in.ActionPressed(Action::Weapon5))
            SelectWeapon(engine, 4, "Nemas raketomet.");
        if (!IsMenuMode(engine.gameMode) && in.ActionPressed(Action::WeaponNext))
            CycleWeapon(engine, 1);
        if (!IsMenuMode(engine.gameMode) && in.ActionPressed(Action::WeaponPrevious))
            CycleWeapon(engine, -1);
    }
    if (in.ActionPressed(Action::Screenshot))
        SaveScreenshot(engine);
}

// An hour of level or message time wraps to a minute, so the 32-bit counters never overflow.
void AdvanceHourTimer(uint32_t& timer, int32_t frameMs)
{
    // The step is added after the reset, so a timer at 3,600,010 ms becomes 60,016 in a 16 ms
    // frame.
    if (timer < kHourMs)
        timer += static_cast<uint32_t>(frameMs);
    else
        timer = kWrappedTimeMs + static_cast<uint32_t>(frameMs);
}

void AdvancePlayTimers(Engine& engine)
{
    uint32_t ms = static_cast<uint32_t>(engine.clock.frameMs);
    // 0 means that the flash is not running, so whoever starts one must set a nonzero value.
    // Counting stops at the 30,000 ms limit.
    if (engine.hud.shotTimeMs > 0 && engine.hud.shotTimeMs < kFlashLimitMs)
        engine.hud.shotTimeMs += ms;
    if (engine.hud.hurtTimeMs > 0 && engine.hud.hurtTimeMs < kFlashLimitMs)
        engine.hud.hurtTimeMs += ms;
    if (engine.hud.hitTimeMs > 0 && engine.hud.hitTimeMs < kFlashLimitMs)
        engine.hud.hitTimeMs += ms;
    // Taken before the timer moves and with the same wrap, so the two values differ by exactly
    // this frame's step, also at the hour: 60,000 and 60,016 in a 16 ms frame.
    engine.progress.levelTimeBeforeFrameMs =
        engine.progress.levelTimeMs < kHourMs ? engine.progress.levelTimeMs : kWrappedTimeMs;
    AdvanceHourTimer(engine.progress.levelTimeMs, engine.clock.frameMs);
    AdvanceHourTimer(engine.hud.messageTimeMs, engine.clock.frameMs);
    engine.playerMotion.walkTimeMs += ms;
}

// Moves a speed toward 0 by `step`; it stops once it comes within `dead` of 0.
void DampSpeed(double& speed, float step)
{
    constexpr double dead = 0.01;
    if (speed <= dead && speed >= -dead) {
        speed = 0;
    } else if (speed > 0) {
        speed -= step;
        // Catches the overshoot: a speed of 0.05 with a step of 0.1 would turn into -0.05 and move
        // the player the other way; it becomes 0 instead.
        if (speed < dead)
            speed = 0;
    } else {
        speed += step;
        if (speed > -dead)
            speed = 0;
    }
}

void RunPlayingPass(Engine& engine)
{
    AdvancePlayTimers(engine);
    RestartLevelMusicIfEnded(engine);
    // Saved before the update below can move the player, so it holds the place where the last
    // frame ended.
    engine.playerMotion.previousPosition[0] = engine.player.x;
    engine.playerMotion.previousPosition[1] = engine.player.y;
    engine.playerMotion.previousPosition[2] = engine.player.z;
    // The loss follows the frame time, so it does not depend on the frame rate: 15 ms takes 0.1
    // off the forward speed and 0.05 off the sideways one.
    DampSpeed(engine.player.forwardSpeed, static_cast<float>(engine.clock.frameMs) * 0.006666667f);
    DampSpeed(engine.player.strafeSpeed, static_cast<float>(engine.clock.frameMs) * 0.0033333334f);
    if (engine.input->ActionPressed(Action::Console))
        engine.console.open = !engine.console.open;
    if (engine.console.open)
        UpdateConsole(engine);
    // The dialogue mode has its own update (answers, Escape back to play) instead of the game's.
    if (ModeOf(engine.gameMode) == kModePlay)
        UpdateGame(engine);
    else if (ModeOf(engine.gameMode) == kModeDialogue)
        UpdateDialogueMode(engine);
    // The phase test lets the death fade start once. Without it every pass would set modeTimeMs
    // back to 0 and the fade would never reach its end.
    if (engine.player.health == 0 && PhaseOf(engine.gameMode) != kPhaseFadingOut) {
        // Dying while the part still fades in drops the fade-in (adding 40 to a fading-in mode
        // would make a phase that no fade ever ends).
        engine.gameMode = static_cast<uint8_t>(ModeOf(engine.gameMode) + 20 * kPhaseFadingOut);
        engine.nextMode = kModePlay + 20 * kPhaseFadingIn;
        engine.modeTimeMs = 0;
    }
}

void FinishPass(Engine& engine)
{
    RenderFrame(engine);
    platform::SleepMs(Setup().safeMode ? 5 : 0);
}

} // namespace

void BeginGameLoop(Engine& engine)
{
    engine.deviceActive = true;
    engine.quitRequested = false;
    engine.input->PollInput();
    engine.input->PollInput();
    // Set after everything else, so that the time spent before the loop does not reach the first
    // pass as one huge step.
    engine.clock.lastFrameTime = EngineTimeMs();
    LogInfo("Zaciname GameLoop.");
}

bool RunLoopPass(Engine& engine)
{
    PumpMessages(engine);
    // An inactive pass skips the clock, the input and the updates but still draws, at most five
    // times a second.
    if (!engine.deviceActive) {
        platform::SleepMs(200);
        FinishPass(engine);
        return !engine.quitRequested;
    }
    MeasureFrame(engine);
    AdvanceFades(engine);
    CountStatistics(engine);
    PollDevices(engine);
    HandleGlobalKeys(engine);

    // Menu screens return before FinishPass, so RenderFrame is not called for them here.
    if (IsMenuMode(engine.gameMode)) {
        UpdateMenu(engine);
        return !engine.quitRequested;
    }
    // The whole value is compared, phase included: 24 and 44, the end mode still fading, do not
    // stop the loop.
    if (engine.gameMode == kModeEnd) {
        LogDetail("A to je konec.");
        return false;
    }
    RunPlayingPass(engine);
    FinishPass(engine);
    return !engine.quitRequested;
}

void RunGameLoop(Engine& engine)
{
    BeginGameLoop(engine);
    while (RunLoopPass(engine)) {
    }
}

// Dropping the old phase matters while a fade-in is still running: 23 becomes 43, not 63, whose
// phase 3 matches no test in AdvanceFades. The current screen stays until the fade is over; a
// second request in the meantime replaces the first and starts the fade again.
void RequestModeChange(Engine& engine, uint8_t mode)
{
    engine.nextMode = mode;
    engine.gameMode = static_cast<uint8_t>(ModeOf(engine.gameMode) + 20 * kPhaseFadingOut);
    engine.modeTimeMs = 0;
}
