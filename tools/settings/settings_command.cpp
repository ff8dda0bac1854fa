// brezal-tool settings: writes a setup.dat with the dialog's default values, for data folders made
// by scripts and tests.

#include "common/atomic_file.h"
#include "common/game_folders.h"
#include "common/setup_record.h"
#include "tools/tool_command.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Options and the file name may come in any order; the first word not taken as an option is the
// file, and a second one is refused. Returns 0 on success or help, 1 if the file cannot be written
// and 2 for wrong arguments.
int RunSettingsCommand(const std::vector<std::string>& args)
{
    if (WantsHelp(args) || args.empty()) {
        std::printf("usage: brezal-tool settings FILE [--windowed] [--size WxH] [--logging N]\n"
                    "Writes a 48-byte setup.dat with the default settings (no preset chosen).\n");
        return args.empty() ? 2 : 0;
    }
    SetupRecord record = DefaultSetupRecord();
    std::string file;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--windowed") {
            record.windowed = 1;
        } else if (args[i] == "--size" && i + 1 < args.size()) {
            int w = 0, h = 0;
            // `i` already points at the value here, so the message names the bad size and not the
            // option.
            if (std::sscanf(args[++i].c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
                std::fprintf(stderr, "brezal-tool settings: bad size '%s'\n", args[i].c_str());
                return 2;
            }
            record.screenWidth = w;
            record.screenHeight = h;
        } else if (args[i] == "--logging" && i + 1 < args.size()) {
            record.logging = static_cast<uint8_t>(std::atoi(args[++i].c_str()));
        } else if (file.empty()) {
            file = args[i];
        } else {
            std::fprintf(stderr, "brezal-tool settings: unexpected argument '%s'\n", args[i].c_str());
            return 2;
        }
    }
    auto bytes = SetupRecordBytes(record);
    // Zero-filled first, so any bytes past the record's own are written as 0.
    uint8_t image[kSetupFileSize] = {};
    std::copy(bytes.begin(), bytes.end(), image);
    // The folder has to exist before the file can be written, hence the order; a failure of either
    // gives the same message.
    if (!CreateParentFolder(file) || !WriteFileAtomically(file, image, sizeof image)) {
        std::fprintf(stderr, "brezal-tool settings: cannot write %s\n", file.c_str());
        return 1;
    }
    return 0;
}

const ToolCommandRegistration registration{"settings", "write a default setup.dat", RunSettingsCommand};

} // namespace
