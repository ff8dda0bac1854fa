#include "platform/image/image.h"

#include <stb_image.h>
#include <stb_image_resize.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "common/atomic_file.h"
#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "platform/files.h"
#include "platform/image/image_checks.h"

#include <filesystem>
#include <fstream>

namespace platform::image {
namespace {

bool Fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

std::string StbReason()
{
    const char* reason = stbi_failure_reason();
    return reason ? reason : "unknown image error";
}

// The largest file read: the largest picture within the decode budget uncompressed, at 64 bits a
// pixel (16-bit RGBA PNG), with room for headers and a palette.
constexpr std::size_t kMaxImageFileBytes = std::size_t(DecodeBudget{}.maxPixels) * 8 + (std::size_t(1) << 20);

// A file read once for the checks and the decoder, with its size as the header states it.
struct ImageFile {
    std::vector<uint8_t> bytes;
    int width = 0, height = 0, channels = 0;
};

// Reads the file and checks it before anything is decoded: the data its header announces must be
// in it, and the picture within `budget`.
bool OpenImage(const std::string& path, const DecodeBudget& budget, ImageFile* file, std::string* error)
{
    switch (ReadDataFile(path, kMaxImageFileBytes, file->bytes)) {
    case FileRead::Ok: break;
    case FileRead::Missing: return Fail(error, path + ": no such file");
    case FileRead::NotAFile: return Fail(error, path + ": not a regular file");
    case FileRead::Unreadable: return Fail(error, path + ": cannot be read");
    case FileRead::TooLarge: return Fail(error, path + ": file too large");
    }
    std::string why;
    // The data first: the decoder already reads the JPEG tables when it looks for the size.
    if (!ImageDataPresent(file->bytes, &why))
        return Fail(error, path + ": " + why);
    if (file->bytes.size() > std::size_t(INT_MAX) ||
        !stbi_info_from_memory(file->bytes.data(), int(file->bytes.size()), &file->width, &file->height,
                               &file->channels))
        return Fail(error, path + ": " + StbReason());
    if (file->width <= 0 || file->height <= 0)
        return Fail(error, path + ": empty image");
    if (!WithinBudget(budget, uint64_t(file->width), uint64_t(file->height)))
        return Fail(error, path + ": image too large");
    return true;
}

struct StbFree {
    void operator()(unsigned char* p) const { stbi_image_free(p); }
};

// Decodes to RGBA bytes (rows top-down).
bool Decode(const std::string& path, const DecodeBudget& budget, std::vector<uint8_t>* rgba, uint32_t* w, uint32_t* h,
            uint32_t* channels, std::string* error)
{
    ImageFile file;
    if (!OpenImage(path, budget, &file, error))
        return false;
    int iw = 0, ih = 0, comp = 0;
    std::unique_ptr<unsigned char, StbFree> pixels(
        stbi_load_from_memory(file.bytes.data(), int(file.bytes.size()), &iw, &ih, &comp, 4));
    if (!pixels)
        return Fail(error, path + ": " + StbReason());
    if (iw != file.width || ih != file.height)
        return Fail(error, path + ": size differs from its header");
    *w = static_cast<uint32_t>(iw);
    *h = static_cast<uint32_t>(ih);
    *channels = static_cast<uint32_t>(comp);
    file.bytes = {};
    rgba->assign(pixels.get(), pixels.get() + static_cast<size_t>(iw) * ih * 4);
    return true;
}

void ApplyColorKey(std::vector<uint8_t>* rgba, gfx::Color key)
{
    const uint8_t ka = key >> 24, kr = (key >> 16) & 0xFF, kg = (key >> 8) & 0xFF, kb = key & 0xFF;
    for (size_t i = 0; i + 3 < rgba->size(); i += 4) {
        uint8_t* p = &(*rgba)[i];
        if (p[0] == kr && p[1] == kg && p[2] == kb && p[3] == ka)
            std::memset(p, 0, 4);
    }
}

bool Resize(const std::vector<uint8_t>& src, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh,
            std::vector<uint8_t>* dst)
{
    dst->assign(static_cast<size_t>(dw) * dh * 4, 0);
    return stbir_resize_uint8_generic(src.data(), static_cast<int>(sw), static_cast<int>(sh), 0, dst->data(),
                                      static_cast<int>(dw), static_cast<int>(dh), 0, 4, STBIR_ALPHA_CHANNEL_NONE, 0,
                                      STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}

// Writes RGBA bytes into a locked level in the texture's format.
void WriteTexels(const std::vector<uint8_t>& rgba, uint32_t w, uint32_t h, gfx::Format format,
                 const gfx::LockedRect& locked)
{
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch;
        const uint8_t* src = &rgba[static_cast<size_t>(y) * w * 4];
        for (uint32_t x = 0; x < w; ++x, src += 4) {
            if (format == gfx::Format::R5G6B5) {
                const uint16_t v = static_cast<uint16_t>(((src[0] >> 3) << 11) | ((src[1] >> 2) << 5) | (src[2] >> 3));
                std::memcpy(row + x * 2, &v, 2);
            } else {
                const uint32_t a = format == gfx::Format::X8R8G8B8 ? 0xFFu : src[3];
                const uint32_t v = gfx::MakeColor(a, src[0], src[1], src[2]);
                std::memcpy(row + x * 4, &v, 4);
            }
        }
    }
}

// Why a picture cannot be stored as a bitmap, or nullptr.
const char* BmpFault(uint32_t width, uint32_t height, uint32_t bitsPerPixel, std::size_t pixelCount)
{
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        return "bits per pixel must be 24 or 32";
    if (width == 0 || height == 0 || width > 65535 || height > 65535 ||
        pixelCount != static_cast<size_t>(width) * height)
        return "bad image size";
    return nullptr;
}

// The one bitmap encoder: a 54-byte header, then the rows bottom-up, each padded with zeros to a
// multiple of 4 bytes. `pixel(x, y)` gives the A8R8G8B8 colour of a pixel, rows counted from the top.
template <typename Pixel>
std::vector<uint8_t> EncodeBmp(uint32_t width, uint32_t height, uint32_t bitsPerPixel, Pixel pixel)
{
    const uint32_t bytes = bitsPerPixel / 8;
    const uint32_t rowSize = (width * bytes + 3) & ~3u;
    const uint32_t dataSize = rowSize * height;
    ByteWriter w;
    w.bytes.reserve(54 + dataSize);
    w.Put('B');
    w.Put('M');
    w.Put(uint32_t(54 + dataSize));
    w.Put(uint32_t(0));
    w.Put(uint32_t(54));
    w.Put(uint32_t(40));
    w.Put(width);
    w.Put(height); // positive: bottom-up rows
    w.Put(uint16_t(1));
    w.Put(uint16_t(bitsPerPixel));
    w.Put(uint32_t(0)); // uncompressed
    w.Put(dataSize);
    w.Put(uint32_t(2835)); // 72 dpi
    w.Put(uint32_t(2835));
    w.Put(uint32_t(0)); // no palette
    w.Put(uint32_t(0));
    for (uint32_t y = height; y-- > 0;) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = pixel(x, y);
            w.Put(uint8_t(p));
            w.Put(uint8_t(p >> 8));
            w.Put(uint8_t(p >> 16));
            if (bytes == 4)
                w.Put(uint8_t(p >> 24));
        }
        w.Zeros(rowSize - width * bytes);
    }
    return std::move(w.bytes);
}

} // namespace

bool GetImageInfo(const std::string& path, ImageInfo* info, std::string* error)
{
    ImageFile file;
    if (!OpenImage(path, DecodeBudget{}, &file, error))
        return false;
    if (info)
        *info = ImageInfo{static_cast<uint32_t>(file.width), static_cast<uint32_t>(file.height),
                          static_cast<uint32_t>(file.channels)};
    return true;
}

bool LoadImageFile(const std::string& path, gfx::ImageSurface* image, std::string* error)
{
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0, channels = 0;
    if (image == nullptr)
        return Fail(error, "no destination");
    if (!Decode(path, DecodeBudget{}, &rgba, &w, &h, &channels, error))
        return false;
    image->width = w;
    image->height = h;
    image->pixels.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < image->pixels.size(); ++i) {
        const uint8_t* p = &rgba[i * 4];
        image->pixels[i] = gfx::MakeColor(p[3], p[0], p[1], p[2]);
    }
    return true;
}

bool CreateTextureFromFile(gfx::Device& device, const std::string& path, const TextureLoad& load, gfx::TexturePtr* out,
                           ImageInfo* fileInfo, std::string* error)
{
    if (out == nullptr)
        return Fail(error, "no destination");
    out->reset();
    // One budget for the picture and the resized copy, from the device's largest texture.
    gfx::Caps caps;
    if (device.GetDeviceCaps(&caps) != gfx::Result::Ok)
        return Fail(error, path + ": no device caps");
    const DecodeBudget budget = TextureBudget(caps.maxTextureWidth, caps.maxTextureHeight);
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0, channels = 0;
    if (!Decode(path, budget, &rgba, &w, &h, &channels, error))
        return false;
    if (fileInfo)
        *fileInfo = ImageInfo{w, h, channels};

    const uint32_t tw = load.width ? load.width : w;
    const uint32_t th = load.height ? load.height : h;
    if (uint64_t(tw) * th > budget.maxPixels)
        return Fail(error, path + ": texture too large");
    if (load.colorKey != 0)
        ApplyColorKey(&rgba, load.colorKey);
    std::vector<uint8_t> resized;
    const std::vector<uint8_t>* texels = &rgba;
    if (tw != w || th != h) {
        if (!Resize(rgba, w, h, tw, th, &resized))
            return Fail(error, path + ": resize failed");
        texels = &resized;
    }

    gfx::Format format = load.format;
    if (format == gfx::Format::Unknown) {
        const bool alpha = channels == 2 || channels == 4 || load.colorKey != 0;
        format = alpha ? gfx::Format::A8R8G8B8 : gfx::Format::X8R8G8B8;
    }
    const uint32_t full = gfx::FullMipChainLevels(tw, th);
    const uint32_t levels = (load.mipLevels == 0 || load.mipLevels > full) ? full : load.mipLevels;

    gfx::TexturePtr texture;
    gfx::Result r = device.CreateTexture(tw, th, levels, load.usage, format, load.pool, &texture);
    if (r != gfx::Result::Ok)
        return Fail(error, path + ": texture not created (" + gfx::ResultText(r) + ")");
    gfx::LockedRect locked;
    r = texture->LockRect(0, &locked, 0);
    if (r != gfx::Result::Ok)
        return Fail(error, path + ": texture not locked (" + gfx::ResultText(r) + ")");
    WriteTexels(*texels, tw, th, format, locked);
    r = texture->UnlockRect(0);
    if (r != gfx::Result::Ok)
        return Fail(error, path + ": texture not written (" + gfx::ResultText(r) + ")");
    *out = std::move(texture);
    return true;
}

std::vector<uint8_t> BmpBytes(const gfx::ImageSurface& image, uint32_t bitsPerPixel)
{
    if (BmpFault(image.width, image.height, bitsPerPixel, image.pixels.size()))
        return {};
    return EncodeBmp(image.width, image.height, bitsPerPixel,
                     [&](uint32_t x, uint32_t y) { return image.pixels[static_cast<size_t>(y) * image.width + x]; });
}

std::vector<uint8_t> Bmp24Bytes(uint32_t width, uint32_t height, std::span<const uint8_t> rgb)
{
    if (rgb.size() % 3 != 0 || BmpFault(width, height, 24, rgb.size() / 3))
        return {};
    return EncodeBmp(width, height, 24, [&](uint32_t x, uint32_t y) {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return gfx::MakeColor(0xFF, p[0], p[1], p[2]);
    });
}

bool SaveBmp(const std::string& path, const gfx::ImageSurface& image, uint32_t bitsPerPixel, std::string* error)
{
    if (const char* fault = BmpFault(image.width, image.height, bitsPerPixel, image.pixels.size()))
        return Fail(error, fault);
    const std::vector<uint8_t> file = BmpBytes(image, bitsPerPixel);
    if (!WriteFileAtomically(path, file.data(), file.size()))
        return Fail(error, path + ": cannot be written");
    return true;
}

} // namespace platform::image
