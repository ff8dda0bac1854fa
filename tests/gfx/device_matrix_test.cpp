// Matrix helpers against values worked out by hand from the classic definitions.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/gfx/matrix.h"

using namespace platform::gfx;

namespace {

// Compares entry by entry, so a failure names its row and column. Points are row vectors here,
// which puts translation in the last row.
void ExpectMatrix(const Matrix& got, const float (&want)[4][4], float tolerance = 1e-5f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got.m[r][c], want[r][c], tolerance) << "row " << r << " col " << c;
}

TEST(DeviceMatrix, LookAtLHMovesTheEyeToTheOriginLookingDownZ)
{
    // Eye at (1, 2, 3) looking along -x: the camera's z axis is (-1, 0, 0), x axis = up x z = (0, 0, 1).
    const Matrix v = MatrixLookAtLH({1, 2, 3}, {0, 2, 3}, {0, 1, 0});
    // The camera axes stand in the columns. The last row is minus the eye dotted with each axis:
    // -3 for x, -2 for y, and -(1 * -1) = 1 for z.
    const float want[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {-3, -2, 1, 1}};
    ExpectMatrix(v, want);
    // Its z comes out as -4 * -1 + 1 = 5, the distance from the eye.
    const Vec3 ahead = Vec3TransformCoord({-4, 2, 3}, v); // 5 units in front of the eye
    EXPECT_NEAR(ahead.x, 0, 1e-5f);
    EXPECT_NEAR(ahead.y, 0, 1e-5f);
    EXPECT_NEAR(ahead.z, 5, 1e-5f);
}

TEST(DeviceMatrix, PerspectiveFovLHMapsNearToZeroAndFarToOne)
{
    // A vertical field of view of 90 degrees gives a y scale of cot(45) = 1, and the aspect ratio
    // of 2 halves it for x.
    const Matrix p = MatrixPerspectiveFovLH(1.5707964f, 2.0f, 5.0f, 10000.0f);
    EXPECT_NEAR(p.m[0][0], 0.5f, 1e-6f);
    EXPECT_NEAR(p.m[1][1], 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(p.m[2][2], 10000.0f / 9995.0f);
    // This entry copies the view-space z into w, and Vec3TransformCoord divides by that w.
    EXPECT_FLOAT_EQ(p.m[2][3], 1.0f);
    EXPECT_FLOAT_EQ(p.m[3][2], -5.0f * 10000.0f / 9995.0f);
    EXPECT_FLOAT_EQ(p.m[3][3], 0.0f);
    // At z = 5 the scaled z and the offset in row 3 cancel to 0. At z = 10000 they leave 10000,
    // which divided by w = 10000 is 1.
    EXPECT_NEAR(Vec3TransformCoord({0, 0, 5}, p).z, 0.0f, 1e-6f);
    EXPECT_NEAR(Vec3TransformCoord({0, 0, 10000}, p).z, 1.0f, 1e-6f);
    // A point on the top edge of the field of view lands on y = 1.
    EXPECT_NEAR(Vec3TransformCoord({0, 50, 50}, p).y, 1.0f, 1e-5f);
}

TEST(DeviceMatrix, OrthoLHMapsTheScreenBoxToTheCube)
{
    const Matrix o = MatrixOrthoLH(1024, 768, 0, 1);
    const float want[4][4] = {{2.0f / 1024, 0, 0, 0}, {0, 2.0f / 768, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // The scales are only about 0.002, so the default tolerance would be too coarse for them.
    ExpectMatrix(o, want, 1e-7f);
    // The box is centred on the origin: -512 * 2 / 1024 = -1 and 384 * 2 / 768 = 1, while z passes
    // through unchanged.
    const Vec3 corner = Vec3TransformCoord({-512, 384, 1}, o);
    EXPECT_FLOAT_EQ(corner.x, -1.0f);
    EXPECT_FLOAT_EQ(corner.y, 1.0f);
    EXPECT_FLOAT_EQ(corner.z, 1.0f);
}

struct RotationCase {
    const char* name;
    Matrix matrix;
    Vec3 in, out;
};

TEST(DeviceMatrix, RotationsTurnClockwiseLookingDownTheAxis)
{
    // A quarter turn takes one axis exactly onto another, so a wrong direction shows up as a
    // flipped sign.
    const float q = 1.5707964f;
    const RotationCase cases[] = {
        {"x", MatrixRotationX(q), {0, 1, 0}, {0, 0, 1}},
        {"y", MatrixRotationY(q), {0, 0, 1}, {1, 0, 0}},
        {"z", MatrixRotationZ(q), {1, 0, 0}, {0, 1, 0}},
        // Yaw only: the view direction (0, 0, 1) turns towards +x.
        {"yaw", MatrixRotationYawPitchRoll(q, 0, 0), {0, 0, 1}, {1, 0, 0}},
        // Pitch only: (0, 0, 1) turns down to -y.
        {"pitch", MatrixRotationYawPitchRoll(0, q, 0), {0, 0, 1}, {0, -1, 0}},
        {"translation_ignored_by_normals", MatrixTranslation(5, 6, 7), {1, 2, 3}, {1, 2, 3}},
        {"scaling", MatrixScaling(2, 3, 4), {1, 1, 1}, {2, 3, 4}},
    };
    for (const RotationCase& c : cases) {
        const Vec3 got = Vec3TransformNormal(c.in, c.matrix);
        EXPECT_NEAR(got.x, c.out.x, 1e-6f) << c.name;
        EXPECT_NEAR(got.y, c.out.y, 1e-6f) << c.name;
        EXPECT_NEAR(got.z, c.out.z, 1e-6f) << c.name;
    }
}

TEST(DeviceMatrix, YawPitchRollIsRollThenPitchThenYaw)
{
    // Three different non-zero angles, so that a swapped order or a mixed-up argument changes the
    // result.
    const Matrix a = MatrixRotationYawPitchRoll(0.3f, -0.7f, 1.1f);
    const Matrix b =
        MatrixMultiply(MatrixMultiply(MatrixRotationZ(1.1f), MatrixRotationX(-0.7f)), MatrixRotationY(0.3f));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-6f);
}

TEST(DeviceMatrix, MultiplyAppliesTheLeftMatrixFirst)
{
    // Scaling first gives x = 1 * 2 + 1 = 3; the opposite order would give (1 + 1) * 2 = 4.
    const Matrix m = MatrixMultiply(MatrixScaling(2, 2, 2), MatrixTranslation(1, 0, 0));
    const Vec3 p = Vec3TransformCoord({1, 1, 1}, m);
    EXPECT_FLOAT_EQ(p.x, 3.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    // Vec3Transform returns w as well, and a matrix of only scaling and translation leaves it at
    // 1.
    const Vec4 h = Vec3Transform({1, 1, 1}, m);
    EXPECT_FLOAT_EQ(h.w, 1.0f);
}

} // namespace
