#pragma once
// The camera of a frame of play, the projection of world points to the screen and the switch to
// the 2D pass.

class Engine;

struct ScreenPoint {
    float x = 0;
    float y = 0;
};

// View and projection from the player's position and angles; sets lookDir and wraps the angles
// (the wrap takes effect from the next frame).
void SetupCamera(Engine& engine);
// The screen pixel of a world point with the frame's matrices (points behind the camera are not
// rejected; callers test visibility first).
ScreenPoint ProjectToScreen(const Engine& engine, float x, float y, float z);
// Orthographic projection of the W x H layout, identity world and view, no depth test.
void Begin2D(Engine& engine);
