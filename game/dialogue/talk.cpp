/*
 * Looks for living objects that the player aims at, within reach and with nothing in between, and
 * tries to load the dialogues of each. A successful load switches the game mode and resets the
 * dialogue state before the talk event is raised, so a step started by the event finds the new
 * dialogue in place. The loop goes on after a hit, so w.dialogue and w.dialogueObject belong to
 * the last object that loaded.
 */
#include "game/dialogue/talk.h"

#include "game/core/engine.h"
#include "game/dialogue/dialogue_aim.h"
#include "game/dialogue/dialogue_loader.h"
#include "game/frame/hud.h"
#include "game/objects/behaviour.h"
#include "game/world/map.h"

void StartDialogue(Engine& e)
{
    ObjectWorld& w = e.objects;
    const double eye[3] = {e.player.x, e.player.y, e.player.z};
    const double view[3] = {e.playerMotion.lookDir[0], e.playerMotion.lookDir[1], e.playerMotion.lookDir[2]};
    for (int i = 0; i < w.objectCount; ++i) {
        const LevelObject& o = w.objects[std::size_t(i)];
        if (o.life == 0)
            continue;
        const float position[3] = {o.positionX, o.positionY, o.positionZ};
        DialogueAim aim = AimAtCharacter(eye, view, position);
        if (!aim.aimed)
            continue;
        // Without a map or its tree there is nothing to test against, and the line counts as free.
        bool clear = true;
        if (e.map && e.map->bspTree) {
            CollisionScene scene{*e.map->bspTree, e.ObjectBoxes(), e.progress.levelPart};
            clear = SegmentClear(scene, Vec3f{float(eye[0]), float(eye[1]), float(eye[2])},
                                 Vec3f{float(aim.x), float(aim.y), float(aim.z)}, i);
        }
        if (!clear || !WithinDialogueReach(eye, position))
            continue;
        if (LoadDialogues(i, w.dialogues)) {
            e.gameMode = kModeDialogue;
            w.dialogue = BeginDialogue(w.dialogues);
            w.dialogueObject = static_cast<int16_t>(i);
            if (RaiseEvent(e, i, kEventTalk))
                StartStep(e, i);
        } else {
            ShowMessage(e, "Tato postava s tebou nebude komunikovat.", false);
        }
    }
}
