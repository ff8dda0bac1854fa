#include "game/base/settings.h"

#include "common/atomic_file.h"
#include "game/base/log.h"
#include "platform/process.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kSetupFile = "setup.dat";
constexpr const char* kScoresFile = "scores.dat";
constexpr int32_t kMaxScreenSide = 8192;

enum class SetupRead { Missing, Short, Complete };

SetupRead ReadSetupRecord(SetupRecord& record)
{
    std::FILE* f = std::fopen(kSetupFile, "rb");
    if (!f)
        return SetupRead::Missing;
    uint8_t bytes[kSetupRecordSize];
    std::size_t n = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    if (n < kSetupRecordSize)
        return SetupRead::Short;
    OverlaySetupRecordBytes(record, bytes, n);
    // The screen size sizes the frame buffers and every 2D layout; a size no display has is
    // replaced by the default one rather than overflowing those computations.
    if (record.screenWidth < 1 || record.screenWidth > kMaxScreenSide || record.screenHeight < 1 ||
        record.screenHeight > kMaxScreenSide) {
        const SetupRecord defaults = DefaultSetupRecord();
        record.screenWidth = defaults.screenWidth;
        record.screenHeight = defaults.screenHeight;
    }
    return SetupRead::Complete;
}

} // namespace

SetupRecord& Setup()
{
    static SetupRecord record{};
    return record;
}

DeviceCapabilityFlags& Capabilities()
{
    static DeviceCapabilityFlags flags;
    return flags;
}

bool LoadSetupFile(const std::string& setupProgram)
{
    // The settings program is shown again for as long as it leaves no complete file behind.
    while (ReadSetupRecord(Setup()) != SetupRead::Complete) {
        int status = platform::RunProgramAndWait(setupProgram);
        if (status == platform::kProgramNotStarted || status == 127) {
            // No settings are known yet (logging is 0); this row must land all the same.
            Setup().logging = 1;
            LogError("Nelze spustit nastaveni (%s), setup.dat chybi.", Html(setupProgram).c_str());
            std::fprintf(stderr, "brezal: setup.dat is missing or short and %s cannot be started.\n",
                         setupProgram.c_str());
            return false;
        }
    }
    return true;
}

bool StoreSetupFields(uint32_t fields)
{
    std::FILE* f = std::fopen(kSetupFile, "rb");
    if (!f)
        return false;
    uint8_t bytes[kSetupFileSize] = {};
    const std::size_t size = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    if (size < kSetupRecordSize)
        return false;
    SetupRecord record{};
    OverlaySetupRecordBytes(record, bytes, kSetupRecordSize);
    const SetupRecord& now = Setup();
    if (fields & kSetupDisplay) {
        record.screenWidth = now.screenWidth;
        record.screenHeight = now.screenHeight;
        record.windowed = now.windowed;
        record.vsync = now.vsync;
    }
    if (fields & kSetupShowFps)
        record.showFps = now.showFps;
    if (fields & kSetupMusicVolume)
        record.musicVolume = now.musicVolume;
    if (fields & kSetupSoundVolume)
        record.soundVolume = now.soundVolume;
    const auto image = SetupRecordBytes(record);
    std::copy(image.begin(), image.end(), bytes);
    for (std::size_t i = kSetupRecordSize; i < size; ++i)
        bytes[i] = 0;
    return WriteFileAtomically(kSetupFile, bytes, size);
}

void LoadScores(BestScores& scores)
{
    std::FILE* f = std::fopen(kScoresFile, "rb");
    if (!f)
        return;
    uint8_t bytes[20] = {};
    std::size_t n = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    for (std::size_t i = 0; i < n / 2; ++i)
        scores[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
}

bool SaveBestScore(BestScores& scores, int level, int32_t finalScore)
{
    if (level >= 1 && level <= 10) {
        uint16_t& entry = scores[static_cast<std::size_t>(level - 1)];
        if (static_cast<int32_t>(entry) < finalScore)
            entry = static_cast<uint16_t>(finalScore > 65535 ? 65535 : finalScore);
    }
    uint8_t bytes[20];
    for (std::size_t i = 0; i < 10; ++i) {
        bytes[2 * i] = static_cast<uint8_t>(scores[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(scores[i] >> 8);
    }
    return WriteFileAtomically(kScoresFile, bytes, sizeof bytes);
}
