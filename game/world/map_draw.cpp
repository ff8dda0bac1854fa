// Drawing the gathered level stream. The polygons are sorted by texture and by lightmap, so the
// stream is one run per texture and one per lightmap; the walk follows both run sequences and
// issues one draw call for each stretch in which neither changes.

#include "game/base/log.h"
#include "game/base/settings.h"
#include "game/world/map.h"

#include <cstdlib>
#include <span>

namespace {

// Upper bound on the steps of the walk in one DrawRuns call. On reaching it the walk stops with a
// warning, and what is left of the stream is not drawn in that pass.
constexpr int kMaxDrawRounds = 1000;
constexpr gfx::Color kBaseDimming = 0xFFB4B4B4; // the base texture at 180/255 without add signed 2x

} // namespace

// Sets the stage and blend states for the pass, then leaves the draw calls to DrawRuns. The camera
// and frustum are not used: what gets drawn depends on the run tables, counts and append bases, so
// the gather must have run before.
int32_t Map::DrawMap(double, double, double, const std::array<Plane, 6>&, bool lightmapStage, bool lightmapOnly)
{
    // Without a device or buffer nothing is drawn, but the caller still gets the gathered count,
    // at three indices to a triangle.
    if (!device || !vertexBuffer)
        return int32_t(gatheredIndexCount / 3);
    const bool indexed = indexBuffer != nullptr;
    device->SetStreamSource(0, vertexBuffer.get(), uint32_t(kLevelVertexBytes));
    device->SetVertexFormat(gfx::kFvfLevel);
    // GatheredIndexed numbers its vertices from the start of this frame's data, so the append base
    // is added as base vertex. The static layouts index the whole level's vertices and need base
    // 0.
    if (indexed)
        device->SetIndices(indexBuffer.get(), layout_ == MapLayout::GatheredIndexed ? vertexAppendBase : 0);

    const DeviceCapabilityFlags& caps = Capabilities();
    using gfx::StageState;
    // Lightmap pass for a single stage: the lightmap moves to stage 0 and is read through the
    // second coordinate set, then added to the frame already drawn. DrawRuns puts the coordinate
    // index back to 0, but the one/one blend factors stay set, which BlendAfterLevelPasses
    // reports.
    if (lightmapOnly) {
        device->SetTextureStageState(0, StageState::TexCoordIndex, 1);
        device->SetTextureStageState(0, StageState::ColorArg1, gfx::TaTexture);
        device->SetTextureStageState(0, StageState::ColorOp, gfx::TopSelectArg1);
        device->SetTextureStageState(1, StageState::ColorOp, gfx::TopDisable);
        device->SetRenderState(gfx::RenderState::SrcBlend, gfx::BlendOne);
        device->SetRenderState(gfx::RenderState::DestBlend, gfx::BlendOne);
    } else {
        if (caps.multitexture && caps.addsigned2x) {
            device->SetTextureStageState(0, StageState::ColorArg1, gfx::TaTexture);
            device->SetTextureStageState(0, StageState::ColorOp, gfx::TopSelectArg1);
        } else {
            // Modulating by 180/255 turns a texel of 200 into about 141, leaving headroom for a
            // lightmap that is added plainly and can only brighten.
            device->SetRenderState(gfx::RenderState::TextureFactor, kBaseDimming);
            device->SetTextureStageState(0, StageState::ColorArg1, gfx::TaTexture);
            device->SetTextureStageState(0, StageState::ColorArg2, gfx::TaTFactor);
            device->SetTextureStageState(0, StageState::ColorOp, gfx::TopModulate);
        }
        if (lightmapStage && caps.multitexture) {
            device->SetTextureStageState(1, StageState::ColorArg1, gfx::TaCurrent);
            device->SetTextureStageState(1, StageState::ColorArg2, gfx::TaTexture);
            // Add signed 2x computes (base + lightmap - 0.5) * 2, so a lightmap can darken as well
            // as brighten: 100 and 100 of 255 give about 145. Plain add gives the sum, clamped at
            // full.
            device->SetTextureStageState(1, StageState::ColorOp, caps.addsigned2x ? gfx::TopAddSigned2x : gfx::TopAdd);
        }
    }
    DrawRuns(lightmapStage, lightmapOnly, indexed);
    return int32_t(gatheredIndexCount / 3);
}

void Map::BindLightmap(uint32_t lightmap, bool lightmapOnly)
{
    // An index beyond the slots, or an empty slot, binds no texture, so no lightmap from the
    // previous stretch stays bound.
    gfx::Texture* texture = lightmap < kLightmapSlots ? lightmapTextures[lightmap].get() : nullptr;
    device->SetTexture(lightmapOnly ? 0 : 1, texture);
}

// Merges two sequences of runs over the same stream. Entry n + 1 of a table is the end of run n,
// so both tables need one entry past the last run. A negative start marks a run to skip; its
// magnitude still serves as the end of the run before, hence the abs on each end.
void Map::DrawRuns(bool lightmapStage, bool lightmapOnly, bool indexed)
{
    const int textureLast = int(textureCount) - 1;
    const int lightmapLast = int(lightmapRuns_) - 1;
    const bool bindsLightmaps = lightmapOnly || lightmapStage;

    // 1. The first texture and lightmap with a run.
    int t = 0;
    if (indexed)
        while (t < textureLast && t < kRunTableEntries && textureVertexStart[t] < 0)
            ++t;
    // If the next run also starts at 0, this one is empty and is passed over.
    while (t < textureLast && t < kRunTableEntries && textureRunStart[t + 1] == 0)
        ++t;
    int l = 0;
    if (indexed)
        while (l < lightmapLast && l < kRunTableEntries && lightmapVertexStart[l] < 0)
            ++l;
    while (l < lightmapLast && l < kRunTableEntries && lightmapRunStart[l + 1] == 0)
        ++l;
    if (t > kRunTableEntries - 1)
        LogWarning("chyba - zacykleni ve vykreslovani (1)!");
    if (l > kRunTableEntries - 1)
        LogWarning("chyba - zacykleni ve vykreslovani (1)!");

    // 2. The lengths of the first runs.
    int32_t texTris = (std::abs(textureRunStart[t + 1]) - textureRunStart[t]) / 3;
    int32_t lmTris = (std::abs(lightmapRunStart[l + 1]) - lightmapRunStart[l]) / 3;
    int32_t texVerts = std::abs(textureVertexStart[t + 1]) - textureVertexStart[t];
    int32_t lmVerts = std::abs(lightmapVertexStart[l + 1]) - lightmapVertexStart[l];
    // Lowest vertex the next indexed call uses, relative to the base vertex. It moves along with
    // position and has no effect on non-indexed draws.
    int32_t minVertex = textureVertexStart[t];

    // 3. Bind.
    if (lightmapOnly) {
        BindLightmap(uint32_t(l), true);
    } else {
        if (lightmapStage)
            BindLightmap(uint32_t(l), false);
        device->SetTexture(0, uint32_t(t) < textures.size() ? textures[std::size_t(t)].get() : nullptr);
    }

    // 4. The stretches.
    auto draw = [&](int32_t tris, int32_t position, int32_t vertices) {
        // Position counts indices from the start of this frame's data. The non-indexed layout
        // stores one vertex per index, so the same number addresses vertices there.
        if (indexed)
            return device->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, uint32_t(minVertex),
                                                uint32_t(vertices), indexAppendBase + uint32_t(position),
                                                uint32_t(tris)) == gfx::Result::Ok;
        return device->DrawPrimitive(gfx::PrimitiveType::TriangleList, vertexAppendBase + uint32_t(position),
                                     uint32_t(tris)) == gfx::Result::Ok;
    };
    int32_t position = indexed ? textureRunStart[t] : 0;
    const int32_t end = int32_t(gatheredIndexCount);
    int rounds = 0;
    for (; position < end && rounds < kMaxDrawRounds; ++rounds) {
        // The shorter remainder decides the stretch. With texture runs starting at 0 and 30 and
        // lightmap runs at 0 and 12, both ending at 60, the calls draw 4, 6 and 10 triangles at
        // positions 0, 12 and 30.
        if (texTris > lmTris) {
            if (lmTris > 0 && !draw(lmTris, position, lmVerts))
                LogWarning("Nezdarilo se vykresleni %d polygonu %d. lightmapy, ve VB na %d + %d. pozici", lmTris, l,
                           indexed ? minVertex : position, int(vertexAppendBase));
            position += 3 * lmTris;
            if (indexed)
                minVertex = std::abs(lightmapVertexStart[l + 1]);
            // Leaving at the end of the stream comes before the advance, so no run past the last
            // one is looked up or bound.
            if (position >= end)
                break;
            ++l;
            while (l < lightmapLast && lightmapRunStart[l] < 0)
                ++l;
            if (bindsLightmaps)
                BindLightmap(uint32_t(l), lightmapOnly);
            // The texture run goes on under the next lightmap, so only the part just drawn is
            // taken off its triangles and vertices.
            texTris -= lmTris;
            texVerts -= lmVerts;
            lmTris = (std::abs(lightmapRunStart[l + 1]) - lightmapRunStart[l]) / 3;
            lmVerts = std::abs(lightmapVertexStart[l + 1]) - lightmapVertexStart[l];
        } else {
            // Equal remainders come here too. The lightmap remainder then drops to 0, and the next
            // round with a non-empty texture run draws nothing and just advances the lightmap.
            if (texTris > 0 && !draw(texTris, position, texVerts))
                LogWarning("Nezdarilo se vykresleni %d polygonu %d. textury, ve VB na %d + %d. pozici", texTris, t,
                           indexed ? minVertex : position, int(vertexAppendBase));
            position += 3 * texTris;
            if (indexed)
                minVertex = std::abs(textureVertexStart[t + 1]);
            if (position >= end)
                break;
            ++t;
            while (t < textureLast && textureRunStart[t] < 0)
                ++t;
            // In the lightmap pass stage 0 holds the lightmap, so a texture change still splits
            // the stream but must not bind the base texture.
            if (!lightmapOnly)
                device->SetTexture(0, uint32_t(t) < textures.size() ? textures[std::size_t(t)].get() : nullptr);
            lmTris -= texTris;
            lmVerts -= texVerts;
            texTris = (std::abs(textureRunStart[t + 1]) - textureRunStart[t]) / 3;
            texVerts = std::abs(textureVertexStart[t + 1]) - textureVertexStart[t];
        }
    }
    // 5.
    if (rounds >= kMaxDrawRounds)
        LogWarning("chyba - zacykleni ve vykreslovani! (2)");
    // 6.
    if (lightmapOnly)
        device->SetTextureStageState(0, gfx::StageState::TexCoordIndex, 0);
}

int32_t DrawLevelPasses(Map& map, double cx, double cy, double cz, const std::array<Plane, 6>& frustum)
{
    const SetupRecord& setup = Setup();
    if (Capabilities().multitexture)
        return map.DrawMap(cx, cy, cz, frustum, setup.lighting != 0, false);
    // Without multitexture the base goes first, because the lightmap pass adds to what is in the
    // frame. Both passes walk the same gathered stream.
    int32_t polygons = map.DrawMap(cx, cy, cz, frustum, false, false);
    if (setup.lighting && map.device) {
        map.device->SetTextureStageState(0, gfx::StageState::MipFilter, gfx::TexfNone);
        polygons = map.DrawMap(cx, cy, cz, frustum, true, true);
        // With mipmapping off the filter simply stays at none.
        if (setup.mipMapping)
            map.device->SetTextureStageState(0, gfx::StageState::MipFilter, gfx::TexfLinear);
    }
    return polygons;
}

namespace {

bool TwoLevelPasses() { return !Capabilities().multitexture && Setup().lighting != 0; }

// Raw, non-owning pointers in slot order; empty slots stay in the list as null.
std::vector<gfx::Texture*> TexturesOf(std::span<const gfx::TexturePtr> textures)
{
    std::vector<gfx::Texture*> raw;
    for (const gfx::TexturePtr& t : textures)
        raw.push_back(t.get());
    return raw;
}

} // namespace

// Mirrors the states DrawMap and DrawLevelPasses set, so a change to the stages or blending there
// has to be repeated here.
void AppendLevelDrawSetups(const Map& map, std::vector<gfx::DrawSetup>& setups)
{
    const DeviceCapabilityFlags& caps = Capabilities();
    gfx::DrawSetup base;
    base.fvf = gfx::kFvfLevel;
    base.alphaBlend = true;
    base.depthTest = true;
    gfx::DrawSetup::Stage& first = base.stages[0];
    first.textures = TexturesOf(map.textures);
    first.colorArg1 = gfx::TaTexture;
    if (caps.multitexture && caps.addsigned2x) {
        first.colorOp = gfx::TopSelectArg1;
    } else {
        first.colorArg2 = gfx::TaTFactor;
        first.colorOp = gfx::TopModulate;
    }
    if (caps.multitexture && Setup().lighting) {
        gfx::DrawSetup::Stage& second = base.stages[1];
        second.texCoordIndex = 1;
        second.colorArg1 = gfx::TaCurrent;
        second.colorArg2 = gfx::TaTexture;
        second.colorOp = caps.addsigned2x ? gfx::TopAddSigned2x : gfx::TopAdd;
        second.textures = TexturesOf(map.lightmapTextures);
    }
    setups.push_back(base);
    if (!TwoLevelPasses())
        return;
    gfx::DrawSetup lightmaps = base;
    lightmaps.srcBlend = gfx::BlendOne;
    lightmaps.destBlend = gfx::BlendOne;
    gfx::DrawSetup::Stage& only = lightmaps.stages[0];
    // Clears what was copied from the base pass, such as its second colour argument and texture
    // list, while vertex format, depth test and alpha blending carry over.
    only = gfx::DrawSetup::Stage{};
    only.texCoordIndex = 1;
    only.colorArg1 = gfx::TaTexture;
    only.colorOp = gfx::TopSelectArg1;
    only.mipFilter = gfx::TexfNone;
    only.textures = TexturesOf(map.lightmapTextures);
    setups.push_back(lightmaps);
}

BlendFactors BlendAfterLevelPasses()
{
    // Must use the same condition as the second pass in DrawLevelPasses, since that pass is what
    // leaves one/one behind.
    if (TwoLevelPasses())
        return {gfx::BlendOne, gfx::BlendOne};
    return {};
}
