/*
 * Builds small test levels in code and steps the object pass through them. A room is a list of
 * boxes that become the leaves of a level fixture; Level writes it to disk, loads it as the
 * engine's map and creates the buffers, so it has to run before the first Frame. Model and Place
 * then fill the model slots and the object table from text. The constructor also changes the
 * global settings record.
 */
#include "tests/objects/object_room.h"

#include "game/models/definition_loader.h"
#include "game/models/model_load.h"
#include "game/objects/level_objects.h"
#include "game/objects/object_buffers.h"
#include "game/objects/object_pass.h"
#include "game/world/map.h"

#include <cmath>

namespace {

LevelFixture RoomWithLeaves(std::vector<LeafBox> leaves)
{
    LevelFixture f;
    f.textureNames = {"floor"};
    f.leaves = std::move(leaves);
    for (std::size_t i = 0; i < f.leaves.size(); ++i) {
        const LeafBox& b = f.leaves[i];
        // One floor face per box, at its lowest y and across its whole x and z range, tied to leaf
        // i.
        f.AddFace({1, b.min.y, b.min.x, b.max.x, b.min.z, b.max.z, +1}, 0, 0, uint16_t(i));
    }
    f.SortPolygons();
    f.BuildTree();
    // Each leaf is marked visible from each other one: four leaves give 16 entries of 1. Whatever
    // hides an object behind the pillar cannot come from this table.
    f.pvs = std::vector<uint8_t>(f.leaves.size() * f.leaves.size(), 1);
    f.AddLightmap({128, 128, 128});
    f.start = {100, 0, 200};
    f.goal = {30000, 30000, 30000};
    return f;
}

} // namespace

LevelFixture LongRoomFixture() { return RoomWithLeaves({{{0, 0, 0}, {4000, 400, 400}}}); }

LevelFixture PillarRoomFixture()
{
    // The open space around the pillar as boxes that touch where they join.
    return RoomWithLeaves({{{0, 0, 0}, {1900, 400, 400}},
                           {{1900, 0, 0}, {2100, 400, 150}},
                           {{1900, 0, 250}, {2100, 400, 400}},
                           {{2100, 0, 0}, {4000, 400, 400}}});
}

// Vertices 0 to 3 are the lower corners and 4 to 7 the upper ones, in the same order around the
// box. The indices rely on that layout.
ModelSlot BoxModel(float w, float height, int phases)
{
    ModelSlot m;
    m.vertexCount = 8;
    m.phaseCount = static_cast<uint16_t>(phases);
    m.indices = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1,
                 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3, 3, 7, 4, 3, 4, 0};
    m.indexCount = static_cast<uint16_t>(m.indices.size());
    const float corners[4][2] = {{-w, -w}, {w, -w}, {w, w}, {-w, w}};
    for (int p = 0; p < phases; ++p) {
        auto& phase = m.phases[std::size_t(p)];
        // Corners are stored as radius and angle around the upright axis: a half width of 20 gives
        // a radius of about 28.28.
        for (int level = 0; level < 2; ++level)
            for (const auto& c : corners)
                phase.push_back({level ? height + float(p) : 0.0f, c[0] > 0 ? 1.0f : 0.0f, c[1] > 0 ? 1.0f : 0.0f,
                                 std::sqrt(c[0] * c[0] + c[1] * c[1]), std::atan2(c[1], c[0])});
    }
    ComputeModelExtents(m);
    return m;
}

ObjectRoom::ObjectRoom() : e(*h.engine)
{
    ::Setup().meshes = 1;
    ::Setup().meshFastLock = 1;
    ::Setup().hideDeadBodies = 1;
    ::Setup().godMode = 0;
    ::Setup().soundVolume = 0;
    // The hooks hold `this` and read shotDamage when called, so a test may change it at any time.
    e.objects.effects.spawn = [this](uint8_t effect, float, float y, float) { effects.push_back({effect, y}); };
    e.objects.effects.shotDamage = [this](uint8_t) { return shotDamage; };
    e.gameMode = kModePlay;
    e.player.health = 100;
}

// Runs while the harness still lives, because members are destroyed after the destructor's body.
ObjectRoom::~ObjectRoom() { FreeObjects(e); }

void ObjectRoom::Level(const LevelFixture& fixture)
{
    fixture.Write(1, 1);
    e.progress.levelNumber = 1;
    e.progress.levelPart = 1;
    e.map = LoadMap(nullptr, 1, 1);
    ASSERT_TRUE(e.map && e.map->bspTree);
    ASSERT_TRUE(CreateObjectBuffers(e));
    RegisterObjectBuffers(e);
}

void ObjectRoom::Model(int n, const std::string& definitions, float halfWidth, float height, int phases)
{
    ModelSlot& slot = e.objects.models[std::size_t(n)];
    slot = BoxModel(halfWidth, height, phases);
    ParseModelDefinitions(definitions, slot);
    // Comes last because the checks need both the box's phase count and the parsed movements.
    ValidateModelDefinitions(n, slot);
}

void ObjectRoom::Place(const std::string& levelText)
{
    e.objects.objectCount = 0;
    ParseLevelObjects(e, levelText);
}

void ObjectRoom::PlayerAt(double x, double y, double z, bool keepPrevious)
{
    if (!keepPrevious) {
        // The old position is saved before the new one is written, so the next pass sees a move
        // between the two.
        e.playerMotion.previousPosition[0] = e.player.x;
        e.playerMotion.previousPosition[1] = e.player.y;
        e.playerMotion.previousPosition[2] = e.player.z;
    }
    e.player.x = x;
    e.player.y = y;
    e.player.z = z;
}

uint32_t ObjectRoom::Frame(uint16_t ms)
{
    uint32_t drawn = UpdateObjects(e, ms);
    // The move has been used up by this pass; a second Frame without PlayerAt sees the player
    // standing still.
    e.playerMotion.previousPosition[0] = e.player.x;
    e.playerMotion.previousPosition[1] = e.player.y;
    e.playerMotion.previousPosition[2] = e.player.z;
    return drawn;
}

void ObjectRoom::Run(int ms, uint16_t step)
{
    // Time is rounded up to whole steps: 50 ms in steps of 20 runs three frames. The step must not
    // be 0.
    for (int t = 0; t < ms; t += step)
        Frame(step);
}

platform::gfx::RecordingDevice& ObjectRoom::Device()
{
    return static_cast<platform::gfx::RecordingDevice&>(*e.gfx.device);
}

int ObjectRoom::Count(const std::string& row) const
{
    std::string log = Log();
    int n = 0;
    // The search goes on behind each match, so matches do not overlap. An empty row would never
    // let it end.
    for (std::size_t at = log.find(row); at != std::string::npos; at = log.find(row, at + row.size()))
        ++n;
    return n;
}
