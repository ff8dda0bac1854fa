#pragma once
// Where the game's data is and where the player's files go. This is the one place that decides
// every such path; the game, the settings dialog and the tools ask here.
//
// Data folder, first that applies: --data DIR, $BREZAL_DATA, the working directory when it holds
// maps/, the installed demo episode (<prefix>/share/brezal). A folder named by --data or
// $BREZAL_DATA is used or refused as it is; it never falls through to the next.
//
// Player files: in the portable layout (a writable data folder that is not the installed episode)
// they stay in the data folder exactly as the original laid them out. Otherwise they go to the
// XDG folders, each created when first written:
//   $XDG_CONFIG_HOME/brezal  setup.dat, brezal.cfg          (default ~/.config)
//   $XDG_DATA_HOME/brezal    scores.dat, saves/, Screenshots/ (default ~/.local/share)
//   $XDG_STATE_HOME/brezal   gamelog.html                    (default ~/.local/state)

#include <string>
#include <vector>

// What the choice depends on, read from the process by CurrentFolderEnvironment (tests fill it).
struct FolderEnvironment {
    std::string dataOption;       // --data, empty when not given
    std::string dataVariable;     // $BREZAL_DATA
    std::string workingDirectory; // absolute
    std::string installedData;    // <prefix>/share/brezal beside the running program
    std::string home;             // $HOME
    std::string xdgConfigHome;
    std::string xdgDataHome;
    std::string xdgStateHome;
};

enum class DataFolderSource { Option, Variable, WorkingDirectory, Installed, None };

struct DataFolderChoice {
    DataFolderSource source = DataFolderSource::None;
    std::string folder;                // absolute; empty when none was found
    std::vector<std::string> searched; // the folders looked at, in order
    bool usable = false;               // the folder holds maps/
};

// The player's files. A default value is the portable layout relative to the working directory,
// which is what tests and tools that run inside a data folder use.
struct PlayerPaths {
    bool portable = true;
    std::string setupFile = "setup.dat";
    std::string configFile = "brezal.cfg";
    std::string scoresFile = "scores.dat";
    std::string logFile = "gamelog.html";
    std::string screenshotsFolder = "Screenshots";
    std::string savesFolder = "saves";
};

// The folder that holds the running program (bin/, without a trailing '/'), or "." if unknown.
std::string ProgramFolder();

// The environment of this process with `dataOption` (--data); the installed episode is the
// share/brezal beside the program's bin/ folder, wherever the package was installed.
FolderEnvironment CurrentFolderEnvironment(const std::string& dataOption);

DataFolderChoice ChooseDataFolder(const FolderEnvironment& env);

// The player files for `dataFolder`; `writable` says whether the game may write there.
PlayerPaths PlayerPathsFor(const std::string& dataFolder, bool writable, const FolderEnvironment& env);

// True when a file can be created in `folder` (tried, then removed).
bool FolderWritable(const std::string& folder);

// The parent folder of `file`, created with its parents when missing. False when it cannot be.
bool CreateParentFolder(const std::string& file);

// Human-readable name of the rule that chose the folder ("--data", "$BREZAL_DATA", ...).
const char* DataFolderSourceName(DataFolderSource source);
