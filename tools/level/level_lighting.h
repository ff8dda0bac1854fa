#pragma once
// Lightmaps: every polygon gets a grid of luxels over its extent in its plane's frame (one per
// `luxel` world units, samples on both edges) with a one-texel border that repeats its edge,
// packed into 256x256 pages in polygon order so that page numbers never decrease. A luxel whose
// point lies outside the polygon (the corners of a slanted outline's grid) is sampled at the
// nearest point inside it, so filtering across the edge blends towards the edge's own light and
// no dark seam shows where faces meet. Each luxel sums an ambient term, the direct light
// of every light in reach (Lambert, falling to zero at the radius) with shadows traced through
// the BSP, and one bounce of the light reflected by the polygons around it.
//
// The game combines base texture b and lightmap l as 2 * (b + l - 0.5) ("add signed 2x"). For a
// wanted result b * E (E = 1 shows the texture as painted, 2 twice as bright) the stored value
// is l = (b * E - 2b + 1) / 2 per channel, with b the texture's average colour.

#include "tools/level/compiled_level.h"
#include "tools/level/level_polygons.h"

#include <array>
#include <string>
#include <vector>

namespace levelc {

struct LightingInput {
    const std::vector<PolygonOutline>* polygons = nullptr; // in final file order
    const PlaneTable* planes = nullptr;                    // the polygons' planes
    const std::vector<int>* nodePlanes = nullptr;          // the plane of each node
    std::vector<std::array<double, 3>> albedo;             // average texture colour per polygon, 0..1
    std::vector<bool> unlit;                               // per polygon: never drawn, so 2 x 2 luxels
    std::vector<LightRecord> lights;
    std::array<double, 3> ambient{}; // 0..255
    double bounce = 0.5;
    int luxel = 16;
    const std::vector<BspNode>* nodes = nullptr;
    int jobs = 0;
};

struct LightingResult {
    std::vector<LightmapPage> pages;
    std::vector<int> page;                                 // per polygon
    std::vector<std::vector<std::array<float, 2>>> coords; // per polygon, per point: lu, lv
    std::size_t luxels = 0;
};

// Largest face side (world units) whose luxel grid and border fit a page.
int MaxFaceExtent(int luxel);

bool BakeLightmaps(const LightingInput& in, LightingResult& out, std::string& error);

// Encoding of one channel for the add-signed-2x combiner.
uint8_t EncodeLuxel(double albedo, double exposure);

} // namespace levelc
