/*
 * Checks the four tags at their fixed offsets, then reads the format fields in file order and
 * hands them over once all were read.
 */
#include "game/audio/wav_header.h"

#include "common/byte_reader.h"

#include <cstring>

namespace {

bool TagAt(std::span<const uint8_t> bytes, std::size_t offset, const char* tag)
{
    return std::memcmp(bytes.data() + offset, tag, 4) == 0;
}

} // namespace

bool ParseWavHeader(std::span<const uint8_t> bytes, WavHeader& out)
{
    // Comes first because TagAt compares four bytes without looking at the length of the span.
    if (bytes.size() < kWavHeaderSize)
        return false;
    if (!TagAt(bytes, 0, "RIFF") || !TagAt(bytes, 8, "WAVE") || !TagAt(bytes, 12, "fmt ") || !TagAt(bytes, 36, "data"))
        return false;
    ByteReader r(bytes.first(kWavHeaderSize));
    r.Skip(22);
    WavHeader h;
    h.channels = r.Get<uint16_t>();
    h.samplesPerSecond = r.Get<uint32_t>();
    r.Skip(6); // bytes per second and block align are recomputed
    h.bitsPerSample = r.Get<uint16_t>();
    r.Skip(4);
    h.dataBytes = r.Get<uint32_t>();
    if (!r.ok())
        return false;
    // Assigned last, so a failed parse leaves `out` as it was.
    out = h;
    return true;
}
