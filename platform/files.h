#pragma once
// The game names its files Windows-style, relative to the data folder (the working directory):
// backslashes as separators and any letter case ("Objects\object3.txt"). These functions map such
// a name to a real path on this system.

#include "common/regular_file.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// Maps a game file name to a path: separators become '/', and each component that does not exist
// under its exact name is looked up case-insensitively in its folder. A name whose components
// cannot be found keeps them as written (so it can still be created).
std::string GamePath(std::string_view gameName);

// A name taken from a data file (a texture name, a sound name) is accepted as one file name only:
// no '/', '\\' or ':' and not "." or "..", not empty. Names that fail never reach the file system.
bool IsPlainFileName(std::string_view name);

// GamePath(folder + "\\" + name) for a plain name, or an empty string for a name that fails
// IsPlainFileName (to be treated as a missing file).
std::string DataFilePath(std::string_view folder, std::string_view name);

// True when the game file is a regular file that can be opened for reading.
bool CanOpenForReading(std::string_view gameName);

// Every reader of data from outside reads through these. A path (already mapped, as GamePath
// gives it) or a game name: only a regular file, never more than `limit` bytes (the largest
// valid file of its kind); see ReadRegularFile for the statuses and what `out` holds.
FileRead ReadDataFile(const std::string& path, std::size_t limit, std::vector<uint8_t>& out);
FileRead ReadGameFile(std::string_view gameName, std::size_t limit, std::vector<uint8_t>& out);
// Ok when the file is there to be read (nothing is read): for readers that open it themselves.
FileRead CheckDataFile(const std::string& path);
FileRead CheckGameFile(std::string_view gameName);

// Files held in memory in place of the data folder's, for fuzzing: while a set is in use, a name
// it holds is mapped, checked and read from it (letter case and separators do not matter) and
// the file system is not asked; other names go to the file system as usual, or are missing when
// the set is used alone.
class MemoryFiles {
public:
    void Put(std::string_view gameName, std::span<const uint8_t> bytes);
    void Put(std::string_view gameName, std::string_view text);
    void Remove(std::string_view gameName);
    void Clear() { files_.clear(); }
    const std::vector<uint8_t>* Find(std::string_view name) const;

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    // By folded name; looked up for every file a loader maps, checks or reads.
    std::unordered_map<std::string, std::vector<uint8_t>, NameHash, std::equal_to<>> files_;
};

// The set that serves reads from now on (`alone`: the only files there are); nullptr returns to
// the file system alone.
void UseMemoryFiles(const MemoryFiles* files, bool alone = false);

} // namespace platform
