#include "tests/support/route_walker.h"

#include "platform/key_codes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Radians per mouse unit of the mouse look.
constexpr double kMouseRadians = 0.002f;

double HorizontalDistance(const Engine& e, const Waypoint& w) { return std::hypot(w.x - e.player.x, w.z - e.player.z); }

// True when a shot now would hit the object (the view's ray passes through it) and can remove it
// (objects of vanish kind 0 block for good).
bool WorthAShot(const Engine& e, const ObjectBox& b)
{
    const double dx = b.x - e.player.x, dz = b.z - e.player.z;
    const double lx = e.playerMotion.lookDir[0], lz = e.playerMotion.lookDir[2];
    return b.vanish != 0 && dx * lx + dz * lz > 0 && std::fabs(dx * lz - dz * lx) < b.halfWidth;
}

} // namespace

const Waypoint* RouteWalker::target() const
{
    const auto& w = route_.waypoints;
    return next_ < static_cast<int>(w.size()) ? &w[std::size_t(next_)] : nullptr;
}

platform::ScriptedFrame RouteWalker::Next(const Engine& e)
{
    const uint32_t now = e.progress.levelTimeMs;
    if (!started_) {
        started_ = true;
        bestTimeMs_ = now;
    }
    MarkReached(e);
    platform::ScriptedFrame f;
    if (const Waypoint* t = target()) {
        Steer(e, f);
        f.Key(dik::kUp);
        const double d = HorizontalDistance(e, *t);
        if (d < bestDistance_ - 1.0) {
            bestDistance_ = d;
            bestTimeMs_ = now;
        }
    }
    // In the air the walk is not stalled: the fall ends on the ground or in death.
    if (std::fabs(e.player.verticalSpeed) > 0.001)
        bestTimeMs_ = now;
    Jump(e, f);
    // The fire button acts on a press too: every other frame while an object stands in the way.
    const int inTheWay = ObjectInTheWay(e);
    firePressed_ = !firePressed_ && inTheWay >= 0 && WorthAShot(e, e.ObjectBoxes()[std::size_t(inTheWay)]);
    if (firePressed_)
        f.Button(0);
    return f;
}

int RouteWalker::ObjectInTheWay(const Engine& e) const
{
    const Waypoint* t = target();
    if (!t)
        return -1;
    const double distance = HorizontalDistance(e, *t);
    if (distance < 1.0)
        return -1;
    const double ux = (t->x - e.player.x) / distance, uz = (t->z - e.player.z) / distance;
    const double feet = e.player.y - PlayerState::kEyeHeight, head = e.player.y + PlayerState::kRadius;
    int nearest = -1;
    double nearestAlong = kFireRange;
    const auto boxes = e.ObjectBoxes();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const ObjectBox& b = boxes[i];
        if (b.part != e.progress.levelPart || !ObjectIsSolid(b) || b.y >= head || b.y + b.height <= feet)
            continue;
        const double dx = b.x - e.player.x, dz = b.z - e.player.z;
        const double along = dx * ux + dz * uz;
        const double across = std::fabs(dx * uz - dz * ux);
        if (along > 0 && along < nearestAlong && along < distance + b.halfWidth &&
            across < b.halfWidth + PlayerState::kRadius) {
            nearest = static_cast<int>(i);
            nearestAlong = along;
        }
    }
    return nearest;
}

bool RouteWalker::Stalled(const Engine& e) const
{
    if (!started_)
        return false;
    const uint32_t now = e.progress.levelTimeMs;
    if (jumpPending_ && now - jumpSinceMs_ > kJumpWaitMs)
        return true;
    return now - bestTimeMs_ > kStallMs;
}

void RouteWalker::MarkReached(const Engine& e)
{
    // A frame's step may be longer than the reach radius: a waypoint within it counts too.
    const double radius = std::max(kReachRadius, e.clock.frameMs * std::fabs(e.player.forwardSpeed));
    while (const Waypoint* t = target()) {
        if (HorizontalDistance(e, *t) >= radius)
            break;
        if (t->jump) {
            jumpPending_ = true;
            jumpPressed_ = false;
            jumpAt_ = next_;
            jumpSinceMs_ = e.progress.levelTimeMs;
        }
        ++next_;
        bestDistance_ = 1e30;
        bestTimeMs_ = e.progress.levelTimeMs;
    }
}

// The jump key acts on a press: it is held for one frame while the player stands on the ground,
// and pressed again (after a frame released) until the player rises.
void RouteWalker::Jump(const Engine& e, platform::ScriptedFrame& f)
{
    if (!jumpPending_)
        return;
    if (jumpPressed_) {
        jumpPressed_ = false;
        jumpPending_ = e.player.verticalSpeed <= 0.001;
        return;
    }
    if (std::fabs(e.player.verticalSpeed) < 0.001) {
        f.Key(dik::kLShift);
        jumpPressed_ = true;
    }
}

// The mouse motion that turns the view toward the target from where this frame's walk will take
// the player, and levels the view.
void RouteWalker::Steer(const Engine& e, platform::ScriptedFrame& f) const
{
    const Waypoint& t = *target();
    const double step = e.clock.frameMs * e.player.forwardSpeed;
    const double x = e.player.x + step * e.playerMotion.lookDir[0];
    const double z = e.player.z + step * e.playerMotion.lookDir[2];
    const double turn = std::remainder(std::atan2(t.x - x, t.z - z) - e.player.yaw, 2 * std::numbers::pi);
    f.Move(static_cast<int32_t>(std::lround(turn / kMouseRadians)),
           static_cast<int32_t>(std::lround(e.player.pitch / kMouseRadians)));
}
