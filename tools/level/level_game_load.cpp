/*
 * Runs the game's own map and light loaders on one level part and reports their counts and logged
 * rows. The loaders write to a log in the current directory, so the code enters the data folder
 * first and goes back at the end. It notes the log's old size, loads with logging set to 2, then
 * parses just the bytes added since. Afterwards it cuts the log back to that size, or deletes it
 * if there was none.
 */
#include "tools/level/level_game_load.h"

#include "game/base/log.h"
#include "game/base/settings.h"
#include "game/world/lights.h"
#include "game/world/map.h"
#include "platform/gfx/recording_device.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace levelc {

namespace {

constexpr const char* kLogName = "gamelog.html";

// The text of every row that starts with `marker` ("<B>Error: "), tags removed.
std::vector<std::string> Rows(const std::string& html, const std::string& marker)
{
    std::vector<std::string> rows;
    // The search resumes one character past the last match, so rows come out in file order.
    for (std::size_t at = html.find(marker); at != std::string::npos; at = html.find(marker, at + 1)) {
        const std::size_t start = at + marker.size();
        const std::size_t end = html.find("</B>", start);
        // A row whose closing tag is absent runs to the end of the text.
        std::string row = html.substr(start, end == std::string::npos ? std::string::npos : end - start);
        for (std::size_t nb; (nb = row.find("&nbsp;")) != std::string::npos;)
            row.replace(nb, 6, " ");
        rows.push_back(row);
    }
    return rows;
}

} // namespace

bool LoadWithGameLoaders(const std::string& dataDir, int level, int part, GameLoadResult& out)
{
    namespace fs = std::filesystem;
    out = GameLoadResult{};
    std::error_code ec;
    const fs::path previous = fs::current_path(ec);
    fs::current_path(dataDir, ec);
    if (ec)
        return false;
    const bool hadLog = fs::exists(kLogName);
    const std::uintmax_t logSize = hadLog ? fs::file_size(kLogName, ec) : 0;
    const uint8_t logging = Setup().logging;
    Setup().logging = 2;
    LogBegin();
    {
        // The device is declared before the map and so outlives it; both are destroyed at the
        // closing brace, before the log is read.
        auto device = platform::gfx::CreateRecordingDevice(platform::gfx::PresentParameters{});
        Map map(device.get(), level, part);
        LightTable lights;
        LoadLights(lights, *map.bspTree, level, part);
        out.polygons = map.polygonCount;
        out.rejectedPolygons = map.rejectedPolygonCount();
        out.lightmaps = map.lightmapCount;
        out.leaves = map.bspTree->leafCount();
        out.lightsWithCorona = lights.lightCount;
    }
    Setup().logging = logging;
    std::ifstream in(kLogName, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    std::string html = text.str();
    // With 500 bytes before and 740 after, the last 240 remain. The min keeps substr from throwing
    // when the log is now shorter than before.
    html = html.substr(std::min<std::size_t>(html.size(), static_cast<std::size_t>(logSize)));
    out.errorRows = Rows(html, "<B>Error: ");
    out.warningRows = Rows(html, "<B>Warning: ");
    // Leave the folder's log as it was.
    if (hadLog)
        fs::resize_file(kLogName, logSize, ec);
    else
        fs::remove(kLogName, ec);
    ResetLogForTests();
    fs::current_path(previous, ec);
    return true;
}

} // namespace levelc
