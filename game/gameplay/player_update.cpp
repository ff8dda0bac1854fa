/*
 * Advances the player by one frame in two halves. The first applies gravity, the speeds left by
 * the frame before and step climbing, then reads the movement keys and tests the goal, which may
 * replace the map. The second pushes the player out of walls, turns the view, handles weapons and
 * talk, and plays landing and step sounds. Both measure movement against
 * playerMotion.previousPosition, which has to hold the place where the frame began.
 */
#include "game/gameplay/player_update.h"

#include "common/random.h"
#include "game/base/file_rows.h"
#include "game/base/log.h"
#include "game/core/engine.h"
#include "game/core/game_loop.h"
#include "game/core/level_resources.h"
#include "game/dialogue/talk.h"
#include "game/frame/frame.h"
#include "game/frame/hud.h"
#include "game/gameplay/player_sounds.h"
#include "game/gameplay/weapons.h"
#include "game/save/save_thumbnail.h"
#include "game/world/collision.h"
#include "game/world/map.h"
#include "platform/files.h"
#include "platform/key_codes.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kGroundProbeDepth = 3.0;
constexpr double kStepRoom = 27.0;
constexpr double kLiftStep = 0.25;
constexpr int kMaxLifts = 120;
constexpr double kFallDeathY = kLevelLowestY;
// Squared distances, compared without a root: 50000 is a radius of about 224 units, the 100000
// below about 316.
constexpr double kGoalRadiusSq = 50000.0;
constexpr double kNoReturnRadiusSq = 100000.0;
constexpr double kForwardLimit = 1.0;
constexpr double kForwardLimitFast = 1.2000000476837158;
constexpr double kStrafeLimit = 0.44999998807907104;
// Radians per millisecond that a turn key, or the right stick at full deflection, turns the view.
constexpr float kKeyTurnPerMs = 0.002f;
constexpr float kStickTurnPerMs = 0.003f;

// The 14 probe offsets of the collision response: the box corners, then the face centres.
struct ProbeOffset {
    int x, y, z; // -1 / +1: -r / +r (y: -1 = -h, +1 = +r), 0 = centre
};
constexpr ProbeOffset kCollisionProbes[14] = {
    {-1, -1, -1}, {-1, -1, +1}, {-1, +1, -1}, {-1, +1, +1}, {+1, -1, -1}, {+1, -1, +1}, {+1, +1, -1},
    {+1, +1, +1}, {-1, 0, 0},   {+1, 0, 0},   {0, -1, 0},   {0, +1, 0},   {0, 0, -1},   {0, 0, +1},
};

// The player's box and the map for half a frame: r is half the box's width, h the drop from the
// eye to the feet. It refers to the map's tree, so it must not be used after the map is replaced.
struct PlayerFrame {
    Engine& e;
    BspTree& tree;
    CollisionScene scene;
    double r;
    double h;

    bool Free(double x, double y, double z) const
    {
        return tree.FindLeaf(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)) != -1;
    }

    // The five foot probes (four corners and the centre) at height y around (x, z); counts the free ones.
    int FreeFootProbes(double x, double y, double z) const
    {
        return Free(x - r, y, z - r) + Free(x + r, y, z - r) + Free(x - r, y, z + r) + Free(x + r, y, z + r) +
               Free(x, y, z);
    }
    bool AllFeetFree(double y) const { return FreeFootProbes(e.player.x, y, e.player.z) == 5; }
    bool AnyFootSolid(double y) const { return FreeFootProbes(e.player.x, y, e.player.z) < 5; }
    bool AnyCornerSolid(double y) const
    {
        double x = e.player.x, z = e.player.z;
        return !Free(x - r, y, z - r) || !Free(x + r, y, z - r) || !Free(x - r, y, z + r) || !Free(x + r, y, z + r);
    }

    bool Resolve(double ox, double oy, double oz, bool fullPush)
    {
        double position[3] = {e.player.x, e.player.y, e.player.z};
        const double offset[3] = {ox, oy, oz};
        bool freeMove = ResolvePlayerCollision(scene, position, e.playerMotion.previousPosition, offset, fullPush,
                                               e.playerMotion.walkTimeMs);
        e.player.x = position[0];
        e.player.y = position[1];
        e.player.z = position[2];
        return freeMove;
    }

    void ResolveAllProbes(bool fullPush)
    {
        // The box is uneven in height: y = -1 lies h below the eye, at the feet, while +1 lies
        // only r above it. Each probe starts from where the one before left the player.
        for (const ProbeOffset& p : kCollisionProbes)
            Resolve(p.x * r, p.y < 0 ? -h : p.y * r, p.z * r, fullPush);
    }
};

PlayerFrame PlayerFrameOf(Engine& e)
{
    BspTree& tree = *e.map->bspTree;
    return PlayerFrame{e, tree, CollisionScene{tree, e.ObjectBoxes(), e.progress.levelPart}, PlayerState::kRadius,
                       PlayerState::kEyeHeight};
}

// Gravity takes 0.002 from the speed per millisecond, down to -1.5, so a jump's 0.7 is used up
// after 350 ms. The fall ends when a foot probe 3 units below the feet is solid, unless the player
// is still rising.
void Fall(PlayerFrame& f)
{
    Engine& e = f.e;
    bool airborne =
        (!Setup().flying && f.AllFeetFree(e.player.y - f.h - kGroundProbeDepth)) || e.player.verticalSpeed > 0.001;
    if (!airborne) {
        e.player.verticalSpeed = 0;
        return;
    }
    e.player.verticalSpeed -= e.clock.frameMs * 0.002f;
    if (e.player.verticalSpeed < -1.5)
        e.player.verticalSpeed = -1.5;
    e.player.y += e.clock.frameMs * e.player.verticalSpeed;
    f.ResolveAllProbes(true);
}

// The vector (lookDir[2], -lookDir[0]) is the look direction turned a quarter in the ground plane;
// the factor 2 makes a full strafe of 0.45 move 0.9 units per millisecond. Height follows the view
// only when flying.
void Walk(Engine& e)
{
    if (Setup().flying)
        e.player.y += e.clock.frameMs * e.playerMotion.lookDir[1] * e.player.forwardSpeed;
    e.player.x += e.clock.frameMs * e.playerMotion.lookDir[0] * e.player.forwardSpeed;
    e.player.z += e.clock.frameMs * e.playerMotion.lookDir[2] * e.player.forwardSpeed;
    e.player.x += 2 * e.clock.frameMs * e.playerMotion.lookDir[2] * e.player.strafeSpeed;
    e.player.z -= 2 * e.clock.frameMs * e.playerMotion.lookDir[0] * e.player.strafeSpeed;
}

// Direction of the frame's whole movement, falling included, for StepUp to look ahead with. Less
// than 0.01 units counts as standing still and gives a zero vector, which also keeps the division
// away from zero.
void UpdateMoveDirection(Engine& e)
{
    double d[3] = {e.player.x - e.playerMotion.previousPosition[0], e.player.y - e.playerMotion.previousPosition[1],
                   e.player.z - e.playerMotion.previousPosition[2]};
    double lengthSq = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (lengthSq > 0.0001) {
        double length = std::sqrt(lengthSq);
        for (int i = 0; i < 3; ++i)
            e.playerMotion.moveDir[i] = static_cast<float>(d[i] / length);
    } else {
        e.playerMotion.moveDir[0] = e.playerMotion.moveDir[1] = e.playerMotion.moveDir[2] = 0.0f;
    }
}

// Climbs low steps by raising the player in quarter units until all five foot probes are free, 30
// units at most. It first wants contact with the ground, then free space 27 units above the feet,
// both here and up to 5 units ahead; a wall fails that test and is left to Walls.
void StepUp(PlayerFrame& f)
{
    Engine& e = f.e;
    double feet = e.player.y - f.h;
    bool touching = f.AnyCornerSolid(feet - kGroundProbeDepth) || !f.Free(e.player.x, feet, e.player.z);
    if (!touching)
        return;
    double roomY = feet + kStepRoom;
    double aheadX = e.player.x + 5 * e.playerMotion.moveDir[0];
    double aheadZ = e.player.z + 5 * e.playerMotion.moveDir[2];
    if (f.FreeFootProbes(e.player.x, roomY, e.player.z) < 5 || f.FreeFootProbes(aheadX, roomY, aheadZ) < 5)
        return;
    int lifts = 0;
    while (f.AnyFootSolid(e.player.y - f.h) && lifts < kMaxLifts) {
        e.player.y += kLiftStep;
        // The old height moves along, so Landing sees no fall and a return to the previous
        // position does not undo the climb.
        e.playerMotion.previousPosition[1] = e.player.y;
        ++lifts;
    }
    if (lifts == kMaxLifts)
        LogWarning("Chyba pri pohybu hrace nahoru.");
    e.player.verticalSpeed = 0;
}

// The limit also cuts speed gained earlier: running at 1.0 and easing the stick to 0.5 gives at
// most 0.5 in the same frame. It must not be negative.
double LimitSpeed(double speed, double limit) { return speed > limit ? limit : (speed < -limit ? -limit : speed); }

// Walking input of this frame: a movement key (or the stick pushed forward or back).
bool Walking(const InputDevices& in)
{
    return in.ActionAmount(Action::MoveForward) > 0 || in.ActionAmount(Action::MoveBack) > 0;
}

void HandleMovementKeys(Engine& e)
{
    const InputDevices& in = *e.input;
    if ((in.KeyPressed(dik::kEscape) || in.ActionPressed(Action::Menu)) && PhaseOf(e.gameMode) != kPhaseFadingOut) {
        // The last frame of play, for the picture of a save made from the menu.
        CapturePauseThumbnail(e);
        // Leaving during the fade-in takes 20 off first, so the mode number rises by 20 in all
        // rather than by 40.
        if (PhaseOf(e.gameMode) == kPhaseFadingIn)
            e.gameMode -= 20;
        e.modeTimeMs = 0;
        e.nextMode = kModeMainMenu;
        e.gameMode += 40;
    }
    // A key pushes fully (amount 1, the limits as they always were); the stick up to its deflection.
    double limit = e.weapons.bonuses[kBonusSpeed].bought ? kForwardLimitFast : kForwardLimit;
    // At 0.02 per millisecond the full 1.0 is reached from rest in 50 ms. The walk time counted
    // here drives HeadBob.
    if (const float forward = in.ActionAmount(Action::MoveForward); forward > 0) {
        e.player.forwardSpeed = LimitSpeed(e.player.forwardSpeed + e.clock.frameMs * 0.02f, limit * forward);
        e.playerMotion.walkTimeMs += static_cast<uint32_t>(e.clock.frameMs);
    }
    if (const float back = in.ActionAmount(Action::MoveBack); back > 0) {
        e.player.forwardSpeed = LimitSpeed(e.player.forwardSpeed - e.clock.frameMs * 0.02f, limit * back);
        e.playerMotion.walkTimeMs += static_cast<uint32_t>(e.clock.frameMs);
    }
    // The 3 units lift the feet past the ground probe; without them, a short next frame would
    // leave the feet within its reach and StepUp would set the speed back to zero.
    if (in.ActionPressed(Action::Jump) && e.player.verticalSpeed > -0.001 && e.player.verticalSpeed < 0.001) {
        e.player.verticalSpeed = 0.7;
        e.player.y += 3.0;
        PlayPlayerSound(e, PlayerSound::Jump);
    }
    if (const float left = in.ActionAmount(Action::StrafeLeft); left > 0) {
        if (std::fabs(e.player.strafeSpeed) < 0.01)
            e.player.strafeSpeed = -0.01;
        e.player.strafeSpeed = LimitSpeed(e.player.strafeSpeed - e.clock.frameMs * 0.01f, kStrafeLimit * left);
    }
    if (const float right = in.ActionAmount(Action::StrafeRight); right > 0) {
        if (std::fabs(e.player.strafeSpeed) < 0.01)
            e.player.strafeSpeed = 0.01;
        e.player.strafeSpeed = LimitSpeed(e.player.strafeSpeed + e.clock.frameMs * 0.01f, kStrafeLimit * right);
    }
}

double DistanceSq(const Engine& e, const std::array<int32_t, 3>& p)
{
    double dx = e.player.x - p[0], dy = e.player.y - p[1], dz = e.player.z - p[2];
    return dx * dx + dy * dy + dz * dz;
}

// Swaps the map in place. The message is rendered first so that it is on screen while the load
// runs, and the old map is released before the new one is read. Spawn, score and time are recorded
// after the load, so they describe the start of the new part.
void EnterNextPart(Engine& e)
{
    ShowMessage(e, "Loading...", true);
    RenderFrame(e);
    e.map.reset();
    e.progress.levelPart += 1;
    LoadLevelPart(e);
    e.player.forwardSpeed = e.player.verticalSpeed = e.player.strafeSpeed = 0;
    e.progress.spawn = {static_cast<float>(e.player.x), static_cast<float>(e.player.y), static_cast<float>(e.player.z),
                        static_cast<float>(e.player.yaw), static_cast<float>(e.player.pitch)};
    e.progress.scoreAtPartStart = e.progress.score;
    e.progress.levelTimeAtPartStart = e.progress.levelTimeMs;
    e.input->PollInput();
    e.input->PollInput();
    // Restarted so that the loading time does not count as one long frame.
    e.clock.lastFrameTime = EngineTimeMs();
    LogDetail("New stage loaded.");
}

// Returns true when the map was replaced (the frame's references to it are then stale).
bool ReachGoal(Engine& e)
{
    // The steady phase is needed: once the fade to the score screen has begun, standing at the
    // goal must not start it again.
    if (!e.map->CanBeFinished() || DistanceSq(e, e.map->goalPosition) >= kGoalRadiusSq ||
        PhaseOf(e.gameMode) != kPhaseSteady)
        return false;
    // The map files decide whether the level goes on: from part 1, a usable map for part 2 is
    // loaded in place, and without one the level ends at the score screen.
    const std::string next = MapFileName(e.progress.levelNumber, e.progress.levelPart + 1, "level");
    const FileRead status = platform::CheckGameFile(next);
    if (status != FileRead::Ok) {
        LogUnusableFile(next, status);
        e.modeTimeMs = 0;
        e.nextMode = kModeScoreScreen;
        e.gameMode += 40;
        return false;
    }
    EnterNextPart(e);
    return true;
}

// Four parabola pieces make a wave over 400 ms of walking: offset 0 at the start, 5 at 100 ms
// (0.0005 * 100 * 100), 0 at 200, -5 at 300 and 0 again at 400. When walking stops, this leaves
// the offset as it was.
void HeadBob(Engine& e)
{
    if (!Walking(*e.input))
        return;
    double p = e.playerMotion.walkTimeMs % 400;
    if (p < 100)
        e.player.eyeOffsetY = 0.0005 * p * p;
    else if (p < 200)
        e.player.eyeOffsetY = 0.0005 * (p - 200) * (p - 200);
    else if (p < 300)
        e.player.eyeOffsetY = -0.0005 * (p - 200) * (p - 200);
    else
        e.player.eyeOffsetY = -0.0005 * (p - 400) * (p - 400);
}

void MoveTowardZero(double& speed, float step)
{
    if (speed > 0)
        speed -= step;
    else if (speed < 0)
        speed += step;
}

// Acts only during the fade to the score screen. The step is a sixtieth per millisecond, enough to
// take away a speed of 1.0 in 60 ms.
void LevelCompleteSlowDown(Engine& e)
{
    if (PhaseOf(e.gameMode) != kPhaseFadingOut || e.nextMode != kModeScoreScreen)
        return;
    float step = e.clock.frameMs * 0.016666668f;
    MoveTowardZero(e.player.forwardSpeed, step);
    MoveTowardZero(e.player.verticalSpeed, step);
    e.player.eyeOffsetY = 0;
}

// From the second part on, keeps the player out of the sphere around the map's start by undoing
// the frame's movement. A part therefore has to be entered outside it, or small moves would all be
// undone.
void NoReturn(Engine& e)
{
    if (e.progress.levelPart <= 1 || DistanceSq(e, e.map->startPosition) >= kNoReturnRadiusSq)
        return;
    e.player.x = e.playerMotion.previousPosition[0];
    e.player.y = e.playerMotion.previousPosition[1];
    e.player.z = e.playerMotion.previousPosition[2];
    e.player.eyeOffsetY = 0;
}

// Tells whether the box still cuts into the map after the push-out: its eight corners, one
// diagonal across each face of the cube from y - r to y + r, and the centre. The diagonals catch
// thin edges that pass between the corners.
bool Stuck(PlayerFrame& f)
{
    Engine& e = f.e;
    double x = e.player.x, y = e.player.y, z = e.player.z, r = f.r, h = f.h;
    const double corners[8][3] = {{x - r, y - h, z - r}, {x - r, y - h, z + r}, {x - r, y + r, z - r},
                                  {x - r, y + r, z + r}, {x + r, y - h, z - r}, {x + r, y - h, z + r},
                                  {x + r, y + r, z - r}, {x + r, y + r, z + r}};
    for (const auto& c : corners) {
        if (!f.Free(c[0], c[1], c[2]))
            return true;
    }
    auto v = [](double a, double b, double c) {
        return Vec3f{static_cast<float>(a), static_cast<float>(b), static_cast<float>(c)};
    };
    const Vec3f segments[6][2] = {
        {v(x - r, y - r, z + r), v(x + r, y + r, z + r)}, {v(x - r, y - r, z - r), v(x + r, y + r, z - r)},
        {v(x + r, y - r, z - r), v(x + r, y + r, z + r)}, {v(x - r, y - r, z - r), v(x - r, y + r, z + r)},
        {v(x - r, y + r, z - r), v(x + r, y + r, z + r)}, {v(x - r, y - r, z - r), v(x + r, y - r, z + r)},
    };
    for (const auto& s : segments) {
        if (!f.tree.LineOfSight(0, s[0], s[0], s[1]))
            return true;
    }
    return !f.Free(x, y, z);
}

// Needs an old position in open space, since a stuck player returns there; otherwise nothing is
// corrected. Only x and z go back: the height stays, so a fall goes on even against a wall.
void Walls(PlayerFrame& f)
{
    Engine& e = f.e;
    if (Setup().flying || !f.Free(e.playerMotion.previousPosition[0], e.playerMotion.previousPosition[1],
                                  e.playerMotion.previousPosition[2]))
        return;
    f.Resolve(0, 0, 0, false);
    f.ResolveAllProbes(false);
    if (Stuck(f)) {
        e.player.x = e.playerMotion.previousPosition[0];
        e.player.z = e.playerMotion.previousPosition[2];
    }
}

// The mouse (sensitivity 1: the view turns as it always has), the turn keys and the right stick.
void MouseLook(Engine& e)
{
    const InputDevices& in = *e.input;
    const InputSettings& s = in.settings();
    const float mouseUp = s.mouseInvertY ? -1.0f : 1.0f;
    // Mouse deltas already cover the whole frame, so unlike the keys and the stick they are not
    // multiplied by its length.
    e.player.yaw += in.mouseDX * 0.002f * s.mouseSensitivity;
    e.player.pitch -= in.mouseDY * 0.002f * s.mouseSensitivity * mouseUp;
    const float ms = static_cast<float>(e.clock.frameMs);
    if (in.ActionDown(Action::TurnLeft))
        e.player.yaw -= ms * kKeyTurnPerMs;
    if (in.ActionDown(Action::TurnRight))
        e.player.yaw += ms * kKeyTurnPerMs;
    const StickVector look = in.RightStick();
    if (look.x != 0 || look.y != 0) {
        // Squared deflection: fine aim near the centre, full speed at the edge.
        const float rate = ms * kStickTurnPerMs * s.padSensitivity * std::hypot(look.x, look.y);
        const float padUp = s.padInvertY ? -1.0f : 1.0f;
        e.player.yaw += look.x * rate;
        e.player.pitch -= look.y * rate * padUp;
    }
    // 1.1 radians is about 63 degrees, short of straight up or down.
    if (e.player.pitch > 1.1)
        e.player.pitch = 1.1;
    if (e.player.pitch < -1.1)
        e.player.pitch = -1.1;
}

// Plays the landing sound on the frame where the ground comes within reach: the player has sunk, a
// foot probe is solid now, and all five were free at the previous position. Walking down a gentle
// slope fails the last test and stays silent.
void Landing(PlayerFrame& f)
{
    Engine& e = f.e;
    if (e.player.y - e.playerMotion.previousPosition[1] >= -0.001)
        return;
    if (!f.AnyFootSolid(e.player.y - f.h - kGroundProbeDepth))
        return;
    double previousFeet = e.playerMotion.previousPosition[1] - f.h - kGroundProbeDepth;
    if (f.FreeFootProbes(e.playerMotion.previousPosition[0], previousFeet, e.playerMotion.previousPosition[2]) == 5)
        PlayPlayerSound(e, PlayerSound::Fall);
}

void Footsteps(PlayerFrame& f)
{
    Engine& e = f.e;
    // The level time has to cross a multiple of 400 ms, as from 790 to 810; a long frame that
    // crosses several still gives one step.
    if (e.progress.levelTimeMs / 400 == e.progress.levelTimeBeforeFrameMs / 400)
        return;
    if (!Walking(*e.input))
        return;
    if (!f.AnyFootSolid(e.player.y - f.h - kGroundProbeDepth) || !SoundOn())
        return;
    if (static_cast<int>(GameRand() * 3 / 32767) == 0)
        PlayPlayerSound(e, PlayerSound::Step1);
    else if (static_cast<int>(GameRand() * 2 / 32767) == 0)
        PlayPlayerSound(e, PlayerSound::Step2);
    else
        PlayPlayerSound(e, PlayerSound::Step3);
}

// Movement, keys and the goal; true when the goal loaded the next part in place.
bool MoveAndReachGoal(Engine& engine)
{
    // StepUp needs the direction worked out after Fall and Walk, and the goal comes last because
    // it may free the tree that f refers to.
    PlayerFrame f = PlayerFrameOf(engine);
    Fall(f);
    if (engine.player.y < kFallDeathY)
        engine.player.health = 0;
    Walk(engine);
    UpdateMoveDirection(engine);
    if (!Setup().flying)
        StepUp(f);
    HandleMovementKeys(engine);
    return ReachGoal(engine);
}

void CollideLookAndAct(Engine& engine)
{
    // Built anew, as the goal may have replaced the map. Walls runs before HandleWeapons, so shots
    // start from the corrected position.
    PlayerFrame f = PlayerFrameOf(engine);
    HeadBob(engine);
    LevelCompleteSlowDown(engine);
    NoReturn(engine);
    Walls(f);
    MouseLook(engine);
    HandleWeapons(engine);
    if (engine.input->ActionPressed(Action::Talk))
        StartDialogue(engine);
    if (SoundOn())
        Landing(f);
    Footsteps(f);
}

} // namespace

void UpdateGame(Engine& engine)
{
    if (!engine.map || !engine.map->bspTree)
        return;
    MoveAndReachGoal(engine);
    // The goal may have replaced the map; the rest of the frame works on the new part.
    if (engine.map && engine.map->bspTree)
        CollideLookAndAct(engine);
}
