#include "game/world/collision.h"

#include "game/world/bsp_tree.h"

#include <cmath>

namespace {

constexpr int kPushAttempts = 10;
constexpr double kFullPushScale = 1.01;
constexpr double kHorizontalPushScale = 1.02;
constexpr float kSteepPlaneB = 0.8f;

// One face of a box: the axis it is perpendicular to, its coordinate on that axis, the open ranges
// the crossing point must lie in on the two other axes, and its outward plane.
struct BoxFace {
    int axis;
    float at;
    float lo1, hi1, lo2, hi2;
    Plane plane;
};

float Component(const Vec3f& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// The crossing of from -> to with the face, strictly inside it and strictly between the ends.
bool CrossesFace(const BoxFace& face, const Vec3f& s, const Vec3f& e, float& distanceSquared)
{
    const float delta = Component(e, face.axis) - Component(s, face.axis);
    if (delta == 0.0f)
        return false;
    const float t = (face.at - Component(s, face.axis)) / delta;
    if (!(t > 0.0f && t < 1.0f))
        return false;
    const Vec3f p{s.x + t * (e.x - s.x), s.y + t * (e.y - s.y), s.z + t * (e.z - s.z)};
    // The other two axes in the order (y, z) for x faces, (y, x) for z faces, (x, z) for y faces.
    const int axis1 = face.axis == 1 ? 0 : 1;
    const int axis2 = face.axis == 2 ? 0 : 2;
    const float c1 = Component(p, axis1);
    const float c2 = Component(p, axis2);
    if (!(face.lo1 < c1 && c1 < face.hi1 && face.lo2 < c2 && c2 < face.hi2))
        return false;
    const float dx = p.x - s.x, dy = p.y - s.y, dz = p.z - s.z;
    distanceSquared = dx * dx + dy * dy + dz * dz;
    return true;
}

} // namespace

bool ObjectIsSolid(const ObjectBox& box) { return box.vanish != 3 && (box.vanish == 0 || box.life != 0); }

bool SegmentClear(CollisionScene& scene, const Vec3f& from, const Vec3f& to, int32_t skipObject)
{
    BspTree& tree = scene.tree;
    if (!tree.LineOfSight(0, from, from, to))
        return false;
    float best = 0.0f;
    // A crossing lies on the segment and on the box, so a box apart from the segment's bounds
    // cannot be crossed.
    const Vec3f lo{std::fmin(from.x, to.x), std::fmin(from.y, to.y), std::fmin(from.z, to.z)};
    const Vec3f hi{std::fmax(from.x, to.x), std::fmax(from.y, to.y), std::fmax(from.z, to.z)};
    for (std::size_t i = 0; i < scene.objects.size(); ++i) {
        const ObjectBox& o = scene.objects[i];
        if (int32_t(i) == skipObject || o.part != scene.levelPart || !ObjectIsSolid(o))
            continue;
        const float w = o.halfWidth;
        const float x0 = o.x - w, x1 = o.x + w, z0 = o.z - w, z1 = o.z + w;
        const float y0 = o.y, y1 = o.y + o.height;
        if (x1 < lo.x || x0 > hi.x || y1 < lo.y || y0 > hi.y || z1 < lo.z || z0 > hi.z)
            continue;
        const BoxFace faces[6] = {
            {0, x0, y0, y1, z0, z1, {-1, 0, 0, o.x - w}}, {0, x1, y0, y1, z0, z1, {1, 0, 0, -o.x - w}},
            {2, z0, y0, y1, x0, x1, {0, 0, -1, o.z - w}}, {2, z1, y0, y1, x0, x1, {0, 0, 1, -o.z - w}},
            {1, y0, x0, x1, z0, z1, {0, -1, 0, o.y}},     {1, y1, x0, x1, z0, z1, {0, 1, 0, -o.y - o.height}},
        };
        for (const BoxFace& face : faces) {
            float distance = 0.0f;
            if (CrossesFace(face, from, to, distance) && distance > best) {
                best = distance;
                tree.collisionPlane = face.plane;
            }
        }
    }
    return !(best > 0.0f);
}

bool ResolvePlayerCollision(CollisionScene& scene, double position[3], const double previous[3],
                            const double probeOffset[3], bool fullPush, uint32_t& walkTimeMs)
{
    const double* o = probeOffset;
    auto moveIsFree = [&] {
        const Vec3f from{float(previous[0] + o[0]), float(previous[1] + o[1]), float(previous[2] + o[2])};
        const Vec3f to{float(position[0] + o[0]), float(position[1] + o[1]), float(position[2] + o[2])};
        return SegmentClear(scene, from, to, -1);
    };
    if (moveIsFree())
        return true;
    for (int attempt = 0; attempt < kPushAttempts; ++attempt) {
        const Plane plane = scene.tree.collisionPlane;
        const double a = plane.a, b = plane.b, c = plane.c, d = plane.d;
        double u = a * (position[0] + o[0]) + b * (position[1] + o[1]) + c * (position[2] + o[2]) + d;
        if (fullPush) {
            u *= kFullPushScale;
            position[0] -= u * a;
            position[1] -= u * b;
            position[2] -= u * c;
        } else {
            u *= kHorizontalPushScale;
            const double horizontal = std::sqrt(a * a + c * c);
            if (horizontal > 0.0) {
                position[0] -= u * a / horizontal;
                position[2] -= u * c / horizontal;
            }
        }
        if (std::fabs(plane.b) < kSteepPlaneB)
            walkTimeMs = 0;
        if (moveIsFree())
            return true;
    }
    return false;
}
