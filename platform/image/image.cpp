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
#include "platform/image/image_checks.h"

namespace platform::image {
namespace {

bool Fail(std::string* error, const std::string& why)
{
    if (error) *error = why;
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
    if (!ReadWholeFile(path, file->bytes, kMaxImageFileBytes)) return Fail(error, path + ": cannot be read");
    std::string why;
    // The data first: the decoder already reads the JPEG tables when it looks for the size.
    if (!ImageDataPresent(file->bytes, &why)) return Fail(error, path + ": " + why);
    if (file->bytes.size() > std::size_t(INT_MAX) ||
        !stbi_info_from_memory(file->bytes.data(), int(file->bytes.size()), &file->width, &file->height,
                               &file->channels))
        return Fail(error, path + ": " + StbReason());
    if (file->width <= 0 || file->height <= 0) return Fail(error, path + ": empty image");
    if (!WithinBudget(budget, uint64_t(file->width), uint64_t(file->height)))
        return Fail(error, path + ": image too large");
    return true;
}

struct StbFree {
    void operator()(unsigned char* p) const { stbi_image_free(p); }
};

// Decodes to RGBA bytes (rows top-down).
bool Decode(const std::string& path, const DecodeBudget& budget, std::vector<uint8_t>* rgba, uint32_t* w,
            uint32_t* h, uint32_t* channels, std::string* error)
{
    ImageFile file;
    if (!OpenImage(path, budget, &file, error)) return false;
    int iw = 0, ih = 0, comp = 0;
    std::unique_ptr<unsigned char, StbFree> pixels(
        stbi_load_from_memory(file.bytes.data(), int(file.bytes.size()), &iw, &ih, &comp, 4));
    if (!pixels) return Fail(error, path + ": " + StbReason());
    if (iw != file.width || ih != file.height) return Fail(error, path + ": size differs from its header");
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
        if (p[0] == kr && p[1] == kg && p[2] == kb && p[3] == ka) std::memset(p, 0, 4);
    }
}

bool Resize(const std::vector<uint8_t>& src, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh,
            std::vector<uint8_t>* dst)
{
    dst->assign(static_cast<size_t>(dw) * dh * 4, 0);
    return stbir_resize_uint8_generic(src.data(), static_cast<int>(sw), static_cast<int>(sh), 0, dst->data(),
                                      static_cast<int>(dw), static_cast<int>(dh), 0, 4, STBIR_ALPHA_CHANNEL_NONE, 0,
                                      STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR,
                                      nullptr) != 0;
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

void PutLe16(std::vector<uint8_t>* out, uint32_t v)
{
    out->push_back(v & 0xFF);
    out->push_back((v >> 8) & 0xFF);
}

void PutLe32(std::vector<uint8_t>* out, uint32_t v)
{
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}

} // namespace

bool GetImageInfo(const std::string& path, ImageInfo* info, std::string* error)
{
    ImageFile file;
    if (!OpenImage(path, DecodeBudget{}, &file, error)) return false;
    if (info)
        *info = ImageInfo{static_cast<uint32_t>(file.width), static_cast<uint32_t>(file.height),
                          static_cast<uint32_t>(file.channels)};
    return true;
}

bool LoadImageFile(const std::string& path, gfx::ImageSurface* image, std::string* error)
{
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0, channels = 0;
    if (image == nullptr) return Fail(error, "no destination");
    if (!Decode(path, DecodeBudget{}, &rgba, &w, &h, &channels, error)) return false;
    image->width = w;
    image->height = h;
    image->pixels.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < image->pixels.size(); ++i) {
        const uint8_t* p = &rgba[i * 4];
        image->pixels[i] = gfx::MakeColor(p[3], p[0], p[1], p[2]);
    }
    return true;
}

bool CreateTextureFromFile(gfx::Device& device, const std::string& path, const TextureLoad& load,
                           gfx::TexturePtr* out, ImageInfo* fileInfo, std::string* error)
{
    if (out == nullptr) return Fail(error, "no destination");
    out->reset();
    // One budget for the picture and the resized copy, from the device's largest texture.
    gfx::Caps caps;
    if (device.GetDeviceCaps(&caps) != gfx::Result::Ok) return Fail(error, path + ": no device caps");
    const DecodeBudget budget = TextureBudget(caps.maxTextureWidth, caps.maxTextureHeight);
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0, channels = 0;
    if (!Decode(path, budget, &rgba, &w, &h, &channels, error)) return false;
    if (fileInfo) *fileInfo = ImageInfo{w, h, channels};

    const uint32_t tw = load.width ? load.width : w;
    const uint32_t th = load.height ? load.height : h;
    if (uint64_t(tw) * th > budget.maxPixels) return Fail(error, path + ": texture too large");
    if (load.colorKey != 0) ApplyColorKey(&rgba, load.colorKey);
    std::vector<uint8_t> resized;
    const std::vector<uint8_t>* texels = &rgba;
    if (tw != w || th != h) {
        if (!Resize(rgba, w, h, tw, th, &resized)) return Fail(error, path + ": resize failed");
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
    if (r != gfx::Result::Ok) return Fail(error, path + ": texture not created (" + gfx::ResultText(r) + ")");
    gfx::LockedRect locked;
    r = texture->LockRect(0, &locked, 0);
    if (r != gfx::Result::Ok) return Fail(error, path + ": texture not locked (" + gfx::ResultText(r) + ")");
    WriteTexels(*texels, tw, th, format, locked);
    r = texture->UnlockRect(0);
    if (r != gfx::Result::Ok) return Fail(error, path + ": texture not written (" + gfx::ResultText(r) + ")");
    *out = std::move(texture);
    return true;
}

bool SaveBmp(const std::string& path, const gfx::ImageSurface& image, uint32_t bitsPerPixel, std::string* error)
{
    if (bitsPerPixel != 24 && bitsPerPixel != 32) return Fail(error, "bits per pixel must be 24 or 32");
    if (image.width == 0 || image.height == 0 || image.width > 65535 || image.height > 65535 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height)
        return Fail(error, "bad image size");
    const uint32_t bytes = bitsPerPixel / 8;
    const uint32_t rowSize = (image.width * bytes + 3) & ~3u;
    const uint32_t dataSize = rowSize * image.height;
    std::vector<uint8_t> file;
    file.reserve(54 + dataSize);
    file.push_back('B');
    file.push_back('M');
    PutLe32(&file, 54 + dataSize);
    PutLe32(&file, 0);
    PutLe32(&file, 54);
    PutLe32(&file, 40);
    PutLe32(&file, image.width);
    PutLe32(&file, image.height);  // positive: bottom-up rows
    PutLe16(&file, 1);
    PutLe16(&file, bitsPerPixel);
    PutLe32(&file, 0);  // uncompressed
    PutLe32(&file, dataSize);
    PutLe32(&file, 2835);  // 72 dpi
    PutLe32(&file, 2835);
    PutLe32(&file, 0);
    PutLe32(&file, 0);
    for (uint32_t y = image.height; y-- > 0;) {
        const uint32_t* row = &image.pixels[static_cast<size_t>(y) * image.width];
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint32_t p = row[x];
            file.push_back(p & 0xFF);
            file.push_back((p >> 8) & 0xFF);
            file.push_back((p >> 16) & 0xFF);
            if (bytes == 4) file.push_back(p >> 24);
        }
        for (uint32_t pad = image.width * bytes; pad < rowSize; ++pad) file.push_back(0);
    }
    if (!WriteFileAtomically(path, file.data(), file.size())) return Fail(error, path + ": cannot be written");
    return true;
}

} // namespace platform::image
