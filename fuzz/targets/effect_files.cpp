// The particle and effect definitions. The input holds both files: Objects\particles.txt up to
// the first line "=====", Objects\effects.txt after it (all particles when there is no such line).
// They are loaded as a level start does, every effect is spawned, and the particles run and are
// drawn for a few frames.

#include "fuzz/fuzz_support.h"

#include "game/base/settings.h"
#include "game/effects/effect_system.h"
#include "platform/gfx/recording_device.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::BeginInput();
    const std::string_view text = fuzz::Text(data, size);
    constexpr std::string_view kSplit = "\n=====\n";
    const std::size_t split = text.find(kSplit);
    const std::string_view particles = text.substr(0, split);
    const std::string_view effects =
        split == std::string_view::npos ? std::string_view{} : text.substr(split + kSplit.size());
    fuzz::WriteGameFile("Objects\\particles.txt", particles);
    fuzz::WriteGameFile("Objects\\effects.txt", effects);

    // The effects detail the definitions are read for: low or high (each input is read for one,
    // chosen by its bytes so that it replays the same).
    const uint32_t h = fuzz::InputHash(data, size);
    platform::gfx::RecordingDevice* device = &fuzz::Device();
    {
        ::Setup().effectsLevel = uint8_t(1 + (h & 1));
        EffectSystem system(device, nullptr);
        system.LoadEffects();
        for (int effect = 0; effect < 21; ++effect)
            system.SpawnEffect(100.0f, 50.0f, float(effect), uint8_t(effect));
        for (int definition = 0; definition < 21; ++definition)
            system.AddEmitter(0.0f, 0.0f, 0.0f, uint8_t(definition));
        for (int frame = 0; frame < 8; ++frame) {
            system.UpdateParticles(uint16_t(40 + frame * 300));
            system.DrawParticles(40, 0.5f);
        }
        system.FreeEffects();
    }
    return 0;
}
