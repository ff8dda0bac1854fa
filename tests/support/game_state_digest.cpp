/*
 * Condenses engine state into one 64-bit number: the high half is the CRC of the encoded saved
 * game, the low half a chained CRC of the game mode, object boxes and current level.
 */
#include "tests/support/game_state_digest.h"

#include "common/crc32.h"
#include "game/core/engine.h"
#include "game/save/save_file.h"
#include "game/save/save_game.h"
#include "game/save/saved_game.h"
#include "game/world/map.h"

#include <memory>
#include <span>
#include <vector>

namespace {

// Hashes raw bytes, so T must have no padding. Passing the previous result as crc chains the
// calls, which makes their order matter.
template <typename T>
uint32_t CrcOf(const T& value, uint32_t crc)
{
    return Crc32(std::span(reinterpret_cast<const uint8_t*>(&value), sizeof value), crc);
}

} // namespace

uint64_t GameStateDigest(const Engine& e)
{
    auto saved = std::make_unique<SavedGame>();
    CaptureSavedGame(e, *saved);
    // The date and the picture are not game state.
    saved->summary.savedAt = 0;
    saved->thumbnail = {};
    const std::vector<uint8_t> bytes = EncodeSavedGame(*saved);
    uint32_t extra = CrcOf(e.gameMode, 0);
    for (const ObjectBox& box : e.ObjectBoxes()) {
        for (float v : {box.x, box.y, box.z, box.halfWidth, box.height})
            extra = CrcOf(v, extra);
        extra = CrcOf(box.part, extra);
        extra = CrcOf(box.life, extra);
        extra = CrcOf(box.vanish, extra);
    }
    if (e.map) {
        extra = CrcOf(e.map->levelNumber, extra);
        extra = CrcOf(e.map->levelPart, extra);
    }
    // The cast comes before the shift, since shifting a 32-bit value by 32 is undefined.
    return uint64_t(Crc32(bytes)) << 32 | extra;
}
