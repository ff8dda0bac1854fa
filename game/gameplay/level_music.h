#pragma once

class Engine;

// Starts the level's own track (ownTrack) or another, randomly chosen one.
void PlayLevelMusic(Engine& engine, bool ownTrack);
// Starts "music<track>.wma" (a saved game's track).
void PlayLevelMusicTrack(Engine& engine, int track);
// During play: a track that has ended starts again from its beginning.
void RestartLevelMusicIfEnded(Engine& engine);
bool MusicPlayerExists(const Engine& engine);
