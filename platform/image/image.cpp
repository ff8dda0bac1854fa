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
#include "platform/files.h"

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

// Pictures larger than this are refused before any pixel is decoded (no texture can be that big).
constexpr uint32_t kMaxImageSide = 16384;
// The largest image file read: the largest picture uncompressed at 32 bits, its headers and palette.
constexpr std::size_t kMaxImageFileBytes = std::size_t(kMaxImageSide) * kMaxImageSide * 4 + 65536;

// The whole file, read once for the checks and the decoder.
bool ReadImageFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error)
{
    switch (ReadDataFile(path, kMaxImageFileBytes, *bytes)) {
    case FileRead::Ok: return true;
    case FileRead::Missing: return Fail(error, path + ": no such file");
    case FileRead::NotAFile: return Fail(error, path + ": not a regular file");
    case FileRead::Unreadable: return Fail(error, path + ": cannot be read");
    case FileRead::TooLarge: return Fail(error, path + ": file too large");
    }
    return Fail(error, path + ": cannot be read");
}

// The decoder fills the missing rows of a truncated uncompressed bitmap with zeros; such a file is
// broken, so its pixel data is checked against the file size first.
bool CheckBitmapComplete(const std::vector<uint8_t>& bytes, const std::string& path, std::string* error)
{
    constexpr std::size_t kHeaderBytes = 54;
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') return true;  // not a bitmap
    if (bytes.size() < kHeaderBytes) return Fail(error, path + ": truncated bitmap header");
    ByteReader r(std::span<const uint8_t>(bytes.data(), kHeaderBytes));
    r.Skip(10);
    const uint32_t dataOffset = r.Get<uint32_t>();
    r.Skip(4);
    const int32_t width = r.Get<int32_t>();
    const int32_t height = r.Get<int32_t>();
    r.Skip(2);
    const uint16_t bits = r.Get<uint16_t>();
    const uint32_t compression = r.Get<uint32_t>();
    if (compression != 0 && compression != 3) return true;  // run-length data: the decoder checks it
    if (width <= 0 || height == 0 || height == INT32_MIN || bits == 0) return Fail(error, path + ": bad bitmap size");
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    const uint64_t needed = dataOffset + rowBytes * static_cast<uint64_t>(height < 0 ? -int64_t(height) : height);
    if (bytes.size() < needed) return Fail(error, path + ": truncated bitmap");
    return true;
}

// The JPEG decoder (stb_image 2.27) builds each Huffman table into 257 entries without checking
// the symbol count of the table, so a table of more than 256 symbols writes past them. Every
// table-definition marker of the file is checked first, with the decoder's own reading of the
// segment (tables follow one another until its length is used up). A valid file has the marker
// nowhere else: in entropy-coded data 0xFF is always followed by 0x00 or a restart marker.
// A scan must name Huffman tables that a table segment defined before it: the decoder would
// otherwise read an unset table. Walks the marker segments (and skips the coded data between them).
bool JpegScansUseDefinedTables(const std::vector<uint8_t>& bytes, std::size_t start)
{
    bool defined[2][4] = {};
    bool progressive = false;
    std::size_t pos = start + 1;
    while (pos + 1 < bytes.size()) {
        const uint8_t marker = bytes[pos + 1];
        if (bytes[pos] != 0xFF || marker == 0xFF) {
            ++pos;
            continue;
        }
        if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (marker == 0xD9 || pos + 3 >= bytes.size()) break;
        const std::size_t segment = pos + 4;
        const std::size_t end = std::min(bytes.size(), pos + 2 + (std::size_t(bytes[pos + 2]) << 8 | bytes[pos + 3]));
        if (marker == 0xC2) progressive = true;
        if (marker == 0xC4) {
            for (std::size_t t = segment; t < end;) {
                const uint8_t tableClass = bytes[t] >> 4, id = bytes[t] & 15;
                if (tableClass < 2 && id < 4) defined[tableClass][id] = true;
                std::size_t symbols = 0;
                for (std::size_t i = 1; i <= 16 && t + i < end; ++i) symbols += bytes[t + i];
                t += 17 + symbols;
            }
        }
        if (marker == 0xDA && segment < end) {
            const std::size_t components = bytes[segment];
            const std::size_t spectrum = segment + 1 + 2 * components;
            if (spectrum + 2 < end) {
                const uint8_t ss = bytes[spectrum], se = bytes[spectrum + 1], refining = bytes[spectrum + 2] >> 4;
                const bool usesDc = ss == 0 && !(progressive && refining != 0);
                const bool usesAc = !progressive || se > 0;
                for (std::size_t c = 0; c < components; ++c) {
                    const uint8_t tables = bytes[segment + 2 + 2 * c];
                    if (usesDc && (tables >> 4) < 4 && !defined[0][tables >> 4]) return false;
                    if (usesAc && (tables & 15) < 4 && !defined[1][tables & 15]) return false;
                }
            }
        }
        pos = std::max(end, pos + 2);
    }
    return true;
}

bool CheckJpegTables(const std::vector<uint8_t>& bytes, const std::string& path, std::string* error)
{
    // The decoder takes any run of 0xFF fill bytes before the start marker.
    std::size_t start = 0;
    while (start < bytes.size() && bytes[start] == 0xFF) ++start;
    if (start == 0 || start >= bytes.size() || bytes[start] != 0xD8) return true;
    for (std::size_t pos = start + 1; pos + 4 <= bytes.size(); ++pos) {
        if (bytes[pos] != 0xFF || bytes[pos + 1] != 0xC4) continue;
        int64_t left = (int64_t(bytes[pos + 2]) << 8 | bytes[pos + 3]) - 2;
        std::size_t t = pos + 4;
        // Past the end of the file the decoder reads zeros, so a cut table still counts.
        while (left > 0 && t < bytes.size()) {
            std::size_t symbols = 0;
            // Code lengths that ask for more codes than their bits hold make the decoder index
            // its tables with negative offsets.
            uint32_t codes = 0;
            bool oversubscribed = false;
            for (std::size_t i = 1; i <= 16; ++i) {
                const uint32_t count = t + i < bytes.size() ? bytes[t + i] : 0;
                symbols += count;
                codes += count;
                if (codes > (1u << i)) oversubscribed = true;
                codes <<= 1;
            }
            if (symbols > 256 || oversubscribed) return Fail(error, path + ": bad Huffman table");
            left -= int64_t(17 + symbols);
            t += 17 + symbols;
        }
    }
    if (!JpegScansUseDefinedTables(bytes, start)) return Fail(error, path + ": scan without its Huffman table");
    return true;
}

bool CheckInfo(const std::vector<uint8_t>& bytes, const std::string& path, int* w, int* h, int* comp,
               std::string* error)
{
    // The tables first: the decoder already reads them when it looks for the size.
    if (!CheckJpegTables(bytes, path, error)) return false;
    if (!stbi_info_from_memory(bytes.data(), int(bytes.size()), w, h, comp))
        return Fail(error, path + ": " + StbReason());
    if (*w <= 0 || *h <= 0) return Fail(error, path + ": empty image");
    if (uint32_t(*w) > kMaxImageSide || uint32_t(*h) > kMaxImageSide) return Fail(error, path + ": image too large");
    return CheckBitmapComplete(bytes, path, error);
}

struct StbFree {
    void operator()(unsigned char* p) const { stbi_image_free(p); }
};

// Decodes to RGBA bytes (rows top-down).
bool Decode(const std::string& path, std::vector<uint8_t>* rgba, uint32_t* w, uint32_t* h, uint32_t* channels,
            std::string* error)
{
    int iw = 0, ih = 0, comp = 0;
    std::vector<uint8_t> bytes;
    if (!ReadImageFile(path, &bytes, error) || !CheckInfo(bytes, path, &iw, &ih, &comp, error)) return false;
    std::unique_ptr<unsigned char, StbFree> pixels(
        stbi_load_from_memory(bytes.data(), int(bytes.size()), &iw, &ih, &comp, 4));
    if (!pixels) return Fail(error, path + ": " + StbReason());
    if (iw <= 0 || ih <= 0) return Fail(error, path + ": empty image");
    *w = static_cast<uint32_t>(iw);
    *h = static_cast<uint32_t>(ih);
    *channels = static_cast<uint32_t>(comp);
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
    int w = 0, h = 0, comp = 0;
    std::vector<uint8_t> bytes;
    if (!ReadImageFile(path, &bytes, error) || !CheckInfo(bytes, path, &w, &h, &comp, error)) return false;
    if (info) *info = ImageInfo{static_cast<uint32_t>(w), static_cast<uint32_t>(h), static_cast<uint32_t>(comp)};
    return true;
}

bool LoadImageFile(const std::string& path, gfx::ImageSurface* image, std::string* error)
{
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0, channels = 0;
    if (image == nullptr) return Fail(error, "no destination");
    if (!Decode(path, &rgba, &w, &h, &channels, error)) return false;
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
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0, channels = 0;
    if (!Decode(path, &rgba, &w, &h, &channels, error)) return false;
    if (fileInfo) *fileInfo = ImageInfo{w, h, channels};

    if (load.colorKey != 0) ApplyColorKey(&rgba, load.colorKey);
    const uint32_t tw = load.width ? load.width : w;
    const uint32_t th = load.height ? load.height : h;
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
