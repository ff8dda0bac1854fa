#pragma once
// Plays one music file at a time. Decoding and streaming run on the player's own thread; the
// calling thread only sets what should happen and reads the state, and never waits for decoding.
// Position and duration are in seconds. Stop halts and keeps the position (Run resumes there);
// Play starts from the beginning. A track that has played to its end stays at its end, with the
// position equal to the duration.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class AudioDevice;
struct AudioOutput;
class MusicDecoder;

class MusicPlayer {
public:
    // A player on its own system output device, or on `shared` (which must be ready); null when
    // there is no output to play on.
    static std::unique_ptr<MusicPlayer> Create(AudioDevice* shared = nullptr);

    explicit MusicPlayer(std::shared_ptr<AudioOutput> output);
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // Loads the file, stopped at its start, replacing the previous track. False (with the reason
    // in `error`) when the file cannot be decoded; the player then has no track.
    bool Open(const std::string& path, std::string& error);
    bool loaded() const { return thread_.joinable(); }

    void Play(); // from the beginning
    void Run();  // from the current position
    void Stop();
    // -10000 ... 0 hundredths of a decibel; other values are refused and change nothing.
    bool SetVolume(int hundredthsDb);
    int volume() const { return volume_.load(); }

    double PositionSec() const { return positionSec_.load(); }
    // The announced length; infinite while a file that does not announce one is still decoding.
    double DurationSec() const { return durationSec_.load(); }
    bool finished() const { return finished_.load(); }
    // True once the thread has carried out every request made so far (Stop has halted the
    // output, a new volume is applied). Tests wait for it instead of waiting for time to pass.
    bool caughtUp();

private:
    struct Commands {
        bool quit = false;
        bool restart = false;
        bool run = false;
        int serial = 0;
    };

    void StartThread();
    void StopThread();
    void ThreadMain();
    void Post(void (*change)(Commands&));

    std::shared_ptr<AudioOutput> output_;
    std::unique_ptr<MusicDecoder> decoder_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    Commands commands_;
    std::atomic<int> volume_{0};
    std::atomic<double> positionSec_{0.0};
    std::atomic<double> durationSec_{0.0};
    std::atomic<bool> finished_{false};
    int appliedSerial_ = -1; // guarded by mutex_
};

} // namespace platform
