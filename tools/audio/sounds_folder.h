#pragma once
// The data folder's Sounds/, where the sound effects and the music tracks go. Inline, because the
// audio tests compile the generators' sources without the rest of the tool.

#include <filesystem>
#include <string>

// Creates dataDir/Sounds if need be and sets `folder` to it; false with `error` set when it
// cannot be created.
inline bool MakeSoundsFolder(const std::string& dataDir, std::filesystem::path& folder, std::string& error)
{
    folder = std::filesystem::path(dataDir) / "Sounds";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder.string() + ": " + ec.message();
        return false;
    }
    return true;
}
