#pragma once
// A compiled part's tree in the game's BspTree: its nodes, leaf boxes and PVS as the game holds
// them after loading the files.

#include "game/world/bsp_tree.h"
#include "tools/level/compiled_level.h"

namespace levelc {

// False, with the tree left empty, when the game's tree refuses the nodes (`fault` then names
// the reason).
bool AssignGameTree(const CompiledPart& part, BspTree& tree, const char** fault = nullptr);

} // namespace levelc
