/*
 * Keeps one set of hooks per slot in two parallel arrays, the hooks and a flag that they are
 * registered. ReleaseAll notes which owners it released, and RestoreAll takes that note to rebuild
 * those owners after the reset.
 */
#include "game/render/device_resources.h"

#include <utility>

namespace {

std::size_t Index(DeviceResourceSlot slot) { return static_cast<std::size_t>(slot); }

} // namespace

void DeviceResources::Register(DeviceResourceSlot slot, DeviceResourceHooks hooks)
{
    // Count and anything above it would index past the arrays, so such a slot is ignored.
    if (Index(slot) >= kDeviceResourceSlots)
        return;
    hooks_[Index(slot)] = std::move(hooks);
    registered_[Index(slot)] = true;
}

void DeviceResources::Unregister(DeviceResourceSlot slot)
{
    if (Index(slot) >= kDeviceResourceSlots)
        return;
    hooks_[Index(slot)] = {};
    registered_[Index(slot)] = false;
}

bool DeviceResources::IsRegistered(DeviceResourceSlot slot) const
{
    return Index(slot) < kDeviceResourceSlots && registered_[Index(slot)];
}

ReleasedSlots DeviceResources::ReleaseAll()
{
    ReleasedSlots released{};
    for (std::size_t i = 0; i < kDeviceResourceSlots; ++i) {
        if (!registered_[i])
            continue;
        // Copies, so that a hook may unregister its own slot while it runs.
        DeviceResourceHooks h = hooks_[i];
        // An owner without buffers stays false in the result, so RestoreAll will not build buffers
        // it never had.
        if (h.exists && !h.exists())
            continue;
        if (h.release)
            h.release();
        released[i] = true;
    }
    return released;
}

void DeviceResources::RestoreAll(const ReleasedSlots& released)
{
    for (std::size_t i = 0; i < kDeviceResourceSlots; ++i) {
        if (released[i] && registered_[i] && hooks_[i].restore) {
            // Copied as in ReleaseAll, because the hook may replace or clear its own slot while it
            // runs.
            auto restore = hooks_[i].restore;
            restore();
        }
    }
}
