/*
 * Collects the draw set-ups that each drawing part appends into one list and hands them to the
 * device in a single call, whose failure is only logged.
 */
#include "game/frame/draw_preparation.h"

#include "game/base/log.h"
#include "game/core/engine.h"
#include "game/frame/skybox.h"
#include "game/frame/view_weapon.h"
#include "game/objects/object_draw.h"
#include "game/ui/panel_engine.h"
#include "game/world/map.h"

#include <vector>

void PrepareFrameDraws(Engine& e)
{
    if (!e.gfx.device)
        return;
    std::vector<platform::gfx::DrawSetup> setups;
    AppendSkyboxDrawSetups(e, setups);
    // Without a map, effects or panels their set-ups are left out and the rest are still prepared.
    if (e.map)
        AppendLevelDrawSetups(*e.map, setups);
    AppendObjectDrawSetups(e.objects, setups);
    if (e.effects)
        e.effects->AppendDrawSetups(setups);
    AppendViewWeaponDrawSetups(e, setups);
    if (e.panels)
        e.panels->AppendDrawSetups(setups);
    const platform::gfx::Result r = e.gfx.device->PrepareDraws(setups);
    if (!platform::gfx::Succeeded(r))
        LogWarning("Nepodarilo se pripravit vykreslovani: %s", platform::gfx::ResultText(r));
}
