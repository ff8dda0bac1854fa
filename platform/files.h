#pragma once
// The game names its files Windows-style, relative to the data folder (the working directory):
// backslashes as separators and any letter case ("Objects\object3.txt"). These functions map such
// a name to a real path on this system.

#include <string>
#include <string_view>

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

// True when the game file exists and can be opened for reading.
bool CanOpenForReading(std::string_view gameName);

} // namespace platform
