#pragma once
// The binding screens ("Ovládání klávesnicí a myší", "Ovládání gamepadem"): every action with its
// two controls. Choosing a control and pressing a key (a mouse button, the wheel; on the gamepad
// screen a button or trigger) binds it; a control bound elsewhere swaps places with the old one,
// and the line under the list says so. Escape cancels the wait, Backspace clears the place;
// "Výchozí ovládání" puts back the defaults of the screen's device.

#include "game/input/input_actions.h"

#include <cstdint>

class Engine;

// The row of `action` on the device's screen (the bindable actions in their order), then the
// reset and the way back; -1 for an action the device cannot bind.
int BindingRowOf(Action action, BindingDevice device);
int BindingResetRow(BindingDevice device);

void FollowBindingsScreen(Engine& engine, BindingDevice device);
void BindingsScreenActions(Engine& engine, BindingDevice device, bool click, bool escape);
void DrawBindingsScreen(Engine& engine, BindingDevice device, const char* message, uint32_t modeTimeMs, uint8_t phase);
