#pragma once
// A digest of everything that decides how a game goes on: the state a save holds (player, run,
// objects, effects, conversation, random generator) read out of the engine, and beside it the
// screen mode, the objects' collision boxes and the loaded level part.

#include <cstdint>

class Engine;

uint64_t GameStateDigest(const Engine& engine);
