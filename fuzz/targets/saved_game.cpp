// A saved game as the load screen reads it: decoded and checked whole. What passes must encode to
// the very same bytes, and is then put back on the fuzz engine's level and played on (walking,
// turning and shooting), as loading it would. An input whose first byte is odd is taken as a body
// and sealed with a matching header first, so the mutations reach the records behind the checksum.

#include "fuzz/fuzz_play.h"
#include "fuzz/fuzz_support.h"

#include "game/save/save_file.h"
#include "game/save/save_game.h"
#include "game/save/saved_game.h"
#include "platform/key_codes.h"

#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::BeginInput();
    std::vector<uint8_t> bytes(data, data + size);
    if (size > 0 && (data[0] & 1))
        bytes = SealSaveBody(fuzz::Bytes(data + 1, size - 1));
    auto saved = std::make_unique<SavedGame>();
    if (!DecodeSavedGame(bytes, *saved).ok())
        return 0;
    if (EncodeSavedGame(*saved) != bytes)
        std::abort();

    // Loading goes on only on the level a save was made on; here that is the fuzz engine's.
    saved->progress.progress.levelNumber = 1;
    saved->progress.progress.levelPart = 1;
    fuzz::PlayEngine& play = fuzz::PlayEngine::Restart(fuzz::kGuardObjects);
    Engine& e = play.engine();
    if (RestoreSavedGame(e, *saved))
        e.gameMode = kModeDialogue;
    // Three quarters of a second of play in frames of 60 ms (the game runs on its clock, so fewer
    // and longer frames reach as far), with the pause screen (its picture of the frame) near the end.
    for (int frame = 0; frame < 12; ++frame) {
        platform::ScriptedFrame input;
        input.Key(frame % 6 < 4 ? dik::kUp : dik::kRight).Move(frame % 5 == 0 ? 15 : -3, frame % 7 == 0 ? 2 : 0);
        if (frame % 2 == 0)
            input.Button(0);
        if (frame == 8)
            input.Key(dik::kReturn).Key(dik::kEscape);
        play.Step(input, 60);
    }
    return 0;
}
