// Every reader of data from outside against what may stand in place of its file: a FIFO (which
// would block an ordinary open for good), a folder, a symbolic link to /dev/zero (endless bytes)
// and a file without read permission. Each reader returns at once with an error row naming the
// file; the file-reading functions themselves are checked on the same kinds and on size limits.

#include "common/regular_file.h"
#include "game/audio/music.h"
#include "game/audio/sound.h"
#include "game/audio/sound_system.h"
#include "game/base/settings.h"
#include "game/dialogue/dialogue_loader.h"
#include "game/effects/effect_system.h"
#include "game/gameplay/weapon_table.h"
#include "game/models/definition_loader.h"
#include "game/models/model_convert.h"
#include "game/models/model_file.h"
#include "game/models/model_load.h"
#include "game/objects/level_objects.h"
#include "game/ui/console_level_edit.h"
#include "game/ui/panel_engine.h"
#include "game/world/bsp_tree.h"
#include "game/world/lights.h"
#include "game/world/map.h"
#include "platform/files.h"
#include "platform/gfx/recording_device.h"
#include "platform/image/image.h"
#include "platform/media/music_decoder.h"
#include "tests/support/engine_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/world/level_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The things put in place of a file. The first three are not regular files and must be reported as
// NotAFile; the last is a regular file that may not be opened, reported as Unreadable.
enum class Kind { Fifo, Folder, LinkToZero, Unreadable };

// The names also become suffixes of the test names at the bottom, where GoogleTest accepts only
// letters, digits and underscores. A new kind needs a name within that set.
const char* KindName(Kind kind)
{
    switch (kind) {
    case Kind::Fifo: return "fifo";
    case Kind::Folder: return "folder";
    case Kind::LinkToZero: return "link_to_dev_zero";
    case Kind::Unreadable: return "unreadable";
    }
    // Reached only for a value outside the enum. The switch has no default, so a compiler can warn
    // when a new kind is left out.
    return "?";
}

// Permissions do not stop root from reading: the unreadable kind cannot be made then.
bool CanMakeUnreadable() { return ::geteuid() != 0; }

// Puts a thing of `kind` at `path` in place of whatever was there.
void Replace(const std::string& path, Kind kind)
{
    // remove_all deletes a symbolic link itself and not its target, so an earlier link to
    // /dev/zero goes away without touching the device. A missing path is no error.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    // A bare name such as "thing" has an empty parent path. The error code form keeps that from
    // throwing; a real failure shows up when the thing itself is made below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    switch (kind) {
    // A failed ASSERT leaves only this function, and the calling test runs on.
    case Kind::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path; break;
    case Kind::Folder: ASSERT_TRUE(std::filesystem::create_directory(path)) << path; break;
    case Kind::LinkToZero: std::filesystem::create_symlink("/dev/zero", path); break;
    case Kind::Unreadable:
        WriteBinaryFile(path, {1, 2, 3, 4});
        // Permissions go last, because the bytes could not be written once the file has mode 0.
        ASSERT_EQ(::chmod(path.c_str(), 0), 0) << path;
        break;
    }
}

// A reader that blocks (a FIFO opened the ordinary way) ends the test program instead of hanging.
struct Watchdog {
    // SIGALRM ends the process by default, and the destructor calls the alarm off. A process has a
    // single alarm, so watchdogs must not be nested: the inner one's end would also cancel the
    // outer one.
    Watchdog() { ::alarm(60); }
    ~Watchdog() { ::alarm(0); }
};

// Runs each TEST_P below once for each Kind, which the body gets from GetParam().
class FileKindTest : public ::testing::TestWithParam<Kind> {
protected:
    // A skip raised in SetUp keeps the test body from running, so the tests need no check for root
    // of their own.
    void SetUp() override
    {
        if (GetParam() == Kind::Unreadable && !CanMakeUnreadable())
            GTEST_SKIP() << "running as root: a file without read permission is still read";
    }
};

// Checks the shared reading functions directly, before the game's own readers that are tested
// further down. The image and music readers are included because they hand their error back as
// text instead of a status.
TEST_P(FileKindTest, ReadingFunctionsRefuseWhatIsNoReadableFile)
{
    TempWorkingDir dir;
    Watchdog watchdog;
    Replace("thing", GetParam());
    const FileRead expected = GetParam() == Kind::Unreadable ? FileRead::Unreadable : FileRead::NotAFile;
    // Starts with a byte in it, so that the empty check below proves that the refused read cleared
    // the vector and did not just leave it alone.
    std::vector<uint8_t> bytes{9};
    EXPECT_EQ(ReadRegularFile("thing", 1 << 20, bytes), expected);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(CheckRegularFile("thing"), expected);
    // The upper-case name must find "thing" on the disk and then give the same status as the
    // direct read.
    EXPECT_EQ(platform::ReadGameFile("THING", 1 << 20, bytes), expected) << "through the game's names";
    EXPECT_FALSE(platform::CanOpenForReading("thing"));
    EXPECT_FALSE(ReadWholeFile("thing", bytes));

    std::string error;
    EXPECT_FALSE(platform::image::GetImageInfo("thing", nullptr, &error));
    EXPECT_NE(error.find("thing"), std::string::npos) << error;
    platform::MusicDecoder decoder;
    EXPECT_FALSE(decoder.Open("thing", error));
}

// One reader of the game: the file it reads, the name its error row gives, and the call that
// reads it in a data folder where every other file is valid.
struct Reader {
    const char* label;
    std::string file;
    // Kept apart from the path on disk because the log shows the name as the game spells it, often
    // with a backslash: "maps/11level.dat" is logged as "maps\11level.dat".
    std::string rowName;
    std::function<void(Engine&)> read;
};

// The smallest useful model: one triangle and one phase. The vertex count, the highest index plus
// one and the number of vertices in the phase must agree, here all 3.
std::vector<uint8_t> OnePhaseModel()
{
    ModelFileImage image;
    image.vertexCount = 3;
    image.indices = {0, 1, 2};
    image.phases.push_back({ModelVertex{0, 0, 0, 10, 0}, ModelVertex{50, 1, 0, 10, 2}, ModelVertex{0, 0, 1, 10, 4}});
    return EncodeModelFile(image);
}

void WriteText(const std::string& path, const std::string& text)
{
    WriteBinaryFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Valid files for every reader below.
void WriteDataFolder()
{
    // The pair 1, 1 must match the LoadMap calls and the "11" in the map file names of the
    // readers. Some files that readers name are not written here, such as object1.jpg, object10.x
    // and the sounds; those exist only once Replace has put a thing there.
    TwoRoomsFixture().Write(1, 1);
    for (const char* name : {"floor", "wall", "ceiling"})
        WriteBmpFile(std::string("Textures/") + name + ".bmp", 8, 8, Rgb{90, 90, 90});
    std::filesystem::create_directories("Objects");
    std::filesystem::create_directories("Sounds");
    WriteBmpFile("Objects/object1.bmp", 4, 4, Rgb{200, 0, 0});
    WriteBinaryFile("Objects/object1.mdl", OnePhaseModel());
    WriteText("Objects/object1.txt", "Vyska 100 Rotace 0 Osy 0 Zivot 50 Zmizet 0\n");
    WriteText("Objects/level1.txt", "objekt 1 1\n  key 200 0 200\nend\n");
    WriteText("Objects/zbrane.txt", "zbran Pistole\n  kadence 200 damage 100 dosah 5000 plynula 0 efekthrac 0 "
                                    "efektstopa 0\nend\nbonusy\n100 Bonus end\n");
    WriteText("Objects/particles.txt", "");
    WriteText("Objects/effects.txt", "");
    WriteText("Objects/dialog0.txt", "");
    WriteBmpFile("font.bmp", 16, 16, Rgb{255, 255, 255});
    WriteBinaryFile("font.fnt", std::vector<uint8_t>(4 + 256 * 12, 0));
}

// Made at the first call and then shared by the tests of this program, so whatever a test loads
// into it should be released again.
platform::gfx::Device& Device()
{
    static auto device = platform::gfx::CreateRecordingDevice({});
    return *device;
}

// Takes an engine it does not use, so that it fits Reader::read directly. The slot and textures
// are local, and the textures are given back because the device outlives them.
void LoadModelOne(Engine&)
{
    ModelSlot slot;
    ModelTextures textures;
    LoadModel(1, slot, textures, Device());
    ReleaseModelTextures(textures, Device());
}

// Several rows make the same call and differ only in which file is replaced: LoadMap reads the
// level, tree, visible set, lightmaps and textures in one go, and one bad file among valid ones
// must be the one named.
std::vector<Reader> Readers()
{
    return {
        {"level", "maps/11level.dat", "maps\\11level.dat", [](Engine&) { LoadMap(&Device(), 1, 1); }},
        {"tree", "maps/11bsptree.dat", "maps\\11bsptree.dat", [](Engine&) { LoadMap(&Device(), 1, 1); }},
        {"pvs", "maps/11visibleset.dat", "maps\\11visibleset.dat", [](Engine&) { LoadMap(&Device(), 1, 1); }},
        {"lightmaps", "maps/11lightmapdata.dat", "maps\\11lightmapdata.dat", [](Engine&) { LoadMap(&Device(), 1, 1); }},
        {"lights", "maps/11lights.dat", "maps\\11lights.dat",
         [](Engine&) {
             BspTree tree(1, 1);
             LightTable lights;
             LoadLights(lights, tree, 1, 1);
         }},
        {"level texture", "Textures/floor.bmp", "Textures/floor.bmp", [](Engine&) { LoadMap(&Device(), 1, 1); }},
        {"model texture", "Objects/object1.jpg", "Objects\\object1.jpg", LoadModelOne},
        {"model file", "Objects/object1.mdl", "Objects\\object1.mdl", LoadModelOne},
        {"model definitions", "Objects/object1.txt", "Objects\\object1.txt", LoadModelOne},
        {"model phase", "Objects/object10.x", "Objects\\object10.x",
         [](Engine& e) {
             // The valid model file goes first; with it in place the loader would have no need for
             // the separate phase file object10.x.
             std::filesystem::remove("Objects/object1.mdl");
             LoadModelOne(e);
         }},
        {"level objects", "Objects/level1.txt", "Objects\\level1.txt",
         [](Engine& e) {
             // The level number selects the file, so 1 leads to Objects\level1.txt.
             e.progress.levelNumber = 1;
             LoadLevelObjects(e);
             FreeObjects(e);
         }},
        {"weapons", "Objects/zbrane.txt", "Objects\\zbrane.txt",
         [](Engine&) {
             WeaponTable table;
             LoadWeapons(table, nullptr);
         }},
        {"particles", "Objects/particles.txt", "Objects\\particles.txt",
         [](Engine&) {
             ::Setup().effectsLevel = 2;
             EffectSystem effects(&Device(), nullptr);
             effects.LoadEffects();
         }},
        {"dialogues", "Objects/dialog0.txt", DialogueFileName(0),
         [](Engine&) {
             DialogueTable table;
             LoadDialogues(0, table);
         }},
        {"font", "font.fnt", "font.fnt",
         [](Engine&) {
             PanelEngine panels(&Device(), 640, 480);
             panels.SetPanelTexture(panels.CreatePanel(0, 0, 16, 16, 0xFFFFFFFF), "font.bmp", 0, "font.fnt", false);
         }},
        {"sound", "Sounds/shot.wav", "Sounds\\shot.wav",
         [](Engine&) {
             ::Setup().soundVolume = 80;
             // The loopback kind lets the sound code run without depending on real audio hardware.
             // The volume is set above zero first, so that sound counts as wanted.
             SoundSystem system(platform::AudioDeviceKind::Loopback);
             system.InitSound(nullptr);
             Sound sound;
             sound.LoadSound("Sounds\\shot.wav", system);
         }},
        {"music", "Sounds/hudba.wma", "Sounds/hudba.wma",
         [](Engine&) {
             ::Setup().musicVolume = 80;
             SoundSystem system(platform::AudioDeviceKind::Loopback);
             system.InitSound(nullptr);
             Music music(system.device());
             music.LoadMusic("hudba.wma");
         }},
        {"settings", "setup.dat", "setup.dat", [](Engine&) { LoadSetupFile("/nonexistent/brezal-setup"); }},
        {"scores", "scores.dat", "scores.dat",
         [](Engine&) {
             // The only reader whose result is checked here too: false tells the caller that the
             // scores are unknown, which is different from having none.
             BestScores scores{};
             EXPECT_FALSE(LoadScores(scores)) << "a scores file that cannot be read must not be replaced";
         }},
    };
}

// True when one row of the log names `name` and says it cannot be read or played.
bool HasErrorRowNaming(const std::string& log, const std::string& name)
{
    // Visits each place where the name occurs, cuts out the row around it and looks for both error
    // words. In "<TR>a x<TR>Error: nelze x" the first x lies in a row without an error, the search
    // goes on, and the second gives true. The name must not be empty, or the position would never
    // advance.
    std::size_t at = 0;
    while ((at = log.find(name, at)) != std::string::npos) {
        // A row runs from the last "<TR>" before the name to the next one after it. Without a
        // start the cut begins at the top of the log, and without an end it goes to the last
        // character.
        const std::size_t rowStart = log.rfind("<TR>", at);
        const std::size_t rowEnd = log.find("<TR>", at);
        const std::string row = log.substr(rowStart == std::string::npos ? 0 : rowStart,
                                           rowEnd == std::string::npos ? std::string::npos : rowEnd - rowStart);
        if (row.find("Error: ") != std::string::npos && row.find("nelze") != std::string::npos)
            return true;
        at += name.size();
    }
    return false;
}

TEST_P(FileKindTest, EveryReaderNamesTheFileInAnErrorRowAndGoesOn)
{
    // The harness is built anew for each reader, so a replaced or removed file of one round does
    // not decide the next.
    for (const Reader& reader : Readers()) {
        SCOPED_TRACE(reader.label);
        EngineHarness h;
        ASSERT_TRUE(h.initialised);
        WriteDataFolder();
        // Has to come after WriteDataFolder. The other way round, the valid file would be written
        // into the FIFO or through the link.
        Replace(reader.file, GetParam());
        {
            // The inner block limits the alarm to the read itself and gives each reader its own 60
            // seconds.
            Watchdog watchdog;
            reader.read(*h.engine);
        }
        EXPECT_TRUE(HasErrorRowNaming(h.Log(), reader.rowName)) << reader.file << " as " << KindName(GetParam());
    }
}

TEST_P(FileKindTest, TheConsoleAppendsOnlyToAFile)
{
    if (GetParam() == Kind::Unreadable)
        GTEST_SKIP() << "appending needs no read permission";
    EngineHarness h;
    ASSERT_TRUE(h.initialised);
    // No data folder is written in this test; Replace makes the Objects folder by itself.
    Replace("Objects/level1.txt", GetParam());
    h.engine->progress.levelNumber = 1;
    Watchdog watchdog;
    EXPECT_FALSE(AppendToLevelObjectFile(*h.engine, KeyLineText(1, 2, 3)));
    EXPECT_TRUE(HasErrorRowNaming(h.Log(), "Objects\\level1.txt"));
    // A refused append must not have swapped the link for a new file either.
    if (GetParam() == Kind::LinkToZero) {
        EXPECT_TRUE(std::filesystem::is_symlink("Objects/level1.txt"));
    }
}

// Makes the four variants of each TEST_P above; the last argument turns the kind into the end of
// the test's name, such as "fifo".
INSTANTIATE_TEST_SUITE_P(Kinds, FileKindTest,
                         ::testing::Values(Kind::Fifo, Kind::Folder, Kind::LinkToZero, Kind::Unreadable),
                         [](const auto& info) { return std::string(KindName(info.param)); });

// A file of exactly the limit is still Ok. One byte more gives TooLarge, with the first bytes up
// to the limit kept: four bytes read with limit 3 leave 3 in the vector, with limit 0 none.
TEST(DataFileTest, ReadsAtMostTheLimit)
{
    TempWorkingDir dir;
    WriteBinaryFile("four", {1, 2, 3, 4});
    struct Case {
        std::size_t limit;
        FileRead status;
        std::size_t kept;
    };
    for (const Case& c : {Case{8, FileRead::Ok, 4}, Case{4, FileRead::Ok, 4}, Case{3, FileRead::TooLarge, 3},
                          Case{0, FileRead::TooLarge, 0}}) {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(ReadRegularFile("four", c.limit, bytes), c.status) << c.limit;
        EXPECT_EQ(bytes.size(), c.kept) << c.limit;
        EXPECT_EQ(platform::ReadDataFile("four", c.limit, bytes), c.status) << c.limit;
        EXPECT_EQ(bytes.size(), c.kept) << c.limit;
    }
    std::vector<uint8_t> bytes;
    EXPECT_EQ(ReadRegularFile("none", 8, bytes), FileRead::Missing);
    // "four" is a file, so nothing can lie below it. That counts as Missing, the same as a name
    // that is not there.
    EXPECT_EQ(ReadRegularFile("four/below", 8, bytes), FileRead::Missing);
    EXPECT_TRUE(ReadWholeFile("four", bytes, 4));
    // Unlike ReadRegularFile, this one keeps no partial content: the vector is empty after the
    // refusal.
    EXPECT_FALSE(ReadWholeFile("four", bytes, 3)) << "a larger file is refused whole";
    EXPECT_TRUE(bytes.empty());
}

// Overwrites two files of a valid data folder with oversized ones. The map must still load without
// its visible set, and both files must be named in the log.
TEST(DataFileTest, ReadersRefuseFilesLargerThanAnyValidOne)
{
    EngineHarness h;
    ASSERT_TRUE(h.initialised);
    WriteDataFolder();
    // A visibility set (seeing nothing) for a tree of more leaves than this part has, a weapon
    // file of 2 MB.
    WriteBinaryFile("maps/11visibleset.dat", std::vector<uint8_t>(100, 0));
    // 2 << 20 is 2,097,152 spaces. Blank text has nothing in it to be misread, so the error row
    // can only come from the size.
    WriteText("Objects/zbrane.txt", std::string(2 << 20, ' '));
    std::unique_ptr<Map> map = LoadMap(&Device(), 1, 1);
    ASSERT_TRUE(map && map->bspTree);
    WeaponTable table;
    LoadWeapons(table, nullptr);
    EXPECT_TRUE(HasErrorRowNaming(h.Log(), "maps\\11visibleset.dat"));
    EXPECT_TRUE(HasErrorRowNaming(h.Log(), "Objects\\zbrane.txt"));
    const uint32_t leaves = map->bspTree->leafCount();
    // The refused set holds only zeros and would hide leaves from each other if it were used.
    // Seeing each leaf from each other one proves that it was dropped.
    for (uint32_t from = 0; from < leaves; ++from)
        for (uint32_t to = 0; to < leaves; ++to)
            EXPECT_TRUE(map->bspTree->LeafSees(from, to)) << "a set of another tree culls nothing";
}

// Walks one set of memory files through its states: beside the disk, with its file removed, as the
// only source, and switched off.
TEST(MemoryFilesTest, ServesItsNamesInAnyCaseAndLeavesTheRestToTheDisk)
{
    TempWorkingDir dir;
    WriteBinaryFile("disk.txt", {7});
    platform::MemoryFiles files;
    files.Put("Objects\\Level1.txt", std::string_view("objekt"));
    platform::UseMemoryFiles(&files);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(platform::ReadGameFile("objects/LEVEL1.TXT", 100, bytes), FileRead::Ok);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "objekt");
    // The limit applies to memory files as well, with the same rule as on disk: 3 of the 6 bytes
    // are kept.
    EXPECT_EQ(platform::ReadGameFile("objects\\level1.txt", 3, bytes), FileRead::TooLarge);
    EXPECT_EQ(bytes.size(), 3u);
    EXPECT_TRUE(platform::CanOpenForReading("OBJECTS\\LEVEL1.TXT"));
    EXPECT_EQ(platform::ReadGameFile("disk.txt", 100, bytes), FileRead::Ok);
    EXPECT_EQ(bytes, std::vector<uint8_t>{7});
    // Removal matches names as loosely as reading does, though the file was put in with a
    // backslash and other capitals.
    files.Remove("objects/level1.txt");
    EXPECT_EQ(platform::CheckGameFile("Objects\\level1.txt"), FileRead::Missing);
    // With true as the second argument the disk is no longer asked, so disk.txt goes missing
    // although it is still there.
    platform::UseMemoryFiles(&files, true);
    EXPECT_EQ(platform::ReadGameFile("disk.txt", 100, bytes), FileRead::Missing) << "the set alone";
    // The set is a local variable registered by its address. It must be taken out before the test
    // ends, or later reads in this program would use a dead object.
    platform::UseMemoryFiles(nullptr);
    EXPECT_EQ(platform::ReadGameFile("disk.txt", 100, bytes), FileRead::Ok);
}

} // namespace
