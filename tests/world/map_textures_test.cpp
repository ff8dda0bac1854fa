/*
 * Checks how a level's textures and lightmaps get from files into device textures. A shared
 * fixture describes a small level; each test adjusts it, the image files or the global settings,
 * loads the map and then looks at texture sizes, texels or log rows. Settings and capability flags
 * have to be in place before the load or reload that should see them. Image sizes and colours are
 * chosen so that the result reveals which file or rule produced it.
 */
#include "tests/world/map_test.h"

#include <algorithm>
#include <cstring>

namespace {

namespace gfx = platform::gfx;

// A slot number is the position in textureNames, so "stone" is slot 3 and its index-based file is
// tex3. The single lightmap is filled with (70, 50, 200), which the darkening test relies on.
class MapTexturesTest : public MapTest {
protected:
    MapTexturesTest()
    {
        std::filesystem::create_directories("Textures/jpg");
        fixture.textureNames = {"zero", "one", "two", "stone"};
        fixture.leaves = {{{0, 0, 0}, {10, 10, 10}}};
        fixture.BuildTree();
        fixture.AddLightmap({70, 50, 200});
    }
    // An empty slot reads as 0 by 0, so a missing texture can be compared in the same way as a
    // loaded one.
    std::pair<uint32_t, uint32_t> SizeOf(int slot) const
    {
        const gfx::Texture* t = map->textures[std::size_t(slot)].get();
        return t ? std::make_pair(t->desc().width, t->desc().height) : std::make_pair(0u, 0u);
    }
    LevelFixture fixture;
};

// Each candidate file of texture 3 ("stone") has its own size, so the size tells which was used.
struct SearchCase {
    const char* what;
    std::vector<std::string> files;
    std::pair<uint32_t, uint32_t> size;
};

TEST_F(MapTexturesTest, SearchOrderOfTheImageFiles)
{
    const std::pair<std::string, std::pair<int, int>> candidates[] = {
        {"Textures/jpg/stone.jpg", {8, 8}}, {"Textures/stone.bmp", {16, 16}}, {"Textures/tex3.bmp", {32, 32}},
        {"Textures/tex3.jpg", {64, 64}},    {"textura.bmp", {2, 2}},
    };
    const SearchCase cases[] = {
        {"the JPEG by name comes first", {"Textures/jpg/stone.jpg", "Textures/stone.bmp", "Textures/tex3.bmp"}, {8, 8}},
        {"then the bitmap by name", {"Textures/stone.bmp", "Textures/tex3.bmp", "Textures/tex3.jpg"}, {16, 16}},
        {"then the bitmap by index", {"Textures/tex3.bmp", "Textures/tex3.jpg", "textura.bmp"}, {32, 32}},
        {"found only as tex3.jpg", {"Textures/tex3.jpg", "textura.bmp"}, {64, 64}},
        {"nothing but the replacement", {"textura.bmp"}, {2, 2}},
        {"not even the replacement", {}, {0, 0}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Files of the previous case would win the search, so all candidates are removed first.
        // Removing a path that does not exist is no error.
        for (const auto& [path, size] : candidates)
            std::filesystem::remove(path);
        // A case lists paths alone; the size to write is looked up in the candidates table.
        for (const std::string& file : c.files)
            for (const auto& [path, size] : candidates)
                if (path == file) {
                    if (path.ends_with(".jpg"))
                        WriteJpgFile(path, size.first, size.second, {200, 10, 10});
                    else
                        WriteBmpFile(path, size.first, size.second, {200, 10, 10});
                }
        Load(fixture);
        EXPECT_EQ(SizeOf(3), c.size);
        // With no texture in the slot there is no description to read, so the format and level
        // checks are skipped.
        if (c.size.first != 0) {
            EXPECT_EQ(map->textures[3]->desc().format, gfx::Format::R5G6B5);
            // A full chain halves down to 1 by 1: an 8 by 8 texture has the four levels 8, 4, 2
            // and 1.
            EXPECT_EQ(map->textures[3]->desc().levels, gfx::FullMipChainLevels(c.size.first, c.size.second));
        }
        map.reset();
    }
    // The log has gathered the rows of all the cases by now, so these checks ask that each message
    // appeared at least once, not in which case.
    const std::string log = Log();
    EXPECT_NE(log.find("Warning: Chyba - neexistuje soubor textury stone"), std::string::npos);
    EXPECT_NE(log.find("Error: Chyba - neexistuje soubor nahradni textury."), std::string::npos);
    EXPECT_NE(log.find("Error: Chyba pri ladovani textury."), std::string::npos);
}

// The replacement is read once for all the missing textures of a part, yet each missing texture
// has a texture and log rows of its own, as when each read it.
TEST_F(MapTexturesTest, EveryMissingTextureGetsItsOwnReplacement)
{
    // Slot 1 has a 4 by 4 file of its own and the replacement is 2 by 2, so the size tells them
    // apart.
    WriteBmpFile("Textures/one.bmp", 4, 4, {9, 9, 9});
    WriteBmpFile("textura.bmp", 2, 2, {200, 10, 10});
    Load(fixture);
    for (int slot : {0, 2, 3}) {
        ASSERT_EQ(SizeOf(slot), std::make_pair(2u, 2u)) << slot;
        // Slot 0 serves as the pattern: the other replacements must hold equal bytes, while the
        // pointer checks below show that they are separate textures.
        const auto want = gfx::RecordingDevice::Contents(map->textures[0].get());
        const auto got = gfx::RecordingDevice::Contents(map->textures[std::size_t(slot)].get());
        EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin(), got.end())) << slot;
    }
    EXPECT_NE(map->textures[0].get(), map->textures[2].get());
    EXPECT_NE(map->textures[2].get(), map->textures[3].get());
    EXPECT_EQ(SizeOf(1), std::make_pair(4u, 4u));
    const std::string log = Log();
    // The row about a missing replacement has "nahradni" before "textury", so it does not match
    // this text and the count stays at the three missing names.
    EXPECT_EQ(Count(log, "Chyba - neexistuje soubor textury"), 3);
    for (const char* name : {"zero", "two", "stone"})
        EXPECT_NE(log.find(std::string("Chyba - neexistuje soubor textury ") + name), std::string::npos) << name;
    map.reset();

    // A replacement that cannot be read is named for each texture that needed it.
    std::filesystem::remove("textura.bmp");
    // A folder under the file's name exists but cannot be read as a file, which leads to the
    // "nelze precist" row rather than to a plain missing file.
    std::filesystem::create_directories("textura.bmp");
    Load(fixture);
    for (int slot : {0, 2, 3})
        EXPECT_EQ(SizeOf(slot), std::make_pair(0u, 0u)) << slot;
    EXPECT_EQ(SizeOf(1), std::make_pair(4u, 4u));
    // The log is appended to, so cutting off its earlier length leaves the rows of the second
    // load.
    const std::string second = Log().substr(log.size());
    EXPECT_EQ(Count(second, "Soubor textura.bmp nelze precist"), 3);
    EXPECT_EQ(Count(second, "Chyba - neexistuje soubor nahradni textury."), 3);
}

TEST_F(MapTexturesTest, NamesThatWouldLeaveTheDataFolderAreMissing)
{
    fixture.textureNames = {"../outside", "a\\b", "c:d"};
    std::filesystem::create_directories("outside_dir");
    // This is where Textures/../outside.bmp would lead. If the name were used as a path, slot 0
    // would be 4 by 4 instead of empty.
    WriteBmpFile("outside.bmp", 4, 4, {1, 2, 3});
    WriteBmpFile("Textures/a", 4, 4, {1, 2, 3});
    WriteBmpFile("Textures/tex2.bmp", 8, 8, {1, 2, 3});
    Load(fixture);
    EXPECT_EQ(SizeOf(0), std::make_pair(0u, 0u));
    EXPECT_EQ(SizeOf(1), std::make_pair(0u, 0u));
    EXPECT_EQ(SizeOf(2), std::make_pair(8u, 8u)) << "the index-based names are still searched";
    EXPECT_NE(Log().find("Chyba - neexistuje soubor textury ../outside"), std::string::npos);
}

TEST_F(MapTexturesTest, TextureDetailReducesTheSize)
{
    // Each side is judged alone. At detail 1 or 2 a side longer than 2 or 4 pixels is divided by
    // that number, rounding down, and a shorter or equal one is kept: 5 by 2 at detail 2 becomes 1
    // by 2. At detail 3 the 640 by 480 picture shrinks to 1 by 1.
    struct Case {
        uint8_t detail;
        int width, height;
        uint32_t w, h;
    } cases[] = {
        {0, 640, 480, 640, 480}, {1, 640, 480, 320, 240}, {1, 2, 2, 2, 2}, {1, 3, 2, 1, 2},
        {2, 16, 8, 4, 2},        {2, 4, 4, 4, 4},         {2, 5, 2, 1, 2}, {3, 640, 480, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " detail " + std::to_string(c.detail));
        ::Setup().textureDetail = c.detail;
        WriteBmpFile("Textures/zero.bmp", c.width, c.height, {9, 9, 9});
        Load(fixture);
        EXPECT_EQ(SizeOf(0), std::make_pair(c.w, c.h));
        map.reset();
    }
}

// Blue 254 and 255 share the same top five bits, so the two colours cannot be told apart once
// stored in 16 bits. The key has to be matched against the full 8-bit colour before conversion.
TEST_F(MapTexturesTest, PureBlueIsTheColourKey)
{
    WriteBmpFile("Textures/zero.bmp", 4, 4, {0, 0, 255});
    WriteBmpFile("Textures/one.bmp", 4, 4, {0, 0, 254});
    Load(fixture);
    auto texel = [&](int slot) {
        uint16_t v = 0;
        // The first two bytes are the first texel; they are copied out because the contents come
        // as plain bytes.
        std::memcpy(&v, gfx::RecordingDevice::Contents(map->textures[std::size_t(slot)].get()).data(), 2);
        return v;
    };
    EXPECT_EQ(texel(0), 0u) << "keyed: transparent black";
    EXPECT_NE(texel(1), 0u);
}

// The same map object is kept: a changed setting shows up after the reload, here halving 64 by 32
// to 32 by 16.
TEST_F(MapTexturesTest, ConsoleReloadUsesTheNewDetail)
{
    WriteBmpFile("Textures/zero.bmp", 64, 32, {9, 9, 9});
    Load(fixture);
    EXPECT_EQ(SizeOf(0), std::make_pair(64u, 32u));
    ::Setup().textureDetail = 1;
    EXPECT_TRUE(map->ReloadMapTextures());
    EXPECT_EQ(SizeOf(0), std::make_pair(32u, 16u));
}

// Valid for textures 256 texels wide with 4 bytes each: (1, 0) starts at byte 4 and (0, 1) at byte
// 1024.
uint32_t Texel(const gfx::Texture* t, int x, int y)
{
    const auto bytes = gfx::RecordingDevice::Contents(t);
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + (std::size_t(y) * 256 + std::size_t(x)) * 4, 4);
    return v;
}

TEST_F(MapTexturesTest, LightmapTexelsAreStoredColumnByColumnAndDarkenedWithoutAddSigned2x)
{
    // Two different colours at mirrored positions reveal swapped axes. The corner colour puts 60
    // and 59 on either side of the point where darkening reaches zero.
    fixture.SetLightmapTexel(0, 1, 0, {1, 2, 3});
    fixture.SetLightmapTexel(0, 0, 1, {4, 5, 6});
    fixture.SetLightmapTexel(0, 255, 254, {60, 59, 255});
    // With both flags set the texels arrive unchanged: (70, 50, 200) is 4632C8. Otherwise 60 is
    // taken from each channel, stopping at 0, which gives (10, 0, 140) or 0A008C; the corner (60,
    // 59, 255) becomes (0, 0, 195) or 0000C3.
    struct Case {
        uint8_t multitexture, addsigned2x;
        uint32_t plain, at10, at01, corner;
    } cases[] = {
        {1, 1, 0xFF4632C8, 0xFF010203, 0xFF040506, 0xFF3C3BFF},
        {1, 0, 0xFF0A008C, 0xFF000000, 0xFF000000, 0xFF0000C3},
        {0, 1, 0xFF0A008C, 0xFF000000, 0xFF000000, 0xFF0000C3},
        {0, 0, 0xFF0A008C, 0xFF000000, 0xFF000000, 0xFF0000C3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("multitexture " + std::to_string(c.multitexture) + " addsigned2x " +
                     std::to_string(c.addsigned2x));
        ::Capabilities() = {c.multitexture, c.addsigned2x};
        Load(fixture);
        const gfx::Texture* lm = map->lightmapTextures[0].get();
        ASSERT_NE(lm, nullptr);
        EXPECT_EQ(lm->desc().format, gfx::Format::X8R8G8B8);
        EXPECT_EQ(lm->desc().width, 256u);
        EXPECT_EQ(Texel(lm, 5, 5), c.plain) << "(70, 50, 200)";
        EXPECT_EQ(Texel(lm, 1, 0), c.at10) << "the second texel of the file is (0, 1)";
        EXPECT_EQ(Texel(lm, 0, 1), c.at01) << "the 257th texel of the file is (1, 0)";
        EXPECT_EQ(Texel(lm, 255, 254), c.corner);
        map.reset();
    }
}

TEST_F(MapTexturesTest, LightmapCountFollowsWholeBlocksUpToOneHundred)
{
    // Three blocks short of one byte count as two, and 101 blocks stop at 100. With lighting off
    // the blocks are still counted, but no texture is made.
    struct Case {
        int blocks;
        std::size_t cut;
        uint8_t lighting;
        uint32_t count;
    } cases[] = {{2, 0, 1, 2}, {3, 1, 1, 2}, {2, 0, 0, 2}, {101, 0, 1, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.blocks) + " blocks, lighting " + std::to_string(c.lighting));
        ::Setup().lighting = c.lighting;
        LevelFixture f = fixture;
        f.lightmaps.assign(std::size_t(c.blocks), f.lightmaps[0]);
        // The whole level is written first and its lightmap file then overwritten with the
        // shortened bytes. Load would write the fixture again and undo the cut, so LoadMap is
        // called directly.
        f.Write(1, 1);
        std::vector<uint8_t> bytes = f.LightmapBytes();
        bytes.resize(bytes.size() - c.cut);
        WriteBinaryFile("maps/11lightmapdata.dat", bytes);
        map = LoadMap(device.get(), 1, 1);
        EXPECT_EQ(map->lightmapCount, c.count);
        uint32_t slots = 0;
        for (const auto& t : map->lightmapTextures)
            slots += t != nullptr;
        EXPECT_EQ(slots, c.lighting ? c.count : 0u);
        map.reset();
    }
}

// Loading the lightmaps again must release the textures already held, while the count still tells
// how many the file has.
TEST_F(MapTexturesTest, SwitchingLightingOffAndReloadingEmptiesTheSlots)
{
    Load(fixture);
    ASSERT_NE(map->lightmapTextures[0], nullptr);
    ::Setup().lighting = 0;
    EXPECT_TRUE(map->LoadLightmaps());
    EXPECT_EQ(map->lightmapTextures[0], nullptr);
    EXPECT_EQ(map->lightmapCount, 1u);
}

} // namespace
