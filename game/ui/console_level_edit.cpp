/*
 * Builds the text for level objects and keys and appends it to the object file of the level
 * numbered in engine.progress. PlayerFloorPoint gives the coordinates, ObjectLineText or
 * KeyLineText turns them into text, and AppendToLevelObjectFile writes it. Both texts start with a
 * newline and end without one, so each starts a fresh line after the last.
 */
#include "game/ui/console_level_edit.h"

#include "game/base/file_rows.h"
#include "game/base/log.h"
#include "game/core/engine.h"
#include "platform/files.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Toward zero, kept inside int32 for positions far outside any level.
int32_t TruncToInt(double v)
{
    // Only NaN differs from itself. It would pass the clamp below unchanged, and casting it to an
    // integer is undefined.
    if (!(v == v))
        return 0;
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    constexpr double kMin = std::numeric_limits<int32_t>::min();
    // Clamped before the cast: -1.7 gives -1, 3e9 gives 2147483647.
    return static_cast<int32_t>(std::trunc(v < kMin ? kMin : (v > kMax ? kMax : v)));
}

} // namespace

std::string ObjectLineText(int32_t model, int32_t levelPart, bool alternative, int32_t x, int32_t y, int32_t z)
{
    char text[160];
    // The leading "end" comes before the new object, which is left without its own, so key lines
    // appended next fall under it.
    std::snprintf(text, sizeof text, "\nend\n\nobjekt %d %d%s\n  key %d %d %d", model, levelPart,
                  alternative ? " alt" : "", x, y, z);
    return text;
}

std::string KeyLineText(int32_t x, int32_t y, int32_t z)
{
    char text[80];
    std::snprintf(text, sizeof text, "\n  key %d %d %d", x, y, z);
    return text;
}

FloorPoint PlayerFloorPoint(const Engine& e)
{
    return {TruncToInt(e.player.x), TruncToInt(e.player.y - 90.0), TruncToInt(e.player.z)};
}

bool AppendToLevelObjectFile(const Engine& engine, const std::string& text)
{
    char name[40];
    std::snprintf(name, sizeof name, "Objects\\level%d.txt", engine.progress.levelNumber);
    const std::string path = platform::GamePath(name);
    // Appended to only when it is a file (or still to be made): nothing else in its place.
    const FileRead status = platform::CheckDataFile(path);
    if (status == FileRead::NotAFile) {
        LogUnusableFile(name, status);
        return false;
    }
    std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "a+");
    if (!file) {
        LogError("Nelze otevrit %s pro zapis", Html(name).c_str());
        return false;
    }
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands first so that the file is closed even after a short write; buffered data may
    // fail to reach the disk only here.
    written = std::fclose(file) == 0 && written;
    if (!written)
        LogError("Chyba pri zapisu do %s", Html(name).c_str());
    return written;
}
