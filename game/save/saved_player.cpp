/*
 * Copies the player's state, motion, weapon in hand and bought bonuses between the engine and a
 * save. The reader already refuses infinite and NaN floats, so CheckPlayer adds the limits on
 * angles, the weapon index and the flags, and has to pass before RestorePlayer.
 */
#include "game/save/saved_player.h"

#include "game/save/save_io.h"

#include <cmath>

namespace {

template <typename Io, typename P>
void Visit(Io& io, P& p)
{
    auto& s = p.state;
    io(s.x), io(s.y), io(s.z), io(s.yaw), io(s.pitch);
    io(s.forwardSpeed), io(s.strafeSpeed), io(s.verticalSpeed), io(s.eyeOffsetY), io(s.health);
    auto& m = p.motion;
    io(m.previousPosition), io(m.lookDir), io(m.moveDir), io(m.walkTimeMs);
    io(p.currentWeapon), io(p.bought);
}

} // namespace

SavedPlayer CapturePlayer(const Engine& e)
{
    SavedPlayer s;
    s.state = e.player;
    s.motion = e.playerMotion;
    s.currentWeapon = e.currentWeapon;
    // Only the bought flag of each bonus is saved; the restore leaves its other fields as they
    // stand in the engine.
    for (int i = 0; i < kBonusCount; ++i)
        s.bought[std::size_t(i)] = e.weapons.bonuses[std::size_t(i)].bought;
    return s;
}

void RestorePlayer(Engine& e, const SavedPlayer& s)
{
    e.player = s.state;
    e.playerMotion = s.motion;
    e.currentWeapon = s.currentWeapon;
    for (int i = 0; i < kBonusCount; ++i)
        e.weapons.bonuses[std::size_t(i)].bought = s.bought[std::size_t(i)];
}

void WritePlayer(SaveWriter& out, const SavedPlayer& s) { Visit(out, s); }
void ReadPlayer(SaveReader& in, SavedPlayer& s) { Visit(in, s); }

bool SaveableViewAngle(double angle)
{
    // This is 32 full turns either way, about 201 radians: a yaw of 7, just past one turn, passes
    // as it is, without being wrapped.
    constexpr double kMaxAngle = 64 * 3.14159265358979;
    return std::fabs(angle) <= kMaxAngle; // false for NaN too
}

const char* CheckPlayer(const SavedPlayer& s)
{
    if (!SaveableViewAngle(s.state.yaw) || !SaveableViewAngle(s.state.pitch))
        return "uhel pohledu mimo rozsah";
    if (s.currentWeapon >= kMaxWeapons)
        return "zbran v ruce mimo tabulku";
    for (uint8_t b : s.bought)
        if (b > 1)
            return "koupeny bonus neni 0 ani 1";
    return nullptr;
}
