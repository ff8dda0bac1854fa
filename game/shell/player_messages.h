#pragma once
// What the player is told outside the game's own screens: which folders the run uses, why it
// cannot start (stderr and a message box, so a start from the desktop menu is not silent), and
// what went wrong during the run.

#include "common/game_folders.h"

#include <string>

// "brezal: data folder DIR (from RULE)" and, in the XDG layout, where the player files go; on
// stdout and as log rows (the log rows once the log has begun).
void AnnounceFolders(const DataFolderChoice& choice, const PlayerPaths& paths);
void LogFolders(const DataFolderChoice& choice, const PlayerPaths& paths);

// The text for a data folder that holds no game: the folders searched and how to get data.
std::string NoDataFolderText(const DataFolderChoice& choice);
// The text for a file the game cannot do without that is missing from the data folder.
std::string MissingFileText(const std::string& dataFolder, const std::string& file);

// Prints "brezal: <text>" on stderr and shows it in an error box when there is a display.
void ReportStartFailure(const std::string& text);

// On exit: when the run logged error rows, one line with their count and the log's path.
void ReportLoggedErrors();
