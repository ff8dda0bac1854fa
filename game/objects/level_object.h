#pragma once
// One placed object of a level: the model it shows, its path of keys, the script it runs and the
// step of that script it is in (from point, to point, time), its facing and its life.

#include "game/models/definition_script.h"

#include <array>
#include <cstdint>

inline constexpr int kMaxLevelObjects = 150;
inline constexpr int kMaxObjectKeys = 10;
inline constexpr uint8_t kNoTurnKey = 100;

struct LevelObject {
    EventScript script; // copy of the script being run
    uint8_t model = 0;  // 0 ... 19
    uint8_t actionIndex = 0;
    std::array<int32_t, kMaxObjectKeys> keyX{};
    std::array<int32_t, kMaxObjectKeys> keyY{};
    std::array<int32_t, kMaxObjectKeys> keyZ{};
    uint8_t keyCount = 0;
    uint8_t keyIndex = 0; // the key the current step heads for
    int32_t fromX = 0, toX = 0, fromY = 0, toY = 0, fromZ = 0, toZ = 0;
    float positionX = 0, positionY = 0, positionZ = 0; // Y: the model's base
    uint8_t alt = 0;                                   // drawn with the model's alternative texture
    uint16_t stepDuration = 0;                         // ms
    uint16_t stepTime = 0;                             // ms spent in the current step
    float heading = 0;                                 // facing (cos heading, sin heading) in the X-Z plane
    float turn = 0;                                    // added to heading over the current step
    uint8_t targetIsKey = 1;                           // 0 when the step was cut short by "maxvzd"
    uint8_t phase = 0;                                 // model phase shown last
    uint8_t previousKey = 0;
    uint8_t event = 0;            // event whose script runs
    uint8_t part = 1;             // level part the object lives in
    uint8_t turnKey = kNoTurnKey; // key of the last key-seeking turn
    uint16_t alertTimer = 0;      // ms of alertness left
    int32_t life = 0;             // 0 is dead
};
