/*
 * Answers whether a segment passes through a BSP tree unblocked, by splitting it at each plane it
 * crosses and testing the nearer part first. The recursion carries the last splitting plane along
 * and leaves the blocking one in collisionPlane. Two helpers compare planes and place points close
 * to them.
 */
#include "tests/world/plain_sight.h"

#include <cmath>
#include <cstring>

bool PlainSight::Test(int32_t node, const Vec3f& o, const Vec3f& s, const Vec3f& e)
{
    // Node 0 starts a new query, so the planes of the previous one are cleared.
    if (node == 0)
        collisionPlane = clipPlane = Plane{};
    const BspNode& n = nodes_[std::size_t(node)];
    const float ds = n.plane.ValueAt(s), de = n.plane.ValueAt(e);
    if (ds > -0.01f && de > -0.01f)
        return n.frontIsLeaf || Test(n.front, o, s, e);
    if (ds < -0.01f && de < -0.01f) {
        if (n.back >= 0)
            return Test(n.back, o, s, e);
        // An already recorded plane is replaced when the splitting plane lies nearer to the
        // origin.
        if (collisionPlane.IsZero() || std::abs(collisionPlane.ValueAt(o)) > std::abs(clipPlane.ValueAt(o)))
            collisionPlane = clipPlane;
        return false;
    }
    if (n.back < 0) {
        collisionPlane = n.plane;
        return false;
    }
    const Plane saved = clipPlane;
    clipPlane = n.plane;
    const Plane& p = n.plane;
    // With distances 3 and -1 this gives t = 0.75.
    const float t =
        -(p.a * s.x + p.b * s.y + p.c * s.z + p.d) / (p.a * (e.x - s.x) + p.b * (e.y - s.y) + p.c * (e.z - s.z));
    const Vec3f i{s.x + t * (e.x - s.x), s.y + t * (e.y - s.y), s.z + t * (e.z - s.z)};
    const bool startsInFront = ds > -0.01f && de < -0.01f;
    if (n.frontIsLeaf) {
        if (!(startsInFront ? Test(n.back, o, i, e) : Test(n.back, o, s, i)))
            return false;
    } else if (!Test(startsInFront ? n.front : n.back, o, s, i) || !Test(startsInFront ? n.back : n.front, o, i, e)) {
        return false;
    }
    clipPlane = saved;
    return true;
}

// Unlike a float comparison, this tells 0 from -0.
bool SameBits(const Plane& p, const Plane& q) { return std::memcmp(&p, &q, sizeof p) == 0; }

Vec3f OntoANodePlane(Vec3f p, std::span<const BspNode> nodes, Random15& random)
{
    static constexpr float kOffsets[] = {0, -0.01f, 0.01f, -0.005f, -0.015f, -0.02f, 0.005f};
    const Plane& plane = nodes[std::size_t(random.Next()) % nodes.size()].plane;
    const float offset = kOffsets[random.Next() % 7];
    float* axis[3] = {&p.x, &p.y, &p.z};
    const float n[3] = {plane.a, plane.b, plane.c};
    int k = 0;
    for (int j = 1; j < 3; ++j)
        if (std::abs(n[j]) > std::abs(n[k]))
            k = j;
    // Without any non-zero coefficient the division below is impossible, so the point stays put.
    if (n[k] == 0)
        return p;
    *axis[k] = 0;
    *axis[k] = (offset - plane.ValueAt(p)) / n[k];
    return p;
}
