/*
 * Shows the current weapon's model in front of the eye, with recoil and a muzzle flash after a
 * shot. LoadViewWeapons reads a model per weapon and puts the flash's square behind the model's
 * own vertices and indices, so both are drawn from the same buffers. DrawViewWeapon places the
 * model by the time since the shot, draws it opaque, adds the flash while the shot is fresh, and
 * puts back the device states it borrowed. AppendViewWeaponDrawSetups announces the same two kinds
 * of drawing to the device beforehand.
 */
#include "game/frame/view_weapon.h"

#include "game/base/log.h"
#include "game/base/play_options.h"
#include "game/core/engine.h"
#include "game/ui/panel_engine.h"
#include "platform/files.h"
#include "platform/image/image.h"
#include "platform/xfile/x_mesh.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace gfx = platform::gfx;

namespace {

struct WeaponVertex {
    float x, y, z, u, v;
};
// The vertices are copied to the buffer as raw bytes and read with kFvfMesh, so no padding may
// slip in.
static_assert(sizeof(WeaponVertex) == 20);

constexpr uint32_t kFlashCorners = 4;
constexpr float kFlashHalfSize = 3.5f;
// The weapon's rest place in the eye's space: right of and below the eye, in front of it.
constexpr float kRestX = 5.5f, kRestY = -5.2f, kRestZ = 15.0f;
// Turned a little towards the middle of the view, so that the barrel points at the crosshair.
constexpr float kInwardTurn = -0.1f;
// A shot kicks the weapon back by up to 2.5 units and lifts its muzzle; both fade over 140 ms.
constexpr uint32_t kRecoilMs = 140;
constexpr float kRecoilBack = 2.5f;
constexpr float kRecoilLift = 0.12f;
constexpr uint32_t kFlashMs = 60;
// Share of the scene's depth range given to the weapon: of 0 to 1 it gets 0 to 0.1, so walls close
// to the player do not cut into it.
constexpr float kNearestDepth = 0.1f;
// Larger models than this are not taken (the weapons of the episode have a few hundred).
constexpr std::size_t kMaxWeaponVertices = 4096;

std::string ModelName(int weapon, const char* extension)
{
    // File numbers start at 1: weapon 0 is read from "zbran1".
    return "Objects\\zbran" + std::to_string(weapon + 1) + extension;
}

// The muzzle: the middle of the vertices at the model's front (largest z).
WeaponVertex Muzzle(const platform::XMesh& mesh)
{
    float front = mesh.vertices[0].z;
    for (const platform::XMeshVertex& v : mesh.vertices)
        front = std::max(front, v.z);
    float x = 0, y = 0;
    int n = 0;
    for (const platform::XMeshVertex& v : mesh.vertices)
        if (v.z > front - 0.5f) {
            x += v.x;
            y += v.y;
            ++n;
        }
    // The frontmost vertex itself always passes the test above, so n is at least 1. The flash sits
    // 1.75 units before the front, clear of the barrel.
    return {x / float(n), y / float(n), front + kFlashHalfSize * 0.5f, 0, 0};
}

std::vector<WeaponVertex> Vertices(const platform::XMesh& mesh)
{
    std::vector<WeaponVertex> out;
    out.reserve(mesh.vertices.size() + kFlashCorners);
    for (const platform::XMeshVertex& v : mesh.vertices)
        out.push_back({v.x, v.y, v.z, v.u, v.v});
    const WeaponVertex m = Muzzle(mesh);
    const float s = kFlashHalfSize;
    // The four corners must come last and in this order, lower left, upper left, lower right,
    // upper right, because LoadModel addresses them from the end of the list.
    out.push_back({m.x - s, m.y - s, m.z, 0, 1});
    out.push_back({m.x - s, m.y + s, m.z, 0, 0});
    out.push_back({m.x + s, m.y - s, m.z, 1, 1});
    out.push_back({m.x + s, m.y + s, m.z, 1, 0});
    return out;
}

template <typename Buffer>
bool Fill(Buffer& buffer, const void* data, std::size_t bytes)
{
    // One template serves vertex and index buffers alike. After a failed lock nothing is copied
    // and there is nothing to unlock.
    void* target = nullptr;
    if (buffer.Lock(0, static_cast<uint32_t>(bytes), &target, 0) != gfx::Result::Ok)
        return false;
    std::memcpy(target, data, bytes);
    buffer.Unlock();
    return true;
}

bool LoadModel(gfx::Device& device, int weapon, ViewWeaponModel& model)
{
    const std::string path = platform::GamePath(ModelName(weapon, ".x"));
    // A weapon without a model file is passed over without a log line; it simply has nothing to
    // show.
    if (!platform::CanOpenForReading(ModelName(weapon, ".x")))
        return false;
    platform::XMesh mesh;
    std::string error;
    // The vertex limit also keeps each index, the flash's four corners included, well within 16
    // bits.
    if (!platform::LoadXMeshFile(path, mesh, error) || mesh.vertices.size() > kMaxWeaponVertices) {
        LogError("Model zbrane %s nelze nacist: %s", Html(ModelName(weapon, ".x")).c_str(),
                 Html(error.empty() ? "too many vertices" : error).c_str());
        return false;
    }
    const std::vector<WeaponVertex> vertices = Vertices(mesh);
    std::vector<uint16_t> indices(mesh.indices.begin(), mesh.indices.end());
    // The flash's two triangles follow the model's. With 100 model vertices the corners are 100 to
    // 103 and the triangles 100, 101, 102 and 102, 101, 103.
    indices.insert(indices.end(),
                   {uint16_t(vertices.size() - 4), uint16_t(vertices.size() - 3), uint16_t(vertices.size() - 2),
                    uint16_t(vertices.size() - 2), uint16_t(vertices.size() - 3), uint16_t(vertices.size() - 1)});
    const std::size_t vertexBytes = vertices.size() * sizeof(WeaponVertex);
    const std::size_t indexBytes = indices.size() * sizeof(uint16_t);
    if (device.CreateVertexBuffer(static_cast<uint32_t>(vertexBytes), gfx::UsageWriteOnly, gfx::kFvfMesh,
                                  gfx::Pool::Managed, &model.vertices) != gfx::Result::Ok ||
        device.CreateIndexBuffer(static_cast<uint32_t>(indexBytes), gfx::UsageWriteOnly, gfx::Format::Index16,
                                 gfx::Pool::Managed, &model.indices) != gfx::Result::Ok ||
        !Fill(*model.vertices, vertices.data(), vertexBytes) || !Fill(*model.indices, indices.data(), indexBytes)) {
        LogError("Model zbrane %s: buffery nelze vytvorit.", Html(ModelName(weapon, ".x")).c_str());
        // Drops a buffer that was already made, so that a failed model is not left half filled.
        model = {};
        return false;
    }
    platform::image::TextureLoad load;
    load.mipLevels = 1;
    load.format = gfx::Format::R5G6B5;
    load.pool = gfx::Pool::Managed;
    const std::string texture = platform::GamePath(ModelName(weapon, ".bmp"));
    // A missing picture costs only a warning; the model is kept and drawn without a texture.
    if (!platform::image::CreateTextureFromFile(device, texture, load, &model.texture, nullptr, nullptr))
        LogWarning("Textura zbrane %s chybi.", Html(ModelName(weapon, ".bmp")).c_str());
    // The vertex count includes the flash's corners, but the triangle count is the model's alone:
    // DrawFlash finds its first index at three times that count.
    model.vertexCount = static_cast<uint32_t>(vertices.size());
    model.triangleCount = static_cast<uint32_t>(mesh.indices.size() / 3);
    return true;
}

gfx::Texture* FlashTexture(const Engine& e)
{
    // The flash borrows the picture of the first flare panel, which the panels own. Without panels
    // or flares there is no flash.
    if (!e.panels || e.panelIds.flareCount == 0)
        return nullptr;
    const Panel* flare = e.panels->panel(e.panelIds.flares[0]);
    return flare ? flare->texture.get() : nullptr;
}

// Added over the model, without writing depth.
void DrawFlash(Engine& e, const ViewWeaponModel& m)
{
    gfx::Texture* flash = FlashTexture(e);
    if (!flash)
        return;
    gfx::Device& d = *e.gfx.device;
    // The source factor is still one from DrawViewWeapon, so the flash is added to the picture.
    // This destination factor is left set, and the caller restores it.
    d.SetRenderState(gfx::RenderState::DestBlend, gfx::BlendOne);
    d.SetRenderState(gfx::RenderState::ZWriteEnable, 0);
    d.SetTexture(0, flash);
    d.DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, m.vertexCount, m.triangleCount * 3, 2);
    d.SetRenderState(gfx::RenderState::ZWriteEnable, 1);
}

// The model is opaque whatever the passes before left; blending stays on for those after it.
gfx::DrawSetup ModelDrawSetup()
{
    // Has to agree with the states DrawViewWeapon sets, or the preparation would be for a
    // different drawing.
    gfx::DrawSetup s;
    s.fvf = gfx::kFvfMesh;
    s.alphaBlend = true;
    s.depthTest = true;
    s.stages[0].colorArg1 = gfx::TaTexture;
    s.stages[0].colorOp = gfx::TopSelectArg1;
    return s;
}

} // namespace

void LoadViewWeapons(Engine& e)
{
    // Releasing first means that without a device no old models remain and loaded stays false.
    ReleaseViewWeapons(e.viewWeapons);
    if (!e.gfx.device)
        return;
    // Set before the files are tried, so it holds even when no model is found.
    e.viewWeapons.loaded = true;
    int loaded = 0;
    for (int w = 0; w < kMaxWeapons; ++w)
        loaded += LoadModel(*e.gfx.device, w, e.viewWeapons.models[std::size_t(w)]);
    if (loaded > 0)
        LogInfo("Modely zbrani nahrany: %d", loaded);
}

void ReleaseViewWeapons(ViewWeapons& weapons)
{
    for (ViewWeaponModel& m : weapons.models)
        m = {};
    weapons.loaded = false;
}

gfx::Matrix ViewWeaponPlacement(uint32_t shotTimeMs)
{
    // Kick is nearly 1 right after the shot and 0 from 140 ms on, or when the time is 0. At 70 ms
    // it is 0.5, which moves the weapon back 1.25 units, to z 13.75.
    const float kick = shotTimeMs > 0 && shotTimeMs < kRecoilMs ? float(kRecoilMs - shotTimeMs) / kRecoilMs : 0.0f;
    const gfx::Matrix turn =
        gfx::MatrixMultiply(gfx::MatrixRotationX(-kRecoilLift * kick), gfx::MatrixRotationY(kInwardTurn));
    // The turn comes before the move, so the model turns about its own origin and not about the
    // eye.
    return gfx::MatrixMultiply(turn, gfx::MatrixTranslation(kRestX, kRestY, kRestZ - kRecoilBack * kick));
}

uint32_t DrawViewWeapon(Engine& e)
{
    // The index test protects the array access below; in bird view there is no weapon in the hand
    // to show.
    if (!Options().viewWeapon || !e.gfx.device || e.currentWeapon >= kMaxWeapons || Setup().birdView)
        return 0;
    const ViewWeaponModel& m = e.viewWeapons.models[e.currentWeapon];
    if (!m.vertices || !m.indices)
        return 0;
    gfx::Device& d = *e.gfx.device;
    gfx::Viewport nearest = e.gfx.sceneViewport;
    nearest.maxZ = nearest.minZ + (nearest.maxZ - nearest.minZ) * kNearestDepth;
    d.SetViewport(nearest);
    // The placement is already in the eye's space, so the camera must not be applied to it again.
    d.SetTransform(gfx::TransformState::View, gfx::MatrixIdentity());
    d.SetTransform(gfx::TransformState::World, ViewWeaponPlacement(e.hud.shotTimeMs));
    d.SetStreamSource(0, m.vertices.get(), sizeof(WeaponVertex));
    d.SetVertexFormat(gfx::kFvfMesh);
    d.SetIndices(m.indices.get(), 0);
    d.SetTexture(0, m.texture.get());
    d.SetTextureStageState(0, gfx::StageState::ColorArg1, gfx::TaTexture);
    d.SetTextureStageState(0, gfx::StageState::ColorOp, gfx::TopSelectArg1);
    // The factors are read back here because the passes before may have left different ones, and
    // they are restored at the end.
    const uint32_t source = d.GetRenderState(gfx::RenderState::SrcBlend);
    const uint32_t destination = d.GetRenderState(gfx::RenderState::DestBlend);
    d.SetRenderState(gfx::RenderState::SrcBlend, gfx::BlendOne);
    d.SetRenderState(gfx::RenderState::DestBlend, gfx::BlendZero);
    if (d.DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, m.vertexCount, 0, m.triangleCount) !=
        gfx::Result::Ok)
        LogWarning("Nezdarilo se vykresleni zbrane.");
    // The flash must follow the model, as it is added to what is already drawn and uses the same
    // buffers and placement.
    if (e.hud.shotTimeMs > 0 && e.hud.shotTimeMs < kFlashMs)
        DrawFlash(e, m);
    d.SetRenderState(gfx::RenderState::SrcBlend, source);
    d.SetRenderState(gfx::RenderState::DestBlend, destination);
    // What the frame draws next counts on the engine's matrices and the full depth range.
    d.SetTransform(gfx::TransformState::World, e.worldMatrix);
    d.SetTransform(gfx::TransformState::View, e.viewMatrix);
    d.SetViewport(e.gfx.sceneViewport);
    // The flash's two triangles are not counted.
    return m.triangleCount;
}

void AppendViewWeaponDrawSetups(const Engine& e, std::vector<gfx::DrawSetup>& setups)
{
    if (!Options().viewWeapon)
        return;
    gfx::DrawSetup model = ModelDrawSetup();
    // Takes the models DrawViewWeapon would accept, each with both buffers; if there are none, the
    // flash is not prepared either.
    for (const ViewWeaponModel& m : e.viewWeapons.models)
        if (m.vertices && m.indices)
            model.stages[0].textures.push_back(m.texture.get());
    if (model.stages[0].textures.empty())
        return;
    setups.push_back(model);
    if (gfx::Texture* flash = FlashTexture(e)) {
        gfx::DrawSetup added = ModelDrawSetup();
        // Mirrors DrawFlash: added to the picture, with depth writing off.
        added.destBlend = gfx::BlendOne;
        added.depthWrite = false;
        added.stages[0].textures = {flash};
        setups.push_back(added);
    }
}
