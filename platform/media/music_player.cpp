/*
 * Streams a decoded track to OpenAL from a thread started for each opened track. Callers change a
 * shared Commands record through Post, which raises its serial number and wakes the thread;
 * ThreadMain copies the record, applies it to the decoder and the Stream ring, then publishes
 * position, length and end. mutex_ guards the commands and the applied serial, while the published
 * values are atomics that can be read without it. The thread uses the decoder without a lock, so
 * Open joins the old thread before touching it.
 */
#include "platform/media/music_player.h"

#include "platform/audio/al_output.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/audio_levels.h"
#include "platform/media/music_decoder.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace platform {

namespace {

constexpr int kStreamBuffers = 4;
// At 44100 Hz one buffer lasts about 93 ms and the four together about 372 ms, far longer than one
// poll interval.
constexpr int kBufferFrames = 4096;
// How often the thread looks for played buffers when nothing wakes it earlier.
constexpr auto kPollInterval = std::chrono::milliseconds(5);

// The OpenAL side of the stream: one source and a ring of buffers refilled as they are played.
class Stream {
public:
    bool Init(int channels, int rate)
    {
        channels_ = channels;
        rate_ = rate;
        // Clears any older error so that the check below sees only these two calls.
        alGetError();
        alGenSources(1, &source_);
        alGenBuffers(kStreamBuffers, buffers_);
        if (alGetError() != AL_NO_ERROR)
            return false;
        alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source_, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(source_, AL_ROLLOFF_FACTOR, 0.0f);
        alSourcei(source_, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
        for (int i = 0; i < kStreamBuffers; ++i)
            free_[freeCount_++] = buffers_[i];
        staging_.resize(static_cast<std::size_t>(kBufferFrames) * channels);
        return true;
    }

    // Buffers still attached to a source cannot be deleted, so the source is stopped and detached
    // first. This also runs after a failed Init, where names may be 0; OpenAL ignores those.
    void Release()
    {
        if (source_) {
            alSourceStop(source_);
            alSourcei(source_, AL_BUFFER, 0);
            alDeleteSources(1, &source_);
        }
        alDeleteBuffers(kStreamBuffers, buffers_);
        source_ = 0;
    }

    // Empties the queue: every buffer is free again, nothing is playing.
    void Reset()
    {
        alSourceStop(source_);
        alSourcei(source_, AL_BUFFER, 0);
        freeCount_ = 0;
        for (int i = 0; i < kStreamBuffers; ++i) {
            free_[freeCount_++] = buffers_[i];
            frames_[i] = 0;
        }
        queued_ = 0;
    }

    // Takes the played buffers off the queue; returns their frames.
    uint64_t UnqueueProcessed()
    {
        ALint processed = 0;
        alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
        uint64_t frames = 0;
        while (processed-- > 0 && queued_ > 0) {
            ALuint b = 0;
            alSourceUnqueueBuffers(source_, 1, &b);
            // Lengths are kept per buffer because the last one may be short: 4096 + 1000 frames
            // count as 5096.
            frames += frames_[Index(b)];
            frames_[Index(b)] = 0;
            free_[freeCount_++] = b;
            --queued_;
        }
        return frames;
    }

    bool HasFree() const { return freeCount_ > 0; }
    int16_t* staging() { return staging_.data(); }

    // Needs a free buffer and at most kBufferFrames frames. alBufferData copies the samples, so
    // staging_ can be refilled at once.
    void QueueStaging(int frames)
    {
        const ALuint b = free_[--freeCount_];
        const ALenum format = channels_ == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
        alBufferData(b, format, staging_.data(), frames * channels_ * static_cast<int>(sizeof(int16_t)), rate_);
        alSourceQueueBuffers(source_, 1, &b);
        frames_[Index(b)] = static_cast<uint32_t>(frames);
        ++queued_;
    }

    int queued() const { return queued_; }

    // Starts the source, or starts it again after it ran dry.
    void EnsurePlaying()
    {
        ALint state = AL_STOPPED;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        // Playing a source that already plays would restart it at the head of its queue.
        if (state != AL_PLAYING)
            alSourcePlay(source_);
    }

    void Pause()
    {
        ALint state = AL_STOPPED;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING)
            alSourcePause(source_);
    }

    // Counted from the head of the queue, so the caller must add the buffers already taken off.
    uint64_t OffsetFrames() const
    {
        ALint offset = 0;
        alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
        return offset > 0 ? static_cast<uint64_t>(offset) : 0;
    }

    void SetGain(float gain) { alSourcef(source_, AL_GAIN, gain); }

private:
    int Index(ALuint b) const
    {
        for (int i = 0; i < kStreamBuffers; ++i)
            if (buffers_[i] == b)
                return i;
        return 0;
    }

    ALuint source_ = 0;
    ALuint buffers_[kStreamBuffers] = {};
    uint32_t frames_[kStreamBuffers] = {};
    ALuint free_[kStreamBuffers] = {};
    int freeCount_ = 0;
    int queued_ = 0;
    int channels_ = 2;
    int rate_ = 44100;
    std::vector<int16_t> staging_;
};

} // namespace

std::unique_ptr<MusicPlayer> MusicPlayer::Create(AudioDevice* shared)
{
    if (shared)
        return shared->ready() ? std::make_unique<MusicPlayer>(shared->output()) : nullptr;
    std::unique_ptr<AudioDevice> own = AudioDevice::OpenReady(AudioDeviceKind::System, 0);
    if (!own)
        return nullptr;
    // The player takes a shared pointer to the output, not the device object, which is destroyed
    // on return.
    return std::make_unique<MusicPlayer>(own->output());
}

MusicPlayer::MusicPlayer(std::shared_ptr<AudioOutput> output)
    : output_(std::move(output)), decoder_(std::make_unique<MusicDecoder>())
{}

MusicPlayer::~MusicPlayer() { StopThread(); }

bool MusicPlayer::Open(const std::string& path, std::string& error)
{
    StopThread();
    positionSec_ = 0.0;
    durationSec_ = 0.0;
    finished_ = false;
    if (!output_ || !decoder_->Open(path, error))
        return false;
    const double announced = decoder_->durationSec();
    durationSec_ = announced > 0.0 ? announced : std::numeric_limits<double>::infinity();
    StartThread();
    return true;
}

void MusicPlayer::Post(void (*change)(Commands&))
{
    {
        std::lock_guard lock(mutex_);
        change(commands_);
        ++commands_.serial;
        // Reset under the lock, so the caller reads position 0 as soon as Play returns. Requests
        // merge until the thread takes them: Play then Stop leaves restart true and run false, so
        // the track rewinds and stays halted.
        if (commands_.restart) {
            positionSec_ = 0.0;
            finished_ = false;
        }
    }
    wake_.notify_one();
}

void MusicPlayer::Play()
{
    if (loaded())
        Post([](Commands& c) {
            c.restart = true;
            c.run = true;
        });
}

void MusicPlayer::Run()
{
    if (loaded())
        Post([](Commands& c) { c.run = true; });
}

void MusicPlayer::Stop()
{
    if (loaded())
        Post([](Commands& c) { c.run = false; });
}

bool MusicPlayer::SetVolume(int hundredthsDb)
{
    if (hundredthsDb < kVolumeMin || hundredthsDb > kVolumeMax)
        return false;
    volume_ = hundredthsDb;
    // The empty change still raises the serial, so the thread wakes and caughtUp waits for the new
    // gain.
    if (loaded())
        Post([](Commands&) {});
    return true;
}

bool MusicPlayer::caughtUp()
{
    std::lock_guard lock(mutex_);
    return !thread_.joinable() || appliedSerial_ == commands_.serial;
}

void MusicPlayer::StartThread()
{
    commands_ = Commands{};
    // Differs from the first serial, 0, so caughtUp is false until the thread has finished a pass.
    appliedSerial_ = -1;
    thread_ = std::thread(&MusicPlayer::ThreadMain, this);
}

void MusicPlayer::StopThread()
{
    if (!thread_.joinable())
        return;
    Post([](Commands& c) { c.quit = true; });
    thread_.join();
}

void MusicPlayer::ThreadMain()
{
    if (!output_->MakeCurrent())
        return;
    Stream stream;
    const int rate = decoder_->sampleRate();
    if (!stream.Init(decoder_->channels(), rate)) {
        stream.Release();
        output_->LeaveCurrent();
        return;
    }
    int seenSerial = -1;
    int appliedVolume = INT_MIN;
    uint64_t playedFrames = 0;
    uint64_t decodedFrames = 0;
    bool decodedAll = false;
    for (;;) {
        Commands now;
        {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, kPollInterval, [&] { return commands_.serial != seenSerial; });
            now = commands_;
            // restart is a one-time request and is cleared once copied; run stays set and holds
            // for later passes.
            commands_.restart = false;
            seenSerial = now.serial;
        }
        if (now.quit)
            break;
        if (now.restart) {
            stream.Reset();
            decoder_->Rewind();
            playedFrames = decodedFrames = 0;
            decodedAll = false;
        }
        const int volume = volume_.load();
        if (volume != appliedVolume) {
            stream.SetGain(GainFromHundredthsDb(volume));
            appliedVolume = volume;
        }

        bool ended = false;
        if (now.run) {
            // Played buffers come off first: that frees room to decode into and keeps a source
            // that ran dry from playing them again.
            playedFrames += stream.UnqueueProcessed();
            while (!decodedAll && stream.HasFree()) {
                const int n = decoder_->Read(stream.staging(), kBufferFrames);
                if (n <= 0) {
                    decodedAll = true;
                    break;
                }
                stream.QueueStaging(n);
                decodedFrames += static_cast<uint64_t>(n);
            }
            // Having decoded everything is not yet the end; the queue has to play out as well.
            if (stream.queued() > 0)
                stream.EnsurePlaying();
            else
                ended = decodedAll;
        } else {
            stream.Pause();
        }

        // Publish, unless a newer command already reset what the caller sees.
        std::lock_guard lock(mutex_);
        if (commands_.serial != seenSerial)
            continue;
        double duration = durationSec_.load();
        if (decodedAll) {
            // The decoded length replaces an infinite or too short announcement: 450000 frames at
            // 44100 Hz turn an announced 10 s into about 10.2 s. A longer announcement stays.
            const double decodedSec = static_cast<double>(decodedFrames) / rate;
            if (std::isinf(duration) || duration < decodedSec)
                durationSec_ = duration = decodedSec;
        }
        if (ended) {
            finished_ = true;
            positionSec_ = duration;
        } else if (!finished_) {
            // With 8192 frames taken off and an offset of 1000, the position is 9192 / 44100,
            // about 0.21 s.
            const double played = static_cast<double>(playedFrames + stream.OffsetFrames()) / rate;
            positionSec_ = std::min(played, duration);
        }
        appliedSerial_ = seenSerial;
    }
    // Deleting OpenAL objects needs the context, so this comes before LeaveCurrent.
    stream.Release();
    output_->LeaveCurrent();
}

} // namespace platform
