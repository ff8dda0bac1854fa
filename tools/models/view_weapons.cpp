// brezal-tool weapons: the models of the weapons in the player's hands, Objects\zbran<n>.x with
// their textures zbran<n>.bmp, in the eye's units (x right, y up, z forward; the grip at the
// origin, the muzzle at the largest z).

#include "common/atomic_file.h"
#include "tools/models/model_solids.h"
#include "tools/tool_command.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using platform::XMeshPart;
using Parts = std::vector<XMeshPart>;

// These cells are numbered separately from those of the demo models; each palette below must
// follow this order.
enum Cell { kGrip = 0, kBody = 1, kDark = 2, kMetal = 3, kAccent = 4, kTank = 5, kLight = 6, kWood = 7 };
constexpr int kSegments = 10;

XMeshPart Placed(XMeshPart part, const Mat4& m)
{
    part.transform = m;
    return part;
}

// A cylinder along z from z0 to z1, its axis through (x, y).
XMeshPart Tube(const std::string& name, float radius, float z0, float z1, float x, float y, int cell)
{
    // The cylinder stands along y, and turning it by 90 degrees about x carries y onto z, so y0
    // and y1 become z0 and z1. The translation comes second and leaves z alone, so the ends stay
    // where the caller put them.
    return Placed(Cylinder(name, radius, z0, z1, kSegments, cell), RotationX(90) * Translation(x, y, 0));
}

// The box hangs 3.6 down from the origin and tilts about the x axis through it, so the middle of
// its top stays at the origin at whatever angle.
XMeshPart Grip(float tilt)
{
    return Placed(Box("Grip", {-0.7f, -3.6f, -1.0f}, {0.7f, 0, 1.0f}, kGrip), RotationX(tilt));
}

// The barrel begins at z = 6, where the slide ends, and puts the muzzle at 7.
Parts Pistol()
{
    return {Grip(-12), Box("Slide", {-0.9f, 0, -2.5f}, {0.9f, 1.7f, 6.0f}, kMetal),
            Tube("Barrel", 0.45f, 6.0f, 7.0f, 0, 0.8f, kDark)};
}

// The tank's axis at y = -1.6 and its radius of 1.5 bring its top to -0.1, just below the frame's
// underside at 0.
Parts Flamethrower()
{
    return {Grip(-8), Tube("Tank", 1.5f, -5.0f, 3.5f, 0, -1.6f, kTank),
            Box("Frame", {-0.8f, 0, -3.0f}, {0.8f, 1.2f, 6.0f}, kDark),
            Tube("Nozzle", 0.55f, 6.0f, 11.0f, 0, 0.6f, kMetal), Tube("Tip", 0.8f, 11.0f, 12.0f, 0, 0.6f, kAccent)};
}

// The magazine and the sight meet the body at its lower and upper faces, -0.4 and 1.6; resizing
// the body means moving both.
Parts MachineGun()
{
    return {Grip(-10), Box("Body", {-1.0f, -0.4f, -4.0f}, {1.0f, 1.6f, 8.0f}, kBody),
            Box("Magazine", {-0.6f, -4.5f, 1.5f}, {0.6f, -0.4f, 3.5f}, kDark),
            Box("Sight", {-0.3f, 1.6f, 5.5f}, {0.3f, 2.3f, 6.5f}, kDark),
            Tube("Barrel", 0.45f, 8.0f, 12.5f, 0, 0.6f, kMetal)};
}

// The barrels lie 0.6 to either side with a radius of 0.6, so they touch at x = 0. Their
// undersides at -0.2 sink into the pump, whose top is at 0.
Parts Shotgun()
{
    return {Grip(-14),
            Box("Stock", {-1.0f, -1.8f, -7.0f}, {1.0f, 0.9f, -1.0f}, kWood),
            Box("Action", {-1.1f, -0.4f, -1.0f}, {1.1f, 1.2f, 3.0f}, kMetal),
            Tube("BarrelL", 0.6f, 3.0f, 14.0f, -0.6f, 0.4f, kDark),
            Tube("BarrelR", 0.6f, 3.0f, 14.0f, 0.6f, 0.4f, kDark),
            Box("Pump", {-1.2f, -1.0f, 6.0f}, {1.2f, 0.0f, 9.0f}, kWood)};
}

// The mouth overlaps the last unit of the tube and is 0.3 wider in radius, so it forms a collar
// and carries the muzzle on to z = 13.
Parts RocketLauncher()
{
    return {Grip(-6), Tube("Tube", 2.0f, -9.0f, 12.0f, 0, 2.2f, kBody),
            Tube("Mouth", 2.3f, 11.0f, 13.0f, 0, 2.2f, kDark),
            Box("Sight", {-2.8f, 2.0f, 0.0f}, {-2.0f, 3.4f, 3.0f}, kMetal)};
}

struct ViewWeapon {
    std::function<Parts()> build;
    // Cell colours (0xRRGGBB) in Cell order.
    std::array<uint32_t, 8> palette;
};

// An entry's position sets its file number, counted from 1: the pistol becomes zbran1 and the
// rocket launcher zbran5.
const ViewWeapon kWeapons[] = {
    {Pistol, {0x2A2622, 0x3A3A40, 0x18181C, 0x5C6068, 0x8A7A3A, 0x8A2A20, 0xC0C0C0, 0x6A4222}},
    {Flamethrower, {0x2A2622, 0x4A4A40, 0x222226, 0x767C84, 0xE0A030, 0xA83020, 0xC0C0C0, 0x6A4222}},
    {MachineGun, {0x2A2622, 0x3E4436, 0x1C1E1A, 0x60646A, 0x8A7A3A, 0x8A2A20, 0xC0C0C0, 0x6A4222}},
    {Shotgun, {0x2A2622, 0x3A3A40, 0x202024, 0x6A6E76, 0x8A7A3A, 0x8A2A20, 0xC0C0C0, 0x7A4A26}},
    {RocketLauncher, {0x2A2622, 0x4B5A32, 0x26281E, 0x5C6068, 0xD0A020, 0x8A2A20, 0xC0C0C0, 0x6A4222}},
};

bool Write(const std::filesystem::path& path, const std::string& bytes)
{
    if (WriteFileAtomically(path.string(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
        return true;
    std::fprintf(stderr, "brezal-tool weapons: cannot write %s\n", path.string().c_str());
    return false;
}

// The unnamed first parameter is the content directory that a demo step receives; the weapons are
// made entirely in code, so nothing is read from it.
bool BuildViewWeapons(const std::string&, const std::string& dataDir)
{
    const std::filesystem::path objects = std::filesystem::path(dataDir) / "Objects";
    std::error_code ec;
    std::filesystem::create_directories(objects, ec);
    int n = 1;
    for (const ViewWeapon& w : kWeapons) {
        // Must stay ahead of the n++ below, so that zbran1 gets seed 101 and zbran5 gets 105.
        // These are clear of the seeds 0 to 8 used for the demo models, which keeps the grain
        // patterns apart.
        const std::vector<uint8_t> picture = CellPicture(w.palette, 100 + n);
        const std::string stem = "zbran" + std::to_string(n++);
        if (!Write(objects / (stem + ".x"), platform::XTextFile(w.build())) ||
            !Write(objects / (stem + ".bmp"), std::string(picture.begin(), picture.end())))
            return false;
    }
    return true;
}

int RunWeaponsCommand(const std::vector<std::string>& args)
{
    std::string out;
    // When parsing fails, a request for help still counts as success; other failures return 2.
    if (!ParseOutputOption("weapons", args, out))
        return WantsHelp(args) ? 0 : 2;
    return BuildViewWeapons("", out) ? 0 : 1;
}

const ToolCommandRegistration registration{"weapons", "generate the models of the weapons in the player's hands",
                                           RunWeaponsCommand};
const DemoStepRegistration step{"weapons", 42, BuildViewWeapons};

} // namespace
