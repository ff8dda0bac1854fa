#pragma once
// The light file maps\<level><part>lights.dat: no header, no count, a sequence of 51-byte
// records; the file ends after the last complete record.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr std::size_t kLightRecordBytes = 51;
// Flare types 1 ... 10 give a light the corona sprite of that type; any other value none.
inline constexpr uint8_t kFlareTypes = 10;
// The largest lights file read: 65535 records (the table keeps kMaxLights of them).
inline constexpr std::size_t kMaxLightsFileBytes = 65535 * kLightRecordBytes;

// One record. The game reads only the flare type (offset 26) and the position (27, 35, 43); the
// level compiler keeps the light's colour and radius in the bytes the game skips, so that the
// file describes the light completely.
struct LightRecord {
    double colour[3] = {0, 0, 0}; // 0..255 per channel
    uint16_t radius = 0;
    uint8_t flareType = 0;
    double x = 0, y = 0, z = 0;
};

// Every complete record, in file order.
std::vector<LightRecord> ReadLightFile(std::span<const uint8_t> bytes);
std::vector<uint8_t> LightFileBytes(std::span<const LightRecord> lights);
