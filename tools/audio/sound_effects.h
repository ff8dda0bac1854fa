#pragma once
// The demo episode's sound effects, synthesised: the player's sounds (jump, landing, death, three
// hurt grunts, three footsteps), five effect sounds and the five weapons' sounds, each in its own
// WAV layout (8 or 16 bits, mono or stereo, 22050 or 44100 samples per second).

#include "tools/audio/wav_writer.h"

#include <string>
#include <vector>

struct SoundEffectRecipe {
    const char* name;        // file name without ".wav"
    const char* description; // what it sounds like
    PcmLayout layout;
    bool loops;                                            // made to be played looping without a click
    std::vector<float> (*render)(const PcmLayout& layout); // interleaved samples
};

const std::vector<SoundEffectRecipe>& SoundEffectRecipes();

// Writes every sound as DIR/Sounds/<name>.wav. False (with the reason) on the first failure.
bool WriteSoundEffects(const std::string& dataDir, std::string& error);
