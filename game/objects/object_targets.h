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
// Sets the object's life (and its box, which only blocks while alive).
void SetObjectLife(Engine& engine, int index, uint32_t life);
// Raises the event (an event code of the definitions) on the object and, when its script started,
// begins its first step; true when it started. The alert event also arms the 10 s alert timer.
bool RaiseObjectEvent(Engine& engine, int index, uint8_t event);
