#pragma once
// CRC-32 (the polynomial of zip and PNG, reflected 0xEDB88320): the checksum of saved games and
// the fingerprint of the level files a save was made on.

#include <cstdint>
#include <span>

// The CRC of `bytes` continued from `crc` (0 to start).
uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc = 0);
