#pragma once
// An Engine on the recording device playing level 1 part 1 of the tests' two-room level, with
// five box models (textures, model files and definitions with moves and events) in the data
// folder, for the targets whose input is read while a level is played. Made afresh for each
// input, so no input depends on what an earlier one left behind.

#include "game/core/engine.h"
#include "platform/input.h"

#include <memory>
#include <string_view>

namespace fuzz {

class PlayEngine {
public:
    // `levelObjects` becomes Objects\level1.txt before the level starts.
    explicit PlayEngine(std::string_view levelObjects);
    ~PlayEngine();
    PlayEngine(const PlayEngine&) = delete;
    PlayEngine& operator=(const PlayEngine&) = delete;

    Engine& engine() { return *engine_; }
    // One pass of the main loop `ms` after the previous one with `frame` as keyboard and mouse.
    void Step(const platform::ScriptedFrame& frame = {}, uint32_t ms = 20);

private:
    platform::ScriptedInputSource input_;
    std::unique_ptr<Engine> engine_;
};

} // namespace fuzz
