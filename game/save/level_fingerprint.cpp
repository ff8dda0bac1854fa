/*
 * Ties a save to its level by the checksums of the level and object files. CheckSavedLevel
 * computes them again from the data folder and compares them with those stored in the save.
 */
#include "game/save/level_fingerprint.h"

#include "common/byte_reader.h"
#include "common/crc32.h"
#include "game/save/saved_game.h"
#include "game/world/world_types.h"
#include "platform/files.h"

#include <cstdio>
#include <vector>

namespace {

// Level files are far below this; a larger one is not a level this game made.
constexpr std::size_t kMaxFingerprintedBytes = std::size_t(256) << 20;

// A file that cannot be opened or read within the size limit gives 0 instead of an error.
uint32_t FileCrc(const std::string& gameName)
{
    std::vector<uint8_t> bytes;
    if (!platform::CanOpenForReading(gameName) ||
        !ReadWholeFile(platform::GamePath(gameName), bytes, kMaxFingerprintedBytes))
        return 0;
    return Crc32(bytes);
}

} // namespace

LevelFingerprint FingerprintLevel(int32_t levelNumber, int32_t levelPart)
{
    LevelFingerprint f;
    f.levelFile = FileCrc(MapFileName(levelNumber, levelPart, "level"));
    f.objectFile = FileCrc("Objects\\level" + std::to_string(levelNumber) + ".txt");
    return f;
}

SaveCheck CheckSavedLevel(const SavedGame& s)
{
    const int32_t level = s.progress.progress.levelNumber, part = s.progress.progress.levelPart;
    char detail[64];
    std::snprintf(detail, sizeof detail, "level %d cast %d", level, part);
    // Tested before the checksums, because a missing level file would otherwise count as checksum
    // 0 and be reported as a changed level.
    if (!platform::CanOpenForReading(MapFileName(level, part, "level")))
        return {SaveRefusal::NoSuchLevel, detail};
    const LevelFingerprint now = FingerprintLevel(level, part);
    // An object file missing both at saving and now gives 0 on both sides and counts as unchanged.
    if (now.levelFile != s.fingerprint.levelFile || now.objectFile != s.fingerprint.objectFile)
        return {SaveRefusal::LevelChanged, detail};
    return {};
}
