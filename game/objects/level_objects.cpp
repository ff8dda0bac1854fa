/*
 * Fills the object table of the current level from its text file and tears it down again.
 * LoadLevelObjects prepares buffers, clears textures, models and count, and passes the text to
 * ParseLevelObjects, which acts on one keyword at a time. An object entry is collected in a
 * PlacedObject, its model loaded on first use, and enters the table only after the checks in
 * ReadObject; effects start immediately. An existing vertex buffer counts as a loaded level, so it
 * must be freed before another load does anything.
 */
#include "game/objects/level_objects.h"

#include "common/byte_reader.h"
#include "game/base/file_rows.h"
#include "game/base/log.h"
#include "game/core/engine.h"
#include "game/frame/skybox.h"
#include "game/models/definition_scanner.h"
#include "game/objects/behaviour.h"
#include "game/objects/object_buffers.h"
#include "platform/files.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMaxLevelFileBytes = std::size_t(4) << 20;
constexpr int32_t kDefaultParTimeSec = 120;
constexpr int32_t kMaxKeyCoordinate = 1 << 30;

void ReleaseAllModelTextures(Engine& e)
{
    for (ModelTextures& t : e.objects.textures) {
        // Without a device the handles are still dropped below.
        if (e.gfx.device)
            ReleaseModelTextures(t, *e.gfx.device);
        t.main.reset();
        t.alternative.reset();
    }
}

// What an "objekt" entry gave, before it becomes a table entry.
struct PlacedObject {
    int32_t model = 0;
    int32_t part = 1;
    uint8_t alt = 0;
    std::array<int32_t, kMaxObjectKeys> x{}, y{}, z{};
    int keyCount = 0;
};

// "key" lines from `word` on; returns with `word` the word that ended them ("" at the end).
void ReadKeys(DefinitionScanner& s, std::string_view& word, PlacedObject& p)
{
    bool warned = false;
    while (word == "key") {
        int32_t v[3] = {0, 0, 0};
        // The chain stops at the first coordinate that cannot be read.
        s.Int(v[0]) && s.Int(v[1]) && s.Int(v[2]);
        s.Space();
        // Far beyond any level, and small enough to come back from the float position as an int.
        for (int32_t& c : v)
            c = std::clamp(c, -kMaxKeyCoordinate, kMaxKeyCoordinate);
        LogDetail("&nbsp;&nbsp;&nbsp;&nbsp;key: %d, %d, %d", v[0], v[1], v[2]);
        if (p.keyCount < kMaxObjectKeys) {
            p.x[std::size_t(p.keyCount)] = v[0];
            p.y[std::size_t(p.keyCount)] = v[1];
            p.z[std::size_t(p.keyCount)] = v[2];
            // Keys stay in file order, which matters because key 0 is the starting position.
            ++p.keyCount;
        } else if (!warned) {
            LogWarning("Objekt ma vic nez %d klicu, dalsi vynechavam.", kMaxObjectKeys);
            warned = true;
        }
        if (!s.Word(word)) {
            // Emptied so that the caller does not act on the last "key" again.
            word = {};
            return;
        }
    }
}

void PlaceObject(Engine& e, const PlacedObject& p)
{
    ObjectWorld& w = e.objects;
    const int i = w.objectCount;
    LevelObject& o = w.objects[std::size_t(i)];
    // Loading resets only the count, so the slot may still hold an object of an earlier level.
    o = LevelObject{};
    o.model = static_cast<uint8_t>(p.model);
    o.part = static_cast<uint8_t>(p.part);
    o.alt = p.alt;
    o.keyCount = static_cast<uint8_t>(p.keyCount);
    o.keyX = p.x;
    o.keyY = p.y;
    o.keyZ = p.z;
    o.alertTimer = 0;
    // The model must have been loaded by now, since its definition supplies the life.
    o.life = w.models[o.model].life;
    o.keyIndex = 0;
    o.turnKey = kNoTurnKey;
    // Relies on at least one key, which ReadObject has checked.
    o.positionX = float(o.keyX[0]);
    o.positionY = float(o.keyY[0]);
    o.positionZ = float(o.keyZ[0]);
    // Equal ends tell RaiseEvent that no step is under way, and StartStep measures its first move
    // and turn from here.
    o.toX = o.fromX = static_cast<int32_t>(o.positionX);
    o.toY = o.fromY = static_cast<int32_t>(o.positionY);
    o.toZ = o.fromZ = static_cast<int32_t>(o.positionZ);
    w.objectCount = static_cast<uint16_t>(i + 1); // the object is in the table while its scripts start
    SyncObjectBox(w, i);
    // Copies the idle script into the object; StartStep below plans from that copy.
    RaiseEvent(e, i, kEventIdle);
    o.phase = 0;
    o.previousKey = 0;
    o.targetIsKey = 1;
    // Turns towards a point are computed minus the heading, so with 0 here they come out as
    // absolute angles. A plain turn of 90 degrees likewise becomes a heading of about 1.57.
    o.heading = 0;
    StartStep(e, i);
    // The first action's turn is the object's initial facing.
    o.heading = o.turn;
    // Left in place, the turn would be added to the heading a second time when the first step
    // ends.
    o.turn = 0;
    SyncObjectBox(w, i);
}

// One "objekt" entry from after its keyword; false when not even the model number could be read.
bool ReadObject(Engine& e, DefinitionScanner& s, std::string_view& word)
{
    ObjectWorld& w = e.objects;
    PlacedObject p;
    // A false result ends the reading of the whole file.
    if (!s.Int(p.model))
        return false;
    s.Int(p.part);
    const int index = w.objectCount;
    LogDetail("Objekt %d: %d:", index, p.model);
    // Checked before the number is used as an index. The entry of an invalid model is still read
    // to its end, so that its words are not taken for keywords.
    const bool modelValid = p.model >= 0 && p.model < kModelSlotCount;
    // Objects of the same model share one slot, so only the first of them loads it.
    if (modelValid && !w.models[std::size_t(p.model)].loaded() && e.gfx.device)
        LoadModel(p.model, w.models[std::size_t(p.model)], w.textures[std::size_t(p.model)], *e.gfx.device,
                  &w.modelCaches[std::size_t(p.model)]);
    if (!s.Word(word))
        word = {};
    // The word read ahead is either "alt" or already the first "key"; ReadKeys takes it from
    // there.
    if (word == "alt") {
        p.alt = 1;
        if (!s.Word(word))
            word = {};
    }
    ReadKeys(s, word, p);
    if (!modelValid)
        LogWarning("Objekt %d: model %d neexistuje (0 az %d), vynechavam ho.", index, p.model, kModelSlotCount - 1);
    else if (p.keyCount == 0)
        LogWarning("Objekt %d nema zadny key, vynechavam ho.", index);
    else if (index >= kMaxLevelObjects)
        LogWarning("Vic nez %d objektu v levelu, objekt %d vynechavam.", kMaxLevelObjects, index);
    else
        PlaceObject(e, p);
    // A dropped object is no reason to stop, so the entries after it are still read.
    return true;
}

void ReadEffect(Engine& e, DefinitionScanner& s)
{
    int32_t v[5] = {0, 0, 0, 0, 0};
    for (int32_t& value : v)
        if (!s.Int(value))
            break;
    s.Space();
    LogDetail("Efekt %d: %d, %d, %d", v[0], v[1], v[2], v[3]);
    // The fifth number is the level part; effects of other parts are not started. The effect
    // number is checked to fit the byte it is cast to.
    if (v[4] == e.progress.levelPart && v[0] >= 0 && v[0] <= 255)
        SpawnObjectEffect(e, static_cast<uint8_t>(v[0]), float(v[1]), float(v[2]), float(v[3]));
    LogDetail("...ok");
}

} // namespace

void ParseLevelObjects(Engine& e, std::string_view text)
{
    DefinitionScanner s(text);
    std::string_view word;
    while (s.Word(word)) {
        if (word == "time")
            s.Int(e.progress.parTimeSec);
        if (word == "objekt" && !ReadObject(e, s, word))
            break;
        // After an object, word holds whatever ended its keys. An "efekt" there is handled in this
        // same pass, while another word is passed over by the next read.
        if (word == "efekt")
            ReadEffect(e, s);
    }
}

void LoadLevelObjects(Engine& e)
{
    ObjectWorld& w = e.objects;
    if (w.vertexBuffer || !Setup().meshes)
        return;
    LogInfo("Vytvarim buffery pro modely...");
    CreateObjectBuffers(e);
    RegisterObjectBuffers(e);
    // Goes before the slots are cleared, so no texture outlives the model it belongs to.
    ReleaseAllModelTextures(e);
    LogInfo("Nahravam modely...");
    // Geometry and definitions both go, so a model is read afresh when first used.
    for (ModelSlot& slot : w.models)
        slot = ModelSlot{};
    LogInfo("Nahravam udaje o modelech v levelu..");
    w.objectCount = 0;
    // Set before parsing so that a "time" entry can override it. A file that cannot be read leaves
    // this value and an empty table.
    e.progress.parTimeSec = kDefaultParTimeSec;
    std::string name = "Objects\\level" + std::to_string(e.progress.levelNumber) + ".txt";
    std::vector<uint8_t> bytes;
    const FileRead read = platform::ReadGameFile(name, kMaxLevelFileBytes, bytes);
    // The view carries the length because the bytes have no terminator, and it points into bytes,
    // which outlives the parse.
    if (read == FileRead::Ok)
        ParseLevelObjects(e, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    else
        LogUnusableFile(name, read);
    LogDetail("Loadmodels ok.");
}

void FreeObjects(Engine& e)
{
    LogInfo("Uvolnuju vertex a index buffer objektu...");
    // Also removes the vertex buffer, which lets LoadLevelObjects load again.
    FreeObjectBuffers(e);
    LogInfo("Uvolnuju textury objektu...");
    ReleaseAllModelTextures(e);
    LogInfo("Uvolnuju dynamicky alokovana pole objektu...");
    for (ModelSlot& slot : e.objects.models)
        FreeModelGeometry(slot);
    LogInfo("Objekty uvolneny z pameti.");
}

void LoadLevelSkybox(Engine& e) { LoadSkybox(e); }
