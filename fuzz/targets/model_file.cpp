// The model file Objects\object1.mdl, loaded the way a level loads a model (texture, model file,
// definitions, extents) and then drawn-from the way the object code reads a slot.

#include "fuzz/fuzz_support.h"

#include "game/models/model_file.h"
#include "game/models/model_load.h"
#include "platform/gfx/recording_device.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::BeginInput();
    static const bool written = [] {
        fuzz::WriteSmallBmp("Objects\\object1.bmp", 4, 4);
        return true;
    }();
    (void)written;
    fuzz::WriteGameFile("Objects\\object1.mdl", fuzz::Bytes(data, size));

    // The reader on the bytes themselves: a slot it accepts keeps every promise of ModelSlot.
    {
        ModelSlot slot;
        std::string error;
        if (ReadModelFile(fuzz::Bytes(data, size), slot, error)) {
            if (slot.phaseCount == 0 || slot.phaseCount > kMaxModelPhases || slot.indices.size() != slot.indexCount)
                std::abort();
            for (uint16_t index : slot.indices)
                if (index >= slot.vertexCount)
                    std::abort();
            for (uint16_t p = 0; p < slot.phaseCount; ++p)
                if (slot.phases[p].size() != slot.vertexCount)
                    std::abort();
        } else if (slot.loaded()) {
            std::abort();
        }
    }

    platform::gfx::RecordingDevice* device = &fuzz::Device();
    ModelSlot slot;
    ModelTextures textures;
    LoadModel(1, slot, textures, *device);
    ReleaseModelTextures(textures, *device);
    return 0;
}
