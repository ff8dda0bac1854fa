#pragma once
// Composes the demo episode's music: short tracks of a few bars of pads, bass, a plucked or bell
// melody and drums, in one key and tempo each. A track is rendered into a buffer of exactly its
// loop length with the tails of its last notes wrapped around to the start, so it loops without
// a seam when the game restarts it.

#include <cstdint>
#include <string>
#include <vector>

enum class LeadVoice { Pluck, Bell, Square };

struct TrackStyle {
    const char* name; // file name without ".wma"
    float beatsPerMinute;
    int rootNote; // MIDI note of the key's tonic
    bool minor;
    int progression[4]; // scale degrees (0 = tonic) of the chords, one chord per bar
    int bars;           // loop length
    float drums;        // 0 = none ... 1 = full kit
    LeadVoice lead;
    uint32_t seed; // the melody's and the drums' variations
};

// Interleaved stereo samples at `samplesPerSecond`, peaks near 0.8.
std::vector<float> ComposeTrack(const TrackStyle& style, int samplesPerSecond);
double TrackSeconds(const TrackStyle& style);

// The game's tracks: "menumusic" (menu), "music1" ... "music10" (the levels' own tracks, and the
// random choice among 1-7), "Music" (the console's track).
const std::vector<TrackStyle>& DemoTracks();

// Writes every track as DIR/Sounds/<name>.wma. False (with the reason) on the first failure.
bool WriteDemoMusic(const std::string& dataDir, std::string& error);
