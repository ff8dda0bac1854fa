#pragma once
// An audio output: the system's default device, or a loopback device that mixes only when asked
// (tests and offline mixing read its stereo float output). Having no device is a normal case:
// Open fails and the caller stays silent. The mixer always runs in stereo.

#include <memory>

namespace platform {

struct AudioOutput; // the OpenAL device and context, shared by the buffers and players made on it

enum class AudioDeviceKind {
    System,   // the default output of the system
    Loopback, // mixes on Render only
};

class AudioDevice {
public:
    AudioDevice();
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Opens the output device. False when there is none.
    bool Open(AudioDeviceKind kind = AudioDeviceKind::System);
    // Creates the stereo mixer on the open device at its default rate.
    bool CreateMixer();
    // Sets the mixing rate (samples per second) of the running mixer.
    bool SetMixRate(int samplesPerSecond);
    // Makes the mixer the target of the calling thread's sound operations.
    bool Activate();
    // Drops the mixer and the device (buffers and players made on it keep it alive until they go).
    void Close();

    bool ready() const;
    int mixRate() const;
    bool loopback() const;

    // Loopback only: mixes the next `frames` frames into `out` as interleaved left/right floats.
    bool Render(float* out, int frames);

    const std::shared_ptr<AudioOutput>& output() const { return output_; }

    // A system device with its mixer at `mixRate`, or a loopback one; null when it cannot be opened.
    static std::unique_ptr<AudioDevice> OpenReady(AudioDeviceKind kind, int mixRate);

private:
    std::shared_ptr<AudioOutput> output_;
};

} // namespace platform
