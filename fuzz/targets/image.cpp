// Image files as the game loads them: the file read and checked (its header information), then one
// of the decodes (chosen by the input so that it replays the same): the picture as the menu and
// screenshots read it, or a texture made at the file's size, resized with a colour key (as models
// and panels ask) or as a single level, either from the path (which reads and checks the whole file
// again) or from the file already read, as the loaders of textures do. One decode per input is
// enough.

#include "fuzz/fuzz_support.h"

#include "platform/gfx/recording_device.h"
#include "platform/image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::BeginInput();
    fuzz::WriteGameFile("fuzz.img", fuzz::Bytes(data, size));
    const std::string path = "fuzz.img";
    platform::image::ImageFile file;
    std::string error;
    if (!platform::image::ReadImageFile(path, &file, &error))
        return 0;

    const uint32_t h = fuzz::InputHash(data, size);
    if (h % 4 == 3) {
        platform::gfx::ImageSurface surface;
        platform::image::LoadImageFile(path, &surface, &error);
        return 0;
    }
    platform::image::TextureLoad loads[3];
    loads[1].width = 64;
    loads[1].height = 32;
    loads[1].colorKey = 0xFF000000;
    loads[1].format = platform::gfx::Format::R5G6B5;
    loads[2].mipLevels = 1;
    platform::gfx::TexturePtr texture;
    if ((h / 4) % 2 == 0) {
        platform::image::ImageInfo info;
        platform::image::CreateTextureFromFile(fuzz::Device(), path, loads[h % 4], &texture, &info, &error);
    } else {
        platform::image::CreateTextureFromImage(fuzz::Device(), file, loads[h % 4], &texture, &error);
    }
    return 0;
}
