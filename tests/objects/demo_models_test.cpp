/*
 * Generates the demo models, converts each in normal and low detail, and checks that geometry and
 * scripts fit together. The order matters: the sources are written first, ConvertModel produces
 * the binary file, ReadConverted loads it into a slot, and the definitions are then read into that
 * same slot so that validation can hold them against the phase count. A second test writes the
 * models twice and compares the bytes.
 */
#include "game/models/definition_loader.h"
#include "game/models/model_convert.h"
#include "game/models/model_file.h"
#include "tests/objects/objects_fixture.h"
#include "tools/models/demo_models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

using DemoModels = ObjectsTest;

// ConvertModel must have run for the same number and detail level. A read failure is recorded with
// the model number, but the slot is still returned, so later checks may fail as a consequence.
ModelSlot ReadConverted(int n, bool low)
{
    ModelSlot slot;
    std::string error;
    std::string name = ModelFileName(n, low);
    // Puts a forward slash in place of the character at index 7, just after the seven letters of
    // "Objects".
    std::vector<uint8_t> bytes = ReadBinaryFile(name.replace(7, 1, "/"));
    EXPECT_TRUE(ReadModelFile(bytes, slot, error)) << n << ": " << error;
    return slot;
}

// Six times the enclosed volume of phase 0 as the object pass places it (heading 0: x = r cos a,
// z = -r sin a), with the triangles in the order they are drawn. Positive when the clockwise
// front faces of every closed solid point outwards.
double SignedVolume(const ModelSlot& slot)
{
    double sum = 0;
    // Vertices are stored as radius, angle and height, so they are turned into x, y, z before the
    // sum.
    auto at = [&](uint16_t i) {
        const ModelVertex& v = slot.phases[0][i];
        return std::array<double, 3>{v.radius * std::cos(v.angle), v.height, -v.radius * std::sin(v.angle)};
    };
    // Writing the bound as t + 2 avoids subtracting from an unsigned size, which would wrap round
    // for an empty index list.
    for (std::size_t t = 0; t + 2 < slot.indices.size(); t += 3) {
        auto a = at(slot.indices[t]), b = at(slot.indices[t + 1]), c = at(slot.indices[t + 2]);
        // Each term is a · (b × c), six times the signed volume of the tetrahedron between the
        // triangle and the origin. Over a closed surface the parts outside the solid cancel out,
        // and swapping two corners of a triangle flips the sign of its term.
        sum += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
               a[2] * (b[0] * c[1] - b[1] * c[0]);
    }
    return sum;
}

TEST_F(DemoModels, EveryModelConvertsAndItsScriptsFitItsPhases)
{
    ASSERT_TRUE(WriteDemoModels(BREZAL_CONTENT_DIR, "."));
    // The row index is the model number, so the rows must keep the order in which the models are
    // numbered.
    struct Expect {
        int phases;
        int movements;
        uint8_t vanish;
        std::vector<uint8_t> events;
    } expected[kDemoModelCount] = {
        {8, 7, kVanishBody, {kEventIdle, kEventSeesPlayer, kEventAlert, kEventHit, kEventDies}},
        {6, 5, kVanishOnDeath, {kEventIdle, kEventSeesPlayer, kEventAlert, kEventHit, kEventDies}},
        {3, 3, kVanishNever, {kEventIdle, kEventPlayerNear, kEventTalk, kEventHit}},
        {2, 1, kVanishPickUp, {kEventIdle, kEventPickedUp}},
        {1, 0, kVanishNever, {}},
        {8, 7, kVanishBody, {kEventIdle, kEventSeesPlayer, kEventAlert, kEventHit, kEventDies}},
        {6, 5, kVanishOnDeath, {kEventIdle, kEventSeesPlayer, kEventAlert, kEventHit, kEventDies}},
        {1, 0, kVanishNever, {}},
        {2, 1, kVanishPickUp, {kEventIdle, kEventPickedUp}},
    };
    for (int n = 0; n < kDemoModelCount; ++n) {
        SCOPED_TRACE(n);
        const Expect& e = expected[n];
        for (bool low : {false, true}) {
            ASSERT_TRUE(ConvertModel(n, low));
            ModelSlot slot = ReadConverted(n, low);
            EXPECT_EQ(slot.phaseCount, e.phases);
            EXPECT_GT(SignedVolume(slot), 0) << (low ? "low detail" : "normal detail");
            EXPECT_TRUE(LoadModelDefinitions(n, slot));
            EXPECT_EQ(slot.movementCount, e.movements);
            EXPECT_EQ(slot.vanish, e.vanish);
            ValidateModelDefinitions(n, slot);
            // Compares in both directions: a listed event needs at least one action, and an event
            // that is not listed must have none.
            for (int code = 0; code < kEventCount; ++code) {
                bool scripted = std::find(e.events.begin(), e.events.end(), code) != e.events.end();
                EXPECT_EQ(slot.events[code].actionCount > 0, scripted) << "event " << code;
            }
        }
    }
    // Checked once after the loop, so it covers every model at both detail levels.
    EXPECT_FALSE(Logged("Warning"));
    EXPECT_FALSE(Logged("Error"));
}

TEST_F(DemoModels, OutputIsTheSameOnEveryRun)
{
    ASSERT_TRUE(WriteDemoModels(BREZAL_CONTENT_DIR, "a"));
    ASSERT_TRUE(WriteDemoModels(BREZAL_CONTENT_DIR, "b"));
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator("a/Objects")) {
        std::string name = entry.path().filename().string();
        EXPECT_EQ(ReadBinaryFile(entry.path().string()), ReadBinaryFile("b/Objects/" + name)) << name;
        ++files;
    }
    // Keeps the test from passing on an empty directory, where the loop would compare nothing.
    EXPECT_GT(files, 0);
}

} // namespace
