/*
 * Writes small pictures and phase meshes into an Objects folder, loads them as numbered models on
 * a recording device, and checks the slot, the textures, the files left behind and the log. Each
 * test decides which inputs exist, since the fixture starts it with default settings, a new folder
 * and a new log. The settings are one global record that tests change before a load. The cache
 * tests load the same model with and without a ModelCache and ask for equal results after each
 * change to files or settings.
 */
#include "game/base/settings.h"
#include "game/models/model_convert.h"
#include "game/models/model_file.h"
#include "game/models/model_load.h"
#include "game/models/model_texture_size.h"
#include "platform/clock.h"
#include "platform/gfx/recording_device.h"
#include "platform/xfile/x_text_writer.h"
#include "tests/objects/objects_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

namespace gfx = platform::gfx;

// The extension picks the format: .jpg gives a JPEG, anything else a BMP. A failed assertion
// leaves only this helper, so the calling test runs on.
void WritePicture(const std::string& path, int w, int h, uint8_t grey = 128)
{
    // Three bytes per pixel and no row padding: 128 x 32 takes 12288 bytes.
    std::vector<uint8_t> pixels(std::size_t(w * h * 3), grey);
    bool jpeg = path.ends_with(".jpg");
    ASSERT_TRUE(jpeg ? stbi_write_jpg(path.c_str(), w, h, 3, pixels.data(), 90)
                     : stbi_write_bmp(path.c_str(), w, h, 3, pixels.data()));
}

// A square pyramid of height 2 in model `n`'s phase files 0 ... phases-1.
void WritePhases(int n, int phases, const char* prefix = "object")
{
    for (int j = 0; j < phases; ++j) {
        platform::XMeshPart part;
        part.name = "P";
        // The apex is 2, 3, 4 units high in phases 0, 1, 2 over an unchanged base, so height tells
        // the phases apart. When a load scales phase 0 to 100, the next two come out at 150 and
        // 200.
        part.positions = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {0, 2.0f + float(j), 0}};
        part.uvs.assign(5, {0.5f, 0.5f});
        // A square base and four sides: the base splits into two triangles, so a loaded model has
        // 6 triangles and 18 indices.
        part.faces = {{0, 1, 2, 3}, {0, 4, 1}, {1, 4, 2}, {2, 4, 3}, {3, 4, 0}};
        // Model number and phase stand next to each other in the name: model 3, phase 1 is
        // object31.x, or objectl31.x with the low detail prefix.
        ASSERT_TRUE(platform::WriteXTextFile(
            "Objects/" + std::string(prefix) + std::to_string(n) + std::to_string(j) + ".x", {part}));
    }
}

class ModelLoad : public ObjectsTest {
protected:
    // Textures made in a test body are locals, so they are gone before this member destroys the
    // device.
    std::unique_ptr<gfx::RecordingDevice> device = gfx::CreateRecordingDevice({});
};

TEST(ModelTextureSize, DetailReducesAsTheSettingSays)
{
    // The rows sit on both sides of a size limit: at detail 1, 64 x 64 stays but 65 x 2 shrinks;
    // at detail 2, 32 x 32 stays but 33 x 8 becomes 8 x 2. A short side is not always cut along
    // with the long one, as 256 x 4 at detail 3 gives 64 x 4.
    struct Case {
        uint32_t w, h;
        uint8_t detail;
        uint32_t ew, eh;
    } cases[] = {
        {128, 32, 0, 128, 32}, {128, 32, 1, 64, 16}, {64, 64, 1, 64, 64}, {65, 2, 1, 32, 2},
        {256, 256, 2, 64, 64}, {32, 32, 2, 32, 32},  {256, 4, 3, 64, 4},  {33, 8, 2, 8, 2},
    };
    for (const Case& c : cases) {
        TextureSize s = ReducedTextureSize(c.w, c.h, c.detail);
        // The cast matters because a uint8_t would be printed as a character.
        EXPECT_EQ(s.width, c.ew) << c.w << "x" << c.h << " detail " << int(c.detail);
        EXPECT_EQ(s.height, c.eh) << c.w << "x" << c.h << " detail " << int(c.detail);
    }
}

TEST_F(ModelLoad, WithoutAPictureNothingIsLoadedOrLogged)
{
    // The phase file is there, so a conversion would have its input. That no .mdl appears shows
    // the missing picture ends the load before any conversion.
    WritePhases(2, 1);
    ModelSlot slot;
    ModelTextures textures;
    std::string before = Log();
    EXPECT_FALSE(LoadModel(2, slot, textures, *device));
    EXPECT_EQ(Log(), before);
    EXPECT_FALSE(slot.loaded());
    EXPECT_FALSE(std::filesystem::exists("Objects/object2.mdl"));
}

TEST_F(ModelLoad, FirstLoadConvertsBothDetailsAndFillsTheSlot)
{
    ::Setup().textureDetail = 1;
    // At texture detail 1 this picture is halved to 64 x 16, while the 16 x 16 alternative is
    // small enough to keep its size.
    WritePicture("Objects/object3.bmp", 128, 32);
    WritePicture("Objects/object3a.jpg", 16, 16);
    WritePhases(3, 3);
    // Two low detail phases against three normal ones, so the phase count tells which of the two
    // converted files filled the slot.
    WritePhases(3, 2, "objectl");
    // The movement asks for phase 4 of a model that has only phases 0 to 2, which the load has to
    // replace by phase 0.
    WriteText("Objects/object3.txt",
              "Vyska 100 Rotace 0 Osy 0 Zivot 70 Zmizet 2\nPohyb a doba 100\n faze 4 doba 100\nx\n"
              "Event nicnapraci\n pohyb 0 doba 10\nend\n");
    ModelSlot slot;
    ModelTextures textures;
    ASSERT_TRUE(LoadModel(3, slot, textures, *device));
    EXPECT_TRUE(std::filesystem::exists("Objects/object3.mdl"));
    EXPECT_TRUE(std::filesystem::exists("Objects/objectl3.mdl"));
    EXPECT_EQ(slot.phaseCount, 3); // modelDetail 0 reads the normal file
    EXPECT_EQ(slot.vertexCount, 5);
    EXPECT_EQ(slot.indexCount, 18);
    EXPECT_EQ(slot.life, 70);
    EXPECT_EQ(slot.movements[0].phase[0], 0); // phase 4 does not exist
    // Extents: the base corners lie 50 units out along both axes; heights 0 ... 100, 150, 200.
    EXPECT_NEAR(slot.maxHorizontal[0], 50, 1e-3);
    EXPECT_NEAR(slot.maxHeight[0], 100, 1e-3);
    EXPECT_NEAR(slot.maxHeight[2], 200, 1e-3);
    // Entries past the last phase stay zero.
    EXPECT_EQ(slot.maxHeight[3], 0);
    ASSERT_TRUE(textures.main);
    EXPECT_EQ(textures.main->desc().width, 64u);
    EXPECT_EQ(textures.main->desc().height, 16u);
    EXPECT_EQ(textures.main->desc().format, gfx::Format::R5G6B5);
    // The mip chain is counted from the reduced size, not from that of the picture file.
    EXPECT_EQ(textures.main->desc().levels, gfx::FullMipChainLevels(64, 16));
    ASSERT_TRUE(textures.alternative);
    EXPECT_EQ(textures.alternative->desc().width, 16u);
    EXPECT_TRUE(Logged("&nbsp;&nbsp;&nbsp;&nbsp;Nahravam model c. 3"));
    EXPECT_TRUE(Logged("Model ma alternativni texturu."));
    EXPECT_TRUE(Logged("MAX 50.00 100.00"));
}

TEST_F(ModelLoad, LowDetailFallsBackToTheNormalFileWithoutConverting)
{
    ::Setup().modelDetail = 1;
    WritePicture("Objects/object4.bmp", 8, 8);
    WritePhases(4, 2);
    ModelSlot slot;
    ModelTextures textures;
    // Converted ahead of the log snapshot, so a "Prevadim" row behind it could come only from
    // LoadModel trying to make the low detail file.
    ASSERT_TRUE(ConvertModel(4, false));
    std::string before = Log();
    ASSERT_TRUE(LoadModel(4, slot, textures, *device));
    EXPECT_EQ(slot.phaseCount, 2);
    EXPECT_EQ(Log().find("Prevadim", before.size()), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("Objects/objectl4.mdl"));
    // A missing alternative picture is logged but does not fail the load.
    EXPECT_TRUE(Logged("Alt texture nicht loaded."));
    EXPECT_FALSE(textures.alternative);
}

TEST_F(ModelLoad, UnusableModelFilesLeaveTheSlotWithoutGeometry)
{
    WritePicture("Objects/object5.bmp", 8, 8);
    ModelSlot slot;
    ModelTextures textures;
    // No model file and nothing to convert from.
    EXPECT_FALSE(LoadModel(5, slot, textures, *device));
    EXPECT_TRUE(Logged("Nepodarilo se otevrit soubor s 5. modelem."));
    EXPECT_FALSE(slot.loaded());
    // A model file whose index points past its vertices.
    ModelFileImage image;
    image.vertexCount = 3;
    // With three vertices the valid indices are 0 to 2, so 3 is the first one out of range.
    image.indices = {0, 1, 3};
    image.phases = {std::vector<ModelVertex>(3)};
    std::vector<uint8_t> bytes = EncodeModelFile(image);
    WriteBinaryFile("Objects/object5.mdl", bytes);
    EXPECT_FALSE(LoadModel(5, slot, textures, *device));
    EXPECT_FALSE(slot.loaded());
    EXPECT_TRUE(Logged("model index beyond the vertices"));
    // Numbers outside the table.
    EXPECT_FALSE(LoadModel(20, slot, textures, *device));
    // The table holds models 0 to 19, so 20 and -1 are the nearest numbers outside it on either
    // side.
    EXPECT_FALSE(LoadModel(-1, slot, textures, *device));
    EXPECT_TRUE(Logged("Model c. 20 je mimo rozsah 0 az 19."));
}

TEST_F(ModelLoad, ReloadTakesUpNewFilesOfLoadedSlotsOnly)
{
    WritePicture("Objects/object1.bmp", 8, 8);
    WritePicture("Objects/object6.bmp", 8, 8);
    WritePhases(1, 1);
    // Model 6 has its picture and phase file too, so it could be loaded; it must stay empty just
    // because nobody loaded it before the reload.
    WritePhases(6, 1);
    ModelSlots slots;
    ModelTextureTable textures;
    ASSERT_TRUE(LoadModel(1, slots[1], textures[1], *device));
    // Kept for its address alone. The reload releases this texture, so the pointer must not be
    // dereferenced afterwards.
    gfx::Texture* old = textures[1].main.get();
    device->SetTexture(0, old);
    // A new model file with two phases replaces the loaded one.
    WritePhases(1, 2);
    // With the .mdl gone, the reload has to convert the two phase files again.
    std::filesystem::remove("Objects/object1.mdl");
    ReloadModels(slots, textures, *device);
    EXPECT_TRUE(Logged("Prehravam modely..."));
    EXPECT_EQ(slots[1].phaseCount, 2);
    EXPECT_TRUE(textures[1].main);
    // The released texture is no longer set on the device.
    EXPECT_NE(device->GetTexture(0), old);
    // Slot 6 was never loaded and stays empty.
    EXPECT_FALSE(slots[6].loaded());
    EXPECT_FALSE(textures[6].main);
}

// What one LoadModel gave: the slot, the textures' sizes and top-level texels, the log rows.
struct LoadedModel {
    bool loaded = false;
    ModelSlot slot;
    std::vector<std::vector<uint8_t>> textures; // per texture: width, height and level 0
    std::string rows;
};

// A null texture gives an empty vector, which differs from the image of any real texture because
// that has at least four leading bytes.
std::vector<uint8_t> TextureImage(const gfx::Texture* texture)
{
    if (!texture)
        return {};
    const gfx::Texture::Desc& d = texture->desc();
    const auto texels = gfx::RecordingDevice::Contents(texture);
    // Each value is cut to one byte. The sizes used here, 8 to 64, survive that, but 256 would
    // turn into 0.
    std::vector<uint8_t> out = {uint8_t(d.width), uint8_t(d.height), uint8_t(d.levels), uint8_t(d.format)};
    out.insert(out.end(), texels.begin(), texels.end());
    return out;
}

class ModelCacheLoad : public ModelLoad {
protected:
    void SetUp() override
    {
        ModelLoad::SetUp();
        platform::UseManualClock(true, 1000); // rows of different loads carry the same time
    }
    void TearDown() override
    {
        // The clock setting is not part of the fixture, so it has to be turned off for tests that
        // run later in the same process.
        platform::UseManualClock(false);
        ModelLoad::TearDown();
    }

    // Loads model 7 into a new slot and new textures, so nothing carries over from an earlier call
    // except through `cache`. A null cache gives a plain load.
    LoadedModel Load(ModelCache* cache)
    {
        LoadedModel out;
        const std::size_t before = Log().size();
        ModelTextures textures;
        out.loaded = LoadModel(7, out.slot, textures, *device, cache);
        // Only the rows behind the old end of the log belong to this load.
        out.rows = Log().substr(before);
        // The texels are copied out here because the textures end with this function.
        out.textures = {TextureImage(textures.main.get()), TextureImage(textures.alternative.get())};
        return out;
    }

    // A load through `cache` against a load without one, both of the files as they are now.
    void ExpectAsFresh(ModelCache& cache, const char* step)
    {
        // Both loads run with no change to files or settings between them, so a difference can
        // come only from the cache.
        const LoadedModel fresh = Load(nullptr);
        const LoadedModel cached = Load(&cache);
        EXPECT_EQ(cached.loaded, fresh.loaded) << step;
        EXPECT_EQ(cached.rows, fresh.rows) << step;
        EXPECT_EQ(cached.textures, fresh.textures) << step;
        const ModelSlot &a = cached.slot, &b = fresh.slot;
        EXPECT_EQ(a.indices, b.indices) << step;
        EXPECT_EQ(a.phaseCount, b.phaseCount) << step;
        // Phases are compared byte for byte, the unused ones included. The size check comes first
        // so that memcmp does not read past a shorter vector.
        for (int p = 0; p < kMaxModelPhases; ++p)
            EXPECT_EQ(
                a.phases[p].size() == b.phases[p].size() &&
                    std::memcmp(a.phases[p].data(), b.phases[p].data(), a.phases[p].size() * sizeof(ModelVertex)) == 0,
                true)
                << step << " phase " << p;
        EXPECT_EQ(a.maxHorizontal, b.maxHorizontal) << step;
        EXPECT_EQ(a.maxHeight, b.maxHeight) << step;
        EXPECT_EQ(a.life, b.life) << step;
        EXPECT_EQ(a.vanish, b.vanish) << step;
        EXPECT_EQ(a.movementCount, b.movementCount) << step;
        EXPECT_EQ(a.movements, b.movements) << step;
        EXPECT_EQ(a.events, b.events) << step;
    }
};

TEST_F(ModelCacheLoad, LoadsThroughTheCacheGiveWhatFreshLoadsGive)
{
    WritePicture("Objects/object7.bmp", 32, 16);
    WritePicture("Objects/object7a.jpg", 8, 8);
    WritePhases(7, 2);
    ASSERT_TRUE(ConvertModel(7, false)); // before the loads, which would convert it only in the first
    // A movement of a phase the model lacks and a key beyond 3: rows of the parse and the checks.
    const std::string definitions = "Vyska 100 Rotace 0 Osy 0 Zivot 40 Zmizet 1\nPohyb a doba 100\n faze 5 doba 100\n"
                                    "x\nEvent nicnapraci\n pohyb 0 key 7 doba 10\nend\n";
    WriteText("Objects/object7.txt", definitions);
    // One cache serves the whole test, so each step meets what the earlier ones left in it.
    ModelCache cache;
    struct Step {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"first load", [] {}},
        {"files unchanged", [] {}},
        {"logging low: the kept rows go unwritten", [] { ::Setup().logging = 1; }},
        {"definitions changed while logging low",
         [&] { WriteText("Objects/object7.txt", definitions + "Pohyb b doba 50\n faze 1 doba 100\nx\n"); }},
        {"logging high: the detail rows kept at low written", [] { ::Setup().logging = 2; }},
        {"picture changed", [] { WritePicture("Objects/object7.bmp", 32, 16, 40); }},
        {"picture of another size", [] { WritePicture("Objects/object7.bmp", 64, 32); }},
        {"texture detail changed", [] { ::Setup().textureDetail = 2; }},
        {"alternative picture gone", [] { std::filesystem::remove("Objects/object7a.jpg"); }},
        {"definitions gone", [] { std::filesystem::remove("Objects/object7.txt"); }},
        {"definitions back as at first", [&] { WriteText("Objects/object7.txt", definitions); }},
    };
    // The changes add up, so the order of the steps matters: the definitions change while logging
    // is low, and only the next step raises it and asks for the detail rows of that parse.
    for (const Step& step : steps) {
        step.change();
        ExpectAsFresh(cache, step.name);
    }
    // Two equally empty results would also pass the comparisons. These checks show that the last
    // load really carried the definitions and their log rows.
    const LoadedModel last = Load(&cache);
    EXPECT_EQ(last.slot.life, 40);
    EXPECT_NE(last.rows.find("Nerealny KEY!!"), std::string::npos);
    EXPECT_NE(last.rows.find("Pohyb 0, celkova doba 100, fazi 1"), std::string::npos);
}

} // namespace
