#include "platform/audio/audio_device.h"

#include "platform/audio/al_output.h"

#include <cstdlib>
#include <dlfcn.h>
#include <mutex>

namespace platform {

namespace {

// ALSA's error handler: the library prints every failed lookup of a sound card to stderr, a
// dozen lines per device OpenAL tries on a machine without one.
extern "C" void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Before the first device: OpenAL keeps to itself unless its log level is asked for, and ALSA's
// messages are dropped (the game says in one line that there is no sound). ALSA is reached
// through the loader, as OpenAL reaches it: without ALSA there is nothing to quiet.
void QuietAudioLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        setenv("ALSOFT_LOGLEVEL", "0", 0);
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!alsa)
            return;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(IgnoreAlsaError);
        // The library stays loaded: its handler points here for the rest of the run.
    });
}

constexpr int kLoopbackDefaultRate = 44100;

// Context attributes: stereo output without HRTF or a limiter, so that the mix is exactly the sum
// of the sources at their gains. A loopback device also needs its sample format.
int FillAttributes(ALCint* attrs, bool loopback, int rate)
{
    int n = 0;
    if (loopback) {
        attrs[n++] = ALC_FORMAT_CHANNELS_SOFT;
        attrs[n++] = ALC_STEREO_SOFT;
        attrs[n++] = ALC_FORMAT_TYPE_SOFT;
        attrs[n++] = ALC_FLOAT_SOFT;
    }
    if (rate > 0) {
        attrs[n++] = ALC_FREQUENCY;
        attrs[n++] = rate;
    }
    attrs[n++] = ALC_HRTF_SOFT;
    attrs[n++] = ALC_FALSE;
    attrs[n++] = ALC_OUTPUT_LIMITER_SOFT;
    attrs[n++] = ALC_FALSE;
    attrs[n++] = 0;
    return n;
}

int QueryMixRate(ALCdevice* device)
{
    ALCint rate = 0;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &rate);
    return rate;
}

} // namespace

AudioOutput::~AudioOutput()
{
    if (context) {
        LeaveCurrent();
        if (alcGetCurrentContext() == context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
    if (device)
        alcCloseDevice(device);
}

bool AudioOutput::MakeCurrent() const
{
    if (!context)
        return false;
    if (alcGetThreadContext() == context)
        return true;
    return alcSetThreadContext(context) == ALC_TRUE;
}

void AudioOutput::LeaveCurrent() const
{
    if (context && alcGetThreadContext() == context)
        alcSetThreadContext(nullptr);
}

AudioDevice::AudioDevice() = default;
AudioDevice::~AudioDevice() = default;

bool AudioDevice::Open(AudioDeviceKind kind)
{
    Close();
    QuietAudioLibraries();
    auto out = std::make_shared<AudioOutput>();
    out->loopback = kind == AudioDeviceKind::Loopback;
    out->device = out->loopback ? alcLoopbackOpenDeviceSOFT(nullptr) : alcOpenDevice(nullptr);
    if (!out->device)
        return false;
    output_ = std::move(out);
    return true;
}

bool AudioDevice::CreateMixer()
{
    if (!output_ || !output_->device)
        return false;
    if (output_->context)
        return true;
    ALCint attrs[16];
    FillAttributes(attrs, output_->loopback, output_->loopback ? kLoopbackDefaultRate : 0);
    output_->context = alcCreateContext(output_->device, attrs);
    if (!output_->context)
        return false;
    output_->mixRate = QueryMixRate(output_->device);
    return true;
}

bool AudioDevice::SetMixRate(int samplesPerSecond)
{
    if (!ready() || samplesPerSecond <= 0)
        return false;
    ALCint attrs[16];
    FillAttributes(attrs, output_->loopback, samplesPerSecond);
    if (alcResetDeviceSOFT(output_->device, attrs) != ALC_TRUE)
        return false;
    output_->mixRate = QueryMixRate(output_->device);
    return true;
}

bool AudioDevice::Activate() { return output_ && output_->MakeCurrent(); }

void AudioDevice::Close() { output_.reset(); }

bool AudioDevice::ready() const { return output_ && output_->context; }

int AudioDevice::mixRate() const { return ready() ? output_->mixRate : 0; }

bool AudioDevice::loopback() const { return output_ && output_->loopback; }

bool AudioDevice::Render(float* out, int frames)
{
    if (!ready() || !output_->loopback || !out || frames < 0)
        return false;
    alcRenderSamplesSOFT(output_->device, out, frames);
    return true;
}

std::unique_ptr<AudioDevice> AudioDevice::OpenReady(AudioDeviceKind kind, int mixRate)
{
    auto device = std::make_unique<AudioDevice>();
    if (!device->Open(kind) || !device->CreateMixer())
        return nullptr;
    if (mixRate > 0 && device->mixRate() != mixRate && !device->SetMixRate(mixRate))
        return nullptr;
    return device;
}

} // namespace platform
