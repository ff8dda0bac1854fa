// Drawing of the particles and the device buffers they are drawn from.

#include "game/effects/effect_system.h"

#include "game/base/log.h"
#include "game/base/settings.h"
#include "game/render/device_resources.h"
#include "game/render/sprite_vertex.h"

#include <cmath>
#include <cstring>

namespace gfx = platform::gfx;

namespace {

constexpr uint32_t kStride = sizeof(SpriteVertex);
static_assert(kEffectVertexBufferBytes == kMaxParticleQuads * 4 * kStride);
constexpr float kUnitsPerMsPerVelocity = 0.1f;
constexpr float kFallPerMsSquared = 0.0002f;
// Half a texel of the 256-texel atlas keeps each cell from bleeding into its neighbours.
constexpr float kCellInset = 1.0f / 256.0f;
constexpr float kCellSize = 0.25f;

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
    UpdateParticles(dtMs);
    void* data = nullptr;
    if (vertexBuffer_ == nullptr || !gfx::Succeeded(vertexBuffer_->Lock(0, 0, &data, gfx::LockDiscard))) {
        LogError("Chyba pri lockovani vertex bufferu.");
        return;
    }
    uint32_t counts[kRingCount] = {0, 0};
    WriteQuads(data, cameraYaw, counts);
    vertexBuffer_->Unlock();
    if (counts[0] == 0 && counts[1] == 0)
        return;
    DrawRings(counts);
}

void EffectSystem::WriteQuads(void* vertices, float cameraYaw, uint32_t counts[kRingCount]) const
{
    uint8_t* out = static_cast<uint8_t*>(vertices);
    const float rx = std::cos(cameraYaw);
    const float rz = -std::sin(cameraYaw);
    uint32_t quad = 0;
    for (int g = 0; g < kRingCount; ++g) {
        for (const Particle& p : rings[g].particles) {
            const ParticleDefinition* d = DefinitionOf(p.emitter);
            if (d == nullptr || p.ageMs >= d->lifeMs)
                continue;
            const uint32_t life = d->lifeMs;
            const uint32_t t = p.ageMs;
            const gfx::Color colour = gfx::MakeColor(
                Blend(p.birthAlpha, p.deathAlpha, life, t), Blend(p.birthColour[0], p.deathColour[0], life, t),
                Blend(p.birthColour[1], p.deathColour[1], life, t), Blend(p.birthColour[2], p.deathColour[2], life, t));
            const float s = static_cast<float>(d->size1 * (life - t) + d->size2 * t) / static_cast<float>(life);
            const float tf = static_cast<float>(t);
            const Emitter& e = emitters[p.emitter];
            float centre[3];
            for (int axis = 0; axis < 3; ++axis)
                centre[axis] = e.position[axis] + p.velocity[axis] * tf * kUnitsPerMsPerVelocity;
            centre[1] -= static_cast<float>(d->gravity) * tf * tf * kFallPerMsSquared;

            const float column = static_cast<float>(d->textureCell % 4);
            const float row = static_cast<float>(d->textureCell / 4);
            const float uA = kCellSize * column + kCellInset, uB = kCellSize * (column + 1) - kCellInset;
            const float vA = kCellSize * row + kCellInset, vB = kCellSize * (row + 1) - kCellInset;
            const float sx = s * rx, sz = s * rz;
            const float corners[4][3] = {
                {centre[0] + sx, centre[1] - s, centre[2] + sz},
                {centre[0] - sx, centre[1] - s, centre[2] - sz},
                {centre[0] + sx, centre[1] + s, centre[2] + sz},
                {centre[0] - sx, centre[1] + s, centre[2] - sz},
            };
            const uint32_t first = quad * 4;
            PutVertex(out, first + 0, corners[0], colour, uA, vA);
            PutVertex(out, first + 1, corners[1], colour, uB, vA);
            PutVertex(out, first + 2, corners[2], colour, uA, vB);
            PutVertex(out, first + 3, corners[3], colour, uB, vB);
            ++quad;
            ++counts[g];
        }
    }
}

void EffectSystem::DrawRings(const uint32_t counts[kRingCount])
{
    gfx::Device& d = *device_;
    d.SetRenderState(gfx::RenderState::ZWriteEnable, 0);
    d.SetTexture(1, nullptr);
    d.SetIndices(indexBuffer_.get(), 0);
    d.SetStreamSource(0, vertexBuffer_.get(), kStride);
    d.SetVertexFormat(gfx::kFvfSprite);
    d.SetTextureStageState(0, gfx::StageState::ColorArg1, gfx::TaTexture);
    d.SetTextureStageState(0, gfx::StageState::ColorArg2, gfx::TaDiffuse);
    d.SetTextureStageState(0, gfx::StageState::AlphaArg1, gfx::TaDiffuse);
    d.SetTextureStageState(0, gfx::StageState::AlphaArg2, gfx::TaTexture);
    d.SetTextureStageState(0, gfx::StageState::ColorOp, gfx::TopModulate);
    d.SetTextureStageState(0, gfx::StageState::AlphaOp, gfx::TopModulate);
    d.SetRenderState(gfx::RenderState::SrcBlend, gfx::BlendSrcAlpha);
    d.SetRenderState(gfx::RenderState::DestBlend, gfx::BlendInvSrcAlpha);
    d.SetTexture(0, texture_.get());

    if (counts[0] > 0) {
        const gfx::Result r =
            d.DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, counts[0] * 4, 0, counts[0] * 2);
        if (!gfx::Succeeded(r)) {
            LogWarning("Nezdarilo se vykresleni %d polygonu efektu (top) - minindex: %d vertices: %d, startindex: %d.",
                       counts[0] * 2, 0, counts[0] * 4, 0);
            LogError("%s", gfx::ResultText(r));
        }
    }
    d.SetRenderState(gfx::RenderState::DestBlend, gfx::BlendOne);
    d.SetIndices(indexBuffer_.get(), counts[0] * 4);
    if (counts[1] > 0) {
        const gfx::Result r =
            d.DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, counts[1] * 4, 0, counts[1] * 2);
        if (!gfx::Succeeded(r)) {
            LogWarning("Nezdarilo se vykresleni %d polygonu efektu - minindex: %d vertices: %d, startindex: %d.",
                       counts[1] * 2, 0, counts[1] * 4, 0);
            LogError("%s", gfx::ResultText(r));
        }
    }
    d.SetRenderState(gfx::RenderState::ZWriteEnable, 1);
    d.SetRenderState(gfx::RenderState::DestBlend, gfx::BlendZero);
    d.SetTextureStageState(0, gfx::StageState::AlphaArg1, gfx::TaTexture);
}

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
    setups.push_back(s);
}

bool EffectSystem::CreateEffectBuffers()
{
    if (Setup().effectsLevel == 0)
        return true;
    if (device_ == nullptr)
        return false;
    LogInfo("Vytvarim Vertex Buffer pro efekty.");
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
    uint16_t indices[kMaxParticleQuads * 6];
    for (uint16_t q = 0; q < kMaxParticleQuads; ++q) {
        const uint16_t v = static_cast<uint16_t>(4 * q);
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
    resources.Register(DeviceResourceSlot::Effects,
                       {[&effects] { return effects.HasBuffers(); }, [&effects] { effects.ReleaseEffectBuffers(); },
                        [&effects] { effects.RestoreEffectBuffers(); }});
}
