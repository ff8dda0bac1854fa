#pragma once
// A PCM sound held in memory and played on an AudioDevice, with the semantics of a hardware
// secondary buffer: Play starts or resumes at the current position (on a playing buffer it only
// changes the looping flag), Stop halts and keeps the position, Rewind moves it to the start,
// a one-shot buffer that reaches its end stops there and starts from the beginning next time.
// Volume and pan are in hundredths of a decibel (see audio_levels.h); values outside the ranges
// are refused and change nothing. A new buffer plays at volume 0 (full) and pan 0 (centre).

#include <cstdint>
#include <memory>
#include <span>

namespace platform {

class AudioDevice;
struct AudioOutput;

struct PcmFormat {
    int channels = 1;             // 1 or 2
    int samplesPerSecond = 22050; // 100 ... 200000
    int bitsPerSample = 16;       // 8 (unsigned) or 16 (signed little-endian)

    int blockAlign() const { return channels * (bitsPerSample / 8); }
};

inline constexpr int kMinSampleRate = 100;
inline constexpr int kMaxSampleRate = 200000;

// True for a layout a sound buffer accepts.
bool IsPlayableFormat(const PcmFormat& format);

class SoundBuffer {
public:
    SoundBuffer();
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    // Copies `samples` (whole frames of `format`; a trailing partial frame is dropped) into a new
    // buffer on `device`. False when the device is not ready, the format is not playable or there
    // is not one whole frame.
    bool Create(AudioDevice& device, const PcmFormat& format, std::span<const uint8_t> samples);
    void Release();
    bool valid() const { return output_ != nullptr; }

    bool Play(bool looping);
    bool Stop();
    bool Rewind();
    bool SetVolume(int hundredthsDb);
    bool SetPan(int hundredthsDb);
    bool IsPlaying() const;

    int volume() const { return volume_; }
    int pan() const { return pan_; }
    uint32_t frames() const { return frames_; }

private:
    void ApplyGains();

    std::shared_ptr<AudioOutput> output_;
    // One source per output side, each playing a stereo copy of the sound that carries only its
    // own side, mapped straight to the speakers: per-side gain without any panning law.
    unsigned sources_[2] = {0, 0};
    unsigned buffers_[2] = {0, 0};
    uint32_t frames_ = 0;
    int volume_ = 0;
    int pan_ = 0;
};

} // namespace platform
