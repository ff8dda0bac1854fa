// brezal-setup: the settings dialog. It edits the setup.dat the game reads: the one named by
// --file (the game passes its own), else the one of the data folder chosen as the game chooses it
// (--data DIR, $BREZAL_DATA, the working directory, the installed demo) in the place the game
// keeps it. It ends with status 0 whether or not OK was pressed; the game looks at the file, not
// at the status.

#include "common/game_folders.h"
#include "common/version.h"
#include "setup/setup_dialog.h"

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage = "usage: brezal-setup [--data DIR | --file SETUP_FILE]\n"
                               "       brezal-setup --help | --version\n"
                               "\n"
                               "Opens the settings dialog of Brezal and stores the settings in the\n"
                               "setup.dat that the game reads for the data folder DIR (chosen as the\n"
                               "game chooses it when not given), or in SETUP_FILE.\n";

struct SetupOptions {
    bool help = false;
    bool version = false;
    std::string dataDir;
    std::string file;
    std::string error;
};

SetupOptions ParseSetupOptions(const std::vector<std::string>& args)
{
    SetupOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool more = i + 1 < args.size();
        if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--version")
            o.version = true;
        else if (a == "--data" && more && !args[i + 1].empty())
            o.dataDir = args[++i];
        else if (a == "--file" && more && !args[i + 1].empty())
            o.file = args[++i];
        else {
            o.error = a == "--data" || a == "--file" ? "option " + a + " needs a value" : "unknown option '" + a + "'";
            break;
        }
    }
    return o;
}

// The setup.dat of the game's data folder, in the data folder or the player's config folder.
std::string GameSetupFile(const std::string& dataDir)
{
    const FolderEnvironment env = CurrentFolderEnvironment(dataDir);
    const DataFolderChoice choice = ChooseDataFolder(env);
    if (!choice.usable)
        return PlayerPaths{}.setupFile;
    return PlayerPathsFor(choice.folder, FolderWritable(choice.folder), env).setupFile;
}

} // namespace

int main(int argc, char** argv)
{
    const SetupOptions options = ParseSetupOptions({argv + 1, argv + argc});
    if (!options.error.empty()) {
        std::fprintf(stderr, "brezal-setup: %s\n\n%s", options.error.c_str(), kUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("brezal-setup %s\n", BrezalVersion());
        return 0;
    }
    const std::string file = options.file.empty() ? GameSetupFile(options.dataDir) : options.file;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brezal setup"));
    // The fixed layout is measured in this style; desktop styles differ in padding.
    QApplication::setStyle(QStringLiteral("Fusion"));
    SetupDialog dialog(file);
    dialog.exec();
    return 0;
}
