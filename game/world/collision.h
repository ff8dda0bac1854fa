#pragma once
// Segment tests against the level and the solid objects of the part, and the player's collision
// response that slides the new position along the blocking plane.

#include "game/world/world_types.h"

#include <cstdint>
#include <span>

class BspTree;

// The box of a level object as the segment test sees it: x in (x - halfWidth, x + halfWidth),
// y in (y, y + height), z in (z - halfWidth, z + halfWidth).
struct ObjectBox {
    float x = 0, y = 0, z = 0; // position of the object's feet
    float halfWidth = 0;       // the first phase's largest horizontal extent
    float height = 0;          // the first phase's height
    int32_t part = 0;          // level part the object belongs to
    int32_t life = 0;
    uint8_t vanish = 0; // the model's vanish kind: 3 never blocks, 1 and 2 only while alive
};

// True when the object blocks the segment tests: vanish kind 3 never, kinds 1 and 2 while alive.
bool ObjectIsSolid(const ObjectBox& box);

// What the segment tests look at: the part's tree and the level objects (index = object number).
struct CollisionScene {
    BspTree& tree;
    std::span<const ObjectBox> objects;
    int32_t levelPart = 1;
};

// True when from -> to is free of the level and of every solid object of the current part except
// `skipObject` (-1: none). When blocked, tree.collisionPlane is the plane of the wall or of the
// object face crossed farthest from `from`.
bool SegmentClear(CollisionScene& scene, const Vec3f& from, const Vec3f& to, int32_t skipObject);

// Tests the player's move previous + probeOffset -> position + probeOffset; while it is blocked
// (at most 10 times) pushes `position` back along the blocking plane: along its normal with
// `fullPush`, otherwise horizontally only. A steep plane (|b| < 0.8) resets walkTimeMs. True when
// the final move is free; `position` keeps the last correction either way.
bool ResolvePlayerCollision(CollisionScene& scene, double position[3], const double previous[3],
                            const double probeOffset[3], bool fullPush, uint32_t& walkTimeMs);
