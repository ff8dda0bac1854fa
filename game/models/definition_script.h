#pragma once
// What a model's definitions file gives it besides its size: animations ("Pohyb": movements made
// of phases) and, for each of ten events, a script of actions.

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr int kMaxMovements = 10;
inline constexpr int kMaxMovementSteps = 10;
inline constexpr int kEventCount = 10;
inline constexpr int kMaxActions = 20;

// Event codes, the index of a model's scripts.
enum ModelEvent : uint8_t {
    kEventIdle = 0,       // "nicnapraci"
    kEventSeesPlayer = 1, // "vidihrace"
    kEventLostPlayer = 2, // "prestalvidethrace"
    kEventHit = 3,        // "zasazenhracem"
    kEventDies = 4,       // "umira"
    kEventAlert = 5,      // "ostrazitost"
    kEventTalk = 6,       // "rozhovor"
    kEventPlayerNear = 7, // "blizkohrace"
    kEventPlayerFar = 8,  // "dalekohrace"
    kEventPickedUp = 9,   // "sebral"; also every unknown event name
};

// Special values of EventScript::movement, ::key and ::turn.
inline constexpr uint8_t kMovementKeep = 100;
inline constexpr uint8_t kKeyNone = 100;
inline constexpr uint8_t kKeyNext = 101;
inline constexpr uint8_t kKeyTurnBack = 102;        // "otoc"
inline constexpr uint8_t kKeyPlayer = 103;          // "hrac"
inline constexpr int32_t kTurnPlayer = 1000;        // "hrac"
inline constexpr int32_t kTurnKeyPlayer = 1001;     // "keyhrac"
inline constexpr int32_t kTurnNext = 1002;          // "next"
inline constexpr int32_t kTurnAntiKeyPlayer = 1004; // "antikeyhrac"

// One animation; times in milliseconds, step durations in percent of total.
struct ModelMovement {
    std::array<uint8_t, kMaxMovementSteps> phase{};
    std::array<int16_t, kMaxMovementSteps> duration{};
    uint8_t stepCount = 0;
    uint16_t total = 0;

    bool operator==(const ModelMovement&) const = default;
};

// Every action slot holding `value`.
constexpr std::array<uint8_t, kMaxActions> AllActions(uint8_t value)
{
    std::array<uint8_t, kMaxActions> a{};
    a.fill(value);
    return a;
}

// The actions of one event, field by field (a LevelObject copies the whole record). The empty
// script is a constant, so that emptying the scripts of every slot at each level start is a copy.
struct EventScript {
    std::array<uint8_t, kMaxActions> movement = AllActions(kMovementKeep);
    std::array<uint8_t, kMaxActions> key = AllActions(kKeyNone);
    std::array<int32_t, kMaxActions> turn{};
    std::array<int16_t, kMaxActions> duration{};
    std::array<int16_t, kMaxActions> maxDistance{};
    std::array<uint8_t, kMaxActions> speed{};
    uint8_t actionCount = 0;
    std::array<uint8_t, kMaxActions> effect{}; // effect number + 1; 0 none

    void Reset() { *this = EventScript{}; }
    bool operator==(const EventScript&) const = default;
};

// The code of an event name; names not in the table give kEventPickedUp.
uint8_t EventCodeFromName(std::string_view name);
