#include "tools/models/demo_models.h"

#include "common/atomic_file.h"
#include "platform/image/image.h"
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
    float body = 0;
    float leftLeg = 0, rightLeg = 0;
    float leftArm = 0, rightArm = 0;
    float head = 0; // turn about the vertical axis
    float lift = 0;
};

Parts Figure(const Pose& p, int segments, int cloth, bool gun, bool hat)
{
    Mat4 body = RotationZ(p.body) * Translation(0, p.lift, 0);
    auto limb = [&](float angle, float y, float z) { return RotationZ(angle) * Translation(0, y, z) * body; };
    Parts parts = {
        Placed(Box("LegL", {-0.08f, -0.9f, -0.08f}, {0.08f, 0, 0.08f}, kDark), limb(p.leftLeg, 0.9f, 0.12f)),
        Placed(Box("LegR", {-0.08f, -0.9f, -0.08f}, {0.08f, 0, 0.08f}, kDark), limb(p.rightLeg, 0.9f, -0.12f)),
        Placed(Box("Torso", {-0.14f, 0.9f, -0.25f}, {0.14f, 1.5f, 0.25f}, cloth), body),
        Placed(Cylinder("Head", 0.12f, 1.52f, 1.8f, segments, kSkin), RotationY(p.head) * body),
        Placed(Box("ArmL", {-0.06f, -0.62f, -0.06f}, {0.06f, 0, 0.06f}, cloth), limb(p.leftArm, 1.46f, 0.32f)),
        Placed(Box("ArmR", {-0.06f, -0.62f, -0.06f}, {0.06f, 0, 0.06f}, cloth), limb(p.rightArm, 1.46f, -0.32f)),
    };
    if (gun)
        parts.push_back(Placed(Box("Gun", {-0.05f, -1.0f, -0.04f}, {0.05f, -0.5f, 0.04f}, kMetal),
                               limb(p.rightArm, 1.46f, -0.32f)));
    if (hat) {
        parts.push_back(Placed(Cylinder("Brim", 0.22f, 1.78f, 1.81f, segments, kAccent), body));
        parts.push_back(Placed(Cylinder("Crown", 0.13f, 1.8f, 1.96f, segments, kAccent), body));
    }
    return parts;
}

// Soldier phases: stand, walk A, walk B, aim, shoot, hit, falling, lying.
Parts Soldier(int phase, int segments)
{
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
    static const Pose poses[] = {
        {0, 0, 0, 0, 0, 0, 0},   {0, 18, -18, 0, 0, 0, 0},  {0, -18, 18, 0, 0, 0, 0},
        {0, 0, 0, 90, 90, 0, 0}, {6, 0, 0, 100, 100, 0, 0}, {10, 5, 5, 60, 60, 0, 0},
    };
    const Pose& p = poses[phase];
    Mat4 body = RotationZ(p.body);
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
    static const Pose poses[] = {{0, 0, 0, 5, 5, 0, 0}, {0, 0, 0, 5, 5, 35, 0}, {0, 0, 0, 10, 125, 0, 0}};
    return Figure(poses[phase], segments, kCloth, false, true);
}

// Health pick-up phases: resting and raised.
Parts Medkit(int phase, int)
{
    Mat4 lift = Translation(0, phase ? 0.08f : 0, 0);
    return {
        Placed(Box("Case", {-0.2f, 0, -0.15f}, {0.2f, 0.22f, 0.15f}, kWhite), lift),
        Placed(Box("CrossA", {-0.12f, 0.22f, -0.035f}, {0.12f, 0.24f, 0.035f}, kRed), lift),
        Placed(Box("CrossB", {-0.035f, 0.22f, -0.12f}, {0.035f, 0.24f, 0.12f}, kRed), lift),
    };
}

Parts Barrel(int, int segments)
{
    return {
        Cylinder("Body", 0.3f, 0, 0.9f, segments, kWood),
        Cylinder("RingLow", 0.31f, 0.15f, 0.2f, segments, kMetal),
        Cylinder("RingHigh", 0.31f, 0.7f, 0.75f, segments, kMetal),
    };
}

struct DemoModel {
    int phases;
    std::function<Parts(int phase, int segments)> build;
    // Colours of the texture cells (0xRRGGBB), in Cell order.
    std::array<uint32_t, 8> palette;
    const char* definitions;
};

const char* kSoldierDefinitions = R"(Vyska 175 Rotace 0 Osy 0 Zivot 60 Zmizet 2
Pohyb stoj doba 1000
  faze 0 doba 100
konec
Pohyb chuze doba 900
  faze 1 doba 25
  faze 0 doba 25
  faze 2 doba 25
  faze 0 doba 25
konec
Pohyb miri doba 500
  faze 3 doba 100
konec
Pohyb strelba doba 300
  faze 4 doba 40
  faze 3 doba 60
konec
Pohyb zasah doba 500
  faze 5 doba 40
  faze 0 doba 60
konec
Pohyb smrt doba 900
  faze 0 doba 1
  faze 6 doba 49
  faze 7 doba 50
konec
Pohyb mrtvy doba 1000
  faze 7 doba 100
konec

Event nicnapraci
  pohyb 1 key next otoceni next rychlost 9
  pohyb 0 doba 2000
end

Event vidihrace
  pohyb 2 otoceni hrac doba 500
  pohyb 3 efekt 0 doba 300
  pohyb 2 otoceni hrac doba 700
  pohyb 3 efekt 0 doba 300
  pohyb 2 doba 600
end

Event ostrazitost
  pohyb 1 key hrac otoceni keyhrac rychlost 7
  pohyb 2 otoceni hrac doba 900
end

Event zasazenhracem
  pohyb 4 doba 500
  pohyb 2 otoceni hrac doba 300
  pohyb 3 efekt 0 doba 300
end

Event umira
  pohyb 5 doba 900
  pohyb 6 doba 20000
end
)";

const char* kRobotDefinitions = R"(Vyska 210 Rotace 0 Osy 0 Zivot 150 Zmizet 1
Pohyb stoj doba 1000
  faze 0 doba 100
konec
Pohyb chuze doba 1400
  faze 1 doba 25
  faze 0 doba 25
  faze 2 doba 25
  faze 0 doba 25
konec
Pohyb miri doba 500
  faze 3 doba 100
konec
Pohyb strelba doba 400
  faze 4 doba 40
  faze 3 doba 60
konec
Pohyb zasah doba 400
  faze 5 doba 50
  faze 3 doba 50
konec

Event nicnapraci
  pohyb 1 key next otoceni next rychlost 14
  pohyb 0 otoceni 90 doba 1200
  pohyb 0 otoceni -90 doba 1200
end

Event vidihrace
  pohyb 2 otoceni hrac doba 800
  pohyb 3 efekt 1 doba 400
  pohyb 3 efekt 1 doba 400
  pohyb 2 otoceni hrac doba 900
end

Event ostrazitost
  pohyb 1 key hrac otoceni keyhrac maxvzd 300 rychlost 12
  pohyb 2 otoceni hrac doba 1000
end

Event zasazenhracem
  pohyb 4 doba 400
  pohyb 3 otoceni hrac efekt 1 doba 400
end

Event umira
  efekt 2 doba 100
end
)";

const char* kTraderDefinitions = R"(Vyska 170 Rotace 0 Osy 0 Zivot 100 Zmizet 0
Pohyb stoj doba 1000
  faze 0 doba 100
konec
Pohyb rozhlizeni doba 4000
  faze 0 doba 50
  faze 1 doba 50
konec
Pohyb mluveni doba 1200
  faze 2 doba 50
  faze 0 doba 50
konec

Event nicnapraci
  pohyb 1 doba 4000
  pohyb 0 otoceni 40 doba 1500
  pohyb 0 otoceni -40 doba 1500
end

Event blizkohrace
  pohyb 2 otoceni hrac doba 800
  pohyb 0 doba 1500
end

Event rozhovor
  pohyb 2 otoceni hrac doba 900
  pohyb 2 doba 2400
end

Event zasazenhracem
  pohyb 0 otoceni 25 doba 300
  pohyb 0 otoceni hrac doba 500
end
)";

const char* kMedkitDefinitions = R"(Vyska 28 Rotace 0 Osy 0 Zivot 1 Zmizet 3
Pohyb vznaseni doba 2000
  faze 0 doba 50
  faze 1 doba 50
konec

Event nicnapraci
  pohyb 0 otoceni 180 doba 2000
end

Event sebral
  efekt 3 doba 100
end
)";

const char* kBarrelDefinitions = "Vyska 95 Rotace 0 Osy 0 Zivot 1000 Zmizet 0\n";

// Options name the dialogues that may follow (0: the conversation ends); "Postava" 1 is the
// trader speaking, 0 the player's answer.
const char* kDialogue =
    R"(0 Zdravim te, poutniku. *line Za branou hlidkuji vojaci a stroj strazce. *line Co potrebujes? Postava 1 moznosti 1 2 0 0 0
1 Kudy se dostanu dal? Postava 0 moznosti 3 0 0 0 0
2 Mas neco na zraneni? Postava 0 moznosti 4 0 0 0 0
3 Projdi nadvorim na sever. *line Strazce je pomaly, ale jeho zasah boli. *line Kryj se za sudy. Postava 1 moznosti 0 0 0 0 0
4 U zdi lezi lekarnicka. *line Vezmi si ji, az ji budes potrebovat. Postava 1 moznosti 0 0 0 0 0
)";

std::vector<DemoModel> Models()
{
    return {
        {8,
         Soldier,
         {0xC8A080, 0x4B5A32, 0x2A2A22, 0x6E6E74, 0x8A7A3A, 0xA02020, 0xE0E0E0, 0x7A5230},
         kSoldierDefinitions},
        {6, Robot, {0xC8A080, 0x505A6A, 0x30343C, 0x8A96A8, 0xD0A020, 0xE03020, 0xE0E0E0, 0x7A5230}, kRobotDefinitions},
        {3,
         Trader,
         {0xD2A882, 0x7A3A2A, 0x3A2A1E, 0x6E6E74, 0x5A4A2A, 0xA02020, 0xE0E0E0, 0x7A5230},
         kTraderDefinitions},
        {2,
         Medkit,
         {0xC8A080, 0x4B5A32, 0x2A2A22, 0x6E6E74, 0x8A7A3A, 0xD01818, 0xF0F0EC, 0x7A5230},
         kMedkitDefinitions},
        {1,
         Barrel,
         {0xC8A080, 0x4B5A32, 0x2A2A22, 0x5A5E64, 0x8A7A3A, 0xA02020, 0xE0E0E0, 0x7A4A26},
         kBarrelDefinitions},
    };
}

bool Write(const std::filesystem::path& path, const std::string& bytes)
{
    if (WriteFileAtomically(path.string(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
        return true;
    std::fprintf(stderr, "brezal-tool models: cannot write %s\n", path.string().c_str());
    return false;
}

} // namespace

bool WriteDemoModels(const std::string& dataDir, int dialogueObject)
{
    std::filesystem::path objects = std::filesystem::path(dataDir) / "Objects";
    std::error_code ec;
    std::filesystem::create_directories(objects, ec);
    std::vector<DemoModel> models = Models();
    for (int n = 0; n < int(models.size()); ++n) {
        const DemoModel& m = models[std::size_t(n)];
        for (int phase = 0; phase < m.phases; ++phase) {
            for (bool low : {false, true}) {
                std::string name =
                    std::string(low ? "objectl" : "object") + std::to_string(n) + std::to_string(phase) + ".x";
                if (!Write(objects / name, platform::XTextFile(m.build(phase, low ? 6 : 12))))
                    return false;
            }
        }
        std::vector<uint8_t> picture = CellPicture(m.palette, n);
        if (!Write(objects / ("object" + std::to_string(n) + ".bmp"), std::string(picture.begin(), picture.end())) ||
            !Write(objects / ("object" + std::to_string(n) + ".txt"), m.definitions))
            return false;
    }
    return Write(objects / ("dialog" + std::to_string(dialogueObject) + ".txt"), kDialogue);
}
