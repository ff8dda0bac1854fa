/*
 * Hands a compiled part's nodes, leaf boxes and, once accepted, PVS to a BspTree.
 */
#include "tools/level/level_game_tree.h"

namespace levelc {

bool AssignGameTree(const CompiledPart& part, BspTree& tree, const char** fault)
{
    if (!tree.Assign(part.nodes, part.leafBoxes, fault))
        return false;
    tree.SetPvsBytes(part.pvs);
    return true;
}

} // namespace levelc
