#pragma once
// Shared pieces of the fuzz targets: one private data folder per process (the working directory,
// where the few files the game writes go), the game files of the input served from memory, the
// log kept in memory, a recording device made once, and the settings every input starts from.
// Nothing an input reads touches the file system. Every target defines LLVMFuzzerTestOneInput;
// libFuzzer or replay_main.cpp drives it.

#include "platform/gfx/recording_device.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

namespace fuzz {

// Enters the process's data folder and puts the memory files and the memory log in place (on
// the first call), resets the settings to the fuzz defaults (errors and warnings logged, sound
// and music off), and empties the log and starts it again.
// With Reads::AlsoDataFolder, names not in memory are read from the data folder (the files the
// game writes and reads back: converted models, scores.dat); otherwise they are missing.
enum class Reads { MemoryOnly, AlsoDataFolder };
void BeginInput(Reads reads = Reads::MemoryOnly);

// Puts `bytes` in memory as the game file `gameName` ("maps\\11level.dat"), read by the loaders
// in place of any file of that name.
void WriteGameFile(std::string_view gameName, std::span<const uint8_t> bytes);
void WriteGameFile(std::string_view gameName, std::string_view text);
// Removes the game file from memory and from the data folder (where the game may have written it).
void RemoveGameFile(std::string_view gameName);
// The bytes of the game file `gameName` (empty when it cannot be read).
std::string ReadGameFile(std::string_view gameName);

// Writes `bytes` as the file `name` of the data folder itself (for the files the game reads back
// with its own locking: scores.dat).
void WriteDataFolderFile(const std::string& name, std::span<const uint8_t> bytes);
// The bytes of the file `name` of the data folder itself (what a writer of the game wrote there),
// empty when there is none.
std::string ReadDataFolderFile(const std::string& name);

// The options of every recording device of the targets: no call is kept (none is looked at, and
// keeping each with a copy of the state was a good part of every frame).
platform::gfx::RecordingOptions DeviceOptions();

// The recording device of the process.
platform::gfx::RecordingDevice& Device();

inline std::span<const uint8_t> Bytes(const uint8_t* data, std::size_t size) { return {data, size}; }
inline std::string_view Text(const uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// A hash of the input's size and first 64 bytes, for the targets that pick a variant per input
// (a buffer layout, a decode) by the input itself, so that it replays the same.
inline uint32_t InputHash(const uint8_t* data, std::size_t size)
{
    uint32_t h = uint32_t(size);
    for (std::size_t i = 0; i < size && i < 64; ++i)
        h = h * 31 + data[i];
    return h;
}

// A tiny 24-bit BMP of one colour, for the loaders that need a texture file to exist.
void WriteSmallBmp(std::string_view gameName, int width, int height);

} // namespace fuzz
