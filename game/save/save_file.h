#pragma once
// The saved-game file: a 16-byte header (the magic "BRZS", the format version, the length of the
// body and the CRC-32 of the body), then the body: the summary, the thumbnail, the level
// fingerprint and the records of the player, the run, the objects, the effects and the
// conversation, each field by field, little-endian.
//
// Reading parses and checks everything into a SavedGame of its own; nothing of the running game
// is touched, whatever the bytes.

#include "game/save/saved_game.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr char kSaveMagic[4] = {'B', 'R', 'Z', 'S'};
inline constexpr uint32_t kSaveVersion = 1;
inline constexpr std::size_t kSaveHeaderBytes = 16;
// No saved game comes near this (about 100 KB); a larger length is a broken file.
inline constexpr uint32_t kMaxSaveBodyBytes = 1u << 20;

std::vector<uint8_t> EncodeSavedGame(const SavedGame& saved);
// Parses `bytes` into `saved` and checks every count and index; `saved` is meaningful only when
// the result is ok. The level files are not looked at (CheckSavedLevel does that).
SaveCheck DecodeSavedGame(std::span<const uint8_t> bytes, SavedGame& saved);
// The body's bytes sealed with a header (its length and checksum computed).
std::vector<uint8_t> SealSaveBody(std::span<const uint8_t> body, uint32_t version = kSaveVersion);
