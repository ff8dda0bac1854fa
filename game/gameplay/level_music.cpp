#include "game/gameplay/level_music.h"

#include "game/core/engine.h"

// The music player joins the Engine with the audio subsystem; until then there is no track.
void PlayLevelMusic(Engine&, bool) {}
void RestartLevelMusicIfEnded(Engine&) {}
bool MusicPlayerExists(const Engine&) { return false; }
