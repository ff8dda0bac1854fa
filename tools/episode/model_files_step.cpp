// The demo step "modelfiles": the engine's model files (Objects\object<n>.mdl and the low-detail
// objectl<n>.mdl) converted from the .x phases by the game's own conversion. The game converts a
// missing model on first use, but an installed data folder is read-only: the episode carries
// them ready-made. A model file newer than its phases and definitions is kept.

#include "game/models/model_convert.h"
#include "game/models/model_file.h"
#include "platform/files.h"
#include "tools/tool_command.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr int kModelSlots = 20;

fs::file_time_type Changed(const std::string& gameName)
{
    std::error_code ec;
    fs::file_time_type t = fs::last_write_time(platform::GamePath(gameName), ec);
    return ec ? fs::file_time_type::min() : t;
}

// True when the model file is missing or older than a file it is made from.
bool OutOfDate(int model, bool lowDetail)
{
    const std::string target = ModelFileName(model, lowDetail);
    if (!platform::CanOpenForReading(target))
        return true;
    const fs::file_time_type made = Changed(target);
    if (Changed("Objects\\object" + std::to_string(model) + ".txt") > made)
        return true;
    for (int phase = 0; phase < 10; ++phase) {
        const std::string name = ModelPhaseFileName(model, phase, lowDetail);
        if (!platform::CanOpenForReading(name))
            break;
        if (Changed(name) > made)
            return true;
    }
    return false;
}

bool BuildModelFiles(const std::string&, const std::string& dataDir)
{
    std::error_code ec;
    const fs::path previous = fs::current_path(ec);
    fs::current_path(dataDir, ec);
    if (ec) {
        std::fprintf(stderr, "brezal-tool demo: cannot enter %s\n", dataDir.c_str());
        return false;
    }
    bool ok = true;
    for (int model = 0; model < kModelSlots && ok; ++model) {
        for (bool low : {false, true}) {
            if (!platform::CanOpenForReading(ModelPhaseFileName(model, 0, low)) || !OutOfDate(model, low))
                continue;
            if (!ConvertModel(model, low)) {
                std::fprintf(stderr, "brezal-tool demo: model %d%s does not convert\n", model, low ? " (low)" : "");
                ok = false;
            }
        }
    }
    fs::current_path(previous, ec);
    return ok;
}

const DemoStepRegistration step{"modelfiles", 90, BuildModelFiles};

} // namespace
