// The test that tells a sprite magnified all over (every texel at least 1.5 pixels wide) against
// the footprint measured on the screen, and the test that tells a sprite out of view.

#include "game/effects/sprite_footprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace gfx = platform::gfx;

namespace {

constexpr float kFov = 1.1219974f; // the game's camera
constexpr float kAspect = 1.994662f;
constexpr float kNear = 5.0f;
constexpr float kTexels = 62.0f; // an atlas cell of a 256-texel atlas, half a texel inset on each side

gfx::Viewport Band(uint32_t width, uint32_t height)
{
    gfx::Viewport v;
    v.width = width;
    v.height = height;
    return v;
}

// The camera at the origin turned by yaw (about y) and pitch (positive: up).
struct Camera {
    float yaw = 0.0f, pitch = 0.0f;
    gfx::Viewport viewport = Band(1024, 576);

    gfx::Vec3 Forward() const
    {
        return {std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw)};
    }
    gfx::Matrix View() const { return gfx::MatrixLookAtLH({0, 0, 0}, Forward(), {0, 1, 0}); }
    gfx::Matrix Projection() const { return gfx::MatrixPerspectiveFovLH(kFov, kAspect, kNear, 10000.0f); }
    SpriteView Sprites() const { return SpriteViewOf(gfx::MatrixIdentity(), View(), Projection(), viewport); }

    // The pixel where a world point lands (x right, y down), in double precision.
    void Pixel(const double p[3], double& x, double& y) const
    {
        const gfx::Matrix m = gfx::MatrixMultiply(View(), Projection());
        double c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = p[0] * m.m[0][k] + p[1] * m.m[1][k] + p[2] * m.m[2][k] + m.m[3][k];
        x = (c[0] / c[3] + 1.0) * 0.5 * viewport.width;
        y = (1.0 - c[1] / c[3]) * 0.5 * viewport.height;
    }
    double Depth(const double p[3]) const
    {
        const gfx::Vec3 f = Forward();
        return p[0] * f.x + p[1] * f.y + p[2] * f.z;
    }
};

// An upright quad of half size s centred at `centre`, turned by `facing` about y, with the corners
// in the particle pass's order.
struct Quad {
    float corners[4][3];

    Quad(const gfx::Vec3& centre, float s, float facing)
    {
        const float rx = std::cos(facing) * s, rz = -std::sin(facing) * s;
        const float c[4][3] = {{centre.x + rx, centre.y - s, centre.z + rz},
                               {centre.x - rx, centre.y - s, centre.z - rz},
                               {centre.x + rx, centre.y + s, centre.z + rz},
                               {centre.x - rx, centre.y + s, centre.z - rz}};
        std::copy(&c[0][0], &c[0][0] + 12, &corners[0][0]);
    }

    void At(double a, double b, double p[3]) const
    {
        for (int k = 0; k < 3; ++k)
            p[k] = corners[0][k] + a * (corners[1][k] - corners[0][k]) + b * (corners[2][k] - corners[0][k]);
    }
};

// The fewest pixels a texel step covers in any direction, over a grid of the quad's points in front
// of the near plane: the smaller singular value of d(pixel) / d(texel).
double FewestPixelsPerTexel(const Camera& camera, const Quad& quad)
{
    double fewest = 1e30;
    const int n = 16;
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= n; ++j) {
            const double a = double(i) / n, b = double(j) / n, h = 1e-3 / kTexels;
            double p[3];
            quad.At(a, b, p);
            if (camera.Depth(p) < kNear)
                continue;
            double j00, j10, j01, j11, x0, y0, x1, y1;
            double q0[3], q1[3];
            quad.At(a - h, b, q0);
            quad.At(a + h, b, q1);
            camera.Pixel(q0, x0, y0);
            camera.Pixel(q1, x1, y1);
            j00 = (x1 - x0) / (2e-3);
            j10 = (y1 - y0) / (2e-3);
            quad.At(a, b - h, q0);
            quad.At(a, b + h, q1);
            camera.Pixel(q0, x0, y0);
            camera.Pixel(q1, x1, y1);
            j01 = (x1 - x0) / (2e-3);
            j11 = (y1 - y0) / (2e-3);
            // Singular values of [[j00 j01] [j10 j11]].
            const double t = j00 * j00 + j01 * j01 + j10 * j10 + j11 * j11;
            const double d = std::fabs(j00 * j11 - j01 * j10);
            const double smallest = std::sqrt(std::max(0.0, (t - std::sqrt(std::max(0.0, t * t - 4 * d * d))) / 2));
            fewest = std::min(fewest, smallest);
        }
    }
    return fewest;
}

gfx::Vec3 Ahead(const Camera& camera, float distance, float right = 0.0f, float up = 0.0f)
{
    const gfx::Vec3 f = camera.Forward();
    const gfx::Vec3 r = gfx::Vec3Normalize(gfx::Vec3Cross({0, 1, 0}, f));
    const gfx::Vec3 u = gfx::Vec3Cross(f, r);
    return {f.x * distance + r.x * right + u.x * up, f.y * distance + r.y * right + u.y * up,
            f.z * distance + r.z * right + u.z * up};
}

TEST(SpriteFootprintTest, APixelAtUnitDepthFromThePerspectiveAndTheViewport)
{
    const Camera camera;
    // Across: 2 tan(fov/2) aspect / 1024 beats up: 2 tan(fov/2) / 576 (the aspect is wider than 16:9).
    EXPECT_NEAR(camera.Sprites().pixelAtUnitDepth, 2.0 * std::tan(kFov / 2) * kAspect / 1024, 1e-7);
    const gfx::Matrix none[] = {gfx::MatrixIdentity(), gfx::MatrixOrthoLH(640, 480, 0, 1)};
    for (const gfx::Matrix& projection : none)
        EXPECT_EQ(SpriteViewOf(gfx::MatrixIdentity(), camera.View(), projection, camera.viewport).pixelAtUnitDepth,
                  0.0f);
    EXPECT_EQ(SpriteViewOf(gfx::MatrixIdentity(), camera.View(), camera.Projection(), Band(0, 0)).pixelAtUnitDepth,
              0.0f);
    const Quad nearQuad(Ahead(camera, 10.0f), 24.0f, 0.0f);
    EXPECT_FALSE(SpriteMagnified(SpriteView{}, nearQuad.corners, kTexels)) << "no view, nothing magnified";
}

TEST(SpriteFootprintTest, MagnifiedSpritesShowEveryTexelAtLeastOneAndAHalfPixelsWide)
{
    struct Case {
        const char* what;
        float yaw, pitch, distance, right, up, size, facing; // facing relative to the camera's yaw
        bool magnified;
    };
    const Case cases[] = {
        {"face on inside the light column", 0.3f, 0.0f, 10.0f, 0.0f, 0.0f, 24.0f, 0.0f, true},
        {"face on, nearer than its own size, off to the side", 0.0f, 0.0f, 6.0f, 15.0f, 10.0f, 26.0f, 0.0f, true},
        {"face on at 100 units", 1.0f, 0.0f, 100.0f, 20.0f, -10.0f, 26.0f, 0.0f, true},
        {"looking up at a sprite overhead", 0.0f, 0.7f, 40.0f, 0.0f, 5.0f, 20.0f, 0.0f, true},
        {"face on at 200 units, texels 1.7 pixels wide", 0.5f, 0.0f, 200.0f, 0.0f, 0.0f, 26.0f, 0.0f, true},
        {"face on at 260 units, texels 1.3 pixels wide", 0.5f, 0.0f, 260.0f, 0.0f, 0.0f, 26.0f, 0.0f, false},
        {"small and far", 0.0f, 0.0f, 2000.0f, 0.0f, 0.0f, 24.0f, 0.0f, false},
        {"seen almost edge on", 0.0f, 0.0f, 50.0f, 0.0f, 0.0f, 20.0f, 1.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Camera camera;
        camera.yaw = c.yaw;
        camera.pitch = c.pitch;
        const Quad quad(Ahead(camera, c.distance, c.right, c.up), c.size, c.yaw + c.facing);
        const bool magnified = SpriteMagnified(camera.Sprites(), quad.corners, kTexels);
        EXPECT_EQ(magnified, c.magnified);
        if (magnified) {
            EXPECT_GE(FewestPixelsPerTexel(camera, quad), kSpritePixelsPerTexel);
        }
    }

    // Cameras and sprites all around, at both frame sizes: never magnified where a texel shows
    // narrower than 1.5 pixels.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(-3.1f, 3.1f), pitch(-1.2f, 1.2f), unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> distance(kNear, 300.0f), size(1.0f, 70.0f);
    int magnified = 0;
    for (int i = 0; i < 4000; ++i) {
        Camera camera;
        camera.yaw = angle(random);
        camera.pitch = pitch(random);
        camera.viewport = i % 2 ? Band(640, 360) : Band(1024, 576);
        const float d = distance(random);
        const Quad quad(Ahead(camera, d, d * unit(random), d * 0.6f * unit(random)), size(random),
                        camera.yaw + 0.8f * unit(random));
        if (!SpriteMagnified(camera.Sprites(), quad.corners, kTexels))
            continue;
        ++magnified;
        const double fewest = FewestPixelsPerTexel(camera, quad);
        if (fewest < 1e29) { // some of the quad in front of the near plane
            ASSERT_GE(fewest, kSpritePixelsPerTexel) << "case " << i;
        }
    }
    EXPECT_GT(magnified, 400) << "the test leaves out most sprites that it could take";
}

TEST(SpriteFootprintTest, OutOfViewBeyondAnEdgeOrBeforeTheNearPlane)
{
    Camera camera;
    camera.yaw = 0.5f;
    const SpriteView view = camera.Sprites();
    struct Case {
        const char* what;
        gfx::Vec3 centre;
        float size, turn;
        bool out;
    };
    const Case cases[] = {
        {"straight ahead", Ahead(camera, 100.0f), 20.0f, 0.0f, false},
        {"behind the camera", Ahead(camera, -100.0f), 20.0f, 0.0f, true},
        {"between the eye and the near plane", Ahead(camera, 4.0f), 3.0f, 0.0f, true},
        {"turned across the near plane", Ahead(camera, 4.0f), 3.0f, 1.2f, false},
        {"far to the left", Ahead(camera, 100.0f, -400.0f), 20.0f, 0.0f, true},
        {"over the left edge", Ahead(camera, 100.0f, -125.0f), 20.0f, 0.0f, false},
        {"far to the right", Ahead(camera, 100.0f, 400.0f), 20.0f, 0.0f, true},
        {"high above", Ahead(camera, 100.0f, 0.0f, 200.0f), 20.0f, 0.0f, true},
        {"over the bottom edge", Ahead(camera, 100.0f, 0.0f, -70.0f), 20.0f, 0.0f, false},
        {"far below", Ahead(camera, 100.0f, 0.0f, -200.0f), 20.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        const Quad quad(c.centre, c.size, camera.yaw + c.turn);
        EXPECT_EQ(SpriteOutOfView(view, quad.corners), c.out) << c.what;
    }
    const Quad behind(Ahead(camera, -100.0f), 20.0f, camera.yaw);
    EXPECT_FALSE(SpriteOutOfView(SpriteView{}, behind.corners)) << "no view, nothing out of it";
}

} // namespace
