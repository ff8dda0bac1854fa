/*
 * Brings the device back in a fixed order: buffers released, device reset, buffers made again,
 * render states applied.
 */
#include "game/render/device_setup.h"

#include "game/base/log.h"
#include "platform/clock.h"

namespace gfx = platform::gfx;

bool RestoreDevice(GameDevice& gd)
{
    LogDetail("Obnovuju hru...");
    if (!gd.device)
        return false;
    ReleasedSlots released = gd.resources.ReleaseAll();

    gfx::Result result = gd.device->Reset(gd.presentParams);
    // A lost device gets one second and a single further try.
    if (result == gfx::Result::DeviceLost) {
        LogWarning("Nepodarilo se obnovit - ztraceny device. Zkousim znovu.");
        platform::SleepMs(1000);
        result = gd.device->Reset(gd.presentParams);
    }
    // A device still lost after that try is not treated as an error, so the restore goes on and
    // returns true.
    if (!gfx::Succeeded(result) && result != gfx::Result::DeviceLost) {
        LogError("Nepovedlo se obnovit aplikaci.");
        LogError("%s", gfx::ResultText(result));
        return false;
    }

    gd.resources.RestoreAll(released);
    if (!ApplyRenderStates(gd))
        LogWarning("Nepodarilo se vratit vsechna nastaveni Direct3D po obnoveni aplikace");
    return true;
}
