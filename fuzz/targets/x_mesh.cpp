// The .x reader: the input is parsed as a whole file image and, as the phase 0 file
// Objects\object10.x, converted into the model file and loaded as a level does when the model
// file is missing.

#include "fuzz/fuzz_support.h"

#include "game/models/model_load.h"
#include "platform/gfx/recording_device.h"
#include "platform/xfile/x_mesh.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::BeginInput(fuzz::Reads::AlsoDataFolder); // the converted model file is read back
    platform::XMesh mesh;
    std::string error;
    if (platform::ParseXMesh(fuzz::Bytes(data, size), mesh, error)) {
        if (mesh.indices.empty() || mesh.indices.size() % 3 != 0)
            std::abort();
        for (uint32_t index : mesh.indices)
            if (index >= mesh.vertices.size())
                std::abort();
    } else if (!mesh.vertices.empty() || !mesh.indices.empty()) {
        std::abort();
    }

    fuzz::WriteSmallBmp("Objects\\object1.bmp", 4, 4);
    fuzz::RemoveGameFile("Objects\\object1.mdl");
    fuzz::WriteGameFile("Objects\\object1.txt", std::string_view("Vyska 100\nRotace 90\n"));
    fuzz::WriteGameFile("Objects\\object10.x", fuzz::Bytes(data, size));
    platform::gfx::RecordingDevice* device = &fuzz::Device();
    ModelSlot slot;
    ModelTextures textures;
    LoadModel(1, slot, textures, *device);
    ReleaseModelTextures(textures, *device);
    return 0;
}
