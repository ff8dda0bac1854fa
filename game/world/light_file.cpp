/*
 * Converts light records to and from packed bytes through one shared field list, which keeps both
 * directions in step.
 */
#include "game/world/light_file.h"

#include "game/world/record_fields.h"

namespace {

template <typename Light, typename Io>
void LightFields(Light& l, Io& io)
{
    // Packed offsets: colour 0, radius 24, flare type 26, position 27 to 51.
    io.Values(l.colour, l.radius, l.flareType, l.x, l.y, l.z);
}

} // namespace

std::vector<LightRecord> ReadLightFile(std::span<const uint8_t> bytes)
{
    // Division drops a partial record: 103 bytes give 2 lights.
    std::vector<LightRecord> lights(bytes.size() / kLightRecordBytes);
    ByteReader r(bytes);
    FieldReader fields{r};
    for (LightRecord& l : lights)
        LightFields(l, fields);
    return lights;
}

std::vector<uint8_t> LightFileBytes(std::span<const LightRecord> lights)
{
    ByteWriter w;
    FieldWriter fields{w};
    for (const LightRecord& l : lights)
        LightFields(l, fields);
    return std::move(w.bytes);
}
