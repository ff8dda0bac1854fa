#include "game/frame/frame.h"

#include "game/base/log.h"
#include "game/core/engine.h"
#include "game/dialogue/dialogue_mode.h"
#include "game/frame/camera.h"
#include "game/frame/draw_preparation.h"
#include "game/frame/hud.h"
#include "game/frame/skybox.h"
#include "game/frame/view_weapon.h"
#include "game/objects/object_pass.h"
#include "game/ui/menu.h"
#include "game/ui/panel_engine.h"
#include "game/world/map.h"

namespace gfx = platform::gfx;

namespace {

constexpr gfx::Color kOpaqueBlack = 0xFF000000;

// False when nothing can be drawn this pass (lost, just restored, or failed).
bool CheckDevice(Engine& e)
{
    gfx::Result state = e.gfx.device->TestCooperativeLevel();
    if (state == gfx::Result::Ok)
        return true;
    if (state == gfx::Result::DeviceLost) {
        if (e.deviceActive)
            LogInfo("Ztratili jsme focus");
        e.deviceActive = false;
        return false;
    }
    if (state == gfx::Result::DeviceNotReset) {
        LogInfo("Dostali jsme focus, obnovujeme Direct3D");
        if (!RestoreDevice(e.gfx)) {
            LogError("Chyba pri reinicializaci!!");
            e.quitRequested = true;
            return false;
        }
        e.deviceActive = true;
        // The new frame may have other formats: what was compiled for the old one may not serve.
        PrepareFrameDraws(e);
    }
    e.clock.lastFrameTime = EngineTimeMs();
    return false;
}

void ClearScene(Engine& e)
{
    uint32_t flags = gfx::ClearZBuffer;
    if (Setup().clearScreen == 2 || Setup().birdView)
        flags |= gfx::ClearTarget;
    e.gfx.device->Clear(flags, kOpaqueBlack, 1.0f, 0);
}

void UpdateCullingPlanes(Engine& e)
{
    BspTree& tree = *e.map->bspTree;
    if (Setup().birdView) {
        Setup().birdView = 0;
        SetupCamera(e);
        tree.ExtractFrustumPlanes(&e.viewMatrix.m[0][0], &e.projMatrix.m[0][0]);
        Setup().birdView = 1;
        SetupCamera(e);
    } else {
        tree.ExtractFrustumPlanes(&e.viewMatrix.m[0][0], &e.projMatrix.m[0][0]);
    }
}

void DrawLevel(Engine& e)
{
    Map& map = *e.map;
    // The map gathers in the layout its buffers were made for (with both dynamic buffers off it
    // keeps an index list of its own, so the level never goes blank).
    if (Setup().updateVertexBuffer)
        map.GatherVisiblePolygons(e.player.x, e.player.y, e.player.z, map.bspTree->frustumPlanes);
    e.clock.stats.mapPolygons =
        static_cast<uint32_t>(DrawLevelPasses(map, e.player.x, e.player.y, e.player.z, map.bspTree->frustumPlanes));
}

// A light's corona shows when its leaf is seen from the camera's leaf, it lies in the frustum and
// nothing of the level stands between it and the camera.
bool FlareVisible(Engine& e, const Light& light)
{
    BspTree& tree = *e.map->bspTree;
    if (light.leaf == -1 || !tree.LeafSees(e.map->currentLeaf, light.leaf))
        return false;
    if (!tree.PointInFrustum(light.x, light.y, light.z))
        return false;
    Vec3f from{light.x, light.y, light.z};
    Vec3f to{static_cast<float>(e.player.x), static_cast<float>(e.player.y), static_cast<float>(e.player.z)};
    CollisionScene scene{tree, e.ObjectBoxes(), e.progress.levelPart};
    return SegmentClear(scene, from, to, -1);
}

// Draws flare sprite `type` centred on the screen point of (x, y, z); false when it has no sprite.
bool DrawFlare(Engine& e, int type, int& lastType, float x, float y, float z)
{
    if (type < 1 || type > e.panelIds.flareCount)
        return false;
    uint8_t panel = e.panelIds.flares[type - 1];
    if (type != lastType) {
        e.panels->PrepareMovedPanel(panel, true);
        lastType = type;
    }
    ScreenPoint p = ProjectToScreen(e, x, y, z);
    e.panels->DrawMovedPanel(panel, static_cast<int32_t>(p.x), -static_cast<int32_t>(p.y));
    return true;
}

void DrawFlares(Engine& e)
{
    bool drawn = false;
    int lastType = -1;
    if (Setup().flares && e.map->currentLeaf != -1 && e.lights.lightCount > 0) {
        for (const Light& light : e.lights.Used()) {
            if (FlareVisible(e, light))
                drawn |= DrawFlare(e, light.flareType, lastType, light.x, light.y, light.z);
        }
    }
    if (Setup().birdView)
        drawn |= DrawFlare(e, 1, lastType, static_cast<float>(e.player.x), static_cast<float>(e.player.y),
                           static_cast<float>(e.player.z));
    if (drawn)
        e.panels->ResetPanelTransform();
}

void DrawScene(Engine& e)
{
    gfx::Device& device = *e.gfx.device;
    SetupCamera(e);
    if (Setup().skybox)
        DrawSkybox(e);
    if (e.map && e.map->bspTree) {
        UpdateCullingPlanes(e);
        DrawLevel(e);
    }
    device.SetTexture(1, nullptr);
    device.SetTextureStageState(1, gfx::StageState::ColorOp, gfx::TopDisable);
    // The level objects are advanced and drawn in one pass; the particles come last.
    e.clock.stats.framePolygonsOfObjects = UpdateObjects(e, static_cast<uint16_t>(e.clock.frameMs));
    if (e.effects)
        e.effects->DrawParticles(static_cast<uint16_t>(e.clock.frameMs), static_cast<float>(e.player.yaw));
    DrawViewWeapon(e);
}

} // namespace

bool LetterboxBarsDue(const Engine& e)
{
    return Setup().clearScreen == 2 || (Setup().clearScreen == 1 && e.clock.stats.frames == 0);
}

void ClearLetterboxBars(Engine& e)
{
    gfx::Viewport whole = e.gfx.sceneViewport;
    whole.y = 0;
    whole.height = static_cast<uint32_t>(Setup().screenHeight);
    e.gfx.device->SetViewport(whole);
    e.gfx.device->Clear(gfx::ClearTarget, kOpaqueBlack, 1.0f, 0);
    e.gfx.device->SetViewport(e.gfx.sceneViewport);
}

void RenderFrame(Engine& e)
{
    if (IsMenuMode(e.gameMode)) {
        DrawMenuScreen(e);
        return;
    }
    if (!e.gfx.device || !CheckDevice(e))
        return;
    gfx::Device& device = *e.gfx.device;
    e.clock.stats.mapPolygons = 0;
    if (e.map && e.map->bspTree)
        e.map->currentLeaf = e.map->bspTree->FindLeaf(static_cast<float>(e.player.x), static_cast<float>(e.player.y),
                                                      static_cast<float>(e.player.z));
    ClearScene(e);
    bool bars = LetterboxBarsDue(e);
    if (bars)
        ClearLetterboxBars(e);
    device.BeginScene();
    DrawScene(e);
    Begin2D(e);
    if (e.panels) {
        e.panels->BeginPanels();
        if (e.map && e.map->bspTree)
            DrawFlares(e);
        DrawHud(e);
        DrawDialogue(e);
    }
    device.EndScene();
    device.Present();
    if (bars)
        ClearLetterboxBars(e);
    if (Setup().safeMode)
        device.FinishFrame();
}
