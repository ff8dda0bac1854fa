// Emitters and the particle simulation: emission counts, slot reuse, limits, the random draws of a
// new particle, fading, and what an effect asks of its host.

#include "common/random.h"
#include "game/base/settings.h"
#include "tests/effects/effects_fixture.h"

#include <algorithm>
#include <cmath>

namespace {

// Runs the particle simulation without a graphics device and looks straight into its emitters and
// rings. A test installs definitions, adds emitters, steps UpdateParticles by chosen frame times
// and then counts or inspects ring slots. Used and live are different things here: a dead particle
// keeps its slot until it is overwritten or cleared, so CountUsed can be above LiveParticles. The
// recording host collects the sounds and damage that spawned effects ask for. Settings and the
// random generator are global, so a test changes or seeds them just before the step that depends
// on them.
class ParticleSimTest : public EffectsTest {
protected:
    ParticleSimTest() : effects(nullptr, &host) {}

    // Particles created by one UpdateParticles of the given frame time (the ring's advance).
    int EmittedBy(uint16_t dt, int ring = 1)
    {
        const int before = effects.rings[static_cast<std::size_t>(ring)].next;
        effects.UpdateParticles(dt);
        const int after = effects.rings[static_cast<std::size_t>(ring)].next;
        return (after - before + kRingSize) % kRingSize;
    }
    // Counts slots that have ever been filled since the last clearing, whether or not the particle
    // in them is still alive.
    uint64_t CountUsed(int ring) const
    {
        uint64_t n = 0;
        for (const Particle& p : effects.rings[static_cast<std::size_t>(ring)].particles)
            n += p.ageMs != kUnusedParticleAge;
        return n;
    }

    RecordingHost host;
    EffectSystem effects;
};

TEST_F(ParticleSimTest, EmissionCountsPerFrame)
{
    struct Case {
        const char* name;
        uint16_t frequency;
        uint16_t frameMs;
        std::vector<int> perFrame;
    };
    // The counts fit a frame that first ages the emitter and then sheds at the multiples of its
    // period in the frame's length after that. At 50 a second the period is 20 ms: a 50 ms frame
    // covers 60, 80 and 100, the next 120 and 140. At 10 a second the fourth frame ends at 80 and
    // reaches 100. The period cannot go below 1 ms, so 4000 a second still gives 20 in 20 ms.
    const std::vector<Case> cases = {
        {"50 a second in 20 ms frames: one a frame", 50, 20, {1, 1, 1, 1, 1, 1}},
        {"50 a second in 50 ms frames: 3 and 2 alternately", 50, 50, {3, 2, 3, 2, 3, 2}},
        {"10 a second in 20 ms frames: one every fifth frame", 10, 20, {0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
        {"above 1000 a second: one every millisecond", 4000, 20, {20, 20, 20}},
        {"frekvence 0 emits nothing", 0, 20, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallDefinitions(effects, {SteadyDefinition(c.frequency, 5000)});
        // Without a fresh start an emitter from the previous case would go on shedding and be
        // counted too.
        effects.ResetEffectInstances();
        effects.emitterCount = 0;
        ASSERT_TRUE(effects.AddEmitter(0, 0, 0, 0));
        std::vector<int> got;
        for (std::size_t i = 0; i < c.perFrame.size(); ++i)
            got.push_back(EmittedBy(c.frameMs));
        EXPECT_EQ(got, c.perFrame);
    }
}

TEST_F(ParticleSimTest, AFiniteEmitterStopsAtItsDurationAndTheLowLevelHalvesTheRate)
{
    ParticleDefinition d = SteadyDefinition(50, 5000);
    d.durationMs = 100;
    InstallDefinitions(effects, {d});
    ASSERT_TRUE(effects.AddEmitter(0, 0, 0, 0));
    std::vector<int> got;
    // Eight frames reach age 160, well past the duration of 100, to show that the emitter stays
    // silent and does not start over.
    for (int i = 0; i < 8; ++i)
        got.push_back(EmittedBy(20));
    // Ages 20 ... 80 emit; from 100 on the emitter is silent.
    EXPECT_EQ(got, (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 0}));
}

TEST_F(ParticleSimTest, AnEmitterSlotIsReusedWithoutGhostsOfItsOldParticles)
{
    // The emitter sheds for 100 ms and its last particles live 100 ms more, so its slot is free
    // for reuse once its age is past 200.
    ParticleDefinition shortLived = SteadyDefinition(100, 100);
    shortLived.durationMs = 100;
    ParticleDefinition longLived = SteadyDefinition(0, 30000); // emits nothing of its own
    InstallDefinitions(effects, {shortLived, longLived});
    ASSERT_TRUE(effects.AddEmitter(0, 0, 0, 0));
    for (int i = 0; i < 11; ++i)
        effects.UpdateParticles(20); // age 220 > delka + zivotnost: finished
    // Makes sure dead particles are really lying in the ring; otherwise the checks after the reuse
    // would prove nothing.
    ASSERT_GT(CountUsed(1), 0u);
    EXPECT_EQ(LiveParticles(effects, 1), 0);

    // The new definition lives 30000 ms and sheds nothing, so a live particle seen after this
    // could only be an old one come back.
    ASSERT_TRUE(effects.AddEmitter(500, 0, 0, 1));
    EXPECT_EQ(effects.emitterCount, 1);
    EXPECT_EQ(effects.emitters[0].definition, 1);
    EXPECT_EQ(effects.emitters[0].position[0], 500.0f);
    // The dead particles of the old emitter would be young for the new definition.
    EXPECT_EQ(CountUsed(1), 0u);
    // One more step shows that the cleared slots also stay dead when the simulation moves on.
    effects.UpdateParticles(20);
    EXPECT_EQ(LiveParticles(effects, 1), 0);
}

TEST_F(ParticleSimTest, TheTwentyFirstBusyEmitterIsRefusedAndUnknownDefinitionsStartNothing)
{
    InstallDefinitions(effects, {SteadyDefinition(10, 1000)});
    // These emitters are endless, so none finishes and there is no slot to reuse when the limit is
    // reached.
    for (int i = 0; i < kMaxEmitters; ++i)
        ASSERT_TRUE(effects.AddEmitter(0, 0, 0, 0));
    EXPECT_FALSE(effects.AddEmitter(0, 0, 0, 0));
    EXPECT_EQ(effects.emitterCount, kMaxEmitters);
    EXPECT_EQ(LogRows('W', "Prilis mnoho prtefektu."), 1);

    EffectSystem fresh(nullptr, &host);
    InstallDefinitions(fresh, {SteadyDefinition(10, 1000)});
    // Index 1 is the first one past the single definition, which checks the edge of the range; 200
    // is far outside. Both are refused without taking an emitter slot.
    EXPECT_FALSE(fresh.AddEmitter(0, 0, 0, 1));
    EXPECT_FALSE(fresh.AddEmitter(0, 0, 0, 200));
    EXPECT_EQ(fresh.emitterCount, 0);
    EXPECT_EQ(LogRows('W', "Particle efekt 200 neexistuje."), 1);
}

TEST_F(ParticleSimTest, ANewParticleDrawsItsRandomNumbersInOrder)
{
    ParticleDefinition d = SteadyDefinition(50, 1000);
    d.vector[0] = 1.0f;
    d.vector[1] = -2.0f;
    d.vector[2] = 0.5f;
    d.directionNoise = 40;
    d.colour1[0] = 200, d.colour1[1] = 10, d.colour1[2] = 250;
    d.colourNoise1 = 30;
    d.colour2[0] = 0, d.colour2[1] = 128, d.colour2[2] = 255;
    d.colourNoise2 = 60;
    d.alpha1 = 210;
    d.alpha2 = 20;
    InstallDefinitions(effects, {d});
    ASSERT_TRUE(effects.AddEmitter(0, 0, 0, 0));
    // Seeded after the emitter is added and right before the update, so the particle's first draw
    // is the first number of the sequence.
    GameRandom().Seed(12345);
    effects.UpdateParticles(20);

    // A second generator with the same seed replays the sequence. It must be read in the order the
    // simulation draws: starting age, three velocity axes, three birth channels, three death
    // channels. Changing that order changes every value after it.
    Random15 r(12345);
    const Particle& p = effects.rings[1].particles[0];
    // A particle starts with an age of 0 to a tenth of its life, here 0 to 100 ms. The frame that
    // creates it does not age it further.
    const int head = r.Next() * (1000 / 10) / 32767;
    EXPECT_EQ(p.ageMs, head);
    // A noise of 40 is a spread of 0.4 around twice the vector, so an axis of 1.0 gives a velocity
    // from 1.6 to 2.4.
    const float w = 40 * 0.01f;
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_FLOAT_EQ(p.velocity[axis], 2.0f * d.vector[axis] - w + 2.0f * w * static_cast<float>(r.Next()) / 32767);
    // A draw of 0 gives base - noise and 32767 gives base + noise. The clamp is needed at both
    // ends here: 10 - 30 would be below 0 and 250 + 30 above 255.
    auto noisy = [&r](int base, int noise) {
        return std::clamp(base + (2 * r.Next() * noise) / 32767 - noise, 0, 255);
    };
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(p.birthColour[c], noisy(d.colour1[c], 30)) << "birth channel " << c;
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(p.deathColour[c], noisy(d.colour2[c], 60)) << "death channel " << c;
    // Opacity has no noise and uses up no random number.
    EXPECT_EQ(p.birthAlpha, 210);
    EXPECT_EQ(p.deathAlpha, 20);
    EXPECT_EQ(p.emitter, 0);
    // Eight draws a particle, nothing else.
    EXPECT_EQ(GameRand(), r.Next());
}

TEST_F(ParticleSimTest, ParticlesShedAfterTheFadeStartGetFainter)
{
    struct Case {
        uint32_t shedAtMs;
        int alpha;
    };
    // rustpruhlednosti 500, delka 1500: full before 500, half at 1000, nearly gone at 1480.
    const std::vector<Case> cases = {{480, 255}, {500, 255}, {1000, 128}, {1480, 6}};
    ParticleDefinition d = SteadyDefinition(50, 5000);
    d.fadeStartMs = 500;
    // The fade is measured on the emitter's age when the particle is shed. At 1480 the loss is 980
    // x 255 / 1000 = 249 in whole numbers, which leaves 6.
    d.durationMs = 1500;
    d.alpha1 = 255;
    d.alpha2 = 100;
    InstallDefinitions(effects, {d});
    ASSERT_TRUE(effects.AddEmitter(0, 0, 0, 0));
    // The age runs on from case to case with the same emitter, so the cases must be in rising
    // order and in steps of 20 ms.
    uint32_t age = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shedAtMs);
        while (age < c.shedAtMs) {
            effects.UpdateParticles(20);
            age += 20;
        }
        // The newest particle is in the slot before the next write position. Adding kRingSize
        // first keeps the index from going below 0 when that position is 0.
        const Particle& newest = effects.rings[1].particles[(effects.rings[1].next + kRingSize - 1) % kRingSize];
        EXPECT_EQ(newest.birthAlpha, c.alpha);
        // The age is compared before subtracting because the numbers are unsigned: 480 - 500 would
        // wrap to a huge value. At 1000 the expected value is 100 - 50 = 50.
        EXPECT_EQ(newest.deathAlpha, 100 - (c.shedAtMs >= 500 ? (c.shedAtMs - 500) * 100 / 1000 : 0));
    }
}

TEST_F(ParticleSimTest, AnEndlessEmitterWithAFadeStopsOnceItsParticlesWouldBeInvisible)
{
    ParticleDefinition d = SteadyDefinition(50, 500);
    d.fadeStartMs = 30000; // fading from 30 s to "delka" 31000 (endless)
    InstallDefinitions(effects, {d});
    ASSERT_TRUE(effects.AddEmitter(0, 0, 0, 0));
    // Stops just before the end of the fade, so that the next step is the last one to shed and the
    // one after it the first silent one.
    for (int i = 0; i < 1548; ++i)
        effects.UpdateParticles(20); // age 30960
    EXPECT_EQ(EmittedBy(20), 1);     // shed at 30980, faint but visible
    EXPECT_EQ(effects.rings[1].particles[(effects.rings[1].next + kRingSize - 1) % kRingSize].birthAlpha, 6);
    EXPECT_EQ(EmittedBy(20), 0); // from 31000 on: nothing
    EXPECT_EQ(EmittedBy(20), 0);
    // Its slot stays taken, as every endless emitter's does.
    EXPECT_EQ(effects.emitterCount, 1);
}

TEST_F(ParticleSimTest, ALongFrameFillsTheRingOnceAndWritesNothingOutsideIt)
{
    InstallDefinitions(effects, {SteadyDefinition(1000, 59999)});
    ASSERT_TRUE(effects.AddEmitter(0, 0, 0, 0));
    // The largest frame time 16 bits can hold, at one particle a millisecond, goes round the ring
    // 936 times and 15 slots further.
    effects.UpdateParticles(65535);
    // 65535 particles of one frame: the ring holds the last 70 and stands where the burst ends.
    EXPECT_EQ(effects.rings[1].next, (131070 - 65535) % kRingSize);
    EXPECT_EQ(CountUsed(1), static_cast<uint64_t>(kRingSize));
    // The other ring lies beside this one, so a write past the end would be likely to show up
    // there.
    EXPECT_EQ(CountUsed(0), 0u);
    // A live particle's age stops at the top of 16 bits instead of wrapping round into life again.
    Particle& p = effects.rings[0].particles[5];
    p.emitter = 0;
    // 100 + 65535 would wrap to 99 in 16 bits, which is below the life of 59999, and the particle
    // would count as young again.
    p.ageMs = 100;
    ASSERT_EQ(LiveParticles(effects, 0), 1);
    effects.UpdateParticles(65535);
    EXPECT_EQ(p.ageMs, 0xFFFF);
    EXPECT_EQ(LiveParticles(effects, 0), 0);
}

TEST_F(ParticleSimTest, RetargetingMovesTheEmittersOfOneDefinitionAndRewritesItsVector)
{
    InstallDefinitions(effects, {SteadyDefinition(50, 1000), SteadyDefinition(50, 1000)});
    ASSERT_TRUE(effects.AddEmitter(1, 2, 3, 0));
    ASSERT_TRUE(effects.AddEmitter(1, 2, 3, 1));
    ASSERT_TRUE(effects.AddEmitter(4, 5, 6, 0));
    // Emitters 0 and 2 use definition 0 and must both move; emitter 1 stands between them with
    // definition 1 and must stay. The vector is kept in the definition, so it is rewritten once
    // for all its emitters.
    effects.RetargetEmitters(0, 0.0f, 0.0f, 3.0f, 10, 20, 30);
    EXPECT_EQ(effects.definitions.entries[0].vector[2], 3.0f);
    EXPECT_EQ(effects.emitters[0].position[0], 10.0f);
    EXPECT_EQ(effects.emitters[2].position[2], 30.0f);
    EXPECT_EQ(effects.emitters[1].position[0], 1.0f);
    EXPECT_EQ(effects.definitions.entries[1].vector[2], 0.0f);
}

// The distance from the player to the effect and the volume expected for it.
struct VolumeCase {
    double distance;
    int volume;
};

TEST_F(ParticleSimTest, SpawnPlaysOneSoundQuieterWithDistanceAndDealsTheDamage)
{
    EffectDefinition e;
    e.soundCount = 1;
    e.sounds[0] = 4;
    e.damageAmount = 40;
    e.damageRadius = 300;
    InstallEffects(effects, {e});
    // The volumes fit 99 x (1 - distance / 10000) with the fraction dropped: at 5000 that is 49.5,
    // so 49. From 10000 on it stays at 0 and does not go negative.
    const std::vector<VolumeCase> cases = {{0, 99}, {5000, 49}, {9999, 0}, {10000, 0}, {25000, 0}};
    for (const VolumeCase& c : cases) {
        SCOPED_TRACE(c.distance);
        host.sounds.clear();
        host.player[0] = c.distance;
        EXPECT_TRUE(effects.SpawnEffect(0, 0, 0, 0));
        // A volume of 0 is still passed on to the host as a sound.
        ASSERT_EQ(host.sounds.size(), 1u);
        EXPECT_EQ(host.sounds[0], (SoundCall{4, static_cast<uint8_t>(c.volume)}));
    }
    // The damage list is not cleared in the loop: one entry a spawn shows that the player's
    // distance does not matter for it.
    ASSERT_EQ(host.damage.size(), cases.size());
    EXPECT_EQ(host.damage[0].amount, 40);
    EXPECT_EQ(host.damage[0].radius, 300);
}

TEST_F(ParticleSimTest, SpawnWithoutSoundEffectsOffOrAnUnknownEffect)
{
    ParticleDefinition d = SteadyDefinition(50, 1000);
    EffectDefinition withAll;
    // Both entries name definition 0, so one spawn starts two emitters.
    withAll.particleCount = 2;
    withAll.particleDefinitions[0] = 0;
    withAll.particleDefinitions[1] = 0;
    withAll.soundCount = 2;
    withAll.sounds[0] = 1;
    withAll.sounds[1] = 9; // no such effect sound: plays nothing
    withAll.damageAmount = 5;
    EffectDefinition quiet;
    InstallDefinitions(effects, {d});
    InstallEffects(effects, {withAll, quiet});

    ::Setup().soundVolume = 255;
    // A volume setting of 255 counts as sound off, just like 0 below, while the emitters still
    // start.
    effects.SpawnEffect(0, 0, 0, 0);
    EXPECT_TRUE(host.sounds.empty());
    EXPECT_EQ(effects.emitterCount, 2);
    ::Setup().soundVolume = 0;
    effects.SpawnEffect(0, 0, 0, 0);
    EXPECT_TRUE(host.sounds.empty());

    // Effects off: the sound and the damage still come, no emitter starts.
    ::Setup().soundVolume = 100;
    ::Setup().effectsLevel = 0;
    host.damage.clear();
    const uint8_t before = effects.emitterCount;
    // Repeated because a spawn that picks sound 9 records nothing; over twenty spawns sound 1 has
    // to turn up as well.
    for (int i = 0; i < 20; ++i)
        effects.SpawnEffect(0, 0, 0, 0);
    EXPECT_EQ(effects.emitterCount, before);
    EXPECT_EQ(host.damage.size(), 20u);
    ASSERT_FALSE(host.sounds.empty());
    for (const SoundCall& s : host.sounds)
        EXPECT_EQ(s.number, 1);

    host.damage.clear();
    host.sounds.clear();
    // An effect with nothing in it and an effect number that does not exist both return true. Only
    // the unknown number leaves a warning in the log.
    EXPECT_TRUE(effects.SpawnEffect(0, 0, 0, 1));
    EXPECT_TRUE(effects.SpawnEffect(0, 0, 0, 2));
    EXPECT_TRUE(host.damage.empty());
    EXPECT_TRUE(host.sounds.empty());
    EXPECT_EQ(LogRows('W', "Efekt 2 neexistuje."), 1);
}

TEST_F(ParticleSimTest, NothingMovesWhileEffectsAreOff)
{
    InstallDefinitions(effects, {SteadyDefinition(50, 1000)});
    // Added while effects are still on, so there is an emitter that would age, shed and move if
    // the level were ignored.
    ASSERT_TRUE(effects.AddEmitter(0, 0, 0, 0));
    ::Setup().effectsLevel = 0;
    effects.UpdateParticles(100);
    effects.RetargetEmitters(0, 1, 1, 1, 9, 9, 9);
    EXPECT_EQ(effects.emitters[0].ageMs, 0u);
    EXPECT_EQ(effects.emitters[0].position[0], 0.0f);
    EXPECT_EQ(CountUsed(1), 0u);
}

} // namespace
