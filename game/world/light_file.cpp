#include "game/world/light_file.h"

#include "common/byte_reader.h"
#include "common/byte_writer.h"

std::vector<LightRecord> ReadLightFile(std::span<const uint8_t> bytes)
{
    std::vector<LightRecord> lights(bytes.size() / kLightRecordBytes);
    ByteReader r(bytes);
    for (LightRecord& l : lights) {
        for (double& c : l.colour)
            r.Read(c);
        r.Read(l.radius);
        r.Read(l.flareType);
        r.Read(l.x);
        r.Read(l.y);
        r.Read(l.z);
    }
    return lights;
}

std::vector<uint8_t> LightFileBytes(std::span<const LightRecord> lights)
{
    ByteWriter w;
    for (const LightRecord& l : lights) {
        for (double c : l.colour)
            w.Put(c);
        w.Put(l.radius);
        w.Put(l.flareType);
        w.Put(l.x);
        w.Put(l.y);
        w.Put(l.z);
    }
    return std::move(w.bytes);
}
