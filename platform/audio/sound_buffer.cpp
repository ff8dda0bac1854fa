/*
 * Turns one PCM sound into a left and a right OpenAL source and drives them as one voice, with
 * volume and pan ending up as the two gains. Create builds the pair, Play, Stop and Rewind move
 * both sides together so they stay in step, and Release tears them down. A set output_ marks a
 * live buffer; without it the playback and level calls return false. OpenAL is touched only after
 * the output has been made current.
 */
#include "platform/audio/sound_buffer.h"

#include "platform/audio/al_output.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/audio_levels.h"

#include <vector>

namespace platform {

namespace {

// The stereo copy of `samples` that keeps side `side` (0 left, 1 right) and silences the other.
// Mono samples feed both sides. Sample values are copied byte for byte.
std::vector<uint8_t> SideCopy(const PcmFormat& format, std::span<const uint8_t> samples, uint32_t frames, int side)
{
    const int bytes = format.bitsPerSample / 8;
    // Unsigned 8-bit samples rest at 0x80, signed 16-bit ones at zero.
    const uint8_t silence = bytes == 1 ? 0x80 : 0x00;
    std::vector<uint8_t> out(static_cast<std::size_t>(frames) * 2 * bytes, silence);
    const int inFrame = format.blockAlign();
    for (uint32_t f = 0; f < frames; ++f) {
        const uint8_t* in = samples.data() + static_cast<std::size_t>(f) * inFrame;
        const uint8_t* src = format.channels == 2 ? in + side * bytes : in;
        // With 16-bit samples, frame 3 of side 1 lands at byte (3 * 2 + 1) * 2 = 14.
        uint8_t* dst = out.data() + (static_cast<std::size_t>(f) * 2 + side) * bytes;
        for (int b = 0; b < bytes; ++b)
            dst[b] = src[b];
    }
    return out;
}

} // namespace

bool IsPlayableFormat(const PcmFormat& format)
{
    return (format.channels == 1 || format.channels == 2) &&
           (format.bitsPerSample == 8 || format.bitsPerSample == 16) && format.samplesPerSecond >= kMinSampleRate &&
           format.samplesPerSecond <= kMaxSampleRate;
}

SoundBuffer::SoundBuffer() = default;

SoundBuffer::~SoundBuffer() { Release(); }

bool SoundBuffer::Create(AudioDevice& device, const PcmFormat& format, std::span<const uint8_t> samples)
{
    // Dropping the old sound first means that a refused Create leaves the buffer empty.
    Release();
    if (!device.ready() || !IsPlayableFormat(format) || !device.output()->MakeCurrent())
        return false;
    // The format check above guarantees a nonzero divisor. Ten bytes of 16-bit stereo, 4 per
    // frame, give 2 frames.
    const uint32_t frames = static_cast<uint32_t>(samples.size() / format.blockAlign());
    if (frames == 0)
        return false;

    alGetError();
    alGenBuffers(2, buffers_);
    alGenSources(2, sources_);
    // output_ is not set yet, so Release would return at once; the names are given back here by
    // hand.
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(2, sources_);
        alDeleteBuffers(2, buffers_);
        sources_[0] = sources_[1] = buffers_[0] = buffers_[1] = 0;
        return false;
    }
    output_ = device.output();
    const ALenum alFormat = format.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
    for (int side = 0; side < 2; ++side) {
        std::vector<uint8_t> copy = SideCopy(format, samples, frames, side);
        alBufferData(buffers_[side], alFormat, copy.data(), static_cast<ALsizei>(copy.size()), format.samplesPerSecond);
        const ALuint s = sources_[side];
        alSourcei(s, AL_BUFFER, static_cast<ALint>(buffers_[side]));
        alSourcei(s, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
    }
    // OpenAL keeps the first error until it is read, so one check covers both sides.
    if (alGetError() != AL_NO_ERROR) {
        Release();
        return false;
    }
    frames_ = frames;
    volume_ = 0;
    pan_ = 0;
    ApplyGains();
    return true;
}

void SoundBuffer::Release()
{
    if (!output_)
        return;
    if (output_->MakeCurrent()) {
        alSourceStopv(2, sources_);
        // Sources go before buffers, because OpenAL refuses to delete a buffer still attached to a
        // source.
        alDeleteSources(2, sources_);
        alDeleteBuffers(2, buffers_);
    }
    sources_[0] = sources_[1] = buffers_[0] = buffers_[1] = 0;
    frames_ = 0;
    output_.reset();
}

bool SoundBuffer::Play(bool looping)
{
    if (!output_ || !output_->MakeCurrent())
        return false;
    for (ALuint s : sources_)
        alSourcei(s, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    // Playing a source that already plays would restart it from the beginning, so only the looping
    // flag changes then.
    if (!IsPlaying())
        alSourcePlayv(2, sources_);
    return true;
}

bool SoundBuffer::Stop()
{
    if (!output_ || !output_->MakeCurrent())
        return false;
    if (IsPlaying())
        alSourcePausev(2, sources_);
    return true;
}

bool SoundBuffer::Rewind()
{
    if (!output_ || !output_->MakeCurrent())
        return false;
    // alSourceRewindv would also halt a playing sound, so that case moves the offsets instead.
    if (IsPlaying()) {
        // Both sides jump together: the offsets take effect in the same mixer update.
        alDeferUpdatesSOFT();
        for (ALuint s : sources_)
            alSourcei(s, AL_SAMPLE_OFFSET, 0);
        alProcessUpdatesSOFT();
    } else {
        alSourceRewindv(2, sources_);
    }
    return true;
}

bool SoundBuffer::SetVolume(int hundredthsDb)
{
    if (!output_ || hundredthsDb < kVolumeMin || hundredthsDb > kVolumeMax)
        return false;
    volume_ = hundredthsDb;
    ApplyGains();
    return true;
}

bool SoundBuffer::SetPan(int hundredthsDb)
{
    if (!output_ || hundredthsDb < kPanLeft || hundredthsDb > kPanRight)
        return false;
    pan_ = hundredthsDb;
    ApplyGains();
    return true;
}

bool SoundBuffer::IsPlaying() const
{
    if (!output_ || !output_->MakeCurrent())
        return false;
    ALint state = AL_STOPPED;
    // The left source answers for both, as they have equal length and start and pause together.
    alGetSourcei(sources_[0], AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void SoundBuffer::ApplyGains()
{
    if (!output_->MakeCurrent())
        return;
    // Volume -600 and pan 2000 give a right gain of about 0.5 and a left gain of a tenth of that,
    // 0.05.
    const ChannelGains g = StereoGains(volume_, pan_);
    alDeferUpdatesSOFT();
    alSourcef(sources_[0], AL_GAIN, g.left);
    alSourcef(sources_[1], AL_GAIN, g.right);
    alProcessUpdatesSOFT();
}

} // namespace platform
