#pragma once
// The loaded geometry of the current level part: the polygons of maps\<level><part>level.dat, the
// base textures and lightmaps, the BSP tree with its PVS, and the vertex and index buffers through
// which the visible polygons are gathered and drawn every frame.
//
//   LoadMap (map.cpp)            file reading, the load order and its log rows, FreeMap
//   map_textures.cpp             LoadMapTextures, LoadLightmaps
//   map_buffers.cpp              buffer creation, release and restore
//   map_gather.cpp               PolygonVisible, GatherVisiblePolygons
//   map_draw.cpp                 DrawMap, DrawRuns

#include "game/base/engine_object.h"
#include "game/world/bsp_tree.h"
#include "game/world/level_file.h"
#include "game/world/lightmap_file.h"
#include "platform/gfx/render_device.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace gfx = platform::gfx;

struct ReplacementTexture; // map_textures.cpp

inline constexpr int kRunTableEntries = 200;
inline constexpr uint32_t kLevelVertexBufferBytes = kMaxLevelVertices * kLevelVertexBytes; // 1,834,980
inline constexpr uint32_t kLevelIndexBufferBytes = kMaxLevelIndices * 2;                   // 131,070
inline constexpr uint32_t kAppendBaseAfterReset = 65536;

// How the level geometry reaches the device, fixed when the buffers are created.
enum class MapLayout : uint8_t {
    GatheredVertices,   // dynamic vertex buffer, no index buffer: one vertex per index, DrawPrimitive
    GatheredIndexed,    // dynamic vertex and index buffers: vertices and indices of visible polygons
    StaticIndexed,      // static vertex buffer, dynamic index buffer: indices into all vertices
    StaticWithOwnIndex, // both dynamic buffers off: as StaticIndexed, with an index list of our own
};

// The layout the settings ask for (dynamicVertexBuffer, dynamicIndexBuffer).
MapLayout MapLayoutFor(bool dynamicVertexBuffer, bool dynamicIndexBuffer);

class Map : public EngineObject {
public:
    // LoadMap: never fails outright; every problem is a log row and leaves a usable (possibly
    // empty) map. `device` is not owned and must outlive the map.
    Map(gfx::Device* device, int32_t levelNumber, int32_t levelPart);
    // FreeMap.
    ~Map() override;

    // ---- textures and lightmaps (map_textures.cpp) ----
    // Loads the base texture of each of the textureCount names of the level file. Always true.
    bool LoadMapTextures(std::span<const std::string> names);
    // The console's texture reload: reopens the level file, skips its header, LoadMapTextures.
    bool ReloadMapTextures();
    // (Re)creates the lightmaps from maps\<level><part>lightmapdata.dat. False when a lightmap
    // texture could not be created or locked.
    bool LoadLightmaps();

    // ---- buffers (map_buffers.cpp) ----
    bool CreateMapVertexBuffer();
    bool CreateMapIndexBuffer();
    void ReleaseMapBuffers();
    bool RestoreMapBuffers();

    // ---- per frame (map_gather.cpp, map_draw.cpp) ----
    // Would the polygon be drawn from `camera` (hidden flag, PVS of currentLeaf, back face, leaf
    // box in the frustum, each test as the settings switch it)?
    bool PolygonVisible(const LevelPolygon& polygon, double cameraX, double cameraY, double cameraZ) const;
    // Gathers the visible polygons into the dynamic buffer(s) in the way the layout of the buffers
    // asks for, appending behind the previous frame's data. False when a lock failed (nothing is
    // drawn this frame then). The frame calls it only while updateVertexBuffer is on.
    bool GatherVisiblePolygons(double cameraX, double cameraY, double cameraZ, const std::array<Plane, 6>& frustum);
    // Draws the gathered stream, one call per stretch sharing texture and lightmap; returns the
    // triangles gathered. lightmapStage: the lightmap as second stage; lightmapOnly: the additive
    // lightmap pass of a single-stage card.
    int32_t DrawMap(double cameraX, double cameraY, double cameraZ, const std::array<Plane, 6>& frustum,
                    bool lightmapStage, bool lightmapOnly);

    MapLayout layout() const { return layout_; }
    // Lightmap indices covered by the run tables: lightmapCount, or more when polygons name
    // lightmaps the lightmap file does not hold (those draw without a lightmap).
    uint32_t lightmapRunCount() const { return lightmapRuns_; }
    // Polygons that failed the load checks (counts, indices, order, totals, leaf); never drawn.
    uint32_t rejectedPolygonCount() const { return rejectedPolygons_; }
    // A part without polygons (missing, empty or broken level file) cannot be finished: its goal
    // is never reached.
    bool CanBeFinished() const { return polygonCount > 0; }

    std::unique_ptr<BspTree> bspTree;
    int32_t currentLeaf = -1;
    uint32_t vertexCount = 0;
    uint32_t polygonCount = 0;
    uint32_t textureCount = 0;
    std::array<int32_t, 3> startPosition{};
    std::array<int32_t, 3> goalPosition{};
    int32_t levelNumber = 0;
    int32_t levelPart = 0;
    std::vector<LevelPolygon> polygons;
    gfx::Device* device = nullptr;
    gfx::VertexBufferPtr vertexBuffer;
    std::vector<gfx::TexturePtr> textures;
    gfx::IndexBufferPtr indexBuffer;
    uint32_t vertexAppendBase = kAppendBaseAfterReset;
    uint32_t indexAppendBase = kAppendBaseAfterReset;
    std::array<int32_t, kRunTableEntries> textureVertexStart{};
    std::array<int32_t, kRunTableEntries> textureRunStart{};
    std::array<int32_t, kRunTableEntries> lightmapVertexStart{};
    std::array<int32_t, kRunTableEntries> lightmapRunStart{};
    std::array<gfx::TexturePtr, kLightmapSlots> lightmapTextures;
    uint32_t totalIndexCount = 0;
    uint32_t gatheredIndexCount = 0;
    uint32_t gatheredVertexCount = 0;
    uint32_t lightmapCount = 0;

private:
    const char* LoadLevelFile(std::span<const uint8_t> bytes);
    void CheckPolygons();
    void CheckPolygonLeaves();
    void RejectPolygon(std::size_t index, const char* reason);
    void UpdateLightmapRunCount();
    void ReleaseTexture(gfx::TexturePtr& texture);
    void LoadTexture(uint32_t index, const std::string& name, ReplacementTexture& replacement);
    bool CreateLightmap(uint32_t index, LightmapBlock block, bool darken);
    bool LockForAppend(bool vertexBufferLock, uint32_t count, void** data);
    void DrawRuns(bool lightmapStage, bool lightmapOnly, bool indexed);
    void BindLightmap(uint32_t lightmap, bool lightmapOnly);

    MapLayout layout_ = MapLayout::GatheredVertices;
    uint32_t lightmapRuns_ = 0;
    uint32_t rejectedPolygons_ = 0;
    // Load-time copy of what the gather reads, contiguous and in file order, so that a frame never
    // touches the 708-byte polygon records (map_gather.cpp: BuildGatherData).
    void BuildGatherData();
    void BuildLeafStretches();
    void SetPassingLeaves(uint64_t* bits) const;
    void ClearFailingLeaves(uint64_t* bits) const;
    uint32_t VisibleSpans(double cameraX, double cameraY, double cameraZ, const std::array<Plane, 6>& frustum,
                          uint32_t& indexTotal, uint32_t& vertexTotal);
    // Back-face inputs in lanes of cullStride_ floats: normal x, y, z, first vertex x, y, z.
    std::vector<float> cullLanes_;
    uint32_t cullStride_ = 0;           // polygonCount rounded up to whole 64-polygon words
    std::vector<uint16_t> cullLeaf_;    // per polygon
    std::vector<uint64_t> drawable_;    // bit per polygon: not hidden
    std::vector<uint64_t> visibleBits_; // this frame's accepted polygons
    // Per polygon and one past the last: first index and first vertex in the arrays below (the
    // first vertex is also the polygon's place in the static vertex buffer).
    std::vector<uint32_t> firstIndex_;
    std::vector<uint32_t> firstVertex_;
    std::vector<uint32_t> expandedByte_; // firstIndex_ and firstVertex_ in bytes of vertices
    std::vector<uint32_t> vertexByte_;
    // texture << 16 | lightmap, and the end of the stretch of following polygons sharing it.
    std::vector<uint32_t> runKey_;
    std::vector<uint32_t> runKeyEnd_;
    std::vector<LevelVertex> gatherVertices_;   // every polygon's vertices (+ copy slack)
    std::vector<LevelVertex> expandedVertices_; // one vertex per index, for the non-indexed layout
    std::vector<uint16_t> gatherIndices_;       // every index + its polygon's first vertex (+ slack)
    // This frame's runs of consecutive accepted polygons: start, end, start, end ...
    std::vector<uint32_t> spanEdges_;
    // Stretches of consecutive polygons in one leaf as first, end pairs, grouped by leaf: those of
    // leaf l are pairs leafStretchStart_[l] ... leafStretchStart_[l + 1] - 1.
    std::vector<uint32_t> leafStretches_;
    std::vector<uint32_t> leafStretchStart_;
    // The tree's leaf boxes in lanes of leafBoxStride_ floats (a multiple of 8): min x, y, z, max
    // x, y, z, for the frustum test of eight leaves at a time.
    std::vector<float> leafBoxLanes_;
    uint32_t leafBoxStride_ = 0;
    std::vector<uint8_t> leafInFrustum_; // the frame's frustum test, leafBoxStride_ entries
    // Per leaf of the frame: PVS and frustum let its polygons through.
    std::vector<uint8_t> leafPasses_;
};

// The level passes of a frame as the settings and the card ask for them: with "multitexture" one
// draw with the lightmap as second stage (when lighting is on); without it the base pass and, with
// lighting, the additive lightmap pass (stage 0 mip filter off meanwhile). Returns the triangle
// count of the last pass (the frame's mapPolygons).
int32_t DrawLevelPasses(Map& map, double cameraX, double cameraY, double cameraZ, const std::array<Plane, 6>& frustum);

// The draw set-ups of the level passes as DrawLevelPasses makes them with the current settings and
// card, with the map's textures and lightmaps (the camera leaves one * source + zero blending).
void AppendLevelDrawSetups(const Map& map, std::vector<gfx::DrawSetup>& setups);
// The blend factors the level passes leave to what is drawn after them: the camera's, or one *
// source + one * frame after the additive lightmap pass.
struct BlendFactors {
    uint32_t source = gfx::BlendOne;
    uint32_t destination = gfx::BlendZero;
};
BlendFactors BlendAfterLevelPasses();

// LoadMap / FreeMap as the rest of the engine calls them.
std::unique_ptr<Map> LoadMap(gfx::Device* device, int32_t levelNumber, int32_t levelPart);
