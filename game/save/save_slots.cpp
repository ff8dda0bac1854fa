/*
 * Moves a saved game between the engine and its slot file. Writing goes from capture through
 * encoding to one atomic file write. Reading goes through ever deeper tests, from the file's
 * presence to its bytes and records and last the level files, and stops at the first refusal,
 * which RefusalText can put into words.
 */
#include "game/save/save_slots.h"

#include "common/atomic_file.h"
#include "common/byte_reader.h"
#include "common/regular_file.h"
#include "game/base/log.h"
#include "game/core/engine.h"
#include "game/save/level_fingerprint.h"
#include "game/save/save_file.h"
#include "game/save/save_game.h"
#include "game/save/save_paths.h"
#include "game/save/saved_game.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

bool WriteSaveSlot(const Engine& engine, int slot)
{
    // Kept on the heap because a SavedGame is large: the thumbnail alone takes 128 * 72 * 3 =
    // 27648 bytes, before the object and particle tables.
    auto saved = std::make_unique<SavedGame>();
    CaptureSavedGame(engine, *saved);
    const std::vector<uint8_t> bytes = EncodeSavedGame(*saved);
    const std::filesystem::path path = SaveSlotPath(engine.services.paths, slot);
    // The code only keeps create_directories from throwing; a folder that could not be made shows
    // up as a failed write below.
    std::error_code ec;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    if (!WriteFileAtomically(path.string(), bytes.data(), bytes.size())) {
        LogError("Hru nelze ulozit do %s", Html(path.string()).c_str());
        return false;
    }
    LogInfo("Hra ulozena do %s (level %d, cast %d).", Html(path.string()).c_str(), saved->summary.levelNumber,
            saved->summary.levelPart);
    return true;
}

SaveCheck ReadSaveSlot(const PlayerPaths& paths, int slot, SavedGame& saved)
{
    const std::string path = SaveSlotPath(paths, slot);
    std::error_code ec;
    // A folder under the slot's name, or a path that cannot be queried, also counts as an empty
    // slot.
    if (!std::filesystem::is_regular_file(path, ec))
        return {SaveRefusal::Missing, {}};
    std::vector<uint8_t> bytes;
    // One byte past the longest save is enough to tell a file that is too long.
    if (!ReadWholeFile(path, bytes, kSaveHeaderBytes + kMaxSaveBodyBytes + 1))
        return {SaveRefusal::Damaged, "soubor nelze precist"};
    SaveCheck check = DecodeSavedGame(bytes, saved);
    // The level check reads fields of the save, which mean something only after a successful
    // decode.
    if (check.ok())
        check = CheckSavedLevel(saved);
    return check;
}

const char* RefusalText(SaveRefusal refusal)
{
    // Without a default case a compiler can warn when a new refusal has no text; the return after
    // the switch covers values outside the enum.
    switch (refusal) {
    case SaveRefusal::None: return "v poradku";
    case SaveRefusal::Missing: return "pozice je prazdna";
    case SaveRefusal::Truncated: return "soubor je zkraceny";
    case SaveRefusal::NotASave: return "soubor neni ulozena hra";
    case SaveRefusal::OtherVersion: return "soubor je z jine verze hry";
    case SaveRefusal::Damaged: return "soubor je poskozeny";
    case SaveRefusal::Corrupt: return "obsah souboru je poskozeny";
    case SaveRefusal::NoSuchLevel: return "level neni v datech hry";
    case SaveRefusal::LevelChanged: return "level se od ulozeni zmenil";
    }
    return "neznamy duvod";
}
