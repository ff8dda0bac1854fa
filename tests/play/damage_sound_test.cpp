// The player's sounds after an explosion: the death sound only on the blast that kills, a hurt
// sound on one that only hurts.

#include "game/gameplay/weapons.h"
#include "tests/play/play_fixture.h"

namespace {

struct BlastCase {
    const char* what;
    uint8_t health;
    int16_t amount;
    uint16_t radius;
    uint8_t healthAfter;
    int deaths, hurts;
};

using DamageSoundTest = PlayTest;

TEST_F(DamageSoundTest, TheDeathSoundPlaysOnlyWhenTheBlastKills)
{
    // Blasts at the player's eye: radius 0 takes the amount as it is, radius 200 a tenth of it.
    const BlastCase cases[] = {
        {"radius 0 kills", 20, 30, 0, 0, 1, 0},
        {"radius 0 on a dead player", 0, 30, 0, 0, 0, 0},
        {"radius 0 of nothing on a dead player", 0, 0, 0, 0, 0, 0},
        {"radius 0 heals", 50, -20, 0, 70, 0, 0},
        {"a blast that kills", 50, 750, 200, 0, 1, 0},
        {"a blast on a dead player", 0, 750, 200, 0, 0, 0},
        {"a blast that hurts", 100, 750, 200, 25, 0, 1},
    };
    for (const BlastCase& c : cases) {
        SCOPED_TRACE(c.what);
        Play(OpenRoom(), 300, 0, 300);
        SoundCounter sounds(e);
        e.player.health = c.health;
        AreaDamage(e, static_cast<float>(e.player.x), static_cast<float>(e.player.y), static_cast<float>(e.player.z),
                   static_cast<uint16_t>(c.amount), c.radius);
        sounds.Collect();
        EXPECT_EQ(e.player.health, c.healthAfter);
        EXPECT_EQ(sounds.Count(PlayerSound::Death), c.deaths);
        EXPECT_EQ(sounds.Count(PlayerSound::Hit1) + sounds.Count(PlayerSound::Hit2) + sounds.Count(PlayerSound::Hit3),
                  c.hurts);
    }
}

} // namespace
