#pragma once
// Small level sources for the compiler tests and a helper that compiles them in memory.

#include "tools/level/compiled_level.h"
#include "tools/level/level_compiler.h"

#include <string>

// One room of 512 x 256 x 512 with a pillar between its light and one corner of the floor.
extern const char* const kBoxRoomSource;
// Room A (0..512) and room B (768..1280, z 1024..1536) joined by a corridor that runs east from
// A and bends north into B, with stairs up in B.
extern const char* const kBentCorridorSource;

// Rooms A (0..512) and B (1024..1536) joined by a narrow corridor (z 224..288, 128 high), and
// room C north of B (z 768..1280) through a door at its west end (x 1024..1152).
extern const char* const kThreeRoomsSource;

// A hall with a ramp up to a platform, a sloped ceiling rising over its east half, an octagonal
// pillar, and a hexagonal room through a door in the east wall.
extern const char* const kSlopesSource;

// Compiles part `part` of the source; fails the calling test on an error.
levelc::CompiledPart CompileSource(const std::string& source, int part = 1, int jobs = 0,
                                   levelc::PartReport* report = nullptr);

// Checks the part as `level check` does (with its ray verification of the PVS) and fails the
// calling test on any error, T-junction, PVS miss or hole.
void ExpectSound(const levelc::CompiledPart& part);
