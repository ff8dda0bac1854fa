#pragma once
// Inside the audio layer only: the OpenAL objects behind an AudioDevice.

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

namespace platform {

struct AudioOutput {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    int mixRate = 0;

    AudioOutput() = default;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;
    ~AudioOutput();

    // Points the calling thread's OpenAL calls at this context (thread-local, so several devices
    // and the music thread never disturb each other). False without a context.
    bool MakeCurrent() const;
    // Forgets this context on the calling thread if it is its current one.
    void LeaveCurrent() const;
};

} // namespace platform
