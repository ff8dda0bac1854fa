#include "tools/audio/wav_writer.h"

#include "common/atomic_file.h"
#include "tools/little_endian.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(tag[i]));
}

} // namespace

std::vector<uint8_t> EncodeWav(const PcmLayout& layout, const std::vector<float>& interleaved)
{
    const uint32_t bytesPerSample = static_cast<uint32_t>(layout.bitsPerSample / 8);
    const uint32_t blockAlign = static_cast<uint32_t>(layout.channels) * bytesPerSample;
    const uint32_t frames = static_cast<uint32_t>(interleaved.size() / layout.channels);
    const uint32_t dataBytes = frames * blockAlign;
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    PutLe32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutLe32(out, 16);
    PutLe16(out, 1); // PCM
    PutLe16(out, static_cast<uint32_t>(layout.channels));
    PutLe32(out, static_cast<uint32_t>(layout.samplesPerSecond));
    PutLe32(out, static_cast<uint32_t>(layout.samplesPerSecond) * blockAlign);
    PutLe16(out, blockAlign);
    PutLe16(out, static_cast<uint32_t>(layout.bitsPerSample));
    PutTag(out, "data");
    PutLe32(out, dataBytes);
    for (std::size_t i = 0; i < static_cast<std::size_t>(frames) * layout.channels; ++i) {
        const float s = std::clamp(interleaved[i], -1.0f, 1.0f);
        if (bytesPerSample == 1) {
            out.push_back(static_cast<uint8_t>(std::lround(s * 127.0f) + 128));
        } else {
            const int16_t v = static_cast<int16_t>(std::lround(s * 32767.0f));
            PutLe16(out, static_cast<uint16_t>(v));
        }
    }
    return out;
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
