// brezal-tool pictures: the menu's pictures of the demo episode (background halves, level and shop
// pictures, crosshair, HUD status panel, flare sprites). The level pictures are taken by the
// engine from inside each compiled level; a level that cannot be rendered gets a drawn picture.

#include "tools/pictures/level_snapshot.h"
#include "tools/pictures/menu_pictures.h"
#include "tools/tool_command.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Levels are counted from 1 to kLevels, while shop entries are drawn as 0 to 11 and saved as 1 to
// 12.
constexpr int kLevels = 10;
constexpr int kShopEntries = 12;
constexpr int kFlareTypes = 2;

// Only reports: the write has already been tried when `ok` is passed in. Handing the result back
// lets callers write `Save(...) && ok`, with Save on the left so that an earlier failure does not
// stop the later pictures.
bool Save(bool ok, const std::string& path)
{
    if (!ok)
        std::fprintf(stderr, "pictures: cannot write %s\n", path.c_str());
    return ok;
}

// Runs in the data folder (the level loader reads maps\ from the working directory).
bool WriteLevelPictures()
{
    bool ok = true;
    for (int level = 1; level <= kLevels; ++level) {
        // The longest name is "101level.dat" for level 10, 12 characters and the terminator.
        char name[16];
        std::snprintf(name, sizeof name, "%d1level.dat", level);
        // A level without a file is skipped silently and is not a failure.
        if (!fs::exists(fs::path("maps") / name))
            continue;
        std::string error;
        std::optional<Canvas> picture = RenderLevelSnapshot(level, error);
        if (!picture) {
            std::fprintf(stderr, "pictures: level %d drawn instead of rendered (%s)\n", level, error.c_str());
            // Falling back to the drawn picture still counts as success; only a failed save clears
            // `ok`.
            picture = DrawnLevelPicture(level);
        }
        const std::string path = "Objects/level" + std::to_string(level) + ".jpg";
        ok = Save(picture->SaveJpg(path), path) && ok;
    }
    return ok;
}

// Writes the whole set with paths relative to the data folder, which is the working directory
// until the end. Returns false if the folder cannot be entered or a picture cannot be written;
// after a failed write the remaining pictures are still tried.
bool WritePictures(const std::string& dataDir)
{
    std::error_code ec;
    // Done before entering the folder, because `dataDir` may be relative to the starting one. The
    // calls below overwrite `ec`, so a missing Objects folder shows up later as failed saves.
    fs::create_directories(fs::path(dataDir) / "Objects", ec);
    const fs::path previous = fs::current_path(ec);
    fs::current_path(dataDir, ec);
    if (ec) {
        std::fprintf(stderr, "pictures: cannot enter %s\n", dataDir.c_str());
        return false;
    }
    auto [left, right] = MenuBackground();
    bool ok = Save(left.SaveJpg("menuback1.jpg"), "menuback1.jpg");
    ok = Save(right.SaveJpg("menuback2.jpg"), "menuback2.jpg") && ok;
    ok = Save(Crosshair().SaveBmp("terc.bmp"), "terc.bmp") && ok;
    ok = Save(StatusPanel().SaveBmp("Panel.bmp"), "Panel.bmp") && ok;
    for (int t = 1; t <= kFlareTypes; ++t) {
        const std::string path = "Objects/flare" + std::to_string(t) + ".bmp";
        ok = Save(Flare(t).SaveBmp(path), path) && ok;
    }
    for (int j = 0; j < kShopEntries; ++j) {
        const std::string path = "Objects/shop" + std::to_string(j + 1) + ".jpg";
        ok = Save(ShopPicture(j).SaveJpg(path), path) && ok;
    }
    ok = WriteLevelPictures() && ok;
    fs::current_path(previous, ec);
    return ok;
}

// Exit codes: 0 for success or requested help, 1 for failed work, 2 for wrong arguments.
int RunPicturesCommand(const std::vector<std::string>& args)
{
    if (WantsHelp(args) || args.size() != 2 || args[0] != "-o") {
        std::printf("usage: brezal-tool pictures -o DATA\n"
                    "Writes the menu pictures into the data folder DATA: menuback1.jpg, menuback2.jpg,\n"
                    "terc.bmp, Panel.bmp, Objects/flare1-2.bmp, Objects/shop1-12.jpg, and\n"
                    "Objects/level<n>.jpg for every compiled level (rendered from inside it).\n");
        return WantsHelp(args) ? 0 : 2;
    }
    return WritePictures(args[1]) ? 0 : 1;
}

// brezal-tool view DATA LEVEL PART X Y Z YAW PITCH -o FILE.jpg [--size WxH]
int RunViewCommand(const std::vector<std::string>& args)
{
    // Eight positional values plus `-o FILE` make ten. A `--size WxH` without -o also reaches that
    // count, so `out` is checked again after the loop.
    if (WantsHelp(args) || args.size() < 10) {
        std::printf("usage: brezal-tool view DATA LEVEL PART X Y Z YAW PITCH -o FILE [--size WxH]\n"
                    "Draws part PART of level LEVEL in the data folder DATA with the game's renderer\n"
                    "(level geometry and lightmaps) from the eye X Y Z, turned by YAW about the vertical\n"
                    "(radians, 0 looks along +z, pi/2 along +x) and PITCH (up positive), into a PNG\n"
                    "(FILE.png) or JPEG picture of 512 x 384 pixels unless --size says otherwise.\n");
        return WantsHelp(args) ? 0 : 2;
    }
    LevelView view;
    std::string out;
    char* end = nullptr;
    view.level = std::atoi(args[1].c_str());
    view.part = std::atoi(args[2].c_str());
    for (int k = 0; k < 3; ++k)
        view.eye[k] = std::strtof(args[3 + std::size_t(k)].c_str(), &end);
    view.yaw = std::strtof(args[6].c_str(), &end);
    view.pitch = std::strtof(args[7].c_str(), &end);
    // The last -o wins. A size is accepted only if both numbers parse and lie within 64 x 48 to
    // 4096 x 4096.
    for (std::size_t i = 8; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size())
            out = args[++i];
        else if (args[i] == "--size" && i + 1 < args.size() &&
                 std::sscanf(args[++i].c_str(), "%dx%d", &view.width, &view.height) == 2 && view.width >= 64 &&
                 view.height >= 48 && view.width <= 4096 && view.height <= 4096)
            continue;
        else {
            // The size branch has already moved `i` on to its value, so `--size 10x10` is reported
            // as '10x10'.
            std::fprintf(stderr, "brezal-tool view: unexpected argument '%s'\n", args[i].c_str());
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "brezal-tool view: missing -o FILE\n");
        return 2;
    }
    // Resolved before the working directory changes, so that a relative FILE still refers to the
    // folder the tool was started in.
    const fs::path target = fs::absolute(out);
    std::error_code ec;
    const fs::path previous = fs::current_path(ec);
    fs::current_path(args[0], ec);
    if (ec) {
        std::fprintf(stderr, "brezal-tool view: cannot enter %s\n", args[0].c_str());
        return 1;
    }
    std::string error;
    std::optional<Canvas> frame = RenderLevelView(view, error);
    // Restored before the result is looked at, so that a failed render also ends in the starting
    // folder.
    fs::current_path(previous, ec);
    if (!frame) {
        std::fprintf(stderr, "brezal-tool view: %s\n", error.c_str());
        return 1;
    }
    // The match is exact: .PNG or any other ending gives a JPEG.
    const bool png = target.extension() == ".png";
    return Save(png ? frame->SavePng(target.string()) : frame->SaveJpg(target.string()), target.string()) ? 0 : 1;
}

// The content folder is not needed: the pictures come from code and from the compiled levels in
// the data folder.
bool BuildDemoPictures(const std::string& /*contentDir*/, const std::string& dataDir) { return WritePictures(dataDir); }

const ToolCommandRegistration viewRegistration{"view", "draw a level part from an eye point into a JPEG",
                                               RunViewCommand};
const ToolCommandRegistration registration{"pictures", "menu, level and shop pictures, crosshair, flares",
                                           RunPicturesCommand};
// After the levels (30) and everything the level pictures show.
const DemoStepRegistration demoStep{"pictures", 80, BuildDemoPictures};

} // namespace
