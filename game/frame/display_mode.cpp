/*
 * Rebuilds the device for changed display settings and lays the screen panels out for the current
 * resolution. Both depend on objects that may not exist yet, and do nothing without them.
 */
#include "game/frame/display_mode.h"

#include "game/core/engine.h"
#include "game/ui/panel_engine.h"

bool ApplyDisplaySettings(Engine& engine)
{
    if (!engine.gfx.device)
        return false;
    const bool built = BuildPresentParameters(engine.gfx);
    // RestoreDevice comes first in the expression so that it runs even when building the
    // parameters failed.
    return RestoreDevice(engine.gfx) && built;
}

void DiscardManagedResources(Engine& engine)
{
    if (engine.gfx.device)
        engine.gfx.device->EvictManagedResources();
}

void PlaceScreenPanels(Engine& e)
{
    if (!e.panels)
        return;
    PanelEngine& p = *e.panels;
    const PanelIds& ids = e.panelIds;
    const int32_t w = Setup().screenWidth, h = Setup().screenHeight;
    // A status id of 0 leaves out the HUD bar as well.
    const bool hudPanels = ids.status != 0;
    if (hudPanels)
        p.UpdatePanel(ids.status, w - 256, 46 - h, 256, 46, 0xFFFFFFFF);
    p.UpdatePanel(ids.bigFont, 0, 0, 256, 256, 0xFFFFFFFF);
    if (hudPanels)
        p.UpdatePanel(ids.hudBar, 0, 46 - h, w, 46, 0xA0141432);
    p.UpdatePanel(ids.crosshair, w / 2 - 8, 10 - h / 2, 16, 21, 0xFFFFFFFF);
    p.UpdatePanel(ids.font, 0, 0, 256, 256, 0xFF9B9B9B);
    p.UpdatePanel(ids.screen, 0, 0, w, h, 0xFFFFFFFF);
    p.UpdatePanel(ids.menuBackLeft, 0, 0, w / 2, h, 0xFFFFFFFF);
    p.UpdatePanel(ids.menuBackRight, w / 2, 0, w / 2, h, 0xFFFFFFFF);
    // Flares scale with the width and are centred on their own origin: at width 800 they are 128 x
    // 170, placed at -64, 85.
    const double f = 0.16 * w;
    const int32_t size = static_cast<int32_t>(f);
    for (int i = 0; i < ids.flareCount && i < 10; ++i)
        p.UpdatePanel(ids.flares[i], -(size / 2), static_cast<int32_t>(w * 0.00125 * 85.33333333333333), size,
                      static_cast<int32_t>(f * 1.3333333333333333), 0xAAFFFFFF);
}
