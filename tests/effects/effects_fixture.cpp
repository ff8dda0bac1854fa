/*
 * Gives each effects test the same starting state, along with the means to feed an effect system
 * and see what it did. Input goes in either as text files under the current directory, for tests
 * of the loaders, or straight into the tables through the Install functions. Results come back
 * from the log file, from the particle rings and from the host, which answers with a player
 * position held in its own field and notes sounds and area damage in call order instead of acting
 * on them.
 */
#include "tests/effects/effects_fixture.h"

#include "common/byte_writer.h"
#include "common/random.h"
#include "common/setup_record.h"
#include "game/base/log.h"
#include "game/base/settings.h"
#include "platform/files.h"

#include <filesystem>
#include <fstream>

void RecordingHost::PlayerPosition(double& x, double& y, double& z) const
{
    x = player[0];
    y = player[1];
    z = player[2];
}

void RecordingHost::PlayEffectSound(uint8_t number, uint8_t volume) { sounds.push_back({number, volume}); }

void RecordingHost::AreaDamage(float x, float y, float z, uint16_t amount, uint16_t radius)
{
    damage.push_back({x, y, z, amount, radius});
}

// Settings, log and random numbers are global, so they are reset here or one test's changes would
// reach the next. The leading :: is needed because the framework's Test class has a member named
// Setup that would hide the global function.
EffectsTest::EffectsTest()
{
    ::Setup() = DefaultSetupRecord();
    ::Setup().logging = 2;
    ::Setup().effectsLevel = 2;
    ::Setup().soundVolume = 100;
    ResetLogForTests();
    LogBegin();
    GameRandom().Seed(1);
}

void EffectsTest::WriteDataFile(const std::string& gameName, const std::string& text)
{
    std::string path = gameName;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    const std::filesystem::path p(path);
    // A bare file name has no parent folder to create.
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string EffectsTest::LogText() const { return ReadTextFile("gamelog.html"); }

// Counts the rows of one kind that end in exactly this text: the closing tags are part of the
// search, so a message that goes on longer does not match. Any kind but E and W is taken as an
// information row.
int EffectsTest::LogRows(char kind, const std::string& text) const
{
    std::string needle;
    switch (kind) {
    case 'E': needle = "<B>Error: " + text + "</B></TD>"; break;
    case 'W': needle = "<B>Warning: " + text + "</B></TD>"; break;
    default: needle = "\">&nbsp;&nbsp;" + text + "</TD>"; break;
    }
    const std::string log = LogText();
    int n = 0;
    for (std::size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + needle.size()))
        ++n;
    return n;
}

// With no direction noise the particles do not scatter; the fields not set here keep the struct's
// defaults.
ParticleDefinition SteadyDefinition(uint16_t frequency, uint16_t lifeMs, uint8_t additive)
{
    ParticleDefinition d;
    d.frequency = frequency;
    d.lifeMs = lifeMs;
    d.directionNoise = 0;
    d.additive = additive;
    return d;
}

// The list must fit the table, as its size is not checked. Older entries past the new count stay
// but are no longer in use.
void InstallDefinitions(EffectSystem& effects, const std::vector<ParticleDefinition>& definitions)
{
    for (std::size_t i = 0; i < definitions.size(); ++i)
        effects.definitions.entries[i] = definitions[i];
    effects.definitions.count = static_cast<uint8_t>(definitions.size());
}

void InstallEffects(EffectSystem& effects, const std::vector<EffectDefinition>& list)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        effects.effects.entries[i] = list[i];
    effects.effects.count = static_cast<uint8_t>(list.size());
}

int LiveParticles(const EffectSystem& effects, int ring)
{
    int n = 0;
    for (const Particle& p : effects.rings[static_cast<std::size_t>(ring)].particles) {
        // Must come before the lookup below, which uses the emitter number as an index.
        if (p.emitter >= effects.emitterCount)
            continue;
        const uint8_t d = effects.emitters[p.emitter].definition;
        // A particle whose age equals its lifetime is already dead: with 300 ms it counts at 299
        // and not at 300.
        if (d < effects.definitions.count && p.ageMs < effects.definitions.entries[d].lifeMs)
            ++n;
    }
    return n;
}

void WriteSolidTga(const std::string& path, uint32_t width, uint32_t height, uint32_t argb)
{
    ByteWriter w;
    w.Zeros(2);
    w.Put(uint8_t(2)); // uncompressed true colour
    // Colour map fields and image origin, all unused; they bring the header to its 18 bytes.
    w.Zeros(9);
    w.Put(static_cast<uint16_t>(width));
    w.Put(static_cast<uint16_t>(height));
    w.Put(uint8_t(32));
    w.Put(uint8_t(0x28)); // top-left origin, 8 alpha bits
    for (uint32_t i = 0; i < width * height; ++i)
        w.Put(argb); // blue, green, red, alpha
    WriteBinaryFile(path, w.bytes);
}
