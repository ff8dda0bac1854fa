// A WAV sound: the header reader on the bytes, then the file Sounds\fuzz.wav loaded into a buffer
// of a loopback output and played into its mix.

#include "fuzz/fuzz_support.h"

#include "game/audio/sound.h"
#include "game/audio/sound_system.h"
#include "game/base/settings.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::BeginInput();
    WavHeader header;
    ParseWavHeader(fuzz::Bytes(data, size), header);

    ::Setup().soundVolume = 80;
    static SoundSystem* system = [] {
        auto* s = new SoundSystem(platform::AudioDeviceKind::Loopback);
        s->InitSound(nullptr);
        return s;
    }();
    fuzz::WriteGameFile("Sounds\\fuzz.wav", fuzz::Bytes(data, size));
    Sound sound;
    if (sound.LoadSound("Sounds\\fuzz.wav", *system)) {
        if (sound.header().dataBytes + kWavHeaderSize > size)
            std::abort(); // the data size is cut to what the file holds
        sound.PlaySound(false, 100, 20);
        if (platform::AudioDevice* device = system->device()) {
            std::vector<float> mix(2 * 512);
            device->Render(mix.data(), 512);
        }
        sound.StopSound();
    }
    return 0;
}
