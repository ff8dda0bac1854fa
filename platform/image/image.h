#pragma once
// Images: BMP, JPEG, TGA and PNG files read into textures of the render device, image information
// without decoding, and the BMP encoder (screenshots, the tools' bitmaps). Failures return false
// with a reason in *error (which may be null); nothing is logged here.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx/render_device.h"

namespace platform::image {

struct ImageInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0; // as stored in the file: 1 grey, 2 grey+alpha, 3 colour, 4 colour+alpha

    bool operator==(const ImageInfo&) const = default;
};

// Reads the size of an image from the file's header.
bool GetImageInfo(const std::string& path, ImageInfo* info, std::string* error);

// An image file read and checked once, for its information and then its texture (a loader that
// asks for both reads the file once).
struct ImageFile {
    std::string path; // as given, for the reasons of failures
    std::vector<uint8_t> bytes;
    ImageInfo info;
};

// GetImageInfo keeping what it read. With `before`, a file this function read without failing:
// when the file at `path` holds the same bytes as `before` (read from the same path), they are
// not checked again and the information is taken from `before`.
bool ReadImageFile(const std::string& path, ImageFile* file, std::string* error, const ImageFile* before = nullptr);

// How CreateTextureFromFile makes the texture. The zero value is the file's own size and format
// with a full mip chain in the managed pool and no colour key.
struct TextureLoad {
    uint32_t width = 0;                        // 0: the image's width; otherwise the image is resized to this
    uint32_t height = 0;                       // 0: the image's height
    uint32_t mipLevels = 0;                    // 0: full chain; 1: the top level only; n: n levels
    gfx::Format format = gfx::Format::Unknown; // Unknown: A8R8G8B8 when the file has alpha, else X8R8G8B8
    gfx::Pool pool = gfx::Pool::Managed;
    uint32_t usage = 0;
    // A8R8G8B8 colour key, 0 for none: pixels of the file equal to it (all four channels) become
    // transparent black before the resize.
    gfx::Color colorKey = 0;

    bool operator==(const TextureLoad&) const = default;
};

// Decodes the file, applies the colour key, resizes, converts into the texture's format and creates
// the texture with its mip chain. On failure *out is left empty.
bool CreateTextureFromFile(gfx::Device& device, const std::string& path, const TextureLoad& load, gfx::TexturePtr* out,
                           ImageInfo* fileInfo, std::string* error);

// The pixels of a texture made from a picture, ready for any number of textures of the same kind
// (what CreateTextureFromFile does between reading the file and creating the texture).
struct TexturePixels {
    std::string path;          // of the file, for the reasons of failures
    ImageInfo file;            // the picture as decoded
    std::vector<uint8_t> rgba; // width x height, colour key applied, resized
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mipLevels = 0;
    gfx::Format format = gfx::Format::Unknown;
    gfx::Pool pool = gfx::Pool::Managed;
    uint32_t usage = 0;
};

// CreateTextureFromFile in its two steps, for a file already read: the pixels of the texture that
// `load` asks for, then a texture of them.
bool PrepareTexturePixels(gfx::Device& device, const ImageFile& file, const TextureLoad& load, TexturePixels* out,
                          std::string* error);
bool CreateTextureFromPixels(gfx::Device& device, const TexturePixels& pixels, gfx::TexturePtr* out,
                             std::string* error);

// The pixels PrepareTexturePixels made last, with all that decided them: the file (its path,
// bytes and information), the load and the device's largest texture.
struct PreparedPixels {
    bool made = false;
    ImageFile file;
    TextureLoad load;
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    bool ok = false;
    std::string error; // why they could not be made
    TexturePixels pixels;
};
// PrepareTexturePixels through `kept`: the same file with the same load for a device with the
// same largest texture gives the kept pixels (kept.pixels) without decoding again; anything else
// is prepared and kept.
bool PrepareTexturePixels(gfx::Device& device, const ImageFile& file, const TextureLoad& load, PreparedPixels& kept,
                          std::string* error);
// Both steps, for one texture of a file already read.
bool CreateTextureFromImage(gfx::Device& device, const ImageFile& file, const TextureLoad& load, gfx::TexturePtr* out,
                            std::string* error);

// Decodes a file into A8R8G8B8 pixels (rows top-down).
bool LoadImageFile(const std::string& path, gfx::ImageSurface* image, std::string* error);

// The bytes of an uncompressed Windows bitmap: bitsPerPixel 24 (colour only) or 32 (with the
// alpha byte), rows stored bottom-up as the format wants. Empty when the image (1 ... 65535 pixels
// a side) or the depth cannot be stored.
std::vector<uint8_t> BmpBytes(const gfx::ImageSurface& image, uint32_t bitsPerPixel);
// The same for a 24-bit picture given as red, green, blue bytes, rows from the top.
std::vector<uint8_t> Bmp24Bytes(uint32_t width, uint32_t height, std::span<const uint8_t> rgb);

// Writes BmpBytes to a file; the file is replaced.
bool SaveBmp(const std::string& path, const gfx::ImageSurface& image, uint32_t bitsPerPixel, std::string* error);

} // namespace platform::image
