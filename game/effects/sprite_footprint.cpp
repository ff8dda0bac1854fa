#include "game/effects/sprite_footprint.h"

#include <algorithm>
#include <cmath>

namespace gfx = platform::gfx;

namespace {

// A quad counts as out of view only beyond a view this much wider (and a near plane this much nearer).
constexpr float kViewMargin = 0.01f;

// Projection terms that must be zero for a plain perspective: no skew, no off-centre shift, w from
// view depth alone.
bool PlainPerspective(const gfx::Matrix& p)
{
    const float zeroTerms[] = {p.m[0][1], p.m[0][3], p.m[1][0], p.m[1][3], p.m[2][0],
                               p.m[2][1], p.m[3][0], p.m[3][1], p.m[3][3]};
    return std::all_of(std::begin(zeroTerms), std::end(zeroTerms), [](float v) { return v == 0.0f; }) &&
           p.m[2][3] > 0.0f && p.m[0][0] != 0.0f && p.m[1][1] != 0.0f && p.m[2][2] > 0.0f;
}

gfx::Vec3 Minus(const gfx::Vec3& a, const gfx::Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

void ToView(const SpriteView& view, const float corners[4][3], gfx::Vec3 (&out)[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = gfx::Vec3TransformCoord({corners[i][0], corners[i][1], corners[i][2]}, view.worldView);
}

} // namespace

SpriteView SpriteViewOf(const gfx::Matrix& world, const gfx::Matrix& view, const gfx::Matrix& projection,
                        const gfx::Viewport& viewport)
{
    SpriteView v;
    v.worldView = gfx::MatrixMultiply(world, view);
    if (!PlainPerspective(projection) || viewport.width == 0 || viewport.height == 0)
        return v;
    // Normalised x is x p00 / (z p23): the view's edge lies at x = z p23 / p00, and a pixel spans
    // 2 / width of it. Clip depth z p22 + p32 is 0 at the near plane.
    const float w = projection.m[2][3];
    v.acrossPerDepth = w / std::fabs(projection.m[0][0]);
    v.upPerDepth = w / std::fabs(projection.m[1][1]);
    v.nearDepth = -projection.m[3][2] / projection.m[2][2];
    v.pixelAtUnitDepth = std::max(2.0f * v.acrossPerDepth / static_cast<float>(viewport.width),
                                  2.0f * v.upPerDepth / static_cast<float>(viewport.height));
    return v;
}

namespace {

// A step of one pixel (e on the plane at depth 1) moves the point seen on a plane at distance h
// from the eye by at most |e| r z / h, r being the point's distance from the eye and z its depth
// (the derivative of the ray's hit point is h (e (n.d) - d (n.e)) / (n.d)^2, no longer than
// |e| |d| h / (n.d)^2). Over the quad r and z are largest at corners.
bool MagnifiedInView(const SpriteView& view, const gfx::Vec3 (&c)[4], float texels)
{
    if (view.pixelAtUnitDepth <= 0.0f || texels <= 0.0f)
        return false;
    float farthest = 0.0f, deepest = 0.0f;
    for (const gfx::Vec3& p : c) {
        farthest = std::max(farthest, gfx::Vec3Length(p));
        deepest = std::max(deepest, p.z);
    }
    const gfx::Vec3 across = Minus(c[1], c[0]), up = Minus(c[2], c[0]);
    const gfx::Vec3 normal = gfx::Vec3Normalize(gfx::Vec3Cross(across, up));
    const float planeDistance = std::fabs(gfx::Vec3Dot(normal, c[0]));
    const float texel = std::min(gfx::Vec3Length(across), gfx::Vec3Length(up)) / texels;
    if (!(planeDistance > 0.0f) || !(deepest > 0.0f) || !(texel > 0.0f))
        return false;
    return kSpritePixelsPerTexel * view.pixelAtUnitDepth * farthest * deepest <= planeDistance * texel;
}

bool OutOfViewInView(const SpriteView& view, const gfx::Vec3 (&c)[4])
{
    if (view.pixelAtUnitDepth <= 0.0f)
        return false;
    // How far each corner lies beyond each edge (positive: outside).
    auto allBeyond = [&c](auto&& beyond) {
        return std::all_of(std::begin(c), std::end(c), [&beyond](const gfx::Vec3& p) { return beyond(p) > 0.0f; });
    };
    const float near = view.nearDepth * (1.0f - kViewMargin);
    const float across = view.acrossPerDepth * (1.0f + kViewMargin), up = view.upPerDepth * (1.0f + kViewMargin);
    return allBeyond([near](const gfx::Vec3& p) { return near - p.z; }) ||
           allBeyond([across](const gfx::Vec3& p) { return p.x - across * p.z; }) ||
           allBeyond([across](const gfx::Vec3& p) { return -p.x - across * p.z; }) ||
           allBeyond([up](const gfx::Vec3& p) { return p.y - up * p.z; }) ||
           allBeyond([up](const gfx::Vec3& p) { return -p.y - up * p.z; });
}

} // namespace

bool SpriteMagnified(const SpriteView& view, const float corners[4][3], float texels)
{
    gfx::Vec3 c[4];
    ToView(view, corners, c);
    return MagnifiedInView(view, c, texels);
}

bool SpriteOutOfView(const SpriteView& view, const float corners[4][3])
{
    gfx::Vec3 c[4];
    ToView(view, corners, c);
    return OutOfViewInView(view, c);
}

bool SpriteDrawsTopLevelOnly(const SpriteView& view, const float corners[4][3], float texels)
{
    gfx::Vec3 c[4];
    ToView(view, corners, c);
    return MagnifiedInView(view, c, texels) || OutOfViewInView(view, c);
}
