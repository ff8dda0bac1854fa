/*
 * Takes the program from its argument words to an exit status. The command line is settled first,
 * then the data folder is chosen and entered, the player's file paths are worked out and the fonts
 * are checked; only then does it branch to a timed track or to the game. The folder has to be
 * entered before the fonts are looked for, because data files go by names relative to it. A
 * failure in one of these steps is reported and ends the run with a non-zero status.
 */
#include "game/shell/game_program.h"

#include "common/game_folders.h"
#include "common/version.h"
#include "game/base/log.h"
#include "game/base/player_files.h"
#include "game/base/settings.h"
#include "game/core/engine.h"
#include "game/core/game_loop.h"
#include "game/shell/command_line.h"
#include "game/shell/player_messages.h"
#include "game/shell/timedemo_run.h"
#include "platform/files.h"
#include "platform/gamepad.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/window.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

// The fonts of every screen; without them there is nothing to show.
constexpr const char* kEssentialFiles[] = {"font.fnt", "font.bmp", "bigfont.fnt", "bigfont.bmp"};

// The first essential file that cannot be read, as a path, or empty.
std::string MissingEssentialFile()
{
    // Stops at the first failure, so the player is told of one file even when several are missing.
    for (const char* name : kEssentialFiles) {
        if (!platform::CanOpenForReading(name))
            return platform::GamePath(name);
    }
    return {};
}

// --windowed, --fullscreen and --size hold for this run; setup.dat keeps what it holds.
void ApplyRunOptions(const CommandLine& line, SetupRecord& settings)
{
    // An option that was not given is an empty optional and leaves its setting alone.
    if (line.windowed)
        settings.windowed = *line.windowed ? 1 : 0;
    if (line.size) {
        settings.screenWidth = line.size->width;
        settings.screenHeight = line.size->height;
    }
}

// Reads the track before an engine or window exists, so a bad file ends the run early. Failures
// here go to stderr only, without the error box that PlayGame raises.
int PlayTimedemo(const CommandLine& line, const PlayerPaths& paths, const std::string& trackFile)
{
    InputTrack track;
    std::string error;
    if (!ReadTrack(trackFile, track, error)) {
        std::fprintf(stderr, "brezal: %s\n", error.c_str());
        return 1;
    }
    // The player's settings when there are some (never the dialog), in a window unless
    // --fullscreen, without sound and music.
    SetupRecord settings = DefaultSetupRecord();
    // The layers go from weakest to strongest: defaults, stored settings, window mode, command
    // line. Setting windowed after ApplyRunOptions would undo --fullscreen.
    ReadStoredSettings(paths.setupFile, settings);
    settings.windowed = 1;
    ApplyRunOptions(line, settings);
    settings.soundVolume = 255;
    settings.musicVolume = 255;
    // The last argument of setenv is 0, so a driver already set in the environment is kept. This
    // has to come before PlayTrack, which opens the window.
    if (!platform::HasDisplay())
        setenv("SDL_VIDEODRIVER", "offscreen", 0);

    TimedemoOptions options;
    options.settings = settings;
    options.width = settings.screenWidth;
    options.height = settings.screenHeight;
    options.paths = paths;
    TimedemoResult result = PlayTrack(options, track);
    // Comes before the result is tested, so a failed run reports its logged errors too.
    ReportLoggedErrors();
    if (!result.ok) {
        std::fprintf(stderr, "brezal: timedemo %s: %s\n", trackFile.c_str(), result.error.c_str());
        return 1;
    }
    PrintTimedemoSummary(trackFile, track, result);
    return 0;
}

// The window and the input are declared before the engine because its services point at them:
// locals are destroyed in reverse order, so the engine goes first on an early return.
int PlayGame(const CommandLine& line, const DataFolderChoice& choice, const PlayerPaths& paths)
{
    const std::string setupProgram = ProgramFolder() + "/brezal-setup";
    // Waits for the dialog to end, so the engine built below reads the settings as the dialog left
    // them. A dialog that does not start is only reported, and the game goes on.
    if (line.setup &&
        platform::RunProgramAndWait(setupProgram, {"--file", paths.setupFile}) == platform::kProgramNotStarted)
        std::fprintf(stderr, "brezal: cannot start the settings dialog %s\n", setupProgram.c_str());

    platform::Window window;
    platform::SdlInputSource input(window);
    EngineServices services;
    services.window = &window;
    services.input = &input;
    services.setupProgram = setupProgram;
    services.paths = paths;

    // The settings are read before the window exists, so it opens at the chosen size.
    auto engine = std::make_unique<Engine>(services);
    if (!engine->settingsLoaded)
        return 1;
    LogFolders(choice, paths);
    // Changes the settings in memory after the engine has read them and before the window takes
    // its size from them.
    ApplyRunOptions(line, Setup());
    if (!window.Create(":: morvane 3d engine ::", Setup().screenWidth, Setup().screenHeight)) {
        LogError("Nepodarilo se vytvorit okno: %s", Html(window.lastError()).c_str());
        engine.reset();
        ReportStartFailure("cannot open the game window: " + window.lastError());
        return 1;
    }
    // Game controllers (with the player's own mappings, if any) once the window is up.
    const std::string mappings =
        (std::filesystem::path(paths.configFile).parent_path() / kGamepadMappingFileName).string();
    platform::SdlGamepadSource gamepad(mappings);
    // A negative count marks a mapping file that was found but could not be read. Without a file
    // nothing is logged.
    if (gamepad.mappingFileFound() && gamepad.mappingsAdded() < 0)
        LogWarning("%s nelze precist.", Html(mappings).c_str());
    else if (gamepad.mappingFileFound())
        LogInfo("%s nacten (%d novych mapovani gamepadu).", Html(mappings).c_str(), gamepad.mappingsAdded());
    // Set on the engine itself, since it was built before this source existed.
    engine->services.gamepad = &gamepad;
    if (!InitEngine(*engine)) {
        // The gamepad source is declared after the engine and would be destroyed before it, so the
        // engine is released by hand here and after the loop.
        engine.reset();
        ReportStartFailure("the graphics or the input could not be started; see " + LogFilePath());
        return 1;
    }
    if (engine->soundDeviceMissing)
        std::fprintf(stderr, "brezal: no sound device; playing without sound\n");
    RunGameLoop(*engine);
    // Copied out because the engine that holds the name is gone by the time it is reported.
    const std::string missing = engine->missingDataFile;
    engine.reset();
    window.Destroy();
    ReportLoggedErrors();
    if (!missing.empty()) {
        ReportStartFailure(MissingFileText(choice.folder, missing));
        return 1;
    }
    return 0;
}

} // namespace

// Returns the first candidate that is a regular file. For "level1" these are level1 in the working
// directory, then timedemo/level1 and timedemo/level1.td in the data folder. Joining an absolute
// path replaces what stands before it, so "/a/walk" also finds "/a/walk.td".
std::string FindTimedemoTrack(const std::string& track, const std::string& workingDirectory,
                              const std::string& dataFolder)
{
    const fs::path given(track);
    const fs::path candidates[] = {
        given.is_absolute() ? given : fs::path(workingDirectory) / given,
        fs::path(dataFolder) / "timedemo" / track,
        fs::path(dataFolder) / "timedemo" / (track + ".td"),
    };
    for (const fs::path& candidate : candidates) {
        // With an error code the test does not throw; a candidate that cannot be examined counts
        // as absent.
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec))
            return candidate.lexically_normal().string();
    }
    return {};
}

int RunGameProgram(const std::vector<std::string>& args)
{
    const CommandLine line = ParseCommandLine(args);
    // An error wins over --help and --version wherever it stands: "--help --foo" prints the error
    // and returns 2.
    if (!line.error.empty()) {
        std::fprintf(stderr, "brezal: %s\n\n%s", line.error.c_str(), GameUsage());
        return 2;
    }
    if (line.help) {
        std::fputs(GameUsage(), stdout);
        return 0;
    }
    if (line.version) {
        std::printf("brezal %s\n", BrezalVersion());
        return 0;
    }

    const FolderEnvironment env = CurrentFolderEnvironment(line.dataDir);
    const DataFolderChoice choice = ChooseDataFolder(env);
    if (!choice.usable) {
        ReportStartFailure(NoDataFolderText(choice));
        return 1;
    }
    std::string trackFile;
    if (!line.timedemoTrack.empty()) {
        // A relative track is tried first from env's working directory, not from the data folder
        // entered below.
        trackFile = FindTimedemoTrack(line.timedemoTrack, env.workingDirectory, choice.folder);
        if (trackFile.empty()) {
            std::fprintf(stderr, "brezal: no timedemo track '%s' here or in %s/timedemo\n", line.timedemoTrack.c_str(),
                         choice.folder.c_str());
            return 1;
        }
    }
    // The game names its data relative to the data folder, as the original did from its own.
    std::error_code ec;
    fs::current_path(choice.folder, ec);
    if (ec) {
        ReportStartFailure("cannot enter the data folder " + choice.folder + ": " + ec.message());
        return 1;
    }
    const PlayerPaths paths = PlayerPathsFor(choice.folder, FolderWritable(choice.folder), env);
    AnnounceFolders(choice, paths);
    if (const std::string missing = MissingEssentialFile(); !missing.empty()) {
        ReportStartFailure(MissingFileText(choice.folder, missing));
        return 1;
    }
    // Empty here only when no track was asked for, as one that was not found has already returned.
    if (!trackFile.empty())
        return PlayTimedemo(line, paths, trackFile);
    return PlayGame(line, choice, paths);
}
