/*
 * Carries the index of the object being talked to and the conversation's state between the engine
 * and a save. Writing and reading share one Visit, so their field order cannot drift apart.
 * RestoreDialogue bounds nothing itself and relies on CheckDialogue having passed.
 */
#include "game/save/saved_dialogue.h"

#include "game/base/log.h"
#include "game/core/engine.h"
#include "game/dialogue/dialogue_loader.h"
#include "game/save/save_io.h"

namespace {

template <typename Io, typename S>
void Visit(Io& io, S& s)
{
    io(s.object), io(s.state.current), io(s.state.shortFirstLine), io(s.state.answer);
}

} // namespace

SavedDialogue CaptureDialogue(const Engine& e)
{
    SavedDialogue s;
    s.object = e.objects.dialogueObject;
    s.state = e.objects.dialogue;
    return s;
}

bool RestoreDialogue(Engine& e, const SavedDialogue& s)
{
    ObjectWorld& w = e.objects;
    w.dialogue = s.state;
    // Set to none first and to the object only after its file has loaded, so a failed load leaves
    // no conversation open.
    w.dialogueObject = -1;
    if (s.object < 0)
        return false;
    if (!LoadDialogues(s.object, w.dialogues)) {
        LogWarning("Rozhovor ulozene hry nelze obnovit, pokracuje se ve hre.");
        return false;
    }
    w.dialogueObject = s.object;
    return true;
}

void WriteDialogue(SaveWriter& out, const SavedDialogue& s) { Visit(out, s); }
void ReadDialogue(SaveReader& in, SavedDialogue& s) { Visit(in, s); }

const char* CheckDialogue(const SavedDialogue& s, uint16_t objectCount)
{
    // With 10 objects, -1 to 9 pass and 10 is refused.
    if (s.object < -1 || (s.object >= 0 && s.object >= objectCount))
        return "rozhovor s neexistujicim objektem";
    // The answer may equal kDialogueOptions, but the current line must stay below kDialogueCount.
    if (s.state.current >= kDialogueCount || s.state.answer > kDialogueOptions)
        return "stav rozhovoru mimo rozsah";
    return nullptr;
}
