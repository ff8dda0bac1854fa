#pragma once
// An input track for the timedemo: the level it was recorded on, the fixed time step and, per
// frame, the keys held, the mouse motion and the buttons held. Stored as text:
//   brezal-timedemo 1
//   level 1
//   step 50
//   <dx> <dy> <buttons bit mask> [key code in hex ...]     one line per frame
// '#' starts a comment line.

#include "platform/input.h"

#include <cstdint>
#include <string>
#include <vector>

struct TrackFrame {
    int32_t dx = 0, dy = 0;
    uint8_t buttons = 0;
    std::vector<uint8_t> keys;

    platform::ScriptedFrame ToScripted() const;
};

struct InputTrack {
    int level = 1;
    uint32_t stepMs = 50;
    std::vector<TrackFrame> frames;
};

// False with `error` set when the file is missing or a line is not of the form above.
bool ReadTrack(const std::string& path, InputTrack& track, std::string& error);
bool WriteTrack(const std::string& path, const InputTrack& track);
