/*
 * Builds a complete PCM WAV image in memory and then hands it to one atomic file write. EncodeWav
 * works out each size from the frame count before it writes a byte, so the header fields are final
 * as written and none is patched later. WriteWav adds only the file write and the error text.
 */
#include "tools/audio/wav_writer.h"

#include "common/atomic_file.h"
#include "common/byte_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

void PutTag(ByteWriter& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.Put(tag[i]);
}

} // namespace

std::vector<uint8_t> EncodeWav(const PcmLayout& layout, const std::vector<float>& interleaved)
{
    const uint32_t bytesPerSample = static_cast<uint32_t>(layout.bitsPerSample / 8);
    const uint32_t blockAlign = static_cast<uint32_t>(layout.channels) * bytesPerSample;
    // The integer division drops samples that do not fill a whole frame: 7 samples in stereo give
    // 3 frames, and the loop below then reads 6 of them, in step with dataBytes.
    const uint32_t frames = static_cast<uint32_t>(interleaved.size() / layout.channels);
    const uint32_t dataBytes = frames * blockAlign;
    ByteWriter out;
    out.bytes.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out the tag and the size field themselves, 8 bytes, hence 36 and not
    // 44.
    out.Put(uint32_t(36 + dataBytes));
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    out.Put(uint32_t(16));
    out.Put(uint16_t(1)); // PCM
    out.Put(static_cast<uint16_t>(layout.channels));
    out.Put(static_cast<uint32_t>(layout.samplesPerSecond));
    out.Put(static_cast<uint32_t>(layout.samplesPerSecond) * blockAlign);
    out.Put(static_cast<uint16_t>(blockAlign));
    out.Put(static_cast<uint16_t>(layout.bitsPerSample));
    PutTag(out, "data");
    out.Put(dataBytes);
    for (std::size_t i = 0; i < static_cast<std::size_t>(frames) * layout.channels; ++i) {
        const float s = std::clamp(interleaved[i], -1.0f, 1.0f);
        if (bytesPerSample == 1) {
            // 8-bit WAV samples are unsigned around 128, so -1 becomes 1, 0 becomes 128 and 1
            // becomes 255.
            out.Put(static_cast<uint8_t>(std::lround(s * 127.0f) + 128));
        } else {
            const int16_t v = static_cast<int16_t>(std::lround(s * 32767.0f));
            out.Put(v);
        }
    }
    return std::move(out.bytes);
}

bool WriteWav(const std::string& path, const PcmLayout& layout, const std::vector<float>& interleaved,
              std::string& error)
{
    const std::vector<uint8_t> bytes = EncodeWav(layout, interleaved);
    if (!WriteFileAtomically(path, bytes.data(), bytes.size())) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
