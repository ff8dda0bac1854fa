#pragma once
// Vectors and 4x4 matrices in the device's conventions: row vectors (v * M), left-handed
// coordinates, projections that map depth to 0..1. Everything is single precision, computed the way
// the classic helper library computes it, so results match it to float rounding.

namespace platform::gfx {

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    // Component 0, 1 or 2: x, y, z.
    float& operator[](int axis) { return axis == 0 ? x : axis == 1 ? y : z; }
    float operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }
};

struct Vec4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

// m[row][column]; a point (x, y, z, 1) times the matrix: row 3 holds the translation.
struct Matrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

Matrix MatrixIdentity();
// a * b: transforming by the result is transforming by a, then by b.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
Matrix MatrixTranslation(float x, float y, float z);
Matrix MatrixScaling(float x, float y, float z);
// Rotations by an angle in radians, clockwise when looking along the positive axis towards the origin
// (left-handed).
Matrix MatrixRotationX(float angle);
Matrix MatrixRotationY(float angle);
Matrix MatrixRotationZ(float angle);
// Roll about Z first, then pitch about X, then yaw about Y.
Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll);
// View matrix of a camera at eye looking at target, up giving the vertical.
Matrix MatrixLookAtLH(const Vec3& eye, const Vec3& target, const Vec3& up);
// Perspective projection: vertical field of view in radians, aspect = width / height, near and far
// planes at zNear and zFar (depth 0 at near, 1 at far).
Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
// Orthographic projection of a width x height box centred on the origin, depth zNear..zFar -> 0..1.
Matrix MatrixOrthoLH(float width, float height, float zNear, float zFar);

// (v, 1) * m, all four components.
Vec4 Vec3Transform(const Vec3& v, const Matrix& m);
// (v, 1) * m divided by the resulting w.
Vec3 Vec3TransformCoord(const Vec3& v, const Matrix& m);
// (v, 0) * m: directions, no translation.
Vec3 Vec3TransformNormal(const Vec3& v, const Matrix& m);

float Vec3Dot(const Vec3& a, const Vec3& b);
Vec3 Vec3Cross(const Vec3& a, const Vec3& b);
float Vec3Length(const Vec3& v);
// The unit vector of v; the zero vector stays zero.
Vec3 Vec3Normalize(const Vec3& v);

} // namespace platform::gfx
