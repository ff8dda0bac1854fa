/*
 * Turns picture files into pixels and device textures, and writes pictures out as bitmaps. A file
 * is read whole, checked by its header against a pixel budget, and only then decoded to RGBA
 * bytes. For a texture these bytes are colour-keyed, resized and given a format and mip count
 * before the device texture is created and its top level written. The reading, preparing and
 * creating steps can be called one by one or through functions that chain them, but preparing
 * relies on the checks made while reading. Failures return false with the reason in an optional
 * string; the functions that return bitmap bytes give an empty vector instead.
 */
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

// Returns false whatever happens, so a caller can write `return Fail(...)` or `check ||
// Fail(...)`. A null `error` drops the reason.
bool Fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

// Has to be called right after the stb call that failed, since stb keeps just the latest reason.
// The null check matters because a std::string cannot be built from a null pointer.
std::string StbReason()
{
    const char* reason = stbi_failure_reason();
    return reason ? reason : "unknown image error";
}

// The largest file read: the largest picture within the decode budget uncompressed, at 64 bits a
// pixel (16-bit RGBA PNG), with room for headers and a palette.
constexpr std::size_t kMaxImageFileBytes = std::size_t(DecodeBudget{}.maxPixels) * 8 + (std::size_t(1) << 20);

// Reads the file and checks it before anything is decoded: the data its header announces must be
// in it, and the picture within `budget`. The same bytes as in `before` (a file that passed) are
// not checked again.
bool OpenImage(const std::string& path, const DecodeBudget& budget, ImageFile* file, std::string* error,
               const ImageFile* before = nullptr)
{
    file->path = path;
    switch (ReadDataFile(path, kMaxImageFileBytes, file->bytes)) {
    case FileRead::Ok: break;
    case FileRead::Missing: return Fail(error, path + ": no such file");
    case FileRead::NotAFile: return Fail(error, path + ": not a regular file");
    case FileRead::Unreadable: return Fail(error, path + ": cannot be read");
    case FileRead::TooLarge: return Fail(error, path + ": file too large");
    }
    // The new bytes are compared in full, so a changed file under the same path goes through the
    // checks below. The budget is tested even on a match, because `before` may have passed with a
    // larger one. `before` must be another object than `file`: the bytes were just read into
    // `file`, and comparing it with itself would match every time.
    if (before && before->path == path && before->bytes == file->bytes) {
        file->info = before->info;
        return WithinBudget(budget, file->info.width, file->info.height) || Fail(error, path + ": image too large");
    }
    std::string why;
    // The data first: the decoder already reads the JPEG tables when it looks for the size.
    if (!ImageDataPresent(file->bytes, &why))
        return Fail(error, path + ": " + why);
    int width = 0, height = 0, channels = 0;
    // stb takes the length as an int. Decode makes the same cast without a test and relies on this
    // one.
    if (file->bytes.size() > std::size_t(INT_MAX) ||
        !stbi_info_from_memory(file->bytes.data(), int(file->bytes.size()), &width, &height, &channels))
        return Fail(error, path + ": " + StbReason());
    // Tested while the sizes are still signed; after the casts below a negative one would look
    // like a huge width.
    if (width <= 0 || height <= 0)
        return Fail(error, path + ": empty image");
    file->info = ImageInfo{uint32_t(width), uint32_t(height), uint32_t(channels)};
    if (!WithinBudget(budget, width, height))
        return Fail(error, path + ": image too large");
    return true;
}

// stb allocated the pixels, so stb's own function has to free them. With the deleter in the type,
// every early return releases them.
struct StbFree {
    void operator()(unsigned char* p) const { stbi_image_free(p); }
};
using DecodedPixels = std::unique_ptr<unsigned char, StbFree>;

// Decodes a file that passed OpenImage to RGBA bytes (rows top-down), `info` as decoded.
bool Decode(const ImageFile& file, DecodedPixels* rgba, ImageInfo* info, std::string* error)
{
    int iw = 0, ih = 0, comp = 0;
    // The final 4 makes stb deliver four channels whatever the file holds, while `comp` still gets
    // the file's own channel count. Prepare uses that count to tell whether the picture had alpha.
    rgba->reset(stbi_load_from_memory(file.bytes.data(), int(file.bytes.size()), &iw, &ih, &comp, 4));
    if (!*rgba)
        return Fail(error, file.path + ": " + StbReason());
    // The budget was tested with the header's size, so a picture that decodes to another size has
    // not been tested and is refused.
    if (uint32_t(iw) != file.info.width || uint32_t(ih) != file.info.height)
        return Fail(error, file.path + ": size differs from its header");
    *info = ImageInfo{uint32_t(iw), uint32_t(ih), uint32_t(comp)};
    return true;
}

// The capabilities of `device`, which give the budget of a picture that becomes its texture.
bool CapsOf(gfx::Device& device, const std::string& path, gfx::Caps* caps, std::string* error)
{
    if (device.GetDeviceCaps(caps) != gfx::Result::Ok)
        return Fail(error, path + ": no device caps");
    return true;
}

bool TextureBudgetOf(gfx::Device& device, const std::string& path, DecodeBudget* budget, std::string* error)
{
    gfx::Caps caps;
    if (!CapsOf(device, path, &caps, error))
        return false;
    *budget = TextureBudget(caps.maxTextureWidth, caps.maxTextureHeight);
    return true;
}

// Turns each pixel equal to the key into transparent black. All four channels must match: key
// 0xFFFF00FF clears opaque magenta (255, 0, 255, 255), but a key with alpha 0 leaves that pixel
// alone.
void ApplyColorKey(uint8_t* rgba, std::size_t bytes, gfx::Color key)
{
    const uint8_t ka = key >> 24, kr = (key >> 16) & 0xFF, kg = (key >> 8) & 0xFF, kb = key & 0xFF;
    for (size_t i = 0; i + 3 < bytes; i += 4) {
        uint8_t* p = &rgba[i];
        if (p[0] == kr && p[1] == kg && p[2] == kb && p[3] == ka)
            std::memset(p, 0, 4);
    }
}

// Scales tightly packed RGBA (stride 0) with a triangle filter. Alpha is filtered like any other
// channel and does not weight the colours, and the values are taken as linear, without an sRGB
// conversion. Neither size may be zero.
bool Resize(const uint8_t* src, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, std::vector<uint8_t>* dst)
{
    dst->assign(static_cast<size_t>(dw) * dh * 4, 0);
    return stbir_resize_uint8_generic(src, static_cast<int>(sw), static_cast<int>(sh), 0, dst->data(),
                                      static_cast<int>(dw), static_cast<int>(dh), 0, 4, STBIR_ALPHA_CHANNEL_NONE, 0,
                                      STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}

// Writes RGBA bytes into a locked level in the texture's format.
void WriteTexels(const std::vector<uint8_t>& rgba, uint32_t w, uint32_t h, gfx::Format format,
                 const gfx::LockedRect& locked)
{
    for (uint32_t y = 0; y < h; ++y) {
        // Rows in the lock lie `pitch` bytes apart, which may be more than the texels need, while
        // the source rows are packed at w * 4 bytes.
        uint8_t* row = static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch;
        const uint8_t* src = &rgba[static_cast<size_t>(y) * w * 4];
        for (uint32_t x = 0; x < w; ++x, src += 4) {
            if (format == gfx::Format::R5G6B5) {
                // Keeps the top 5, 6 and 5 bits. Example: (255, 128, 0) gives 31 << 11 | 32 << 5 |
                // 0 = 0xFC00. The source alpha is dropped.
                const uint16_t v = static_cast<uint16_t>(((src[0] >> 3) << 11) | ((src[1] >> 2) << 5) | (src[2] >> 3));
                std::memcpy(row + x * 2, &v, 2);
            } else {
                // The unused byte of X8R8G8B8 is filled with 0xFF, so the stored texel is opaque
                // whatever the picture's alpha was.
                const uint32_t a = format == gfx::Format::X8R8G8B8 ? 0xFFu : src[3];
                const uint32_t v = gfx::MakeColor(a, src[0], src[1], src[2]);
                std::memcpy(row + x * 4, &v, 4);
            }
        }
    }
}

// The pixels of the texture `load` asks for from a file that passed OpenImage with `budget`.
bool Prepare(const ImageFile& file, const DecodeBudget& budget, const TextureLoad& load, TexturePixels* out,
             std::string* error)
{
    DecodedPixels rgba;
    ImageInfo decoded;
    if (!Decode(file, &rgba, &decoded, error))
        return false;
    const uint32_t w = decoded.width, h = decoded.height;
    out->path = file.path;
    out->file = decoded;
    // A zero keeps the picture's own size, for each side separately: a 100 x 50 picture loaded
    // with width 64 and height 0 becomes 64 x 50, without keeping its proportions.
    const uint32_t tw = load.width ? load.width : w;
    const uint32_t th = load.height ? load.height : h;
    // The picture has met the budget, but the requested size may be larger. The 64-bit product
    // cannot wrap around and slip under the limit.
    if (uint64_t(tw) * th > budget.maxPixels)
        return Fail(error, file.path + ": texture too large");
    const std::size_t bytes = static_cast<size_t>(w) * h * 4;
    // The key goes before the resize: filtering mixes neighbouring pixels, and a mixed pixel no
    // longer equals the key. A key of 0 means no keying.
    if (load.colorKey != 0)
        ApplyColorKey(rgba.get(), bytes, load.colorKey);
    if (tw != w || th != h) {
        if (!Resize(rgba.get(), w, h, tw, th, &out->rgba))
            return Fail(error, file.path + ": resize failed");
    } else {
        out->rgba.assign(rgba.get(), rgba.get() + bytes);
    }
    out->width = tw;
    out->height = th;
    out->format = load.format;
    if (out->format == gfx::Format::Unknown) {
        // Two channels are grey with alpha, four are RGBA. A colour key also needs an alpha
        // format, or the pixels it cleared would be drawn as opaque black.
        const bool alpha = decoded.channels == 2 || decoded.channels == 4 || load.colorKey != 0;
        out->format = alpha ? gfx::Format::A8R8G8B8 : gfx::Format::X8R8G8B8;
    }
    const uint32_t full = gfx::FullMipChainLevels(tw, th);
    // Zero or too many levels give the full chain: 256 x 64 has 9 levels, so asking for 12 gives
    // 9.
    out->mipLevels = (load.mipLevels == 0 || load.mipLevels > full) ? full : load.mipLevels;
    out->pool = load.pool;
    out->usage = load.usage;
    return true;
}

// Why a picture cannot be stored as a bitmap, or nullptr.
const char* BmpFault(uint32_t width, uint32_t height, uint32_t bitsPerPixel, std::size_t pixelCount)
{
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        return "bits per pixel must be 24 or 32";
    // The count must match the size exactly, because the encoder's callbacks index the pixels by x
    // and y without a range check of their own.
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
    // Rounds up to a multiple of 4. Five pixels at 24 bits take 15 bytes, and (15 + 3) & ~3 = 16,
    // so one zero byte follows each row. Rows at 32 bits need no padding.
    const uint32_t rowSize = (width * bytes + 3) & ~3u;
    const uint32_t dataSize = rowSize * height;
    ByteWriter w;
    w.bytes.reserve(54 + dataSize);
    w.Put('B');
    w.Put('M');
    // The casts matter: the argument's type sets how many bytes a field takes. The fields add up
    // to a 14-byte file header and a 40-byte info header, the 54 given as the offset of the
    // pixels.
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
    // The test comes before the decrement, so y runs from height - 1 down to 0 and the unsigned
    // counter never wraps inside the loop.
    for (uint32_t y = height; y-- > 0;) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = pixel(x, y);
            // Lowest byte first, which gives the file's order of blue, green, red and, at 32 bits,
            // alpha.
            w.Put(uint8_t(p));
            w.Put(uint8_t(p >> 8));
            w.Put(uint8_t(p >> 16));
            if (bytes == 4)
                w.Put(uint8_t(p >> 24));
        }
        w.Zeros(rowSize - width * bytes);
    }
    // A member is not moved out by a plain return, so without std::move the whole file would be
    // copied.
    return std::move(w.bytes);
}

} // namespace

// Reads the whole file and runs its checks, but decodes no pixels. `info` may be null when the
// caller just wants to know whether the file passes.
bool GetImageInfo(const std::string& path, ImageInfo* info, std::string* error)
{
    ImageFile file;
    if (!OpenImage(path, DecodeBudget{}, &file, error))
        return false;
    if (info)
        *info = file.info;
    return true;
}

// Applies the general decode budget, not a device's. The tighter texture budget is applied when
// the pixels are prepared, so a file accepted here can still be refused there.
bool ReadImageFile(const std::string& path, ImageFile* file, std::string* error, const ImageFile* before)
{
    return OpenImage(path, DecodeBudget{}, file, error, before);
}

bool LoadImageFile(const std::string& path, gfx::ImageSurface* image, std::string* error)
{
    if (image == nullptr)
        return Fail(error, "no destination");
    ImageFile file;
    DecodedPixels rgba;
    ImageInfo decoded;
    if (!OpenImage(path, DecodeBudget{}, &file, error) || !Decode(file, &rgba, &decoded, error))
        return false;
    // `image` is first touched here, after reading and decoding have succeeded, so a failure
    // leaves its old contents in place.
    image->width = decoded.width;
    image->height = decoded.height;
    image->pixels.resize(static_cast<size_t>(decoded.width) * decoded.height);
    for (size_t i = 0; i < image->pixels.size(); ++i) {
        const uint8_t* p = rgba.get() + i * 4;
        image->pixels[i] = gfx::MakeColor(p[3], p[0], p[1], p[2]);
    }
    return true;
}

bool CreateTextureFromFile(gfx::Device& device, const std::string& path, const TextureLoad& load, gfx::TexturePtr* out,
                           ImageInfo* fileInfo, std::string* error)
{
    if (out == nullptr)
        return Fail(error, "no destination");
    // Releases the old texture before anything can fail: after a false return *out is null, not
    // the previous texture.
    out->reset();
    // One budget for the picture and the resized copy, from the device's largest texture.
    DecodeBudget budget;
    if (!TextureBudgetOf(device, path, &budget, error))
        return false;
    ImageFile file;
    if (!OpenImage(path, budget, &file, error))
        return false;
    TexturePixels pixels;
    const bool prepared = Prepare(file, budget, load, &pixels, error);
    // Prepare fills `file` once decoding has succeeded, so the caller learns the picture's size
    // even when a later step, such as the resize, failed.
    if (fileInfo && pixels.file.width != 0)
        *fileInfo = pixels.file;
    return prepared && CreateTextureFromPixels(device, pixels, out, error);
}

// The file passed the checks of any picture; a texture's budget may be smaller.
bool PrepareWithin(const DecodeBudget& budget, const ImageFile& file, const TextureLoad& load, TexturePixels* out,
                   std::string* error)
{
    if (!WithinBudget(budget, file.info.width, file.info.height))
        return Fail(error, file.path + ": image too large");
    return Prepare(file, budget, load, out, error);
}

bool PrepareTexturePixels(gfx::Device& device, const ImageFile& file, const TextureLoad& load, TexturePixels* out,
                          std::string* error)
{
    DecodeBudget budget;
    return TextureBudgetOf(device, file.path, &budget, error) && PrepareWithin(budget, file, load, out, error);
}

// Keeps the last result in `kept` and repeats the work only when the file, the load options or the
// device's texture limits differ. A failure is kept too, and its message is given again without
// another decode. After a false return kept.pixels may hold part of a failed attempt.
bool PrepareTexturePixels(gfx::Device& device, const ImageFile& file, const TextureLoad& load, PreparedPixels& kept,
                          std::string* error)
{
    gfx::Caps caps;
    if (!CapsOf(device, file.path, &caps, error))
        return false;
    // The limits belong to the comparison because the budget comes from them: the same file may
    // pass on one device and be too large for another. The byte comparison, the longest one, comes
    // last.
    const bool same = kept.made && kept.load == load && kept.file.info == file.info &&
                      kept.maxTextureWidth == caps.maxTextureWidth && kept.maxTextureHeight == caps.maxTextureHeight &&
                      kept.file.path == file.path && kept.file.bytes == file.bytes;
    if (!same) {
        kept.error.clear();
        kept.ok = PrepareWithin(TextureBudget(caps.maxTextureWidth, caps.maxTextureHeight), file, load, &kept.pixels,
                                &kept.error);
        kept.file = file;
        kept.load = load;
        kept.maxTextureWidth = caps.maxTextureWidth;
        kept.maxTextureHeight = caps.maxTextureHeight;
        kept.made = true;
    }
    return kept.ok || Fail(error, kept.error);
}

// Builds the texture in a local pointer and hands it over at the end, so a failed lock or unlock
// destroys it and leaves *out null. `pixels.rgba` must hold width * height * 4 bytes, as Prepare
// leaves it.
bool CreateTextureFromPixels(gfx::Device& device, const TexturePixels& pixels, gfx::TexturePtr* out, std::string* error)
{
    if (out == nullptr)
        return Fail(error, "no destination");
    out->reset();
    gfx::TexturePtr texture;
    gfx::Result r = device.CreateTexture(pixels.width, pixels.height, pixels.mipLevels, pixels.usage, pixels.format,
                                         pixels.pool, &texture);
    if (r != gfx::Result::Ok)
        return Fail(error, pixels.path + ": texture not created (" + gfx::ResultText(r) + ")");
    gfx::LockedRect locked;
    // Level 0 is the one level that can be locked; UnlockRect uploads it and generates the lower
    // ones from it. That is why the result of the unlock is checked as well.
    r = texture->LockRect(0, &locked, 0);
    if (r != gfx::Result::Ok)
        return Fail(error, pixels.path + ": texture not locked (" + gfx::ResultText(r) + ")");
    WriteTexels(pixels.rgba, pixels.width, pixels.height, pixels.format, locked);
    r = texture->UnlockRect(0);
    if (r != gfx::Result::Ok)
        return Fail(error, pixels.path + ": texture not written (" + gfx::ResultText(r) + ")");
    *out = std::move(texture);
    return true;
}

// `file` must come from a successful ReadImageFile, since its bytes are decoded here without
// repeating the header checks.
bool CreateTextureFromImage(gfx::Device& device, const ImageFile& file, const TextureLoad& load, gfx::TexturePtr* out,
                            std::string* error)
{
    if (out == nullptr)
        return Fail(error, "no destination");
    out->reset();
    TexturePixels pixels;
    return PrepareTexturePixels(device, file, load, &pixels, error) &&
           CreateTextureFromPixels(device, pixels, out, error);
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
    // The remainder is tested first because the division would hide it: 13 bytes / 3 = 4 would
    // pass as a 2 x 2 picture.
    if (rgb.size() % 3 != 0 || BmpFault(width, height, 24, rgb.size() / 3))
        return {};
    return EncodeBmp(width, height, 24, [&](uint32_t x, uint32_t y) {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return gfx::MakeColor(0xFF, p[0], p[1], p[2]);
    });
}

bool SaveBmp(const std::string& path, const gfx::ImageSurface& image, uint32_t bitsPerPixel, std::string* error)
{
    // Checked here although BmpBytes checks again: that function just returns an empty vector, and
    // the caller needs the reason. Nothing is written on a fault.
    if (const char* fault = BmpFault(image.width, image.height, bitsPerPixel, image.pixels.size()))
        return Fail(error, fault);
    const std::vector<uint8_t> file = BmpBytes(image, bitsPerPixel);
    if (!WriteFileAtomically(path, file.data(), file.size()))
        return Fail(error, path + ": cannot be written");
    return true;
}

} // namespace platform::image
