/*
 * Builds and combines 4x4 transforms for row vectors, and applies them to points and directions.
 * The builders start from a default Matrix, which is the identity, and overwrite just the cells
 * that differ, so changing that default would break them. The functions keep no state and return
 * their results by value.
 */
#include "platform/gfx/matrix.h"

#include <cmath>

namespace platform::gfx {

Matrix MatrixIdentity() { return Matrix{}; }

Matrix MatrixMultiply(const Matrix& a, const Matrix& b)
{
    Matrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
        }
    }
    return r;
}

Matrix MatrixTranslation(float x, float y, float z)
{
    Matrix r;
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Matrix MatrixScaling(float x, float y, float z)
{
    Matrix r;
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

Matrix MatrixRotationX(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix r;
    r.m[1][1] = c;
    // At a quarter turn c is 0 and s is 1, so row 1 becomes (0, 0, 1): +Y turns to +Z.
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

Matrix MatrixRotationY(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix r;
    r.m[0][0] = c;
    // The sine signs sit the other way round than for X and Z, because the cycle runs from Z to X:
    // a quarter turn takes +Z to +X.
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

Matrix MatrixRotationZ(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix r;
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll)
{
    // With row vectors the leftmost factor acts first, hence roll, pitch, yaw from left to right.
    return MatrixMultiply(MatrixMultiply(MatrixRotationZ(roll), MatrixRotationX(pitch)), MatrixRotationY(yaw));
}

Matrix MatrixLookAtLH(const Vec3& eye, const Vec3& target, const Vec3& up)
{
    const Vec3 zAxis = Vec3Normalize({target.x - eye.x, target.y - eye.y, target.z - eye.z});
    // up need not be perpendicular to the view direction, but must not be parallel to it: the
    // cross product would be zero, stay zero when normalised, and flatten x and y.
    const Vec3 xAxis = Vec3Normalize(Vec3Cross(up, zAxis));
    const Vec3 yAxis = Vec3Cross(zAxis, xAxis);
    Matrix r;
    r.m[0][0] = xAxis.x;
    r.m[0][1] = yAxis.x;
    r.m[0][2] = zAxis.x;
    r.m[0][3] = 0.0f;
    r.m[1][0] = xAxis.y;
    r.m[1][1] = yAxis.y;
    r.m[1][2] = zAxis.y;
    r.m[1][3] = 0.0f;
    r.m[2][0] = xAxis.z;
    r.m[2][1] = yAxis.z;
    r.m[2][2] = zAxis.z;
    r.m[2][3] = 0.0f;
    // Moves the eye to the origin, measured along the camera's own axes.
    r.m[3][0] = -Vec3Dot(xAxis, eye);
    r.m[3][1] = -Vec3Dot(yAxis, eye);
    r.m[3][2] = -Vec3Dot(zAxis, eye);
    r.m[3][3] = 1.0f;
    return r;
}

Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar)
{
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    const float xScale = yScale / aspect;
    Matrix r;
    r.m[0][0] = xScale;
    r.m[1][1] = yScale;
    // With zNear 1 and zFar 101 this is 1.01 and m[3][2] is -1.01: z = 1 gives 0 / 1 = 0, and z =
    // 101 gives 101 / 101 = 1.
    r.m[2][2] = zFar / (zFar - zNear);
    // Copies view z into w, so that the later division by w shrinks distant points.
    r.m[2][3] = 1.0f;
    r.m[3][2] = -zNear * zFar / (zFar - zNear);
    r.m[3][3] = 0.0f;
    return r;
}

Matrix MatrixOrthoLH(float width, float height, float zNear, float zFar)
{
    Matrix r;
    r.m[0][0] = 2.0f / width;
    r.m[1][1] = 2.0f / height;
    r.m[2][2] = 1.0f / (zFar - zNear);
    // With planes 1 and 5 the scale is 0.25 and this offset -0.25, so z = 1 maps to 0 and z = 5 to
    // 1.
    r.m[3][2] = zNear / (zNear - zFar);
    return r;
}

Vec4 Vec3Transform(const Vec3& v, const Matrix& m)
{
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2],
            v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3]};
}

Vec3 Vec3TransformCoord(const Vec3& v, const Matrix& m)
{
    const Vec4 t = Vec3Transform(v, m);
    // A point with w = 0 has no finite projection; it is returned undivided rather than as
    // infinities.
    if (t.w == 0.0f)
        return {t.x, t.y, t.z};
    return {t.x / t.w, t.y / t.w, t.z / t.w};
}

Vec3 Vec3TransformNormal(const Vec3& v, const Matrix& m)
{
    // The result is not normalised again, so a scaling matrix changes the length of a direction.
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

float Vec3Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 Vec3Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Vec3Length(const Vec3& v) { return std::sqrt(Vec3Dot(v, v)); }

Vec3 Vec3Normalize(const Vec3& v)
{
    const float len = Vec3Length(v);
    // Avoids 0 / 0, which would spread NaN through whatever is built from the result.
    if (len == 0.0f)
        return {0.0f, 0.0f, 0.0f};
    return {v.x / len, v.y / len, v.z / len};
}

} // namespace platform::gfx
