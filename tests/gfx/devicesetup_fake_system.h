/*
 * Answers each query about the graphics adapter from a value the test has set, if there is one,
 * and otherwise passes it on to a wrapped recording system. The settings are read at the time of
 * each call, so they have to be in place before the code under test asks. Device creation is
 * passed on too, unless the test listed that combination as failing. Every request is logged, and
 * the resulting device is kept within reach so that a test can inspect it.
 */
#pragma once
// A graphics system for device set-up tests: the recording system underneath, with knobs for the
// cases a real adapter decides (its mode list, its depth formats, device types that fail, its caps).

#include "platform/gfx/recording_device.h"

#include <functional>
#include <optional>
#include <set>
#include <vector>

// The settings are independent of each other: replacing the mode list, for example, leaves the
// desktop mode and the caps as they were. A replaced answer ignores the adapter number.
class FakeGraphicsSystem : public platform::gfx::GraphicsSystem {
public:
    explicit FakeGraphicsSystem(const platform::gfx::RecordingOptions& options = {})
        : inner_(platform::gfx::CreateRecordingGraphicsSystem(options))
    {}

    // Knobs.
    std::optional<std::vector<platform::gfx::DisplayMode>> modes;
    std::set<platform::gfx::Format> missingDepthFormats;
    // (type, flags) pairs whose CreateDevice fails.
    std::set<std::pair<platform::gfx::DeviceType, uint32_t>> failingCreates;
    std::optional<platform::gfx::Caps> caps;
    std::optional<platform::gfx::AdapterIdentifier> adapter;
    std::optional<platform::gfx::DisplayMode> desktop;

    // What CreateDevice was asked for, in order.
    std::vector<std::pair<platform::gfx::DeviceType, uint32_t>> createRequests;
    // The last device made (owned by the caller).
    platform::gfx::RecordingDevice* lastDevice = nullptr;

    platform::gfx::Result GetAdapterIdentifier(uint32_t a, platform::gfx::AdapterIdentifier* id) const override
    {
        if (adapter) {
            *id = *adapter;
            return platform::gfx::Result::Ok;
        }
        return inner_->GetAdapterIdentifier(a, id);
    }
    platform::gfx::Result GetDeviceCaps(uint32_t a, platform::gfx::DeviceType t, platform::gfx::Caps* c) const override
    {
        if (caps) {
            *c = *caps;
            return platform::gfx::Result::Ok;
        }
        return inner_->GetDeviceCaps(a, t, c);
    }
    platform::gfx::Result GetAdapterDisplayMode(uint32_t a, platform::gfx::DisplayMode* m) const override
    {
        if (desktop) {
            *m = *desktop;
            return platform::gfx::Result::Ok;
        }
        return inner_->GetAdapterDisplayMode(a, m);
    }
    uint32_t GetAdapterModeCount(uint32_t a) const override
    {
        // An empty list that has been set means an adapter without modes, which is different from
        // no list at all.
        return modes ? static_cast<uint32_t>(modes->size()) : inner_->GetAdapterModeCount(a);
    }
    platform::gfx::Result EnumAdapterModes(uint32_t a, uint32_t i, platform::gfx::DisplayMode* m) const override
    {
        if (!modes)
            return inner_->EnumAdapterModes(a, i, m);
        // Past the end the answer is InvalidCall, the same as the recording system gives, so
        // callers see one behaviour either way.
        if (i >= modes->size())
            return platform::gfx::Result::InvalidCall;
        *m = (*modes)[i];
        return platform::gfx::Result::Ok;
    }
    platform::gfx::Result CheckDeviceFormat(uint32_t a, platform::gfx::DeviceType t,
                                            platform::gfx::Format adapterFormat, uint32_t usage,
                                            platform::gfx::ResourceType r, platform::gfx::Format check) const override
    {
        // A missing format is hidden only when asked for as depth-stencil; other uses of it still
        // go to the inner system.
        if ((usage & platform::gfx::UsageDepthStencil) && missingDepthFormats.count(check))
            return platform::gfx::Result::NotAvailable;
        return inner_->CheckDeviceFormat(a, t, adapterFormat, usage, r, check);
    }
    platform::gfx::Result CreateDevice(uint32_t a, platform::gfx::DeviceType t, uint32_t flags,
                                       const platform::gfx::PresentParameters& params,
                                       platform::gfx::DevicePtr* out) override
    {
        // Logged before the outcome is known, so a test can follow the whole sequence of
        // fallbacks, refused attempts included.
        createRequests.emplace_back(t, flags);
        // Type and flags have to match exactly: a request with one more flag bit is not caught by
        // this entry.
        if (failingCreates.count({t, flags}))
            return platform::gfx::Result::NotAvailable;
        platform::gfx::Result r = inner_->CreateDevice(a, t, flags, params, out);
        // This pointer owns nothing and is valid only while the caller keeps the device. It
        // becomes null when the inner system fails to create one.
        lastDevice = platform::gfx::Succeeded(r) ? dynamic_cast<platform::gfx::RecordingDevice*>(out->get()) : nullptr;
        return r;
    }

private:
    platform::gfx::GraphicsSystemPtr inner_;
};
