#pragma once
// A model's definitions file "Objects\object%d.txt", read in two passes: the header and the
// movements ("Pohyb"), then the event scripts ("Event"). The scanning rules are those of the
// original reader, quirks included:
//   - a movement's list of "faze" lines is closed by one further word, which is consumed (a
//     "Pohyb" right after the last step is not recognised);
//   - an action is a run of optional items in the order pohyb, key, otoceni, maxvzd, efekt,
//     closed by "rychlost" or "doba" with its number; an item out of order begins a new action,
//     and an action that has neither closing item consumes the following word as its end;
//   - a second block of the same event appends its actions.
// Tables are bounded: at most 10 movements of 10 steps and 20 actions per event; what goes
// beyond is read past (so the rest of the file is understood as before) and dropped with a
// warning. The end of the file ends any block.

#include "game/base/log_rows.h"
#include "game/models/model_slot.h"

#include <cstdint>
#include <string_view>
#include <vector>

// The definitions a file gave, kept with its bytes and the rows its parse wrote.
struct ParsedDefinitions {
    bool parsed = false;
    std::vector<uint8_t> bytes;
    ModelSlot definitions; // only the fields the definitions fill
    std::vector<LogRow> rows;
};

// Fills life, vanish, the movements and the scripts of `slot` from the model's file. A missing
// file gives life 100, vanish 0, no movements and ten empty scripts. Returns false when the file
// does not exist (or cannot be read), true otherwise.
// With `kept`, a file holding the bytes parsed into it last time is not parsed again: `slot`
// gets the kept definitions and the rows of that parse are written again; any other file is
// parsed and kept there.
bool LoadModelDefinitions(int modelNumber, ModelSlot& slot, ParsedDefinitions* kept = nullptr);

// The same from the text of a definitions file, its rows written through `log`.
void ParseModelDefinitions(std::string_view text, ModelSlot& slot);
void ParseModelDefinitions(std::string_view text, ModelSlot& slot, LogRowWriter& log);

// Brings the definitions in line with the loaded geometry: a step showing a phase the model does
// not have shows phase 0, and a script movement that names no usable movement (beyond the
// movements read, without steps, or with a total of 0) becomes kMovementKeep. Each change is
// logged as a warning.
void ValidateModelDefinitions(int modelNumber, ModelSlot& slot);
