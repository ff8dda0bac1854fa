// The demo episode's weapon, particle and effect files and the particle atlas, read back by the
// game's own readers.

#include "game/base/settings.h"
#include "game/gameplay/weapon_table.h"
#include "platform/gfx/recording_device.h"
#include "platform/image/image.h"
#include "tests/effects/effects_fixture.h"
#include "tools/tool_command.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// Looks a tool up by the name in args[0] and hands it the remaining words, so args must not be
// empty. An unknown name gives -1, which the callers' comparison with 0 reports as a failure.
int RunTool(const std::vector<std::string>& args)
{
    for (const ToolCommand& c : ToolCommands())
        if (c.name == args[0])
            return c.run(std::vector<std::string>(args.begin() + 1, args.end()));
    return -1;
}

class DemoEffectsTest : public EffectsTest {
protected:
    // Runs before each test body and writes the files under the current directory, where the tests
    // then open them by bare or relative names. A fatal failure here makes the framework skip the
    // body, so no test goes on after a failed tool run.
    void SetUp() override { ASSERT_EQ(RunTool({"effects", "-o", "."}), 0); }
};

TEST_F(DemoEffectsTest, FiveWeaponsThatFeelDifferentAndElevenPricedBonuses)
{
    WeaponTable table;
    LoadWeapons(table, nullptr);
    ASSERT_EQ(table.weaponCount, 5);
    std::set<int32_t> cadences, ranges;
    int continuous = 0;
    for (const WeaponDef& w : table.weapons) {
        SCOPED_TRACE(w.name);
        cadences.insert(w.cadenceMs);
        ranges.insert(w.range);
        continuous += w.continuous;
        EXPECT_GE(w.playerEffect, 0);
        EXPECT_GE(w.impactEffect, 0);
        EXPECT_GT(w.damage, 0);
    }
    // A set drops duplicates: five entries mean that no two weapons share a cadence, while four
    // ranges allow one pair to have the same range.
    EXPECT_EQ(cadences.size(), 5u);
    EXPECT_GE(ranges.size(), 4u);
    EXPECT_EQ(continuous, 2);
    for (const BonusDef& b : table.bonuses) {
        EXPECT_GT(std::strlen(b.name), 0u);
        EXPECT_GT(b.price, 0);
    }
    // The literal is split because a hex escape swallows every hex digit after it: unsplit, the e
    // that follows F8 would become part of the escape.
    EXPECT_STREQ(table.bonuses[9].name, "Nepr\xF9st\xF8"
                                        "eln\xE1 vesta");
    EXPECT_EQ(LogText().find("Warning:"), std::string::npos);
}

TEST_F(DemoEffectsTest, EveryNumberNamesSomethingLoadedAndTheShotEffectsAreWhereTheWeaponsLook)
{
    auto device = platform::gfx::CreateRecordingDevice({});
    EffectSystem effects(device.get(), nullptr);
    effects.LoadEffects();
    EXPECT_EQ(LogText().find("Warning:"), std::string::npos);
    EXPECT_EQ(LogText().find("Error:"), std::string::npos);
    ASSERT_LE(effects.definitions.count, kMaxParticleDefinitions);
    ASSERT_GE(effects.definitions.count, 10);
    // Entry 10 is read by index below, so eleven effects must be there before the test may go on.
    ASSERT_GE(effects.effects.count, 11);
    for (uint8_t i = 0; i < effects.effects.count; ++i) {
        SCOPED_TRACE(testing::Message() << "effect " << int(i));
        const EffectDefinition& e = effects.effects.entries[i];
        EXPECT_GT(e.particleCount, 0);
        for (uint8_t k = 0; k < e.particleCount; ++k)
            EXPECT_LT(e.particleDefinitions[k], effects.definitions.count);
        for (uint8_t k = 0; k < e.soundCount; ++k)
            EXPECT_LE(e.sounds[k], 5);
    }
    const EffectDefinition& shot = effects.effects.entries[10];
    // find returns the end pointer when definition 9 is missing. The end is taken from
    // particleCount, so slots past the ones in use cannot match by accident.
    EXPECT_NE(std::find(shot.particleDefinitions, shot.particleDefinitions + shot.particleCount, 9),
              shot.particleDefinitions + shot.particleCount);
    // The enemies' shots, the robot's explosion, the healing pick-up, the rocket's blast.
    EXPECT_GT(effects.effects.entries[0].shotDamage, 0);
    EXPECT_GT(effects.effects.entries[1].shotDamage, effects.effects.entries[0].shotDamage);
    EXPECT_GT(effects.effects.entries[2].damageRadius, 0);
    // The amount is kept in an unsigned 16-bit field, so healing shows only after the cast: -20 is
    // held as 65516, which would otherwise pass for huge damage.
    EXPECT_LT(static_cast<int16_t>(effects.effects.entries[3].damageAmount), 0);
    EXPECT_EQ(effects.effects.entries[3].damageRadius, 0);
    EXPECT_GT(effects.effects.entries[7].damageAmount, effects.effects.entries[2].damageAmount);

    WeaponTable weapons;
    LoadWeapons(weapons, nullptr);
    for (const WeaponDef& w : weapons.weapons)
        EXPECT_LT(w.impactEffect, effects.effects.count) << w.name;

    ASSERT_NE(effects.texture(), nullptr);
    EXPECT_EQ(effects.texture()->desc().width, 256u);
    EXPECT_EQ(effects.texture()->desc().height, 256u);
}

TEST_F(DemoEffectsTest, TheAtlasHasSoftCellsThatStayInsideThemselves)
{
    platform::gfx::ImageSurface atlas;
    std::string error;
    ASSERT_TRUE(platform::image::LoadImageFile("particles.tga", &atlas, &error)) << error;
    ASSERT_EQ(atlas.width, 256u);
    // Alpha is the top byte of a pixel. The fixed row length of 256 relies on the width asserted
    // just above.
    auto alpha = [&atlas](int x, int y) { return atlas.pixels[static_cast<std::size_t>(y) * 256 + x] >> 24; };
    for (int cell = 0; cell < 16; ++cell) {
        SCOPED_TRACE(cell);
        // Cells run row by row, four to a row: cell 6 is column 2 of row 1 and starts at (128,
        // 64).
        const int x0 = (cell % 4) * 64, y0 = (cell / 4) * 64;
        // Cell 15 is filled to its edges, so it is exempt. For the others two opposite corners and
        // the middle of the top edge are sampled.
        if (cell != 15) {
            EXPECT_EQ(alpha(x0, y0), 0u);
            EXPECT_EQ(alpha(x0 + 63, y0 + 63), 0u);
            EXPECT_EQ(alpha(x0 + 32, y0), 0u);
        }
        // A blank cell would pass the edge checks above, so the strongest alpha in the cell must
        // show that something was drawn.
        uint32_t peak = 0;
        for (int y = y0; y < y0 + 64; ++y)
            for (int x = x0; x < x0 + 64; ++x)
                peak = std::max(peak, alpha(x, y));
        EXPECT_GE(peak, 128u); // every cell shows something (the haze is faint by design)
    }
    EXPECT_EQ(alpha(3 * 64 + 10, 3 * 64 + 50), 255u); // the solid square
    EXPECT_GT(alpha(32, 32), 240u);                   // the glow's centre
}

TEST_F(DemoEffectsTest, TheSameBytesEveryTime)
{
    const std::vector<std::string> files = {"Objects/zbrane.txt", "Objects/particles.txt", "Objects/effects.txt",
                                            "particles.tga"};
    std::vector<std::vector<uint8_t>> first;
    // The first run's bytes are held in memory and the second run writes to a folder of its own,
    // so the comparison never reads one file twice.
    for (const std::string& f : files)
        first.push_back(ReadBinaryFile(f));
    ASSERT_EQ(RunTool({"effects", "-o", "again"}), 0);
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(ReadBinaryFile("again/" + files[i]), first[i]) << files[i];
}

} // namespace
