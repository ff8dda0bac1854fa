#pragma once
// An Engine on the recording device playing level 1 part 1 of the tests' two-room level, with
// five box models (textures, model files and definitions with moves and events) in the data
// folder, for the targets whose input is read while a level is played. One engine per process:
// each input restarts the level the way the game does after the player's death (objects freed
// and read again, the player at the start, the part's map kept), with the settings, the console
// and the mode put back first.

#include "game/core/engine.h"
#include "platform/input.h"

#include <memory>
#include <string_view>

namespace fuzz {

class PlayEngine {
public:
    // The process's engine with `levelObjects` as Objects\level1.txt, the level (re)started.
    static PlayEngine& Restart(std::string_view levelObjects);
    PlayEngine(const PlayEngine&) = delete;
    PlayEngine& operator=(const PlayEngine&) = delete;

    Engine& engine() { return *engine_; }
    // One pass of the main loop `ms` after the previous one with `frame` as keyboard and mouse.
    void Step(const platform::ScriptedFrame& frame = {}, uint32_t ms = 20);

private:
    PlayEngine();
    void StartLevel();

    platform::ScriptedInputSource input_;
    std::unique_ptr<Engine> engine_;
};

} // namespace fuzz
