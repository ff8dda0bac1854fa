// setup.dat as the game reads it: the input is the file, the game is started on the recording
// graphics system (its settings choose the mode, the buffers, the detail and the log), and a few
// frames of the main loop run before it shuts down.

#include "fuzz/fuzz_support.h"

#include "common/game_folders.h"
#include "common/setup_record.h"
#include "game/base/log.h"
#include "game/base/settings.h"
#include "game/core/engine.h"
#include "game/core/game_loop.h"
#include "game/render/device_setup.h"
#include "game/render/recording_graphics.h"
#include "platform/clock.h"
#include "platform/gfx/recording_device.h"
#include "platform/input.h"

#include <algorithm>
#include <cstddef>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::BeginInput();
    // The engine reads setup.dat itself, from nothing known.
    ::Setup() = SetupRecord{};
    ResetLogForTests();
    fuzz::WriteGameFile("setup.dat", fuzz::Bytes(data, size));
    // A file shorter than the record sends the engine to the settings program, a process started
    // and waited for per input that then leaves the game unstarted: the reader's verdict is all
    // such a file reaches.
    SetupRecord read{};
    if (!ReadStoredSettings(PlayerPaths{}.setupFile, read))
        return 0;
    ResetLogForTests();
    // The engine reads the file with the sound and music systems off: opening the audio device
    // (its mixer made and torn down) would be most of each input, and the volumes only scale
    // what it plays.
    std::vector<uint8_t> file(data, data + size);
    file[offsetof(SetupRecord, musicVolume)] = kAudioDisabled;
    file[offsetof(SetupRecord, soundVolume)] = kAudioDisabled;
    fuzz::WriteGameFile("setup.dat", file);

    platform::UseManualClock(true);
    {
        platform::ScriptedInputSource input;
        EngineServices services;
        services.input = &input;
        services.setupProgram = "/nonexistent/brezal-setup";
        services.graphics = RecordingGraphicsSystemFactory(fuzz::DeviceOptions());
        Engine engine(services);
        if (InitEngine(engine)) {
            BeginGameLoop(engine);
            for (int frame = 0; frame < 4; ++frame) {
                platform::AdvanceManualClock(40);
                input.Push({});
                if (!RunLoopPass(engine))
                    break;
            }
        }
    }
    platform::UseManualClock(false);
    return 0;
}
