#pragma once
// A level part of many leaves for the fuzz targets and their seeds: rooms in a grid.

#include "tests/world/level_fixture.h"

namespace fuzz {

// cells x cells rooms of 200 x 300 x 200, one leaf each, open to each other (floors and ceilings
// in every room, walls around the grid); each room sees the rooms up to two cells away.
LevelFixture GridFixture(int cells);

} // namespace fuzz
