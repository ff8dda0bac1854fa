#pragma once
// The procedural textures of the levels: a fixed catalogue of named kinds (walls, floors,
// ceilings, metal, trim) generated deterministically as 256x256 images, and the replacement
// texture "textura.bmp". No texel is ever pure blue (the game's colour key) or the magenta the
// crack check clears to: every channel stays within 8..247.

#include <cstdint>
#include <string>
#include <vector>

namespace levelc {

struct TextureImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;   // row-major from the top row, 3 bytes per texel
    double mean[3] = {0, 0, 0}; // average of each channel, 0..1
};

// Names the level sources may use, in catalogue order.
const std::vector<std::string>& ProceduralTextureNames();
bool IsProceduralTexture(const std::string& name);

// Faces with this texture are not drawn: the game shows its skybox through them, so a level
// opens onto the sky where its ceiling (or a far wall) is "sky".
inline constexpr const char* kSkyTexture = "sky";

// World units covered by one repeat of the texture at scale 1.
inline constexpr double kTextureWorldSize = 128.0;

TextureImage MakeProceduralTexture(const std::string& name);
TextureImage MakeReplacementTexture();

// 24-bit uncompressed BMP; false with `error` set when the file cannot be written.
bool WriteBmp24(const std::string& path, const TextureImage& image, std::string& error);

} // namespace levelc
