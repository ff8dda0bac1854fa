/*
 * Builds the frame's view and projection from the player, sets them on the device and keeps copies
 * in the engine. ProjectToScreen works from those copies, so SetupCamera must have run first.
 * Begin2D replaces only the device's transforms, so world points can still be projected during the
 * 2D pass.
 */
#include "game/frame/camera.h"

#include "game/core/engine.h"

#include <cmath>

namespace gfx = platform::gfx;

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kFieldOfView = 1.1219974f;
constexpr float kAspect = 1.9946620f;
constexpr float kNear = 5.0f;
constexpr float kFar = 10000.0f;
constexpr float kBirdEyeY = 2290.0f;
constexpr float kBirdTargetY = 2200.0f;

// Leaves the angle between minus and plus one full turn, not in a single 0 to 2 pi range: 7
// becomes about 0.717, while -3 stays -3.
void WrapAngle(double& angle)
{
    while (angle > kTwoPi)
        angle -= kTwoPi;
    while (angle < -kTwoPi)
        angle += kTwoPi;
}

} // namespace

void SetupCamera(Engine& e)
{
    gfx::Device& device = *e.gfx.device;
    // Begin2D turns the depth test off, so it has to be turned on again for the 3D pass.
    device.SetRenderState(gfx::RenderState::ZEnable, gfx::ZbTrue);
    device.SetRenderState(gfx::RenderState::SrcBlend, gfx::BlendOne);
    device.SetRenderState(gfx::RenderState::DestBlend, gfx::BlendZero);

    gfx::Matrix rotation =
        gfx::MatrixRotationYawPitchRoll(static_cast<float>(e.player.yaw), static_cast<float>(-e.player.pitch), 0.0f);
    gfx::Vec4 look = gfx::Vec3Transform({0, 0, 1}, rotation);
    e.playerMotion.lookDir[0] = look.x;
    e.playerMotion.lookDir[1] = look.y;
    e.playerMotion.lookDir[2] = look.z;

    WrapAngle(e.player.pitch);
    WrapAngle(e.player.yaw);

    // Once the pitch passes a quarter turn the view is upside down and up must flip with it: at
    // pitch 2.0 the cosine is about -0.42, giving -1.
    gfx::Vec3 up{0, std::cos(e.player.pitch) < 0 ? -1.0f : 1.0f, 0};
    gfx::Vec3 eye{static_cast<float>(e.player.x), static_cast<float>(e.player.y + e.player.eyeOffsetY),
                  static_cast<float>(e.player.z)};
    gfx::Vec3 target{eye.x + look.x, eye.y + look.y, eye.z + look.z};
    if (Setup().birdView) {
        eye = {static_cast<float>(e.player.x), kBirdEyeY, static_cast<float>(e.player.z)};
        // The target is 90 units below the eye and at most 1 to the side, so the view points
        // almost straight down and look only decides which way the picture is turned.
        target = {eye.x + look.x, kBirdTargetY, eye.z + look.z};
        up = {0, 1, 0};
    }
    e.viewMatrix = gfx::MatrixLookAtLH(eye, target, up);
    device.SetTransform(gfx::TransformState::View, e.viewMatrix);
    e.projMatrix = gfx::MatrixPerspectiveFovLH(kFieldOfView, kAspect, kNear, kFar);
    device.SetTransform(gfx::TransformState::Projection, e.projMatrix);
    e.worldMatrix = gfx::MatrixIdentity();
}

ScreenPoint ProjectToScreen(const Engine& e, float x, float y, float z)
{
    const float halfW = static_cast<float>(Setup().screenWidth / 2);
    const float halfH = static_cast<float>(Setup().screenHeight / 2);
    gfx::Matrix toPixels = gfx::MatrixIdentity();
    toPixels.m[0][0] = halfW;
    toPixels.m[1][1] = -halfH;
    // The shift sits in the translation row, so it is multiplied by w and survives the division
    // below. At 800 x 600, a point with x/w and y/w both 0.5 lands on pixel 600, 150.
    toPixels.m[3][0] = halfW;
    toPixels.m[3][1] = halfH;
    gfx::Matrix m = gfx::MatrixMultiply(
        gfx::MatrixMultiply(gfx::MatrixMultiply(e.worldMatrix, e.viewMatrix), e.projMatrix), toPixels);
    gfx::Vec4 p = gfx::Vec3Transform({x, y, z}, m);
    return {p.x / p.w, p.y / p.w};
}

void Begin2D(Engine& e)
{
    gfx::Device& device = *e.gfx.device;
    const float w = static_cast<float>(Setup().screenWidth);
    const float h = static_cast<float>(Setup().screenHeight);
    device.SetTransform(gfx::TransformState::Projection, gfx::MatrixOrthoLH(w, h, 0.0f, 1.0f));
    device.SetTransform(gfx::TransformState::World, gfx::MatrixIdentity());
    device.SetTransform(gfx::TransformState::View, gfx::MatrixIdentity());
    device.SetRenderState(gfx::RenderState::ZEnable, gfx::ZbFalse);
}
