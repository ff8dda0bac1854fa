// Drawing of the particles and the device buffers they are drawn from. Sprites that show every
// texel of the atlas magnified are drawn without the mipmap filter: the same pixels, at a much
// smaller cost per pixel on a software rasteriser (a sprite near the camera covers the screen).
// A sprite has one colour at all four corners, so it is drawn flat shaded: the same pixels again,
// with no colour interpolated per pixel.

#include "game/effects/effect_system.h"

#include "game/base/log.h"
#include "game/base/settings.h"
#include "game/effects/sprite_footprint.h"
#include "game/render/device_resources.h"
#include "game/render/sprite_vertex.h"

#include <cmath>
#include <cstring>

namespace gfx = platform::gfx;

namespace {

constexpr uint32_t kStride = sizeof(SpriteVertex);
// Ties the size in the header to the real vertex layout: 140 quads of 4 vertices with 24 bytes
// each. A changed SpriteVertex fails to compile here instead of overrunning the buffer.
static_assert(kEffectVertexBufferBytes == kMaxParticleQuads * 4 * kStride);
constexpr float kUnitsPerMsPerVelocity = 0.1f;
constexpr float kFallPerMsSquared = 0.0002f;
// Half a texel of the 256-texel atlas keeps each cell from bleeding into its neighbours.
constexpr float kCellInset = 1.0f / 256.0f;
constexpr float kCellSize = 0.25f;

// Linear mix in whole numbers, rounded down. From 255 to 0 over a life of 1000, age 250 gives 255
// * 750 / 1000 = 191. Needs life above 0 and age not above life, or the unsigned difference wraps;
// QuadOf makes sure of both.
uint32_t Blend(uint32_t birth, uint32_t death, uint32_t life, uint32_t age)
{
    return (birth * (life - age) + death * age) / life;
}

void PutVertex(uint8_t* base, uint32_t index, const float p[3], gfx::Color colour, float u, float v)
{
    const SpriteVertex vertex{p[0], p[1], p[2], colour, u, v};
    std::memcpy(base + static_cast<std::size_t>(index) * kStride, &vertex, kStride);
}

} // namespace

void EffectSystem::DrawParticles(uint16_t dtMs, float cameraYaw)
{
    if (Setup().effectsLevel == 0)
        return;
    // Runs before the lock, so the simulation keeps its pace even in a frame whose buffer cannot
    // be locked.
    UpdateParticles(dtMs);
    void* data = nullptr;
    // The whole content is rewritten each frame, so the old one may be discarded and the lock need
    // not wait for a draw that still uses it.
    if (vertexBuffer_ == nullptr || !gfx::Succeeded(vertexBuffer_->Lock(0, 0, &data, gfx::LockDiscard))) {
        LogError("Chyba pri lockovani vertex bufferu.");
        return;
    }
    ParticleBatches batches;
    WriteQuads(data, cameraYaw, TopLevelTestOfFrame(), batches);
    vertexBuffer_->Unlock();
    // With nothing alive the device states are left untouched.
    if (batches.Quads(0) == 0 && batches.Quads(1) == 0)
        return;
    DrawRings(batches);
}

EffectSystem::TopLevelTest EffectSystem::TopLevelTestOfFrame() const
{
    TopLevelTest test;
    // With a single level or no mipmap filter, switching the filter off would gain nothing, so the
    // empty test is returned. The texture check comes first and also covers a missing device,
    // because the texture cannot be created without one.
    if (!texture_ || texture_->desc().levels < 2 ||
        device_->GetTextureStageState(0, gfx::StageState::MipFilter) == gfx::TexfNone)
        return test;
    gfx::Matrix world, view, projection;
    gfx::Viewport viewport;
    device_->GetTransform(gfx::TransformState::World, &world);
    device_->GetTransform(gfx::TransformState::View, &view);
    device_->GetTransform(gfx::TransformState::Projection, &projection);
    device_->GetViewport(&viewport);
    test.view = SpriteViewOf(world, view, projection, viewport);
    const gfx::Texture::Desc& d = texture_->desc();
    // For a 256-texel atlas this is (0.25 - 2/256) * 256 = 62 texels. The longer side counts when
    // the atlas is not square.
    test.texels = (kCellSize - 2.0f * kCellInset) * static_cast<float>(std::max(d.width, d.height));
    return test;
}

bool EffectSystem::QuadOf(const Particle& p, float rx, float rz, SpriteQuad& quad) const
{
    const ParticleDefinition* d = DefinitionOf(p.emitter);
    // This also rules out a lifetime of 0, since no age is below it, and so protects the divisions
    // by life that follow.
    if (d == nullptr || p.ageMs >= d->lifeMs)
        return false;
    const uint32_t life = d->lifeMs;
    const uint32_t t = p.ageMs;
    quad.colour = gfx::MakeColor(
        Blend(p.birthAlpha, p.deathAlpha, life, t), Blend(p.birthColour[0], p.deathColour[0], life, t),
        Blend(p.birthColour[1], p.deathColour[1], life, t), Blend(p.birthColour[2], p.deathColour[2], life, t));
    // Half the side of the quad, mixed like the colours but as a float: from 20 to 40 over 1000
    // ms, age 250 gives 25.
    const float s = static_cast<float>(d->size1 * (life - t) + d->size2 * t) / static_cast<float>(life);
    const float tf = static_cast<float>(t);
    const Emitter& e = emitters[p.emitter];
    float centre[3];
    // The position is computed afresh from the age, with no accumulated state: a velocity of 1 has
    // moved the sprite 100 units after 1000 ms, and a gravity of 10 has lowered it by 2000.
    for (int axis = 0; axis < 3; ++axis)
        centre[axis] = e.position[axis] + p.velocity[axis] * tf * kUnitsPerMsPerVelocity;
    centre[1] -= static_cast<float>(d->gravity) * tf * tf * kFallPerMsSquared;

    // Cells are numbered row by row, four to a row: cell 6 is column 2, row 1, and covers u 0.504
    // to 0.746 and v 0.254 to 0.496 once the inset is taken off.
    const float column = static_cast<float>(d->textureCell % 4);
    const float row = static_cast<float>(d->textureCell / 4);
    quad.uA = kCellSize * column + kCellInset;
    quad.uB = kCellSize * (column + 1) - kCellInset;
    quad.vA = kCellSize * row + kCellInset;
    quad.vB = kCellSize * (row + 1) - kCellInset;
    const float sx = s * rx, sz = s * rz;
    // The sprite turns about the vertical axis only, so it stays upright whatever the camera's
    // pitch. The corner order, lower pair and then upper pair, must match the texture corners in
    // WriteQuads and the index pattern in CreateEffectBuffers.
    const float corners[4][3] = {
        {centre[0] + sx, centre[1] - s, centre[2] + sz},
        {centre[0] - sx, centre[1] - s, centre[2] - sz},
        {centre[0] + sx, centre[1] + s, centre[2] + sz},
        {centre[0] - sx, centre[1] + s, centre[2] - sz},
    };
    std::memcpy(quad.corners, corners, sizeof corners);
    return true;
}

void EffectSystem::WriteQuads(void* vertices, float cameraYaw, const TopLevelTest& test, ParticleBatches& batches) const
{
    uint8_t* out = static_cast<uint8_t*>(vertices);
    // The camera's right vector in the horizontal plane; yaw 0 gives (1, 0, 0).
    const float rx = std::cos(cameraYaw);
    const float rz = -std::sin(cameraYaw);
    auto put = [out](uint32_t index, const SpriteQuad& q) {
        const uint32_t first = index * 4;
        PutVertex(out, first + 0, q.corners[0], q.colour, q.uA, q.vA);
        PutVertex(out, first + 1, q.corners[1], q.colour, q.uB, q.vA);
        PutVertex(out, first + 2, q.corners[2], q.colour, q.uA, q.vB);
        PutVertex(out, first + 3, q.corners[3], q.colour, q.uB, q.vB);
    };
    SpriteQuad q{};
    // The blended ring keeps its order: it takes the top level only when all of its sprites can.
    uint32_t blended = 0;
    // Stays true for an empty ring, which is harmless as the batch then has 0 quads. After the
    // first sprite that fails, the test is no longer run for this ring.
    bool allMagnified = true;
    // Out of view a sprite gives no pixels: it may go with either batch.
    auto topLevel = [&test](const SpriteQuad& quad) {
        return SpriteDrawsTopLevelOnly(test.view, quad.corners, test.texels);
    };
    for (const Particle& p : rings[0].particles) {
        if (!QuadOf(p, rx, rz, q))
            continue;
        allMagnified = allMagnified && topLevel(q);
        put(blended++, q);
    }
    (allMagnified ? batches.topLevel[0] : batches.asSet[0]) = blended;
    // Added sprites sum up in any order: those that take the top level only go to the buffer's end.
    for (const Particle& p : rings[1].particles) {
        if (!QuadOf(p, rx, rz, q))
            continue;
        // The two batches grow towards each other. With 10 blended quads, as-set sprites take
        // places 10, 11, 12 and so on, while top-level ones take 139, 138, 137. They cannot meet,
        // since each ring holds at most 70 particles and the buffer has room for 140.
        if (topLevel(q))
            put(kMaxParticleQuads - ++batches.topLevel[1], q);
        else
            put(blended + batches.asSet[1]++, q);
    }
}

void EffectSystem::DrawBatch(uint32_t ring, uint32_t firstQuad, uint32_t quads)
{
    gfx::Device& d = *device_;
    // The second argument is added to each index as the base vertex, so the same index pattern,
    // starting at 0, serves a batch anywhere in the vertex buffer. It is set even for an empty
    // batch.
    d.SetIndices(indexBuffer_.get(), firstQuad * 4);
    if (quads == 0)
        return;
    // Four vertices and two triangles per quad: 3 quads are 12 vertices and 6 triangles.
    const gfx::Result r = d.DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, quads * 4, 0, quads * 2);
    if (gfx::Succeeded(r))
        return;
    // The ring number matters just for the wording of the warning.
    if (ring == 0)
        LogWarning("Nezdarilo se vykresleni %d polygonu efektu (top) - minindex: %d vertices: %d, startindex: %d.",
                   quads * 2, 0, quads * 4, 0);
    else
        LogWarning("Nezdarilo se vykresleni %d polygonu efektu - minindex: %d vertices: %d, startindex: %d.", quads * 2,
                   0, quads * 4, 0);
    LogError("%s", gfx::ResultText(r));
}

void EffectSystem::DrawRings(const ParticleBatches& batches)
{
    gfx::Device& d = *device_;
    // Particles must not write depth, or a near transparent sprite would cut out those drawn after
    // it.
    d.SetRenderState(gfx::RenderState::ZWriteEnable, 0);
    d.SetRenderState(gfx::RenderState::ShadeMode, gfx::ShadeFlat);
    d.SetTexture(1, nullptr);
    d.SetStreamSource(0, vertexBuffer_.get(), kStride);
    d.SetVertexFormat(gfx::kFvfSprite);
    // Colour and alpha are both the texture multiplied by the vertex colour, which is how the
    // birth-to-death fade reaches the screen.
    d.SetTextureStageState(0, gfx::StageState::ColorArg1, gfx::TaTexture);
    d.SetTextureStageState(0, gfx::StageState::ColorArg2, gfx::TaDiffuse);
    d.SetTextureStageState(0, gfx::StageState::AlphaArg1, gfx::TaDiffuse);
    d.SetTextureStageState(0, gfx::StageState::AlphaArg2, gfx::TaTexture);
    d.SetTextureStageState(0, gfx::StageState::ColorOp, gfx::TopModulate);
    d.SetTextureStageState(0, gfx::StageState::AlphaOp, gfx::TopModulate);
    d.SetRenderState(gfx::RenderState::SrcBlend, gfx::BlendSrcAlpha);
    d.SetRenderState(gfx::RenderState::DestBlend, gfx::BlendInvSrcAlpha);
    d.SetTexture(0, texture_.get());

    // Batches of magnified sprites sample without the mipmap filter (the same texels).
    const uint32_t mipFilter = d.GetTextureStageState(0, gfx::StageState::MipFilter);
    bool topLevel = false;
    // Touches the device just when the wanted state differs from the current one.
    auto sampleTopLevel = [&](bool on) {
        if (on != topLevel)
            d.SetTextureStageState(0, gfx::StageState::MipFilter, on ? gfx::TexfNone : mipFilter);
        topLevel = on;
    };
    // WriteQuads puts all of ring 0 into one of its two batches, so its sum is a single run from
    // quad 0 and one filter setting fits it.
    sampleTopLevel(batches.topLevel[0] > 0);
    DrawBatch(0, 0, batches.Quads(0));
    // From here on the sprites are added to the picture instead of covering it.
    d.SetRenderState(gfx::RenderState::DestBlend, gfx::BlendOne);
    // The top-level batch goes first: if ring 0 was drawn without the filter, no switch is needed
    // in between. The filter must be back before the as-set quads, and is then also right for
    // whatever is drawn after the particles.
    if (batches.topLevel[1] > 0) {
        sampleTopLevel(true);
        DrawBatch(1, kMaxParticleQuads - batches.topLevel[1], batches.topLevel[1]);
    }
    sampleTopLevel(false);
    DrawBatch(1, batches.Quads(0), batches.asSet[1]);
    // Puts back depth writing, smooth shading, the target blend factor and the first alpha
    // argument. The other states set above, such as the source blend factor, the vertex format and
    // the atlas in stage 0, remain.
    d.SetRenderState(gfx::RenderState::ZWriteEnable, 1);
    d.SetRenderState(gfx::RenderState::ShadeMode, gfx::ShadeGouraud);
    d.SetRenderState(gfx::RenderState::DestBlend, gfx::BlendZero);
    d.SetTextureStageState(0, gfx::StageState::AlphaArg1, gfx::TaTexture);
}

// Describes the states DrawRings draws with, so a change to the states there has to be repeated
// here. Alpha blending and the depth test are listed as on although DrawRings does not switch them
// on itself.
void EffectSystem::AppendDrawSetups(std::vector<gfx::DrawSetup>& setups) const
{
    if (!texture_)
        return;
    gfx::DrawSetup s;
    s.fvf = gfx::kFvfSprite;
    s.alphaBlend = true;
    s.srcBlend = gfx::BlendSrcAlpha;
    s.destBlend = gfx::BlendInvSrcAlpha;
    s.depthTest = true;
    s.depthWrite = false;
    s.flatShading = true;
    gfx::DrawSetup::Stage& stage = s.stages[0];
    stage.colorArg1 = gfx::TaTexture;
    stage.colorArg2 = gfx::TaDiffuse;
    stage.alphaArg1 = gfx::TaDiffuse;
    stage.alphaArg2 = gfx::TaTexture;
    stage.colorOp = gfx::TopModulate;
    stage.alphaOp = gfx::TopModulate;
    stage.textures = {texture_.get()};
    setups.push_back(s);
    s.destBlend = gfx::BlendOne;
    // Each push stores a copy, so the same setup can be altered for the next variant.
    setups.push_back(s);
    // And both again for magnified sprites, drawn without the mipmap filter.
    stage.mipFilter = gfx::TexfNone;
    setups.push_back(s);
    s.destBlend = gfx::BlendInvSrcAlpha;
    setups.push_back(s);
}

bool EffectSystem::CreateEffectBuffers()
{
    // Wanting no buffers counts as success, so a restore with effects off logs no error.
    if (Setup().effectsLevel == 0)
        return true;
    if (device_ == nullptr)
        return false;
    LogInfo("Vytvarim Vertex Buffer pro efekty.");
    // Dynamic and write-only suits a buffer that is refilled every frame with a discarding lock.
    // The index buffer below is filled once and needs no dynamic usage.
    if (!gfx::Succeeded(device_->CreateVertexBuffer(kEffectVertexBufferBytes, gfx::UsageWriteOnly | gfx::UsageDynamic,
                                                    gfx::kFvfSprite, gfx::Pool::Default, &vertexBuffer_))) {
        vertexBuffer_.reset();
        LogError("Nepodarilo se vytvorit Vertex buffer pro efekty.");
        return false;
    }
    LogInfo("Vytvarim Index Buffer pro efekty");
    if (!gfx::Succeeded(device_->CreateIndexBuffer(kEffectIndexBufferBytes, gfx::UsageWriteOnly, gfx::Format::Index16,
                                                   gfx::Pool::Default, &indexBuffer_))) {
        indexBuffer_.reset();
        LogError("Nepodarilo se vytvorit Index buffer pro efekty.");
        return false;
    }
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Plnim staticky index buffer...");
    void* data = nullptr;
    if (!gfx::Succeeded(indexBuffer_->Lock(0, 0, &data, gfx::LockNone))) {
        LogError("Effects Indexbuffer nicht locked");
        return false;
    }
    // 840 indices of 2 bytes fill the buffer's 1680 bytes exactly. The highest vertex number is
    // 559, well within 16 bits.
    uint16_t indices[kMaxParticleQuads * 6];
    for (uint16_t q = 0; q < kMaxParticleQuads; ++q) {
        const uint16_t v = static_cast<uint16_t>(4 * q);
        // Two triangles sharing the diagonal and wound the same way: quad 2 becomes 8, 9, 10 and
        // 9, 11, 10.
        const uint16_t quad[6] = {v,
                                  static_cast<uint16_t>(v + 1),
                                  static_cast<uint16_t>(v + 2),
                                  static_cast<uint16_t>(v + 1),
                                  static_cast<uint16_t>(v + 3),
                                  static_cast<uint16_t>(v + 2)};
        std::memcpy(indices + 6 * q, quad, sizeof quad);
    }
    std::memcpy(data, indices, sizeof indices);
    indexBuffer_->Unlock();
    return true;
}

void EffectSystem::ReleaseEffectBuffers()
{
    // The texture is kept, unlike in FreeEffects.
    LogDetail("Uvolnuju buffery efektu...");
    vertexBuffer_.reset();
    indexBuffer_.reset();
}

void EffectSystem::RestoreEffectBuffers()
{
    if (!CreateEffectBuffers())
        LogError("Nepodarilo se obnovit buffery efektu.");
}

void RegisterEffectBuffers(DeviceResources& resources, EffectSystem& effects)
{
    // The callbacks hold a reference to the effect system, so it must outlive their use by the
    // device resources.
    resources.Register(DeviceResourceSlot::Effects,
                       {[&effects] { return effects.HasBuffers(); }, [&effects] { effects.ReleaseEffectBuffers(); },
                        [&effects] { effects.RestoreEffectBuffers(); }});
}
