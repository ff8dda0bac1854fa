// Image files as the game loads them: the header information, the decode, and a texture made at
// the file's size, resized with a colour key (as models and panels ask) or as a single level
// (one of the three per input, chosen by the input so that it replays the same).

#include "fuzz/fuzz_support.h"

#include "platform/gfx/recording_device.h"
#include "platform/image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::BeginInput();
    fuzz::WriteGameFile("fuzz.img", fuzz::Bytes(data, size));
    const std::string path = "fuzz.img";
    platform::image::ImageInfo info;
    std::string error;
    if (!platform::image::GetImageInfo(path, &info, &error))
        return 0;
    platform::gfx::ImageSurface surface;
    platform::image::LoadImageFile(path, &surface, &error);

    platform::gfx::RecordingDevice* device = &fuzz::Device();
    platform::image::TextureLoad loads[3];
    loads[1].width = 64;
    loads[1].height = 32;
    loads[1].colorKey = 0xFF000000;
    loads[1].format = platform::gfx::Format::R5G6B5;
    loads[2].mipLevels = 1;
    uint32_t h = uint32_t(size);
    for (std::size_t i = 0; i < size && i < 64; ++i)
        h = h * 31 + data[i];
    platform::gfx::TexturePtr texture;
    platform::image::CreateTextureFromFile(*device, path, loads[h % 3], &texture, &info, &error);
    return 0;
}
