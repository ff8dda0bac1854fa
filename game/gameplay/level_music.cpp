/*
 * Picks and starts the music of a level. PlayLevelMusic settles the track number and hands it to
 * PlayLevelMusicTrack, which builds a fresh player in the engine; RestartLevelMusicIfEnded then
 * loops that player.
 */
#include "game/gameplay/level_music.h"

#include "common/random.h"
#include "game/core/engine.h"

#include <cstdio>

namespace {

int ChooseTrack(Engine& e, bool ownTrack)
{
    if (ownTrack)
        return e.progress.levelNumber;
    int n = 0;
    do {
        n = 1 + GameRand() * 6 / 32767;
    } while (n == e.lastMusicTrack);
    return n;
}

} // namespace

void PlayLevelMusic(Engine& e, bool ownTrack) { PlayLevelMusicTrack(e, ChooseTrack(e, ownTrack)); }

void PlayLevelMusicTrack(Engine& e, int track)
{
    // Noted before the volume check, so even a muted level leaves a number for the next random
    // draw to avoid.
    e.lastMusicTrack = track;
    char name[32];
    std::snprintf(name, sizeof name, "music%d.wma", track);
    if (Setup().musicVolume == 0)
        return;
    e.music.reset();
    e.music = std::make_unique<Music>(e.sound.device());
    e.music->LoadMusic(name);
    e.music->PlayMusic();
    // The volume follows the music setting (0-100 percent).
    e.music->SetMusicVolume(Setup().musicVolume);
}

void RestartLevelMusicIfEnded(Engine& e)
{
    if (Setup().musicVolume != 0 && e.music && !e.music->IsMusicPlaying())
        e.music->PlayMusic();
}

bool MusicPlayerExists(const Engine& e) { return e.music != nullptr; }
