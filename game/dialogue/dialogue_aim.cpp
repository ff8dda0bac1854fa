#include "game/dialogue/dialogue_aim.h"

#include <cmath>

namespace {

constexpr double kAimHalfWidth = 50;
constexpr double kAimHeight = 75;
constexpr double kDialogueReachSquared = 100000;

// The ray point at parameter t, and whether it lies on the character along `side` (0 = x, 2 = z).
bool MeetsCharacter(const double eye[3], const double view[3], const float p[3], double t, int side, DialogueAim& aim)
{
    aim.x = eye[0] + t * view[0];
    aim.y = eye[1] + t * view[1];
    aim.z = eye[2] + t * view[2];
    double sideways = side == 0 ? aim.x - p[0] : aim.z - p[2];
    return std::fabs(sideways) <= kAimHalfWidth && std::fabs(aim.y - p[1] - kAimHeight) <= kAimHalfWidth;
}

} // namespace

DialogueAim AimAtCharacter(const double eye[3], const double view[3], const float p[3])
{
    DialogueAim aim;
    // A view parallel to a plane never meets it (the division would give no point).
    if (view[0] != 0 && MeetsCharacter(eye, view, p, (p[0] - eye[0]) / view[0], 2, aim)) {
        aim.aimed = true;
        return aim;
    }
    if (view[2] != 0 && MeetsCharacter(eye, view, p, (p[2] - eye[2]) / view[2], 0, aim)) {
        aim.aimed = true;
        return aim;
    }
    aim.aimed = false;
    return aim;
}

bool WithinDialogueReach(const double eye[3], const float p[3])
{
    double dx = p[0] - eye[0], dy = p[1] - eye[1], dz = p[2] - eye[2];
    return dx * dx + dy * dy + dz * dz < kDialogueReachSquared;
}
