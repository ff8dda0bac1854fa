/*
 * Carries the run's progress between the live engine, a plain record and the save stream. Capture
 * and restore copy whole structs, while writing and reading share one field list and so keep the
 * same order. The check stands apart from reading and returns the first problem it finds;
 * restoring checks nothing itself.
 */
#include "game/save/saved_progress.h"

#include "common/random.h"
#include "game/save/save_io.h"
#include "game/save/saved_player.h"

#include <cstring>

namespace {

// P is const when writing and mutable when reading. The order of the calls is the record's layout,
// so moving, adding or dropping a field changes how existing saves are read.
template <typename Io, typename P>
void Visit(Io& io, P& p)
{
    auto& g = p.progress;
    io(g.levelNumber), io(g.levelPart), io(g.score), io(g.scoreAtPartStart);
    io(g.levelTimeMs), io(g.levelTimeAtPartStart), io(g.levelTimeBeforeFrameMs), io(g.parTimeSec);
    io(g.startHealth);
    io(g.spawn.x), io(g.spawn.y), io(g.spawn.z), io(g.spawn.yaw), io(g.spawn.pitch);
    auto& h = p.hud;
    io(h.shotTimeMs), io(h.hurtTimeMs), io(h.hitTimeMs), io(h.messageTimeMs), io(h.message);
    io(p.random), io(p.musicTrack);
}

} // namespace

SavedProgress CaptureProgress(const Engine& e)
{
    SavedProgress s;
    s.progress = e.progress;
    s.hud = e.hud;
    // The generator lives outside the engine, so its state is fetched and put back separately.
    s.random = GameRandom().State();
    s.musicTrack = e.lastMusicTrack;
    return s;
}

void RestoreProgress(Engine& e, const SavedProgress& s)
{
    e.progress = s.progress;
    e.hud = s.hud;
    e.lastMusicTrack = s.musicTrack;
    GameRandom().Seed(s.random);
}

void WriteProgress(SaveWriter& out, const SavedProgress& s) { Visit(out, s); }
void ReadProgress(SaveReader& in, SavedProgress& s) { Visit(in, s); }

const char* CheckProgress(const SavedProgress& s)
{
    const LevelProgress& g = s.progress;
    if (g.levelNumber < 1 || g.levelNumber > kMaxSavedLevel || g.levelPart < 1 || g.levelPart > kMaxSavedPart)
        return "level nebo cast mimo rozsah";
    // The player starts again at the spawn after a death, looking as the spawn does.
    if (!SaveableViewAngle(g.spawn.yaw) || !SaveableViewAngle(g.spawn.pitch))
        return "uhel pohledu startu mimo rozsah";
    // Without a zero inside the array, reading the message as a string would run past its end.
    if (std::memchr(s.hud.message, 0, sizeof s.hud.message) == nullptr)
        return "zprava bez ukonceni";
    if (s.musicTrack < 0 || s.musicTrack > kMaxSavedLevel)
        return "hudba mimo rozsah";
    return nullptr;
}
