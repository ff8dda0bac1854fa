#pragma once
// What shots and explosions need of the level objects.

#include <cstdint>

class Engine;

struct ObjectTarget {
    bool alive = false;
    int32_t part = 0;
    float x = 0, y = 0, z = 0;
    uint32_t life = 0;
    // The object's current event is the idle one ("nicnapraci").
    bool idle = false;
};

int ObjectTargetCount(const Engine& engine);
ObjectTarget ObjectTargetOf(const Engine& engine, int index);
// Sets the object's life.
void SetObjectLife(Engine& engine, int index, uint32_t life);
// Raises the named event on the object and, when it started, begins its first step; true when it
// started. "ostrazitost" also sets the alert timer to 10 s.
bool RaiseObjectEvent(Engine& engine, int index, const char* event);
