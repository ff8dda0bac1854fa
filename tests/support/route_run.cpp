/*
 * Steps the engine frame by frame through a level and turns the first thing that goes wrong into a
 * sentence telling where and why. Play loops until the score screen: Playing judges the state the
 * last frame left and takes up the next part's waypoints when the level part moves on, then the
 * walker's input feeds the next Step. Playing and StandStill return false only after Fail has
 * stored the text in run_, so Play can return run_ as it stands. StandStill steps frames of its
 * own inside Playing.
 */
#include "tests/support/route_run.h"

#include "game/base/settings.h"
#include "game/models/definition_script.h"
#include "game/world/map.h"
#include "platform/gfx/recording_device.h"
#include "tests/support/route_walker.h"

#include <cmath>
#include <cstdio>
#include <optional>

namespace {

// Game time a run may take at most; far beyond any route (a stalled walk fails much earlier).
constexpr uint32_t kRunLimitMs = 10 * 60 * 1000;
// The goal takes the eye within this distance of the goal point.
constexpr int kGoalRadius = 223;
// Where a part begins the player first stands this long without god mode: no enemy may hurt a
// player who has just arrived.
constexpr uint32_t kStandStillMs = 5000;

// For short texts of numbers: snprintf cuts anything beyond 127 characters. The values must match
// the format's types, as the format is passed on as a plain pointer.
template <typename... Values>
std::string Format(const char* format, Values... values)
{
    char text[128];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Positions are told as the level source gives them: the feet, 90 below the eye.
std::string Feet(double x, double eyeY, double z)
{
    return Format("(%.0f, %.0f, %.0f)", x, eyeY - PlayerState::kEyeHeight, z);
}

// `index` counts from 0, the text from 1: index 0 is told as "waypoint 1".
std::string WaypointText(const PartRoute& part, int index)
{
    const Waypoint& w = part.waypoints[std::size_t(index)];
    return "waypoint " + std::to_string(index + 1) + " (line " + std::to_string(w.line) + ": to " +
           std::to_string(w.x) + " " + std::to_string(w.z) + (w.jump ? ", jump" : "") + ")";
}

class RouteRunner {
public:
    RouteRunner(TestEngine& t, int level, const Route& route, uint32_t stepMs)
        : t_(t), e_(*t.engine), level_(level), route_(route), stepMs_(stepMs)
    {}

    RouteRun Play()
    {
        StartLevelDirectly(e_, level_);
        // Null when the device is of another kind; Step then has no recorded calls to clear.
        recorder_ = dynamic_cast<platform::gfx::RecordingDevice*>(e_.gfx.device.get());
        if (!e_.map)
            return Fail("the level did not load (see gamelog.html)");
        while (ModeOf(e_.gameMode) != kModeScoreScreen) {
            if (e_.progress.levelTimeMs > kRunLimitMs)
                return Fail("no goal after " + std::to_string(kRunLimitMs / 1000) + " s of play");
            if (!Playing())
                return run_;
            // Once the level is complete the fade runs on empty input, and the walker is not asked
            // any more.
            Step(LevelComplete() ? platform::ScriptedFrame{} : walker_->Next(e_));
        }
        run_.partsPlayed = part_;
        if (part_ != static_cast<int>(route_.parts.size()))
            return Fail("the level ended after part " + std::to_string(part_) + ", the route goes on to part " +
                        std::to_string(part_ + 1));
        return run_;
    }

private:
    // The last goal is reached but the fade has not ended: the mode itself turns to the score
    // screen only later.
    bool LevelComplete() const { return PhaseOf(e_.gameMode) == kPhaseFadingOut && e_.nextMode == kModeScoreScreen; }

    // False (with the failure) when the frame cannot go on with the route.
    bool Playing()
    {
        // Asked before the mode checks, so that a death is told as a death and not as a change of
        // mode.
        if (e_.player.health == 0) {
            Fail("the player died " + Situation());
            return false;
        }
        if (PhaseOf(e_.gameMode) == kPhaseFadingOut && e_.nextMode != kModeScoreScreen) {
            Fail("the game left play for mode " + std::to_string(ModeOf(e_.nextMode)) + " " + Situation());
            return false;
        }
        if (ModeOf(e_.gameMode) != kModePlay) {
            Fail("the game left play for mode " + std::to_string(ModeOf(e_.gameMode)) + " " + Situation());
            return false;
        }
        // Leaves before the stall check, since a player without input during the fade comes no
        // closer to anything.
        if (LevelComplete())
            return true;
        // True on the first frame, when there is no walker yet, and whenever the engine has moved
        // to another part. From then on only the next number is accepted: after part 2 comes part
        // 3.
        if (!walker_ || e_.progress.levelPart != part_) {
            if (walker_ && e_.progress.levelPart != part_ + 1) {
                Fail("part " + std::to_string(e_.progress.levelPart) + " came after part " + std::to_string(part_));
                return false;
            }
            part_ = e_.progress.levelPart;
            const PartRoute* route = route_.Part(part_);
            if (!route) {
                Fail("the route has no 'part " + std::to_string(part_) + "'");
                return false;
            }
            if (!StandStill())
                return false;
            // A new walker starts with no waypoint reached and no jump pending. Its stall time
            // begins with its first Next, so the time spent standing still does not count. It
            // keeps a reference into route_.
            walker_.emplace(*route);
        }
        if (walker_->Stalled(e_)) {
            Fail(Stall());
            return false;
        }
        return true;
    }

    // Stands where the part begins for kStandStillMs without god mode; false (with the failure
    // naming the objects that saw the player) when anyone hurt it.
    bool StandStill()
    {
        const uint8_t health = e_.player.health;
        // Setup() is shared by the whole process, so the value is put back below before either
        // return.
        const uint8_t godMode = Setup().godMode;
        Setup().godMode = 0;
        std::string watchers;
        // The frame at exactly kStandStillMs is still played: steps of 50 ms give 101 frames, 5050
        // ms in all. stepMs_ must not be 0, or ms would never advance.
        for (uint32_t ms = 0; ms <= kStandStillMs && e_.player.health == health && ModeOf(e_.gameMode) == kModePlay;
             ms += stepMs_) {
            Step({});
            // Overwritten each frame. The loop ends on the frame that changes the health, so the
            // list names those who saw the player then.
            watchers = Watchers();
        }
        Setup().godMode = godMode;
        if (e_.player.health == health)
            return true;
        Fail(Format("hurt from %d to %d while standing where the part begins at ", health, e_.player.health) +
             PlayerFeet() + ", seen by" + (watchers.empty() ? std::string(" nobody") : watchers));
        return false;
    }

    // The objects of the part that see the player now.
    std::string Watchers() const
    {
        // Each entry begins with a space, as does " nobody" in StandStill, so the list can follow
        // "seen by" directly.
        std::string list;
        for (int i = 0; i < e_.objects.objectCount; ++i) {
            const LevelObject& o = e_.objects.objects[std::size_t(i)];
            if (o.part == e_.progress.levelPart && o.life > 0 && o.event == kEventSeesPlayer)
                list += " level object " + std::to_string(i) + " (model " + std::to_string(o.model) + ") at " +
                        Format("(%.0f, %.0f, %.0f)", o.positionX, o.positionY, o.positionZ);
        }
        return list;
    }

    void Step(const platform::ScriptedFrame& frame)
    {
        t_.Step(stepMs_, frame);
        ++run_.frames;
        run_.levelTimeMs = e_.progress.levelTimeMs;
        // Dropped after each frame, or the recorded calls would pile up over the whole run.
        if (recorder_)
            recorder_->ClearCalls();
    }

    RouteRun Fail(const std::string& what)
    {
        run_.failure =
            route_.fileName + ", level " + std::to_string(level_) + " part " + std::to_string(part_) + ": " + what;
        // The part that failed does not count: a failure in part 3 gives 2.
        run_.partsPlayed = part_ - 1;
        return run_;
    }

    // Dereferences without a check, so call it only once Playing has found part_ in the route and
    // made its walker.
    const PartRoute& PartOfWalk() const { return *route_.Part(part_); }

    // Tells the cases of RouteWalker::Stalled apart. The pending jump comes first, because its
    // waypoint already counts as reached and the later texts would hide it.
    std::string Stall() const
    {
        const PartRoute& part = PartOfWalk();
        const int last = walker_->lastReached();
        const double since = (e_.progress.levelTimeMs - walker_->sinceMs()) / 1000.0;
        if (const int jump = walker_->pendingJump(); jump >= 0)
            return "could not jump at " + WaypointText(part, jump) + ": the player's feet at " + PlayerFeet() +
                   " did not stand on the ground" + GoalText();
        if (walker_->finished())
            return "reached the last " + WaypointText(part, last) + " but not the goal: the player's feet are at " +
                   PlayerFeet() + GoalText();
        const std::string from = last < 0 ? "the part's start" : WaypointText(part, last);
        // target() is not null here, as finished() was ruled out above. Its index is last + 1,
        // which also holds at the part's start, where last is -1.
        const Waypoint& next = *walker_->target();
        const double distance = std::hypot(next.x - e_.player.x, next.z - e_.player.z);
        return "stuck after " + from + " on the way to " + WaypointText(part, last + 1) +
               ": the player's feet are at " + PlayerFeet() +
               Format(", %.0f units from it, no closer for %.1f s", distance, since) + ObjectText() + GoalText();
    }

    std::string Situation() const
    {
        // Death or a change of mode can come before the first walker exists; that reads as the
        // part's start.
        const int last = walker_ ? walker_->lastReached() : -1;
        return "at " + PlayerFeet() + " after " + (last < 0 ? "the part's start" : WaypointText(PartOfWalk(), last));
    }

    std::string ObjectText() const
    {
        const int i = walker_->ObjectInTheWay(e_);
        if (i < 0)
            return {};
        // The walker's index counts object boxes, and the same number is used for the level object
        // below: both tables must keep the same order.
        const ObjectBox& b = e_.ObjectBoxes()[std::size_t(i)];
        return "; level object " + std::to_string(i) + " (model " +
               std::to_string(e_.objects.objects[std::size_t(i)].model) + ") stands in the way at " +
               Format("(%.0f, %.0f, %.0f)", b.x, b.y, b.z);
    }

    std::string PlayerFeet() const { return Feet(e_.player.x, e_.player.y, e_.player.z); }

    std::string GoalText() const
    {
        const auto& g = e_.map->goalPosition;
        // Measured from the eye in all three dimensions, while both positions are printed as feet.
        const double d = std::hypot(g[0] - e_.player.x, g[1] - e_.player.y, g[2] - e_.player.z);
        return "; the goal " + Feet(g[0], g[1], g[2]) +
               Format(" is %.0f units from the eye (reached within %d)", d, kGoalRadius);
    }

    TestEngine& t_;
    Engine& e_;
    int level_;
    const Route& route_;
    uint32_t stepMs_;
    RouteRun run_;
    platform::gfx::RecordingDevice* recorder_ = nullptr;
    std::optional<RouteWalker> walker_;
    // Starts at 1 so that a failure before the first part is told as part 1, with 0 parts played.
    int part_ = 1;
};

} // namespace

SetupRecord RouteSettings()
{
    SetupRecord r = DefaultSetupRecord();
    r.windowed = 1;
    r.screenWidth = 640;
    r.screenHeight = 480;
    r.logging = 1;
    // For the walk only: StandStill turns it off while it runs.
    r.godMode = 1;
    r.soundVolume = 0;
    r.musicVolume = 0;
    return r;
}

RouteRun PlayRoute(TestEngine& t, int level, const Route& route, uint32_t stepMs)
{
    return RouteRunner(t, level, route, stepMs).Play();
}
