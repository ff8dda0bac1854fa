/*
 * Words what the player reads outside the game's screens. Two of the functions only build a text
 * and leave it to the caller to show it; the others write to stdout, stderr, the log or an error
 * box. Paths go through Html for log rows and stay plain on the console.
 */
#include "game/shell/player_messages.h"

#include "game/base/log.h"
#include "platform/message_box.h"

#include <cstdio>

void AnnounceFolders(const DataFolderChoice& choice, const PlayerPaths& paths)
{
    std::printf("brezal: data folder %s (from %s)\n", choice.folder.c_str(), DataFolderSourceName(choice.source));
    // With a portable layout the player's files stay in the data folder just named, so this line
    // is left out.
    if (!paths.portable)
        std::printf("brezal: settings %s, scores %s, log %s\n", paths.setupFile.c_str(), paths.scoresFile.c_str(),
                    paths.logFile.c_str());
    // Flushed so the lines appear at once even when stdout is a pipe or a file, which is buffered
    // in blocks.
    std::fflush(stdout);
}

void LogFolders(const DataFolderChoice& choice, const PlayerPaths& paths)
{
    LogInfo("Data: %s (%s)", Html(choice.folder).c_str(), DataFolderSourceName(choice.source));
    if (!paths.portable)
        LogInfo("Nastaveni: %s, skore: %s, snimky: %s", Html(paths.setupFile).c_str(), Html(paths.scoresFile).c_str(),
                Html(paths.screenshotsFolder).c_str());
}

std::string NoDataFolderText(const DataFolderChoice& choice)
{
    std::string text;
    // A folder the player named is reported alone; otherwise the folders searched are listed.
    if (choice.source == DataFolderSource::Option || choice.source == DataFolderSource::Variable)
        text = "the data folder " + choice.folder + " (from " + DataFolderSourceName(choice.source) +
               ") holds no game: maps/ is missing.\n";
    else {
        text = "no game data found. Searched:\n";
        for (const std::string& folder : choice.searched)
            text += "  " + folder + "\n";
    }
    text += "Give a data folder with --data DIR (or $BREZAL_DATA),\n"
            "or build the demo episode with scripts/play from the source tree.";
    return text;
}

std::string MissingFileText(const std::string& dataFolder, const std::string& file)
{
    return "the data folder " + dataFolder + " is incomplete: " + file +
           " is missing.\nGive a complete data folder with --data DIR,\n"
           "or build the demo episode again with scripts/play from the source tree.";
}

void ReportStartFailure(const std::string& text)
{
    std::fprintf(stderr, "brezal: %s\n", text.c_str());
    platform::ShowErrorBox("Brezal", text);
}

void ReportLoggedErrors()
{
    const int errors = LoggedErrorCount();
    // One error reads "1 error logged", two read "2 errors logged", and none prints nothing.
    if (errors > 0)
        std::fprintf(stderr, "brezal: %d error%s logged; see %s\n", errors, errors == 1 ? "" : "s",
                     LogFilePath().c_str());
}
