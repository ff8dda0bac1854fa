#pragma once
// The crack check by rendering: frames of a compiled part drawn with the game's own Map (gather
// with PVS, back-face and frustum culling, then the level passes) on the OpenGL device, from eye
// points sampled in every leaf and several view directions, into a frame cleared to pure
// magenta. No texture of a compiled level has a channel outside 8..247 and the frames are drawn
// without the lightmap pass, so a magenta pixel can only be one no polygon covered: a crack
// between polygons, a missing wall, or a polygon culled while it is in view.

#include "tools/level/compiled_level.h"

#include <cstdint>
#include <string>
#include <vector>

namespace levelc {

struct RenderCheckOptions {
    int eyesPerLeaf = 2;
    int width = 160; // frame size in pixels; the projection keeps the game's aspect
    int height = 80;
    uint64_t seed = 1;
};

struct RenderCheckReport {
    std::size_t leaves = 0;
    std::size_t leavesChecked = 0;     // leaves with room for at least one eye
    std::size_t leavesWithoutRoom = 0; // too narrow for an eye kept 15 units from every wall
    std::size_t frames = 0;
    std::size_t crackFrames = 0; // frames with at least one magenta pixel
    std::size_t crackPixels = 0;
    std::vector<std::string> errors; // one row per crack frame (the first few) and load problems
};

// Renders part `part` from the files under dataDir (maps/ and Textures/, as `level build`
// writes them). `compiled` is the same part as read back, used to place the eyes. The process's
// working folder is changed to dataDir meanwhile and restored. False when any pixel was a crack
// or the part could not be rendered at all (then errors says why).
bool RenderCheckPart(const std::string& dataDir, const CompiledPart& compiled, const RenderCheckOptions& options,
                     RenderCheckReport& report);

} // namespace levelc
