#pragma once
// What the save and load screens keep: each slot as last read (its summary, why it cannot be
// loaded, its picture), the slot under the cursor or chosen by the keys, the message line, the
// picture of the moment play was left, and the checked save a load is fading out to.

#include "game/save/save_summary.h"
#include "platform/gfx/render_device.h"

#include <array>
#include <cstdint>
#include <memory>

struct SavedGame;

inline constexpr int kSaveMessageBytes = 96;
inline constexpr uint32_t kSaveMessageMs = 4000;

struct SaveSlotEntry {
    SaveCheck check{SaveRefusal::Missing, {}};
    SaveSummary summary;
    platform::gfx::TexturePtr picture;
};

struct SavedGameDeleter {
    void operator()(SavedGame* saved) const;
};

struct SaveScreenState {
    std::array<SaveSlotEntry, kSaveSlotCount> slots;
    int8_t selected = 0;
    // windows-1250, zero-terminated; shown while messageTimeMs < kSaveMessageMs.
    char message[kSaveMessageBytes] = {};
    uint32_t messageTimeMs = kSaveMessageMs;
    SaveThumbnail pauseThumbnail;
    std::unique_ptr<SavedGame, SavedGameDeleter> pending;
};
