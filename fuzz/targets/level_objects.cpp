// The level's object file Objects\level1.txt, read when the level starts (with the models it
// names), then played: the objects run their event scripts while the player walks, turns and
// shoots among them, and (for some inputs) the file is read again as the console's mesh switch does.

#include "fuzz/fuzz_play.h"
#include "fuzz/fuzz_support.h"

#include "game/objects/level_object.h"
#include "game/objects/level_objects.h"
#include "platform/key_codes.h"

#include <cstdlib>

namespace {

void CheckTable(const Engine& e)
{
    const ObjectWorld& w = e.objects;
    if (w.objectCount > kMaxLevelObjects)
        std::abort();
    for (int i = 0; i < w.objectCount; ++i) {
        const LevelObject& o = w.objects[std::size_t(i)];
        if (o.model >= kModelSlotCount || o.keyCount == 0 || o.keyCount > kMaxObjectKeys)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::BeginInput();
    fuzz::PlayEngine& play = fuzz::PlayEngine::Restart(fuzz::Text(data, size));
    Engine& e = play.engine();
    CheckTable(e);
    // A second of play in frames of 125 ms: the scripts' moves and events run on the game time,
    // so fewer, longer frames reach as far into them as many short ones.
    for (int frame = 0; frame < 8; ++frame) {
        platform::ScriptedFrame input;
        input.Key(frame % 4 < 3 ? dik::kUp : dik::kLeft).Move(frame % 3 == 0 ? 9 : -4, 0);
        if (frame % 2 == 0)
            input.Button(0);
        play.Step(input, 125);
    }
    CheckTable(e);
    // One input in four is read again, as the console's mesh switch does: the same parse over a
    // table that was played, so it need not run for every input.
    if (fuzz::InputHash(data, size) % 4 == 0) {
        FreeObjects(e);
        LoadLevelObjects(e);
        CheckTable(e);
        play.Step({}, 25);
    }
    return 0;
}
