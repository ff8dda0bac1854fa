#pragma once
// The light sources of a level part that carry a corona (maps\<level><part>lights.dat), grouped by
// corona type, each with the BSP leaf that holds it. The lighting itself is baked into the
// lightmaps; these entries only feed the flares and the PVS improvement.

#include <array>
#include <cstdint>
#include <span>

class BspTree;

struct Light {
    float x = 0, y = 0, z = 0;
    uint8_t flareType = 0; // 1 ... 10
    int32_t leaf = -1;     // -1: the light lies in solid space
};

inline constexpr int kLightSlots = 100;
inline constexpr int kMaxLights = 99;
inline constexpr std::size_t kLightRecordBytes = 51;
// The largest lights file read: 65535 records (the table keeps kMaxLights of them).
inline constexpr std::size_t kMaxLightsFileBytes = 65535 * kLightRecordBytes;
inline constexpr uint8_t kFlareTypes = 10;

struct LightTable {
    std::array<Light, kLightSlots> lights{};
    uint16_t lightCount = 0; // 0: no lights loaded

    std::span<const Light> Used() const { return {lights.data(), lightCount}; }
};

// Reads the light file of the part: every type-1 light in file order, then type 2, ... type 10, at
// most 99. A missing file is logged as an error and gives no lights.
void LoadLights(LightTable& table, const BspTree& tree, int32_t levelNumber, int32_t levelPart);
// The same from the file's bytes (a trailing partial record is not used).
void LoadLightsFromBytes(LightTable& table, const BspTree& tree, std::span<const uint8_t> bytes);
