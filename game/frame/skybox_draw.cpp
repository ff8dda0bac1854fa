/*
 * Draws the sky as a textured cube that moves with the eye, so its walls never come nearer.
 * DrawSkybox locks room in the object buffers, lets WriteCube fill it, draws the six faces one by
 * one because each has its own texture, and then moves the shared cursors past the cube.
 * AppendSkyboxDrawSetups describes the same drawing in advance for PrepareFrameDraws.
 */
#include "game/frame/skybox.h"

#include "game/base/log.h"
#include "game/core/engine.h"
#include "game/objects/object_draw.h"

namespace gfx = platform::gfx;

namespace {

constexpr uint32_t kSkyboxVertices = 24;
constexpr uint32_t kSkyboxIndices = 36;
constexpr float kHalf = 50.0f;
// Above and below add up to the 100 units of a side, with the eye 12 units over the cube's middle.
constexpr float kAbove = 62.0f;
constexpr float kBelow = 38.0f;
// Coordinates stop one hundredth short of the picture's border, which keeps filtering from
// reaching over to the opposite edge.
constexpr float kEdgeLow = 0.01f;
constexpr float kEdgeHigh = 0.99f;

struct SkyVertex {
    float x, y, z, u, v;
};
// The cube shares the object buffers, so its vertices must have their stride.
static_assert(sizeof(SkyVertex) == kObjectVertexBytes);

// Corners of each face as (x sign, top?, z sign), in the order of the face's four vertices.
struct Corner {
    int8_t sx;
    bool top;
    int8_t sz;
};
constexpr Corner kFaces[kSkyboxFaces][4] = {
    {{-1, true, -1}, {-1, true, +1}, {+1, true, -1}, {+1, true, +1}},     // top
    {{-1, false, -1}, {-1, true, -1}, {+1, false, -1}, {+1, true, -1}},   // Z - 50
    {{+1, false, -1}, {+1, true, -1}, {+1, false, +1}, {+1, true, +1}},   // X + 50
    {{+1, false, +1}, {+1, true, +1}, {-1, false, +1}, {-1, true, +1}},   // Z + 50
    {{-1, false, +1}, {-1, true, +1}, {-1, false, -1}, {-1, true, -1}},   // X - 50
    {{+1, false, -1}, {+1, false, +1}, {-1, false, -1}, {-1, false, +1}}, // bottom
};
// Indexed by corner in the order of kFaces: on the four sides corners 1 and 3 are the top ones and
// take the low v.
constexpr float kU[4] = {kEdgeLow, kEdgeLow, kEdgeHigh, kEdgeHigh};
constexpr float kV[4] = {kEdgeHigh, kEdgeLow, kEdgeHigh, kEdgeLow};

void WriteCube(SkyVertex* out, uint16_t* indices, float x, float y, float z)
{
    const float top = y + kAbove, bottom = y - kBelow;
    for (int f = 0; f < kSkyboxFaces; ++f) {
        for (int c = 0; c < 4; ++c) {
            const Corner& k = kFaces[f][c];
            out[4 * f + c] = {x + k.sx * kHalf, k.top ? top : bottom, z + k.sz * kHalf, kU[c], kV[c]};
        }
        const auto v = static_cast<uint16_t>(4 * f);
        // Two triangles over the corners 2, 3, 1 and 0, 2, 1; for the second face, whose vertices
        // start at 4, that gives 6, 7, 5 and 4, 6, 5.
        const uint16_t face[6] = {uint16_t(v + 2), uint16_t(v + 3), uint16_t(v + 1), v,
                                  uint16_t(v + 2), uint16_t(v + 1)};
        for (int i = 0; i < 6; ++i)
            indices[6 * f + i] = face[i];
    }
}

} // namespace

uint32_t DrawSkybox(Engine& e)
{
    ObjectWorld& w = e.objects;
    if (!w.skyboxLoaded || !w.vertexBuffer || !w.indexBuffer || !e.gfx.device)
        return 0;
    void* vertexData = nullptr;
    void* indexData = nullptr;
    if (!LockObjectBuffers(w, kSkyboxVertices, kSkyboxIndices, &vertexData, &indexData))
        return 0;
    WriteCube(static_cast<SkyVertex*>(vertexData), static_cast<uint16_t*>(indexData), float(e.player.x),
              float(e.player.y + e.player.eyeOffsetY), float(e.player.z));
    w.vertexBuffer->Unlock();
    w.indexBuffer->Unlock();

    gfx::Device& device = *e.gfx.device;
    SetObjectStreams(e);
    // With the depth test off no depth is written either, so level parts farther away than the
    // cube still draw over it.
    device.SetRenderState(gfx::RenderState::ZEnable, gfx::ZbFalse);
    for (uint32_t f = 0; f < kSkyboxFaces; ++f) {
        gfx::Texture* texture = w.skyboxFaces[f].get();
        if (f == kSkyboxFaces - 1 && !texture)
            texture = w.skyboxFaces[0].get();
        device.SetTexture(0, texture);
        if (device.DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 4 * f, 4, w.indexCursor + 6 * f, 2) !=
            gfx::Result::Ok)
            LogWarning("Nezdarilo se vykresleni polygonu skyboxu.");
    }
    device.SetRenderState(gfx::RenderState::ZEnable, gfx::ZbTrue);
    // The cursors move only after the draws, because the index starts above are counted from the
    // old position.
    w.vertexCursor += kSkyboxVertices;
    w.indexCursor += kSkyboxIndices;
    return 12;
}

void AppendSkyboxDrawSetups(const Engine& e, std::vector<gfx::DrawSetup>& setups)
{
    const ObjectWorld& w = e.objects;
    if (!w.skyboxLoaded)
        return;
    gfx::DrawSetup s = ObjectDrawSetup(BlendFactors{}, false);
    // An absent bottom face goes into the list as a null texture.
    for (const gfx::TexturePtr& face : w.skyboxFaces)
        s.stages[0].textures.push_back(face.get());
    setups.push_back(s);
}
