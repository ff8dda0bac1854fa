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

// Objects\level1.txt with guards in both parts, keys to walk between and an effect at the start.
inline constexpr std::string_view kGuardObjects =
    "time 180\nobjekt 0 1\nkey 200 0 200\nkey 300 0 250\nend\nobjekt 1 1 alt\nkey 250 0 120\nend\n"
    "objekt 2 2\nkey 700 0 200\nend\nobjekt 4 2\nkey 600 0 100\nkey 800 0 300\nkey 600 0 300\nend\n"
    "efekt 0 300 40 200 1\n";

class PlayEngine {
public:
    // The process's engine with `levelObjects` as Objects\level1.txt, the level (re)started.
    static PlayEngine& Restart(std::string_view levelObjects);
    PlayEngine(const PlayEngine&) = delete;
    PlayEngine& operator=(const PlayEngine&) = delete;

    Engine& engine() { return *engine_; }
    // One pass of the main loop `ms` after the previous one with `frame` as keyboard and mouse.
    void Step(const platform::ScriptedFrame& frame = {}, uint32_t ms = 20);
    // Only the input poll of a pass, with `frame` as keyboard and mouse: what a reader of the keys
    // (the console) sees next, without a frame.
    void Poll(const platform::ScriptedFrame& frame = {});

private:
    PlayEngine();
    void StartLevel();

    platform::ScriptedInputSource input_;
    std::unique_ptr<Engine> engine_;
};

} // namespace fuzz
