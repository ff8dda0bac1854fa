// The demo step "timedemo": the recorded input tracks of content/timedemo copied into the data
// folder's timedemo/, where `brezal --timedemo level1` finds them.

#include "tools/tool_command.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool CopyTimedemoTracks(const std::string& contentDir, const std::string& dataDir)
{
    const fs::path from = fs::path(contentDir) / "timedemo";
    const fs::path to = fs::path(dataDir) / "timedemo";
    std::error_code ec;
    if (!fs::is_directory(from, ec))
        return true;
    fs::create_directories(to, ec);
    for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".td")
            continue;
        fs::copy_file(entry.path(), to / entry.path().filename(), fs::copy_options::update_existing, ec);
        if (ec) {
            std::fprintf(stderr, "brezal-tool demo: cannot copy %s: %s\n", entry.path().c_str(), ec.message().c_str());
            return false;
        }
    }
    return true;
}

const DemoStepRegistration step{"timedemo", 95, CopyTimedemoTracks};

} // namespace
