#pragma once
// The shared particle texture: a 256 x 256 atlas of 4 x 4 cells of 64 x 64 soft sprites, white
// with the shape in the alpha channel (the particle's colour tints it). Cell n sits at column
// n mod 4, row n div 4. The game draws a cell turned by half a circle (its top row at the
// quad's bottom, its left column at the quad's right), so shapes with an up and down are drawn
// upside down here.
//
//   0 soft glow     1 spark core    2 smoke puff    3 flame tongue
//   4 star          5 ring          6 drops         7 dust
//   8 ember         9 cross flare  10 haze         11 bubble
//  12 dense smoke  13 electric arc 14 debris chip  15 solid square

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kAtlasSize = 256;
inline constexpr int kAtlasCellSize = 64;

// RGBA bytes, rows top-down. The same bytes every time.
std::vector<uint8_t> RenderParticleAtlas();

// Writes the atlas as a TGA file; false with the reason on failure.
bool WriteParticleAtlas(const std::string& path, std::string& error);
