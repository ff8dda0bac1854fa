// brezal_fuzz_seeds OUTDIR: writes seed inputs for the fuzz targets into OUTDIR/<target>/, made
// by the writers the tests use (the level fixtures, the model and font file encoders, the setup
// record). scripts/fuzz adds the files of the demo episode beside them.

#include "common/byte_writer.h"
#include "common/setup_record.h"
#include "fuzz/fuzz_play.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/grid_level.h"
#include "game/models/model_file.h"
#include "game/save/save_file.h"
#include "game/save/save_game.h"
#include "game/save/saved_game.h"
#include "game/ui/font.h"
#include "platform/key_codes.h"
#include "tests/objects/x_file_fixture.h"
#include "tests/world/level_fixture.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

std::filesystem::path out;

void Seed(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(out / target);
    std::ofstream f(out / target / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void Seed(const std::string& target, const std::string& name, const std::string& text)
{
    Seed(target, name, std::vector<uint8_t>(text.begin(), text.end()));
}

void LevelSeeds(const std::string& name, const LevelFixture& f)
{
    Seed("level", name, f.LevelBytes());
    Seed("lightmap", name, f.LightmapBytes());
    Seed("bsp", name, f.TreeBytes());
    if (f.pvs)
        Seed("pvs", name, *f.pvs);
    Seed("lights", name, f.LightBytes());
}

// Trees of one chain of nodes whose planes every point lies in front of: deeper than a leaf
// search goes (100 steps), and deeper than a tree may be at all (past 2048 levels).
void ChainTreeSeeds()
{
    for (int length : {150, 2100}) {
        LevelFixture f = TwoRoomsFixture();
        f.nodes.clear();
        for (int i = 0; i < length; ++i) {
            const bool last = i == length - 1;
            f.nodes.push_back(BspNode{uint8_t(last ? 1 : 0), last ? 0 : i + 1, -1, Plane{0, 0, 0, 1}});
        }
        Seed("bsp", "chain" + std::to_string(length), f.TreeBytes());
    }
}

std::vector<uint8_t> ModelBytes(int phases)
{
    ModelFileImage image;
    image.vertexCount = 3;
    image.indices = {0, 1, 2};
    for (int p = 0; p < phases; ++p)
        image.phases.push_back(
            {ModelVertex{0, 0, 0, 10, 0}, ModelVertex{50, 1, 0, 10, 2}, ModelVertex{0, 0, 1, 10, 4}});
    return EncodeModelFile(image);
}

// A mesh of every part the reader knows in the binary encoding: a template, the header, a frame
// with its matrix and a child frame, a mesh of a quad and a triangle with normals, texture
// coordinates and a material with its texture, and an object the reader skips.
std::vector<uint8_t> BinaryMesh(const char* header)
{
    BinaryX x(header);
    x.U16(31), x.Name("Vector"), x.Open(), x.Guid();
    for (const char* field : {"x", "y", "z"})
        x.U16(42), x.Name(field), x.U16(20);
    x.Close();
    x.Name("Header"), x.Open(), x.Ints({1, 0, 1}), x.Close();
    x.Name("Frame"), x.Name("Root"), x.Open();
    x.Name("FrameTransformMatrix"), x.Open(), x.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1}), x.Close();
    x.Name("Frame"), x.Name("Body"), x.Open();
    x.Name("FrameTransformMatrix"), x.Open(), x.Floats({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}), x.Close();
    x.Name("Mesh"), x.Name("Shape"), x.Open();
    x.Ints({5});
    x.Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 2, 1});
    x.Ints({2, 4, 0, 1, 2, 3, 3, 1, 4, 2});
    x.Name("MeshNormals"), x.Open(), x.Ints({2}), x.Floats({0, 0, 1, 0, 0.6f, 0.8f});
    x.Ints({2, 4, 0, 0, 0, 0, 3, 1, 1, 1}), x.Close();
    x.Name("MeshTextureCoords"), x.Open(), x.Ints({5}), x.Floats({0, 1, 1, 1, 1, 0, 0, 0, 0.5f, 0.5f}), x.Close();
    x.Name("MeshMaterialList"), x.Open(), x.Ints({1, 2, 0, 0});
    x.Name("Material"), x.Open(), x.Floats({1, 1, 1, 1, 8, 0, 0, 0, 0, 0, 0});
    x.Name("TextureFilename"), x.Open(), x.String("object1.bmp"), x.Close();
    x.Close(), x.Close(); // Material, MeshMaterialList
    x.Close();            // Mesh
    x.Close();            // Body
    x.Name("AnimationSet"), x.Open(), x.Ints({7}), x.Close();
    x.Close(); // Root
    return x.b;
}

// The .x seeds: a text mesh, the binary mesh with 32- and 64-bit floats, and the text and binary
// forms compressed, in one block and in blocks small enough that each refers back into the ones
// before it.
void XMeshSeeds()
{
    const std::string text =
        "xof 0303txt 0032\nFrame Root {\n FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, "
        "0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }\n Mesh {\n  4;\n  0.0;0.0;0.0;,\n  1.0;0.0;0.0;,\n  "
        "1.0;1.0;0.0;,\n  0.0;1.0;0.0;;\n  1;\n  4;0,1,2,3;;\n  MeshNormals { 1; 0.0;0.0;1.0;; 1; "
        "4;0,0,0,0;; }\n  MeshTextureCoords { 4; 0.0;0.0;, 1.0;0.0;, 1.0;1.0;, 0.0;1.0;; }\n }\n}\n";
    const std::vector<uint8_t> textFile(text.begin(), text.end());
    const std::vector<uint8_t> binary = BinaryMesh("xof 0303bin 0032");
    Seed("x_mesh", "triangle.x", textFile);
    Seed("x_mesh", "binary.x", binary);
    Seed("x_mesh", "binary64.x", BinaryMesh("xof 0303bin 0064"));
    Seed("x_mesh", "bzip.x", CompressX(binary, "bzip", 32768));
    Seed("x_mesh", "bzip_blocks.x", CompressX(binary, "bzip", 96));
    Seed("x_mesh", "tzip.x", CompressX(textFile, "tzip", 32768));
    Seed("x_mesh", "tzip_blocks.x", CompressX(textFile, "tzip", 64));
}

std::vector<uint8_t> FontBytes()
{
    FontMetrics m;
    m.glyphHeight = 15;
    for (int code = 0; code < 256; ++code) {
        m.glyphLeft[code] = (code % 16) * 16;
        m.glyphRight[code] = (code % 16) * 16 + 10;
        m.glyphTop[code] = (code / 16) * 16;
    }
    return FontFileBytes(m);
}

std::vector<uint8_t> WavBytes(uint16_t channels, uint16_t bits, uint32_t rate, uint32_t frames)
{
    const uint32_t block = channels * (bits / 8u);
    const uint32_t dataBytes = block * frames;
    ByteWriter w;
    auto tag = [&](const char* t) { w.bytes.insert(w.bytes.end(), t, t + 4); };
    tag("RIFF");
    w.Put(uint32_t(36 + dataBytes));
    tag("WAVE");
    tag("fmt ");
    w.Put(uint32_t(16));
    w.Put(uint16_t(1));
    w.Put(channels);
    w.Put(rate);
    w.Put(uint32_t(rate * block));
    w.Put(uint16_t(block));
    w.Put(bits);
    tag("data");
    w.Put(dataBytes);
    for (uint32_t i = 0; i < dataBytes; ++i)
        w.Put(uint8_t(i * 37));
    return std::move(w.bytes);
}

std::vector<uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A save of the fuzz engine's level after a short fight, as a whole file and as a body to seal.
void SavedGameSeeds()
{
    fuzz::BeginInput();
    fuzz::PlayEngine& play = fuzz::PlayEngine::Restart(fuzz::kGuardObjects);
    for (int frame = 0; frame < 60; ++frame) {
        platform::ScriptedFrame input;
        input.Key(dik::kUp).Move(frame % 10 == 0 ? 20 : 0, 0);
        if (frame % 4 == 0)
            input.Button(0);
        play.Step(input, 25);
    }
    auto saved = std::make_unique<SavedGame>();
    CaptureSavedGame(play.engine(), *saved);
    const std::vector<uint8_t> file = EncodeSavedGame(*saved);
    Seed("saved_game", "guards", file);
    std::vector<uint8_t> body{1};
    body.insert(body.end(), file.begin() + std::ptrdiff_t(kSaveHeaderBytes), file.end());
    Seed("saved_game", "guards_body", body);
    // A HUD message without its terminator, sealed so that it passes the checksum.
    auto unterminated = std::make_unique<SavedGame>(*saved);
    std::memset(unterminated->progress.hud.message, 'A', sizeof unterminated->progress.hud.message);
    Seed("saved_game", "unterminated_message", EncodeSavedGame(*unterminated));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brezal_fuzz_seeds OUTDIR\n");
        return 2;
    }
    out = std::filesystem::absolute(argv[1]);

    SavedGameSeeds();
    LevelSeeds("box_room", BoxRoomFixture());
    LevelSeeds("two_rooms", TwoRoomsFixture());
    LevelSeeds("grid", fuzz::GridFixture(8)); // the PVS target's own part: a 64 x 64 leaf table
    ChainTreeSeeds();

    Seed("model_file", "one_phase", ModelBytes(1));
    Seed("model_file", "three_phases", ModelBytes(3));

    XMeshSeeds();

    Seed("font", "grid.fnt", FontBytes());

    const auto record = SetupRecordBytes(DefaultSetupRecord());
    std::vector<uint8_t> setup(record.begin(), record.end());
    Seed("setup_game", "default", setup);
    std::vector<uint8_t> withPresets = setup;
    withPresets.insert(withPresets.end(), {1, 0, 0, 0});
    Seed("setup_dialog", "default", withPresets);
    Seed("setup_dialog", "record_only", setup);

    Seed("player_config", "written",
         std::string("# mine\nmouse_sensitivity = 1.5\nmouse_invert_y = yes\nkey_jump = Space, Shift\n"
                     "key_full_screen = Alt+Return\npad_fire = righttrigger, a\nunknown = 1\nbroken line\n"));
    Seed("scores", "ten", std::vector<uint8_t>{1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 255, 255});

    Seed("wav_sound", "mono8", WavBytes(1, 8, 11025, 64));
    Seed("wav_sound", "stereo16", WavBytes(2, 16, 22050, 64));

    // Placements for the fuzz models 0 ... 4 (fuzz_play.cpp) in the two-room level.
    Seed("level_objects", "guards", std::string(fuzz::kGuardObjects));
    Seed("level_objects", "limits",
         std::string("objekt 3\nkey 1 0 1\nend\nobjekt 25 1\nkey 1 0 1\nend\nobjekt 0 1\nend\nobjekt 0 1\n"
                     "key 1 0 1\nkey 2 0 2\nkey 3 0 3\nkey 4 0 4\nkey 5 0 5\nkey 6 0 6\nkey 7 0 7\nkey 8 0 8\n"
                     "key 9 0 9\nkey 10 0 10\nkey 11 0 11\nend\nefekt 255 0 0 0 1\nhello 12\n"));

    // Every console command with the arguments it knows, one per line.
    Seed("console_lines", "switches",
         std::string("lights off\nlights on\nweapon 3\nbodies off\npvs off\nhud off\nvormo\ntraxl\n"
                     "pocketfulsand\nfrustrum off\nbackface off\nupdatevb off\nfps on\nfastlock off\n"
                     "meshfastlock off\nfly on\nskybox off\nmesh off\nmesh on\nwireframe on\nbird on\nclear\n"));
    Seed("console_lines", "detail",
         std::string("music off\nsound off\neffects low\nmodels low\naddsigned2x off\nmultitexture off\n"
                     "mip off\nflares off\nresolution 800 600\ncolors 16\nfsaa 2\nvsync on\ntextures low\n"
                     "logging high\ndynamicvb off\ndynamicib off\nmodels high\ntextures high\n"));
    Seed("console_lines", "editing",
         std::string("model 0 1\nkey\nmodela 1 2\nkey\nmodel 19\nmodel -1\nimp\nsav\n"
                     "unknown command\na b c d e f g h i j\nresolution 99999999999 -5\n"));

    const std::filesystem::path scratch = out / "scratch";
    std::filesystem::create_directories(scratch);
    WriteBmpFile((scratch / "a.bmp").string(), 8, 4, Rgb{200, 10, 10});
    WriteJpgFile((scratch / "a.jpg").string(), 16, 8, Rgb{10, 200, 10});
    Seed("image", "small.bmp", FileBytes(scratch / "a.bmp"));
    Seed("image", "small.jpg", FileBytes(scratch / "a.jpg"));
    // A bitmap with the 12-byte OS/2 header: one 24-bit pixel, its row padded to four bytes.
    ByteWriter os2;
    os2.Put('B'), os2.Put('M'), os2.Put(uint32_t(30)), os2.Put(uint32_t(0)), os2.Put(uint32_t(26));
    os2.Put(uint32_t(12)), os2.Put(uint16_t(1)), os2.Put(uint16_t(1)), os2.Put(uint16_t(1)), os2.Put(uint16_t(24));
    os2.Put(uint8_t(10)), os2.Put(uint8_t(20)), os2.Put(uint8_t(30)), os2.Put(uint8_t(0));
    Seed("image", "os2.bmp", os2.bytes);
    Seed("image", "os2_cut.bmp", std::vector<uint8_t>(os2.bytes.begin(), os2.bytes.begin() + 22));
    std::filesystem::remove_all(scratch);
    return 0;
}
