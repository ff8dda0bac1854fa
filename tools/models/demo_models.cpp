/*
 * Builds small models out of boxes and cylinders and writes them, with textures and definition
 * texts, into the Objects directory. Models() is the table that drives the work: an entry's index
 * is its model number, and it holds a phase count, a builder and a palette. WriteDemoModels calls
 * the builder for each phase at two levels of detail, then checks and copies the definitions text
 * and renders the palette into a bitmap. Soldier and Trader pick a Pose and hand it to Figure,
 * while Robot places its own parts. The first failure ends the run and leaves earlier files in
 * place.
 */
#include "tools/models/demo_models.h"

#include "common/atomic_file.h"
#include "tools/content/content_text.h"
#include "tools/models/model_solids.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

using platform::XMeshPart;
using Parts = std::vector<XMeshPart>;

// Texture cells of every model's picture.
enum Cell { kSkin = 0, kCloth = 1, kDark = 2, kMetal = 3, kAccent = 4, kRed = 5, kWhite = 6, kWood = 7 };

XMeshPart Placed(XMeshPart part, const Mat4& m)
{
    part.transform = m;
    return part;
}

// Joint angles of a figure, in degrees; positive limb angles swing forward (+x, the facing),
// a positive body angle leans the whole figure back about its feet.
struct Pose {
    // The pose tables fill these fields by position: body, left leg, right leg, left arm, right
    // arm, head, lift. A new field belongs at the end.
    float body = 0;
    float leftLeg = 0, rightLeg = 0;
    float leftArm = 0, rightArm = 0;
    float head = 0; // turn about the vertical axis
    float lift = 0;
};

// With all angles zero the figure stands on y = 0 and its head ends at 1.8.
Parts Figure(const Pose& p, int segments, int cloth, bool gun, bool hat)
{
    // The lift comes after the rotation, so it raises a leaning figure straight up, not along its
    // tilted axis.
    Mat4 body = RotationZ(p.body) * Translation(0, p.lift, 0);
    // Matrices apply left to right. A limb is modelled hanging from its joint at the origin,
    // swings there, moves to the joint's place and then follows the body; moving it first would
    // swing it about the feet. At 90 degrees an arm that hung 0.62 down points 0.62 towards +x.
    auto limb = [&](float angle, float y, float z) { return RotationZ(angle) * Translation(0, y, z) * body; };
    Parts parts = {
        Placed(Box("LegL", {-0.08f, -0.9f, -0.08f}, {0.08f, 0, 0.08f}, kDark), limb(p.leftLeg, 0.9f, 0.12f)),
        Placed(Box("LegR", {-0.08f, -0.9f, -0.08f}, {0.08f, 0, 0.08f}, kDark), limb(p.rightLeg, 0.9f, -0.12f)),
        Placed(Box("Torso", {-0.14f, 0.9f, -0.25f}, {0.14f, 1.5f, 0.25f}, cloth), body),
        Placed(Cylinder("Head", 0.12f, 1.52f, 1.8f, segments, kSkin), RotationY(p.head) * body),
        Placed(Box("ArmL", {-0.06f, -0.62f, -0.06f}, {0.06f, 0, 0.06f}, cloth), limb(p.leftArm, 1.46f, 0.32f)),
        Placed(Box("ArmR", {-0.06f, -0.62f, -0.06f}, {0.06f, 0, 0.06f}, cloth), limb(p.rightArm, 1.46f, -0.32f)),
    };
    // The gun takes the right arm's matrix and so follows its swing. It starts 0.5 down the arm,
    // overlapping the arm's end at 0.62, and reaches on to 1.0.
    if (gun)
        parts.push_back(Placed(Box("Gun", {-0.05f, -1.0f, -0.04f}, {0.05f, -0.5f, 0.04f}, kMetal),
                               limb(p.rightArm, 1.46f, -0.32f)));
    if (hat) {
        // The brim spans 1.78 to 1.81, overlapping both the head's top at 1.8 and the crown's
        // base, so no gap opens between them.
        parts.push_back(Placed(Cylinder("Brim", 0.22f, 1.78f, 1.81f, segments, kAccent), body));
        parts.push_back(Placed(Cylinder("Crown", 0.13f, 1.8f, 1.96f, segments, kAccent), body));
    }
    return parts;
}

// Soldier phases: stand, walk A, walk B, aim, shoot, hit, falling, lying.
Parts Soldier(int phase, int segments)
{
    // The phase indexes this table directly, so it must stay within 0 to 7. The last row leans 88
    // degrees back, and its lift of 0.14 makes up for the torso's half depth of 0.14, which would
    // otherwise sink below the ground.
    static const Pose poses[] = {
        {0, 0, 0, 0, 10, 0, 0},       {0, 25, -25, -20, 20, 0, 0},     {0, -25, 25, 20, -20, 0, 0},
        {0, 0, 0, 70, 90, 0, 0},      {4, 0, 0, 75, 105, 0, 0},        {14, 10, 10, -30, -25, 0, 0},
        {50, 20, 15, -60, -40, 0, 0}, {88, 10, 5, -80, -70, 0, 0.14f},
    };
    return Figure(poses[phase], segments, kCloth, true, false);
}

// Guard robot phases: stand, walk A, walk B, aim, shoot, hit.
Parts Robot(int phase, int segments)
{
    // Rows for phases 0 to 5. Aiming holds both arms level at 90; shooting adds 10 to the arms and
    // 6 to the body, so the cannons point 16 degrees above level.
    static const Pose poses[] = {
        {0, 0, 0, 0, 0, 0, 0},   {0, 18, -18, 0, 0, 0, 0},  {0, -18, 18, 0, 0, 0, 0},
        {0, 0, 0, 90, 90, 0, 0}, {6, 0, 0, 100, 100, 0, 0}, {10, 5, 5, 60, 60, 0, 0},
    };
    const Pose& p = poses[phase];
    Mat4 body = RotationZ(p.body);
    // Same joint order as in Figure. The hips sit at 0.85 to match the leg length, which keeps the
    // feet on y = 0.
    auto limb = [&](float angle, float y, float z) { return RotationZ(angle) * Translation(0, y, z) * body; };
    return {
        Placed(Box("LegL", {-0.14f, -0.85f, -0.12f}, {0.14f, 0, 0.12f}, kDark), limb(p.leftLeg, 0.85f, 0.24f)),
        Placed(Box("LegR", {-0.14f, -0.85f, -0.12f}, {0.14f, 0, 0.12f}, kDark), limb(p.rightLeg, 0.85f, -0.24f)),
        Placed(Cylinder("Torso", 0.42f, 0.8f, 1.6f, segments, kMetal), body),
        Placed(Box("Sensor", {-0.1f, 1.6f, -0.22f}, {0.3f, 1.85f, 0.22f}, kRed), body),
        Placed(Cylinder("CannonL", 0.09f, -0.75f, 0, segments, kDark), limb(p.leftArm, 1.45f, 0.52f)),
        Placed(Cylinder("CannonR", 0.09f, -0.75f, 0, segments, kDark), limb(p.rightArm, 1.45f, -0.52f)),
    };
}

// Trader phases: stand, looking aside, gesturing.
Parts Trader(int phase, int segments)
{
    // The second row differs from the first by the head's turn alone; in the third the right arm
    // rises to 125, which is 35 degrees above level.
    static const Pose poses[] = {{0, 0, 0, 5, 5, 0, 0}, {0, 0, 0, 5, 5, 35, 0}, {0, 0, 0, 10, 125, 0, 0}};
    return Figure(poses[phase], segments, kCloth, false, true);
}

// Health pick-up phases: resting and raised.
Parts Medkit(int phase, int)
{
    // One matrix for all three parts keeps the cross on the case, whose top at 0.22 is where the
    // bars begin.
    Mat4 lift = Translation(0, phase ? 0.08f : 0, 0);
    return {
        Placed(Box("Case", {-0.2f, 0, -0.15f}, {0.2f, 0.22f, 0.15f}, kWhite), lift),
        Placed(Box("CrossA", {-0.12f, 0.22f, -0.035f}, {0.12f, 0.24f, 0.035f}, kRed), lift),
        Placed(Box("CrossB", {-0.035f, 0.22f, -0.12f}, {0.035f, 0.24f, 0.12f}, kRed), lift),
    };
}

// The rings' radius of 0.31 against the body's 0.3 makes them stand out instead of sharing its
// surface.
Parts Barrel(int, int segments)
{
    return {
        Cylinder("Body", 0.3f, 0, 0.9f, segments, kWood),
        Cylinder("RingLow", 0.31f, 0.15f, 0.2f, segments, kMetal),
        Cylinder("RingHigh", 0.31f, 0.7f, 0.75f, segments, kMetal),
    };
}

// Half widths step from 0.5 (body) through 0.51 (band) to 0.52 (base and lid), and the body's ends
// are buried in the base and lid, so overlapping boxes do not compete for the same plane.
Parts Crate(int, int)
{
    return {
        Box("Body", {-0.5f, 0.02f, -0.5f}, {0.5f, 0.98f, 0.5f}, kWood),
        Box("Base", {-0.52f, 0, -0.52f}, {0.52f, 0.1f, 0.52f}, kDark),
        Box("Lid", {-0.52f, 0.9f, -0.52f}, {0.52f, 1.0f, 0.52f}, kDark),
        Box("BandA", {-0.51f, 0.45f, -0.51f}, {0.51f, 0.55f, 0.51f}, kMetal),
    };
}

struct DemoModel {
    // Phases run from 0 to one less than this. A count above the number of rows in the builder's
    // pose table would read past its end.
    int phases;
    std::function<Parts(int phase, int segments)> build;
    // Colours of the texture cells (0xRRGGBB), in Cell order.
    std::array<uint32_t, 8> palette;
};

// The order is the numbering: inserting an entry renumbers those after it and separates them from
// their definitions files. Entries that share a builder, such as 0 and 5, have the same shape and
// differ in texture.
std::vector<DemoModel> Models()
{
    return {
        {8, Soldier, {0xC8A080, 0x4B5A32, 0x2A2A22, 0x6E6E74, 0x8A7A3A, 0xA02020, 0xE0E0E0, 0x7A5230}},
        {6, Robot, {0xC8A080, 0x505A6A, 0x30343C, 0x8A96A8, 0xD0A020, 0xE03020, 0xE0E0E0, 0x7A5230}},
        {3, Trader, {0xD2A882, 0x7A3A2A, 0x3A2A1E, 0x6E6E74, 0x5A4A2A, 0xA02020, 0xE0E0E0, 0x7A5230}},
        {2, Medkit, {0xC8A080, 0x4B5A32, 0x2A2A22, 0x6E6E74, 0x8A7A3A, 0xD01818, 0xF0F0EC, 0x7A5230}},
        {1, Barrel, {0xC8A080, 0x4B5A32, 0x2A2A22, 0x5A5E64, 0x8A7A3A, 0xA02020, 0xE0E0E0, 0x7A4A26}},
        {8, Soldier, {0xC09070, 0x2E3034, 0x141416, 0x5A5A60, 0xB02820, 0xA02020, 0xE0E0E0, 0x7A5230}},
        {6, Robot, {0xC8A080, 0x5A1E1A, 0x1C1C20, 0x6A2A24, 0xF0C020, 0xFF4010, 0xE0E0E0, 0x7A5230}},
        {1, Crate, {0xC8A080, 0x4B5A32, 0x3A3028, 0x6E7076, 0x8A7A3A, 0xA02020, 0xE0E0E0, 0x9A6A3A}},
        {2, Medkit, {0xC8A080, 0x4B5A32, 0x2A2A22, 0x6E6E74, 0x8A7A3A, 0x20A040, 0xF0F0EC, 0x7A5230}},
    };
}

// A definitions file starts with its header line, which the game reads before any word.
bool ReadDefinitions(const std::string& path, std::string& text, std::string& error)
{
    if (!ReadCheckedContentText(path, {{{"Pohyb"}, "konec"}, {{"Event"}, "end"}}, text, error))
        return false;
    // Six characters are compared, the space included, so an empty text fails, and so does a
    // longer word that merely begins with Vyska.
    if (text.compare(0, 6, "Vyska ") != 0) {
        error = path + ":1: the file must start with its header line 'Vyska ... Zmizet ...'";
        return false;
    }
    return true;
}

// The size is passed explicitly because picture bytes may contain zeros. The message is printed
// here, so callers only have to return.
bool Write(const std::filesystem::path& path, const std::string& bytes)
{
    if (WriteFileAtomically(path.string(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
        return true;
    std::fprintf(stderr, "brezal-tool models: cannot write %s\n", path.string().c_str());
    return false;
}

} // namespace

bool WriteDemoModels(const std::string& contentDir, const std::string& dataDir)
{
    std::filesystem::path objects = std::filesystem::path(dataDir) / "Objects";
    std::error_code ec;
    // With the error_code overload a failure here does not throw, and a directory that already
    // exists is no error, so the command can be repeated.
    std::filesystem::create_directories(objects, ec);
    std::vector<DemoModel> models = Models();
    for (int n = 0; n < int(models.size()); ++n) {
        const DemoModel& m = models[std::size_t(n)];
        for (int phase = 0; phase < m.phases; ++phase) {
            for (bool low : {false, true}) {
                // Model 5, phase 3 gives object53.x and objectl53.x. The numbers have no
                // separator, so both must stay single digits: object110.x could mean model 1 phase
                // 10 or model 11 phase 0.
                std::string name =
                    std::string(low ? "objectl" : "object") + std::to_string(n) + std::to_string(phase) + ".x";
                // Low detail halves the sides of the cylinders from 12 to 6; models made of boxes
                // alone get the same parts in both files.
                if (!Write(objects / name, platform::XTextFile(m.build(phase, low ? 6 : 12))))
                    return false;
            }
        }
        const std::string definitions = "object" + std::to_string(n) + ".txt";
        std::string text, error;
        // Checked before the picture and definitions are written, so a rejected text never reaches
        // Objects.
        if (!ReadDefinitions((std::filesystem::path(contentDir) / "models" / definitions).string(), text, error)) {
            std::fprintf(stderr, "brezal-tool models: %s\n", error.c_str());
            return false;
        }
        // The model number as seed gives each model its own grain, even where palette colours are
        // equal.
        std::vector<uint8_t> picture = CellPicture(m.palette, n);
        if (!Write(objects / ("object" + std::to_string(n) + ".bmp"), std::string(picture.begin(), picture.end())) ||
            !Write(objects / definitions, text))
            return false;
    }
    return true;
}
