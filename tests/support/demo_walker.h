#pragma once
// Input for walking a demo level with fights, made from the engine's state frame by frame.

#include "game/core/engine.h"
#include "platform/input.h"
#include "platform/key_codes.h"

#include <cmath>

// Forward, turning away when the walk stalls, a shot every few frames and now and then a jump
// and a strafe: the level's polygons, the effects, the objects and the HUD all get their turn.
class DemoWalker {
public:
    platform::ScriptedFrame Next(const Engine& e, int frame)
    {
        platform::ScriptedFrame f;
        const double moved = std::hypot(e.player.x - lastX_, e.player.z - lastZ_);
        lastX_ = e.player.x;
        lastZ_ = e.player.z;
        stalled_ = moved < 1.0 ? stalled_ + 1 : 0;
        if (stalled_ >= 3 && turning_ == 0)
            turning_ = 12;
        f.Key(dik::kUp);
        if (turning_ > 0) {
            --turning_;
            f.Move(40, 0);
        } else if (frame % 80 < 10) {
            f.Move(frame / 80 % 2 ? -12 : 12, frame % 80 < 5 ? 3 : -3);
        }
        if (frame % 7 == 0)
            f.Button(0);
        if (frame % 150 == 75)
            f.Key(dik::kLShift);
        if (frame % 200 > 170)
            f.Key(dik::kRight);
        return f;
    }

private:
    double lastX_ = 0, lastZ_ = 0;
    int stalled_ = 0;
    int turning_ = 0;
};
