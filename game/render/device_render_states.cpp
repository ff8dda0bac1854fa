/*
 * Puts a newly created or reset device into the fixed state the game draws with, shows one black
 * frame and leaves the 16:9 scene viewport set. A refused state costs at most a warning row and
 * the remaining states are still tried. The result is true even without a device, so callers learn
 * of a refusal from the log only.
 */
#include "game/render/device_setup.h"

#include "game/base/log.h"
#include "game/base/settings.h"
#include "game/render/device_formats.h"

namespace gfx = platform::gfx;

bool ApplyRenderStates(GameDevice& gd)
{
    if (!gd.device)
        return true;
    gfx::Device& d = *gd.device;
    const SetupRecord& s = Setup();

    if (gfx::Succeeded(d.SetRenderState(gfx::RenderState::CullMode, gfx::CullCcw)))
        LogDetail("&nbsp;&nbsp;&nbsp;&nbsp;Zapnuty backface culling (kvuli objektum)");
    else
        LogWarning("Nepodarilo se vypnout backface culling.");

    // These are the two settings for which MultiSampleForFsaa gives more than one sample; with
    // other values the state is left alone.
    if (s.fsaa == 0 || s.fsaa == 1) {
        if (gfx::Succeeded(d.SetRenderState(gfx::RenderState::MultisampleAntialias, 1)))
            LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Antialiasing zapnuty");
        else
            LogWarning("Nepodarilo se zapnout full scene antialiasing.");
    }

    if (gfx::Succeeded(d.SetRenderState(gfx::RenderState::FillMode, gfx::FillSolid)))
        LogInfo("Fillmode byl nastaven.");
    else
        LogWarning("Nepodarilo se nastavit fillmode.");

    if (gfx::Succeeded(d.SetRenderState(gfx::RenderState::AlphaBlendEnable, 1))) {
        // New colour counts by its alpha and the old by the rest: alpha 0.25 gives a quarter new
        // and three quarters old.
        d.SetRenderState(gfx::RenderState::SrcBlend, gfx::BlendSrcAlpha);
        d.SetRenderState(gfx::RenderState::DestBlend, gfx::BlendInvSrcAlpha);
        LogInfo("Alpha blending zapnut.");
    } else {
        LogWarning("Nepodarilo se zapnout alphablending.");
    }

    d.SetRenderState(gfx::RenderState::Lighting, 0);

    for (uint32_t stage = 0; stage < 2; ++stage) {
        d.SetTextureStageState(stage, gfx::StageState::MagFilter, gfx::TexfLinear);
        d.SetTextureStageState(stage, gfx::StageState::MinFilter, gfx::TexfLinear);
    }
    if (s.mipMapping != 0)
        d.SetTextureStageState(0, gfx::StageState::MipFilter, gfx::TexfLinear);
    // Stage 0 reads the vertex's first texture coordinate set and stage 1 its second.
    d.SetTextureStageState(0, gfx::StageState::TexCoordIndex, 0);
    d.SetTextureStageState(1, gfx::StageState::TexCoordIndex, 1);

    // The whole frame, depth included when there is a depth buffer, to opaque black.
    const gfx::PresentParameters& pp = d.presentParameters();
    // In Direct3D a clear reaches only the current viewport, so it is widened to the back buffer
    // first.
    gfx::Viewport whole;
    whole.width = pp.backBufferWidth;
    whole.height = pp.backBufferHeight;
    d.SetViewport(whole);
    uint32_t clearFlags = gfx::ClearTarget | (pp.enableAutoDepthStencil ? gfx::ClearZBuffer : 0u);
    d.Clear(clearFlags, 0xFF000000u, 1.0f, 0);
    d.Present();
    // The swap effect is discard, so the back buffer's content is undefined after Present and has
    // to be cleared again.
    d.Clear(clearFlags, 0xFF000000u, 1.0f, 0);

    // At 1280 x 1024 the band is 720 high and starts at row 152, (1024 - 720) / 2.
    gd.sceneViewport = SceneViewport(s.screenWidth, s.screenHeight);
    d.SetViewport(gd.sceneViewport);
    return true;
}
