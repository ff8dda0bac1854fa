// brezal.cfg, read at program start and rewritten by the settings screens: whatever the file
// holds, reading keeps every setting in its range, and what the game writes reads back to the
// same settings and rewrites to the same text.

#include "fuzz/fuzz_support.h"

#include "game/base/player_files.h"
#include "game/core/player_config.h"

#include <cstdlib>

namespace {

bool Same(const PlayerConfig& a, const PlayerConfig& b)
{
    const InputSettings& x = a.input;
    const InputSettings& y = b.input;
    return x.bindings.keyboard == y.bindings.keyboard && x.bindings.pad == y.bindings.pad &&
           x.mouseSensitivity == y.mouseSensitivity && x.mouseInvertY == y.mouseInvertY &&
           x.padSensitivity == y.padSensitivity && x.padInvertY == y.padInvertY && a.viewWeapon == b.viewWeapon;
}

void CheckRanges(const PlayerConfig& c)
{
    for (float s : {c.input.mouseSensitivity, c.input.padSensitivity})
        if (!(s >= kMinSensitivity && s <= kMaxSensitivity))
            std::abort();
    for (BindingDevice device : {BindingDevice::Keyboard, BindingDevice::Pad})
        for (int a = 0; a < kActionCount; ++a)
            for (const Control& control : c.input.bindings.Of(device, static_cast<Action>(a)))
                if (!ControlOfDevice(control, device))
                    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::BeginInput();
    // The file is read and written in the data folder itself (not through the game's files).
    fuzz::WriteDataFolderFile(kConfigFileName, fuzz::Bytes(data, size));
    PlayerConfig first;
    ConfigDocument doc;
    LoadPlayerConfig(first, doc);
    CheckRanges(first);
    if (!SavePlayerConfig(first, doc))
        std::abort();
    const std::string written = fuzz::ReadDataFolderFile(kConfigFileName);
    PlayerConfig second;
    ConfigDocument again;
    LoadPlayerConfig(second, again);
    if (!Same(first, second))
        std::abort();
    SavePlayerConfig(second, again);
    if (fuzz::ReadDataFolderFile(kConfigFileName) != written)
        std::abort();
    return 0;
}
