// Objects\zbrane.txt: the weapons and the shop's bonus list.

#include "game/gameplay/weapon_table.h"
#include "tests/effects/effects_fixture.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

// Each test writes a text to the weapons file, has LoadWeapons parse it, and compares the fields
// of the resulting table and, in some tests, the number of matching log rows. Load is the shared
// path: it replaces the file first and then reads it into the fixture's one table. The table is
// not cleared between loads in a test, so a later case also shows that values from an earlier one
// do not linger.
class WeaponTableTest : public EffectsTest {
protected:
    void Load(const std::string& text)
    {
        WriteDataFile("Objects\\zbrane.txt", text);
        LoadWeapons(table, nullptr);
    }
    WeaponTable table;
};

struct WeaponCase {
    const char* name;
    std::string text;
    int count;
    // Runs only once the weapon count has matched, so it may read the entries that the count
    // promises.
    std::function<void(const WeaponTable&)> check;
};

void ExpectDefaults(const WeaponDef& w)
{
    // The effects default to -1 because 0 is a usable effect number, as the case with every
    // keyword shows.
    EXPECT_EQ(w.cadenceMs, 200);
    EXPECT_EQ(w.damage, 100);
    EXPECT_EQ(w.tolerance, 0);
    EXPECT_EQ(w.range, 5000);
    EXPECT_EQ(w.continuous, 0);
    EXPECT_EQ(w.playerEffect, -1);
    EXPECT_EQ(w.impactEffect, -1);
}

TEST_F(WeaponTableTest, WeaponCases)
{
    using T = const WeaponTable&;
    // All cases load into the same table, one after another. The effect number 65543 keeps its low
    // 16 bits: 65543 - 65536 = 7.
    const std::vector<WeaponCase> cases = {
        {"a name followed by end has every default", "zbran Pistole end", 1,
         [](T t) {
             ExpectDefaults(t.weapons[0]);
             EXPECT_STREQ(t.weapons[0].name, "Pistole");
         }},
        {"every keyword",
         "zbran Samopal kadence 110 damage 55 dosah 4500 tolerance 3 plynula 7 efekthrac 0 efektstopa 4 end", 1,
         [](T t) {
             const WeaponDef& w = t.weapons[0];
             EXPECT_EQ(w.cadenceMs, 110);
             EXPECT_EQ(w.damage, 55);
             EXPECT_EQ(w.range, 4500);
             EXPECT_EQ(w.tolerance, 3);
             // The file says 7; the field holds a flag, so a nonzero value is stored as 1.
             EXPECT_EQ(w.continuous, 1);
             EXPECT_EQ(w.playerEffect, 0);
             EXPECT_EQ(w.impactEffect, 4);
         }},
        {"plynula 0 is not continuous; unknown words are skipped", "zbran A mira 12 plynula 0 kadence 300 end", 1,
         [](T t) {
             EXPECT_EQ(t.weapons[0].continuous, 0);
             EXPECT_EQ(t.weapons[0].cadenceMs, 300);
         }},
        {"the name end completes the weapon at once", "zbran end kadence 5 end", 1,
         [](T t) {
             EXPECT_STREQ(t.weapons[0].name, "end");
             // The word end is both the name and the terminator, so "kadence 5" falls outside the
             // weapon and the default stays.
             EXPECT_EQ(t.weapons[0].cadenceMs, 200);
         }},
        {"the name word is tested as a keyword too", "zbran kadence 300 end", 1,
         [](T t) {
             EXPECT_STREQ(t.weapons[0].name, "kadence");
             // The same word serves as the name and as the keyword, which then takes 300 as its
             // value.
             EXPECT_EQ(t.weapons[0].cadenceMs, 300);
         }},
        {"a long name is cut to 21 characters", "zbran Velmi_dlouhy_nazev_pusky_ktery_se_nevejde end", 1,
         [](T t) { EXPECT_STREQ(t.weapons[0].name, "Velmi_dlouhy_nazev_pu"); }},
        {"a missing value keeps the field", "zbran B dosah kadence 90 end", 1,
         [](T t) {
             // The word after dosah is not a number, so the range keeps its default, and that word
             // is still read as the next keyword.
             EXPECT_EQ(t.weapons[0].range, 5000);
             EXPECT_EQ(t.weapons[0].cadenceMs, 90);
         }},
        {"effect numbers are 16 bits", "zbran C efektstopa 65543 end", 1,
         [](T t) { EXPECT_EQ(t.weapons[0].impactEffect, 7); }},
        {"no weapon in an empty file", "", 0, [](T) {}},
        {"a weapon cut off by the end of the file is kept", "zbran D kadence 700", 1,
         [](T t) { EXPECT_EQ(t.weapons[0].cadenceMs, 700); }},
    };
    for (const WeaponCase& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.text);
        // A wrong count ends the whole test here, before the check looks at an entry.
        ASSERT_EQ(table.weaponCount, c.count);
        c.check(table);
    }
}

TEST_F(WeaponTableTest, SixthAndSeventhWeaponsAreDroppedAndTheBonusesStillRead)
{
    std::string text;
    // W0 to W4 fill the table; W5 and W6 must still be read past for the bonus section to be
    // found.
    for (int i = 0; i < 7; ++i)
        text += "zbran W" + std::to_string(i) + " kadence " + std::to_string(100 + i) + " end\n";
    text += "bonusy\n";
    for (int i = 0; i < 11; ++i)
        text += std::to_string(100 * (i + 1)) + " Bonus" + std::to_string(i) + " end\n";
    Load(text);
    EXPECT_EQ(table.weaponCount, 5);
    EXPECT_STREQ(table.weapons[4].name, "W4");
    EXPECT_EQ(table.weapons[4].cadenceMs, 104);
    EXPECT_EQ(LogRows('W', "Prilis mnoho zbrani, zbran 6 vynechana."), 1);
    EXPECT_EQ(LogRows('I', "&nbsp;&nbsp;&nbsp;&nbsp;Zbran 4 nahrana."), 1);
    EXPECT_STREQ(table.bonuses[10].name, "Bonus10");
    // The last of the eleven bonuses, i = 10, costs 100 * 11 = 1100.
    EXPECT_EQ(table.bonuses[10].price, 1100);
}

TEST_F(WeaponTableTest, BonusLinesOfOneAndTwoWords)
{
    Load("zbran Pistole end\n"
         "bonusy\n"
         "400 Zdravi +10 end\n"
         "1200 Plamenomet end\n"
         "70000 Drahy end\n"
         "5 Neprustrelna_vesta_navic kus end\n"
         "-1 Zaporna end\n"
         "6 A end\n7 B end\n8 C end\n9 D end\n10 E end\n11 F end\n"
         "12 Navic end\n");
    EXPECT_STREQ(table.bonuses[0].name, "Zdravi +10");
    EXPECT_EQ(table.bonuses[0].price, 400);
    EXPECT_STREQ(table.bonuses[1].name, "Plamenomet");
    // Prices keep 16 bits: 70000 - 65536 = 4464. By the same rule -1 reads as 65535 below.
    EXPECT_EQ(table.bonuses[2].price, 70000 & 0xFFFF);
    // The first word alone exceeds the 19 characters kept, so nothing of "kus" remains.
    EXPECT_STREQ(table.bonuses[3].name, "Neprustrelna_vesta_");
    EXPECT_EQ(std::strlen(table.bonuses[3].name), 19u);
    EXPECT_EQ(table.bonuses[4].price, 0xFFFF);
    // F is the eleventh line and takes the last slot; the twelfth, Navic, must not replace it.
    EXPECT_STREQ(table.bonuses[10].name, "F");
    EXPECT_EQ(table.bonuses[10].price, 11);
    EXPECT_EQ(table.bonuses[0].bought, 0);
    EXPECT_EQ(LogRows('I', "&nbsp;&nbsp;&nbsp;&nbsp;Bonusy nahrany."), 1);
}

TEST_F(WeaponTableTest, AShortBonusListLeavesTheRestAndAMissingFileLeavesNoWeapons)
{
    Load("bonusy 300 Jen jedna end");
    EXPECT_STREQ(table.bonuses[0].name, "Jen jedna");
    EXPECT_EQ(table.bonuses[1].name[0], '\0');
    EXPECT_EQ(table.bonuses[1].price, 0);

    std::remove("Objects/zbrane.txt");
    // The load above left the count at 0, so a nonzero value is needed to show that a failed load
    // resets it.
    table.weaponCount = 3;
    LoadWeapons(table, nullptr);
    EXPECT_EQ(table.weaponCount, 0);
    // The count alone would also be 0 for a file without weapons; this row shows that the file
    // could not be opened.
    EXPECT_EQ(LogRows('E', "Nepodarilo se otevrit soubor Objects\\zbrane.txt."), 1);
}

} // namespace
