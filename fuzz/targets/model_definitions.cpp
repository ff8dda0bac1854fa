// The definitions file Objects\object1.txt of a model with three phases, loaded the way a level
// loads the model (so the definitions are read and then brought in line with the geometry).

#include "fuzz/fuzz_support.h"

#include "game/models/definition_loader.h"
#include "game/models/model_file.h"
#include "game/models/model_load.h"
#include "platform/gfx/recording_device.h"

#include <cstdlib>

namespace {

std::vector<uint8_t> ThreePhaseModel()
{
    ModelFileImage image;
    image.vertexCount = 4;
    image.indices = {0, 1, 2, 0, 2, 3};
    for (int p = 0; p < 3; ++p) {
        std::vector<ModelVertex> phase(4);
        for (int v = 0; v < 4; ++v)
            phase[std::size_t(v)] = ModelVertex{float(10 * v + p), 0.25f * float(v), 0.5f, 20.0f, 1.5f * float(v)};
        image.phases.push_back(phase);
    }
    return EncodeModelFile(image);
}

void CheckSlot(const ModelSlot& slot)
{
    if (slot.movementCount > kMaxMovements)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::BeginInput();
    static const bool written = [] {
        fuzz::WriteSmallBmp("Objects\\object1.bmp", 4, 4);
        fuzz::WriteGameFile("Objects\\object1.mdl", ThreePhaseModel());
        return true;
    }();
    (void)written;
    fuzz::WriteGameFile("Objects\\object1.txt", fuzz::Bytes(data, size));

    {
        ModelSlot slot;
        ParseModelDefinitions(fuzz::Text(data, size), slot);
        CheckSlot(slot);
        ValidateModelDefinitions(1, slot);
    }

    platform::gfx::RecordingDevice* device = &fuzz::Device();
    ModelSlot slot;
    ModelTextures textures;
    LoadModel(1, slot, textures, *device);
    CheckSlot(slot);
    ReleaseModelTextures(textures, *device);
    return 0;
}
