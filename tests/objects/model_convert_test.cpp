/*
 * Converts small hand-made .x meshes to .mdl files and reads them back, comparing the stored
 * cylinder coordinates (height, radius, angle) with values worked out by hand. Each test writes
 * its phase files, and a definitions file where it matters, then calls ConvertModel and decodes
 * the result with ReadModelFile. Phase 0 decides the most: its box gives scale and centre, its
 * vertex count binds the later phases, and without it no file is written. Later phases are added
 * until one is missing or unusable, or until ten are stored.
 */
#include "game/models/model_convert.h"
#include "game/models/model_file.h"
#include "platform/xfile/x_text_writer.h"
#include "tests/objects/objects_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

namespace {

using Positions = std::vector<std::array<float, 3>>;

// Texture coordinates are made from the vertex number, so a mixed-up vertex order would show:
// vertex 3 gets 0.375 and 0.625. The lift goes into the part's transform and not into the
// positions, so a converter that ignored the transform would miss it.
void WritePhase(const std::string& path, const Positions& positions, std::vector<std::vector<uint32_t>> faces,
                float lift = 0)
{
    platform::XMeshPart part;
    part.name = "Body";
    // Row 3 of the matrix holds the translation, and its element 1 is the shift along y.
    part.transform.m[3][1] = lift;
    part.positions = positions;
    for (std::size_t i = 0; i < positions.size(); ++i)
        part.uvs.push_back({0.125f * float(i), 1 - 0.125f * float(i)});
    part.faces = std::move(faces);
    ASSERT_TRUE(platform::WriteXTextFile(path, {part}));
}

// Corners at (-1, 0, -1), (1, 0, -1), (0, 2, 1) and a vertex on the axis at height 1.
const Positions kBody = {{-1, 0, -1}, {1, 0, -1}, {0, 2, 1}, {0, 1, 0}};
// Reversing the winding swaps the last two corners of each face: 0 1 2 becomes 0 2 1, and 1 2 3
// becomes 1 3 2.
const std::vector<std::vector<uint32_t>> kFaces = {{0, 1, 2}, {1, 2, 3}};

class ModelConvert : public ObjectsTest {
protected:
    // Decodes the converted file and notes its size in fileSize for tests that check the layout. A
    // failed read is reported but does not stop the test, so the slot may come back empty.
    ModelSlot Converted(int n, bool low = false)
    {
        ModelSlot slot;
        std::string error;
        // Position 7 is the separator right after "Objects"; it is replaced by a slash so that the
        // path also opens where a backslash does not separate folders.
        std::vector<uint8_t> bytes = ReadBinaryFile(ModelFileName(n, low).replace(7, 1, "/"));
        EXPECT_TRUE(ReadModelFile(bytes, slot, error)) << error;
        fileSize = bytes.size();
        return slot;
    }
    std::size_t fileSize = 0;
};

TEST_F(ModelConvert, OnePhaseStandsOnItsAxisScaledToItsHeightWithReversedWinding)
{
    WriteText("Objects/object3.txt", "Vyska 300 Rotace 0 Osy 0 Zivot 50 Zmizet 0\n");
    WritePhase("Objects/object30.x", kBody, kFaces);
    ASSERT_TRUE(ConvertModel(3, false));
    ModelSlot slot = Converted(3);
    // 4 bytes of counts, 6 indices of 2 bytes and 4 vertices of 20 bytes make 96.
    EXPECT_EQ(fileSize, 4u + 6 * 2 + 4 * 20); // exactly one phase
    EXPECT_EQ(slot.phaseCount, 1);
    EXPECT_EQ(slot.indices, (std::vector<uint16_t>{0, 2, 1, 1, 3, 2}));
    const auto& v = slot.phases[0];
    // s = 300 / 2: heights 0 ... 300, horizontal positions centred on the box.
    EXPECT_FLOAT_EQ(v[0].height, 0);
    EXPECT_FLOAT_EQ(v[2].height, 300);
    EXPECT_FLOAT_EQ(v[0].radius, 150 * std::sqrt(2.0f));
    // Vertex 0 has z / r = -1 / sqrt(2), whose arcsine is -pi/4, and pi minus that gives pi +
    // pi/4. Vertex 1 has the same z but a positive x, so it keeps -pi/4.
    EXPECT_NEAR(v[0].angle, 3.14159265 + 3.14159265 / 4, 1e-5); // x <= 0: pi - asin(z / r)
    EXPECT_NEAR(v[1].angle, -3.14159265 / 4, 1e-6);             // x > 0: asin(z / r)
    EXPECT_NEAR(v[2].angle, 3.14159265 / 2, 1e-6);              // x = 0 counts as x <= 0
    // On the axis: radius 0 and angle 0.
    EXPECT_FLOAT_EQ(v[3].radius, 0);
    // Here z / r would be 0 / 0, so the angle has to be set without the division.
    EXPECT_FLOAT_EQ(v[3].angle, 0);
    EXPECT_FLOAT_EQ(v[3].height, 150);
    // Texture coordinates as the .x vertex has them.
    EXPECT_FLOAT_EQ(v[3].u, 0.375f);
    EXPECT_FLOAT_EQ(v[3].v, 0.625f);
    EXPECT_TRUE(Logged("Prevadim model 3 z formatu .x na .mdl..."));
    EXPECT_TRUE(Logged("Zapisuju VB 0. faze"));
    EXPECT_TRUE(Logged("VB zapsan."));
}

TEST_F(ModelConvert, TurnFromTheHeaderIsAddedToEveryAngle)
{
    // No definitions file exists yet, so this first conversion gives the angles without a turn and
    // also shows the default height.
    WritePhase("Objects/object30.x", kBody, kFaces);
    ASSERT_TRUE(ConvertModel(3, false));
    ModelSlot straight = Converted(3);
    WriteText("Objects/object3.txt", "Vyska 150 Rotace 90 Osy 0\n");
    // Removing the old result makes sure that the angles read next come from the second
    // conversion.
    std::filesystem::remove("Objects/object3.mdl");
    ASSERT_TRUE(ConvertModel(3, false));
    ModelSlot turned = Converted(3);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(turned.phases[0][i].angle, float(straight.phases[0][i].angle + 90 * 2 * 0.00872664625)) << i;
    // The vertex on the axis: angle 0 plus the turn.
    EXPECT_FLOAT_EQ(turned.phases[0][3].angle, float(90 * 2 * 0.00872664625));
    // Without a definitions file the height is 150.
    EXPECT_FLOAT_EQ(straight.phases[0][2].height, 150);
    // Any 32-bit turn is doubled without wrapping around.
    for (int32_t turn : {INT32_MAX, INT32_MIN}) {
        // Twice INT32_MAX is 4294967294, which no longer fits in 32 signed bits, so the doubling
        // has to happen in a wider type.
        WriteText("Objects/object3.txt", "Vyska 150 Rotace " + std::to_string(turn) + " Osy 0\n");
        std::filesystem::remove("Objects/object3.mdl");
        ASSERT_TRUE(ConvertModel(3, false)) << turn;
        EXPECT_FLOAT_EQ(Converted(3).phases[0][3].angle, float(double(turn) * 2 * 0.00872664625)) << turn;
    }
}

TEST_F(ModelConvert, AxesSwitchTakesMinusZAsUp)
{
    // The extent along z is 10, so height 100 gives a scale of 10. Taking y as up would give an
    // extent of 1 and a scale of 100, and the heights below would not match.
    WriteText("Objects/object4.txt", "Vyska 100 Rotace 0 Osy 1\n");
    // Ten units deep along z, one along y.
    WritePhase("Objects/object40.x", {{0, 0, 0}, {1, 1, -10}, {-1, 0, -10}}, {{0, 1, 2}});
    ASSERT_TRUE(ConvertModel(4, false));
    ModelSlot slot = Converted(4);
    // Up is -z: the vertices at z = -10 are on top, the height extent is the z extent.
    EXPECT_FLOAT_EQ(slot.phases[0][0].height, 0);
    EXPECT_FLOAT_EQ(slot.phases[0][1].height, 100);
    EXPECT_FLOAT_EQ(slot.phases[0][2].height, 100);
    // Depth is y: vertex 1 lies at +5 units of depth (scale 10), x at +10.
    EXPECT_FLOAT_EQ(slot.phases[0][1].radius, std::sqrt(100.0f + 25.0f));
}

TEST_F(ModelConvert, LaterPhasesUseTheBoxOfPhaseZero)
{
    WritePhase("Objects/object50.x", kBody, kFaces);
    WritePhase("Objects/object51.x", kBody, kFaces, 1); // one unit higher
    ASSERT_TRUE(ConvertModel(5, false));
    ModelSlot slot = Converted(5);
    ASSERT_EQ(slot.phaseCount, 2);
    for (int i = 0; i < 4; ++i) {
        // The scale is 150 / 2 = 75, so one unit of lift becomes 75. If each phase were fitted to
        // its own box, the lift would vanish and both phases would have equal heights.
        EXPECT_FLOAT_EQ(slot.phases[1][i].height, slot.phases[0][i].height + 75) << i;
        EXPECT_FLOAT_EQ(slot.phases[1][i].radius, slot.phases[0][i].radius) << i;
    }
}

// Whatever ends the list, the phases before it are kept and the conversion still succeeds.
TEST_F(ModelConvert, PhasesStopAtTheFirstMissingShortOrBrokenFileAndAtTen)
{
    struct Case {
        const char* name;
        int phaseFiles;
        const char* laterPhase; // content of phase 2, "" for a proper mesh
        int phases;
        const char* logged;
    } cases[] = {
        {"gap", 2, nullptr, 2, "VB zapsan."},
        {"fewer vertices", 4, "short", 2, "Faze 2 modelu 1 ma 3 vertexu, faze 0 jich ma 4."},
        {"broken phase file", 4, "broken", 2, "Chyba pri nahravani modelu Objects\\object12.x."},
        {"eleven phase files", 11, "", 10, "Zapisuju VB 9. faze"},
    };
    for (const Case& c : cases) {
        // Starts each case with an empty folder, so that neither phase files nor a converted model
        // from the case before can affect the count.
        std::filesystem::remove_all("Objects");
        std::filesystem::create_directory("Objects");
        // File 2 is the one that varies. In the short and broken cases a proper file 3 follows it,
        // so a count of 2 shows that phases after a bad one are not picked up.
        for (int j = 0; j < c.phaseFiles; ++j) {
            std::string path = "Objects/object1" + std::to_string(j) + ".x";
            if (j == 2 && c.laterPhase && std::string(c.laterPhase) == "short")
                WritePhase(path, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
            else if (j == 2 && c.laterPhase && std::string(c.laterPhase) == "broken")
                WriteText(path, "xof 0303txt 0032\nMesh M { 4; 0;0;0;");
            else if (j != 2 || c.laterPhase)
                WritePhase(path, kBody, kFaces, float(j));
        }
        ASSERT_TRUE(ConvertModel(1, false)) << c.name;
        EXPECT_EQ(Converted(1).phaseCount, c.phases) << c.name;
        EXPECT_TRUE(Logged(c.logged)) << c.name;
        // Phases count from 0, so the tenth is number 9 and a message for number 10 would mean the
        // limit was passed.
        EXPECT_FALSE(Logged("Zapisuju VB 10. faze")) << c.name;
    }
}

TEST_F(ModelConvert, NoFileIsWrittenWhenPhaseZeroCannotBeUsed)
{
    struct Case {
        const char* name;
        // Puts the case's phase 0 file in place; for the missing case it does nothing.
        std::function<void()> prepare;
        const char* logged;
    } cases[] = {
        {"missing", [] {}, "Chyba pri nahravani modelu Objects\\object70.x."},
        {"broken", [] { WriteText("Objects/object70.x", "xof 0303txt 0032\nFrame {"); },
         "Chyba pri nahravani modelu Objects\\object70.x."},
        {"flat",
         [] {
             // All three vertices have y = 0. The scale is the wanted height divided by the mesh
             // height, so a flat mesh would mean dividing by zero.
             WritePhase("Objects/object70.x", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2}});
         },
         "Model 7 ma nulovou vysku, nelze ho prevest."},
    };
    for (const Case& c : cases) {
        // The file from the case before must go, or a case that writes none would find it.
        std::filesystem::remove("Objects/object70.x");
        c.prepare();
        EXPECT_FALSE(ConvertModel(7, false)) << c.name;
        EXPECT_FALSE(std::filesystem::exists("Objects/object7.mdl")) << c.name;
        EXPECT_TRUE(Logged(c.logged)) << c.name;
    }
}

TEST_F(ModelConvert, LowDetailReadsAndWritesTheObjectlNames)
{
    // The low detail mesh has one triangle and the full one two, so the index count tells which
    // source was read: 3 for low detail, 6 for full.
    WritePhase("Objects/objectl60.x", kBody, {{0, 1, 2}});
    WritePhase("Objects/object60.x", kBody, kFaces);
    ASSERT_TRUE(ConvertModel(6, true));
    // Both source files exist, yet low detail conversion must not create the model under the full
    // detail name.
    EXPECT_FALSE(std::filesystem::exists("Objects/object6.mdl"));
    EXPECT_EQ(Converted(6, true).indexCount, 3);
}

} // namespace
