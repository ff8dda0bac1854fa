#pragma once
// The scripts of the level objects: events start a script, each action of it is one step from
// the object's point towards a key (or the player's side of its path) with a turn, a duration,
// an animation and optionally an effect, which may be a shot at the player.

#include <cstdint>

class Engine;
struct LevelObject;

// Starts the model's script for `event` on object i: false (nothing changed) when the model has
// none. A caller that gets true calls StartStep next.
bool RaiseEvent(Engine& engine, int i, uint8_t event);

// Plans object i's current action: its key, turn, from and to points and duration.
void StartStep(Engine& engine, int i);

// An action's stored effect (effect number + 1; 0 nothing): the shot at the player when the
// effect has one, then the effect itself at the object's middle.
void PerformAction(Engine& engine, int i, uint8_t storedEffect);

// The hit chance in percent of a shot of object i at the player `distance` units away (before the
// roll); draws a random number when the player is nearer than 1000.
int EnemyShotChance(Engine& engine, int i, int32_t distance);

// False for an object that takes no part this frame: of another part, vanished once dead, or a
// body whose last step has run out while dead bodies are hidden.
bool ObjectTakesPart(const Engine& engine, const LevelObject& object);

// The behaviour of object i for a frame of `frameMs`: its step clock, the step loop, the senses
// and its position. False when the object takes no part this frame (other part, vanished, body
// gone); it is then neither updated nor drawn.
bool AdvanceObject(Engine& engine, int i, uint16_t frameMs);

// Starts effect `effect` at a point (the hooks, else the Engine's effect system, else nothing).
void SpawnObjectEffect(Engine& engine, uint8_t effect, float x, float y, float z);
// The shot damage ("vystrel") of an effect; 0 for an effect that is not loaded.
uint16_t ObjectEffectShotDamage(const Engine& engine, uint8_t effect);
