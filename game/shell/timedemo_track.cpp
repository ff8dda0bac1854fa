/*
 * Stores a track of player input as text, reads it back with range checks, and turns one stored
 * frame into the scripted input of the platform layer. The reader takes the file line by line, and
 * the first word decides whether a line is the header, a setting or a frame. The first bad line
 * ends the read with its number in the error. The writer puts out the same form, header first.
 */
#include "game/shell/timedemo_track.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A track file is text of at most a few hundred bytes per frame; an hour at 20 ms is 180000 frames.
constexpr std::uintmax_t kMaxTrackBytes = 64u << 20;
constexpr std::size_t kMaxTrackFrames = 1'000'000;

} // namespace

// Bits 0 to 3 of the mask stand for buttons 0 to 3, so a mask of 5 holds buttons 0 and 2.
platform::ScriptedFrame TrackFrame::ToScripted() const
{
    platform::ScriptedFrame f;
    for (uint8_t k : keys)
        f.Key(k);
    for (int b = 0; b < 4; ++b)
        if (buttons & (1u << b))
            f.Button(b);
    f.Move(dx, dy);
    return f;
}

// The caller's track is left alone until the file is open; after a bad line it holds what was read
// so far, so use it only on true.
bool ReadTrack(const std::string& path, InputTrack& track, std::string& error)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "cannot open " + path;
        return false;
    }
    // On failure file_size gives the largest possible value, so a size that cannot be read is
    // refused here too.
    if (std::filesystem::file_size(path, ec) > kMaxTrackBytes) {
        error = path + ": larger than a track can be";
        return false;
    }
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    track = InputTrack{};
    std::string line;
    int number = 0;
    bool header = false;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string first;
        words >> first;
        bool ok = true;
        if (first == "brezal-timedemo") {
            int version = 0;
            ok = static_cast<bool>(words >> version) && version == 1;
            header = ok;
        } else if (first == "level") {
            ok = static_cast<bool>(words >> track.level) && track.level >= 1 && track.level <= 99;
        } else if (first == "step") {
            ok = static_cast<bool>(words >> track.stepMs) && track.stepMs >= 1 && track.stepMs <= 1000;
        } else {
            TrackFrame f;
            unsigned buttons = 0;
            // The first word was already taken to choose the branch, and in a frame it is dx, so
            // the line is parsed again from its start. "3 -1 2 1e" gives dx 3, dy -1, button 1
            // held and key code 30.
            std::istringstream all(line);
            // The mask is read into an unsigned because >> into a uint8_t would take one
            // character, not a number.
            ok = static_cast<bool>(all >> f.dx >> f.dy >> buttons) && buttons < 16;
            f.buttons = static_cast<uint8_t>(buttons);
            std::string key;
            ok = ok && track.frames.size() < kMaxTrackFrames;
            while (ok && f.keys.size() < 256 && all >> key) {
                unsigned code = 0;
                ok = std::sscanf(key.c_str(), "%x", &code) == 1 && code < 256;
                f.keys.push_back(static_cast<uint8_t>(code));
            }
            track.frames.push_back(f);
        }
        if (!ok) {
            error = path + ":" + std::to_string(number) + ": bad line";
            return false;
        }
    }
    if (!header) {
        error = path + ": not a timedemo track";
        return false;
    }
    return true;
}

bool WriteTrack(const std::string& path, const InputTrack& track)
{
    std::ofstream out(path);
    out << "brezal-timedemo 1\n# per frame: mouse dx dy, buttons held (bit mask), keys held (DirectInput codes)\n";
    out << "level " << track.level << "\nstep " << track.stepMs << "\n";
    for (const TrackFrame& f : track.frames) {
        out << f.dx << ' ' << f.dy << ' ' << int(f.buttons);
        char code[8];
        for (uint8_t k : f.keys) {
            std::snprintf(code, sizeof code, " %02x", k);
            out << code;
        }
        out << '\n';
    }
    return static_cast<bool>(out);
}
