#pragma once
// The device-dependent resources of the other subsystems: default-pool buffers that a device reset
// destroys. Each owner registers how to tell whether it has buffers, how to release them and how to
// make them again; RestoreDevice releases them before the reset and recreates them afterwards, in
// the fixed order of the slots.

#include <array>
#include <cstddef>
#include <functional>

enum class DeviceResourceSlot : std::size_t {
    Map,     // the level's vertex and index buffers
    Panels,  // the panel engine's two vertex buffers
    Objects, // the level objects' buffers
    Effects, // the particle buffers
    Count
};

inline constexpr std::size_t kDeviceResourceSlots = static_cast<std::size_t>(DeviceResourceSlot::Count);

struct DeviceResourceHooks {
    // True while the owner has buffers to release (a map is loaded, the objects exist ...).
    std::function<bool()> exists;
    std::function<void()> release;
    std::function<void()> restore;
};

// Which slots were released by the last ReleaseAll, so that exactly those are restored.
using ReleasedSlots = std::array<bool, kDeviceResourceSlots>;

class DeviceResources {
public:
    // Replaces the slot's hooks; an empty `exists` counts as always true.
    void Register(DeviceResourceSlot slot, DeviceResourceHooks hooks);
    void Unregister(DeviceResourceSlot slot);
    bool IsRegistered(DeviceResourceSlot slot) const;

    // Releases, in slot order, every registered owner that has buffers now.
    ReleasedSlots ReleaseAll();
    // Recreates, in slot order, the owners released by ReleaseAll (if they are still registered).
    void RestoreAll(const ReleasedSlots& released);

private:
    std::array<DeviceResourceHooks, kDeviceResourceSlots> hooks_{};
    std::array<bool, kDeviceResourceSlots> registered_{};
};
