#pragma once
// Input that walks one part's route through the game's own movement: each frame the view turns
// toward the next waypoint by mouse motion and the forward key is held; at a waypoint marked
// `jump` the jump key is pressed, and a level object that stands in the way is shot at when a
// shot can remove it.
// Made from the engine's state frame by frame, like a player's.

#include "game/core/engine.h"
#include "platform/input.h"
#include "tests/support/route_file.h"

class RouteWalker {
public:
    // A waypoint counts as reached within this horizontal distance of the player's eye.
    static constexpr double kReachRadius = 24.0;
    // The walk has stalled when the distance to the next waypoint has not shrunk by a unit for
    // this long (game time) while the player stood on the ground.
    static constexpr uint32_t kStallMs = 2000;
    // A jump the player could not make (it never stood on the ground) within this time fails.
    static constexpr uint32_t kJumpWaitMs = 1000;
    // How far ahead an object in the way is shot at.
    static constexpr double kFireRange = 600.0;

    explicit RouteWalker(const PartRoute& route) : route_(route) {}

    // The next frame's input, from the state the last frame left.
    platform::ScriptedFrame Next(const Engine& e);

    // Index of the last waypoint reached, -1 while none is.
    int lastReached() const { return next_ - 1; }
    // The waypoint being walked to, nullptr once every waypoint is reached.
    const Waypoint* target() const;
    bool finished() const { return target() == nullptr; }
    // Since when (levelTimeMs) the walk came no closer to the target, or the last waypoint was
    // reached; how far the player then was.
    uint32_t sinceMs() const { return bestTimeMs_; }
    double bestDistance() const { return bestDistance_; }
    // Index of the waypoint whose jump is still to be made, -1 when none is.
    int pendingJump() const { return jumpPending_ ? jumpAt_ : -1; }
    // True when the walk stalled, or a jump could not be made, or the last waypoint was reached
    // kStallMs ago (the goal should have come by then).
    bool Stalled(const Engine& e) const;
    // The number of the nearest solid object of the current part that stands between the player
    // and the target (within kFireRange), -1 when none does.
    int ObjectInTheWay(const Engine& e) const;

private:
    void MarkReached(const Engine& e);
    void Jump(const Engine& e, platform::ScriptedFrame& f);
    void Steer(const Engine& e, platform::ScriptedFrame& f) const;

    const PartRoute& route_;
    int next_ = 0;
    double bestDistance_ = 1e30;
    uint32_t bestTimeMs_ = 0;
    bool started_ = false;
    bool jumpPending_ = false;
    bool jumpPressed_ = false;
    int jumpAt_ = -1;
    bool firePressed_ = false;
    uint32_t jumpSinceMs_ = 0;
};
