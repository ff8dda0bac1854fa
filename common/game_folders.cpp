/*
 * Works out the data folder and the player's file paths from a snapshot of the process
 * environment. CurrentFolderEnvironment takes the snapshot; ChooseDataFolder and PlayerPathsFor
 * then work from it, looking at the disk only to test for maps/ and to compare folders. Every
 * chosen folder goes through Absolute, so the results do not depend on later changes of the
 * working directory.
 */
#include "common/game_folders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kAppFolder = "brezal";

std::string Variable(const char* name)
{
    // An unset variable and one set to nothing both come out empty, so callers test only for
    // empty.
    const char* value = std::getenv(name);
    return value ? value : "";
}

// An absolute, normalised path; a relative one is taken from `base`.
std::string Absolute(const std::string& path, const std::string& base)
{
    fs::path p(path);
    if (p.is_relative())
        p = fs::path(base) / p;
    // Normalising works on the text alone: "/a/b/../c/" becomes "/a/c", and symbolic links are not
    // resolved. The loop stops at one character so that the root stays "/".
    std::string text = p.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

bool HoldsMaps(const std::string& folder)
{
    std::error_code ec;
    // With the error code a missing or unreadable folder gives false instead of an exception.
    return fs::is_directory(fs::path(folder) / "maps", ec);
}

bool SameFolder(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    std::error_code ec;
    // Compares the files themselves, so a symbolic link to the folder matches too. It fails when a
    // folder does not exist, and then the normalised texts decide.
    if (fs::equivalent(a, b, ec))
        return true;
    return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
}

// An XDG variable counts only when it holds an absolute path; otherwise the default under $HOME.
std::string XdgFolder(const std::string& variable, const std::string& home, const char* fallback)
{
    std::string base = !variable.empty() && variable.front() == '/' ? variable : home + "/" + fallback;
    return Absolute(base + "/" + kAppFolder, "/");
}

} // namespace

std::string ProgramFolder()
{
    char buffer[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return ".";
    std::string path(buffer, static_cast<std::size_t>(n));
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

FolderEnvironment CurrentFolderEnvironment(const std::string& dataOption)
{
    FolderEnvironment env;
    env.dataOption = dataOption;
    env.dataVariable = Variable("BREZAL_DATA");
    std::error_code ec;
    env.workingDirectory = fs::current_path(ec).string();
    // A program in /usr/bin gives /usr/bin/../share/brezal, normalised to /usr/share/brezal.
    env.installedData = Absolute(ProgramFolder() + "/../share/brezal", env.workingDirectory);
    env.home = Variable("HOME");
    env.xdgConfigHome = Variable("XDG_CONFIG_HOME");
    env.xdgDataHome = Variable("XDG_DATA_HOME");
    env.xdgStateHome = Variable("XDG_STATE_HOME");
    return env;
}

DataFolderChoice ChooseDataFolder(const FolderEnvironment& env)
{
    DataFolderChoice choice;
    // Records the folder even when it lacks maps/: the caller then sees `usable` false together
    // with the source and the path that was refused.
    auto take = [&choice, &env](DataFolderSource source, const std::string& folder) {
        choice.source = source;
        choice.folder = Absolute(folder, env.workingDirectory);
        choice.searched.push_back(choice.folder);
        choice.usable = HoldsMaps(choice.folder);
        return choice;
    };
    if (!env.dataOption.empty())
        return take(DataFolderSource::Option, env.dataOption);
    if (!env.dataVariable.empty())
        return take(DataFolderSource::Variable, env.dataVariable);
    if (HoldsMaps(env.workingDirectory))
        return take(DataFolderSource::WorkingDirectory, env.workingDirectory);
    // Only the folders passed over are added here; `take` adds the chosen one itself, so
    // `searched` keeps the order of the checks.
    choice.searched.push_back(env.workingDirectory);
    if (!env.installedData.empty() && HoldsMaps(env.installedData))
        return take(DataFolderSource::Installed, env.installedData);
    if (!env.installedData.empty())
        choice.searched.push_back(env.installedData);
    // Nothing matched: the source is still None, the folder empty and `usable` false, with
    // `searched` left to report.
    return choice;
}

namespace {

// The player's files under the config, data and state folders (each ending in '/').
PlayerPaths PathsUnder(const std::string& config, const std::string& data, const std::string& state)
{
    PlayerPaths paths;
    paths.setupFile = config + "setup.dat";
    paths.configFile = config + "brezal.cfg";
    paths.scoresFile = data + "scores.dat";
    paths.screenshotsFolder = data + "Screenshots";
    paths.savesFolder = data + "saves";
    paths.logFile = state + "gamelog.html";
    return paths;
}

} // namespace

PlayerPaths PlayerPathsFor(const std::string& dataFolder, bool writable, const FolderEnvironment& env)
{
    // The installed episode belongs to the package, even for a user who could write into it.
    if (writable && !SameFolder(dataFolder, env.installedData)) {
        // PathsUnder joins by plain concatenation, so the slash has to be added after Absolute has
        // stripped it.
        const std::string base = Absolute(dataFolder, env.workingDirectory) + "/";
        PlayerPaths paths = PathsUnder(base, base, base);
        paths.portable = true;
        return paths;
    }
    PlayerPaths paths = PathsUnder(XdgFolder(env.xdgConfigHome, env.home, ".config") + "/",
                                   XdgFolder(env.xdgDataHome, env.home, ".local/share") + "/",
                                   XdgFolder(env.xdgStateHome, env.home, ".local/state") + "/");
    paths.portable = false;
    return paths;
}

bool FolderWritable(const std::string& folder)
{
    // mkstemp replaces the X's in place with a name not yet taken, so no existing file is touched
    // and `probe` then holds the name to unlink.
    std::string probe = folder + "/.brezal-write-test-XXXXXX";
    int fd = mkstemp(probe.data());
    if (fd < 0)
        return false;
    close(fd);
    unlink(probe.c_str());
    return true;
}

bool CreateParentFolder(const std::string& file)
{
    fs::path parent = fs::path(file).parent_path();
    // A bare file name has no parent part and lies in the working directory, so there is nothing
    // to create.
    if (parent.empty())
        return true;
    std::error_code ec;
    fs::create_directories(parent, ec);
    // create_directories also returns false when the folder was already there, so the folder's
    // presence decides the result.
    return fs::is_directory(parent, ec);
}

const char* DataFolderSourceName(DataFolderSource source)
{
    switch (source) {
    case DataFolderSource::Option: return "--data";
    case DataFolderSource::Variable: return "$BREZAL_DATA";
    case DataFolderSource::WorkingDirectory: return "the working directory";
    case DataFolderSource::Installed: return "the installed demo episode";
    case DataFolderSource::None: break;
    }
    return "none";
}
