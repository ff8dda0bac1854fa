#pragma once
// The readers of Objects\particles.txt and Objects\effects.txt, working on the files' text.
// Each fills its table from entry 0 and sets the count; the detail rows of the log are written
// as the blocks are read.
//
// Outcomes the files cannot break:
//  - blocks past the 20th are read (so the rest of the file stays in step) and dropped, with a
//    warning;
//  - a block that the end of the file cuts off before its "end" is kept as read, with a warning;
//  - a keyword whose value is missing or no number keeps the field's value (a colour or vector
//    takes its three values or none); the word that was no value is read as the next keyword;
//  - "frekvence" at effects level 1 is halved, but a non-zero value never halves to 0;
//  - "zivotnost" is kept below 60000 (the age that marks an unused particle);
//  - "napovrch" is 1 for any non-zero value (there are two passes), "textura" is taken modulo 16.

#include "game/effects/effect_definitions.h"

#include <string_view>

void ReadParticleDefinitions(std::string_view text, uint8_t effectsLevel, ParticleDefinitionTable& table);
void ReadEffectDefinitions(std::string_view text, EffectTable& table);
