#pragma once
// Shared pieces of the fuzz targets: one private data folder per process (the working directory
// the loaders read from), the settings every input starts from, and writing an input as a game
// file. Every target defines LLVMFuzzerTestOneInput; libFuzzer or replay_main.cpp drives it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

namespace fuzz {

// Enters the process's data folder (made on the first call), resets the settings to the fuzz
// defaults (logging high, sound and music off), restarts the log and empties gamelog.html so
// it cannot grow without bound over millions of inputs.
void BeginInput();

// Writes `bytes` as the game file `gameName` ("maps\\11level.dat"), making its folders. Aborts
// when the file cannot be written: a target that silently lost its input would test nothing.
void WriteGameFile(std::string_view gameName, std::span<const uint8_t> bytes);
void WriteGameFile(std::string_view gameName, std::string_view text);
void RemoveGameFile(std::string_view gameName);
// The bytes of the game file `gameName` (empty when it cannot be read).
std::string ReadGameFile(std::string_view gameName);

inline std::span<const uint8_t> Bytes(const uint8_t* data, std::size_t size) { return {data, size}; }
inline std::string_view Text(const uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// A tiny 24-bit BMP of one colour, for the loaders that need a texture file to exist.
void WriteSmallBmp(std::string_view gameName, int width, int height);

} // namespace fuzz
