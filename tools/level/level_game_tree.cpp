#include "tools/level/level_game_tree.h"

namespace levelc {

bool AssignGameTree(const CompiledPart& part, BspTree& tree, const char** fault)
{
    std::vector<BspNode> nodes;
    nodes.reserve(part.nodes.size());
    for (const MapNode& n : part.nodes)
        nodes.push_back(BspNode{n.frontIsLeaf, n.front, n.back, Plane{n.plane[0], n.plane[1], n.plane[2], n.plane[3]}});
    std::vector<::LeafBox> boxes;
    boxes.reserve(part.leafBoxes.size());
    for (const LeafBox& b : part.leafBoxes)
        boxes.push_back(::LeafBox{Vec3f{b.min[0], b.min[1], b.min[2]}, Vec3f{b.max[0], b.max[1], b.max[2]}});
    if (!tree.Assign(std::move(nodes), std::move(boxes), fault))
        return false;
    tree.SetPvsBytes(part.pvs);
    return true;
}

} // namespace levelc
