#include "game/base/settings.h"

#include "common/atomic_file.h"
#include "common/file_lock.h"
#include "common/game_folders.h"
#include "game/base/file_rows.h"
#include "game/base/log.h"
#include "platform/files.h"
#include "platform/process.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int32_t kMaxScreenSide = 8192;
constexpr std::size_t kScoresFileBytes = 20;

enum class SetupRead { Missing, Short, Complete };

SetupRead ReadSetupRecord(const std::string& setupFile, SetupRecord& record)
{
    std::vector<uint8_t> bytes;
    const FileRead read = platform::ReadDataFile(setupFile, kSetupRecordSize, bytes);
    if (read != FileRead::Ok && read != FileRead::TooLarge) {
        LogUnusableFile(setupFile, read);
        return SetupRead::Missing;
    }
    if (bytes.size() < kSetupRecordSize)
        return SetupRead::Short;
    OverlaySetupRecordBytes(record, bytes.data(), bytes.size());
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

bool ReadStoredSettings(const std::string& setupFile, SetupRecord& record)
{
    SetupRecord read = record;
    if (ReadSetupRecord(setupFile, read) != SetupRead::Complete)
        return false;
    record = read;
    return true;
}

bool LoadSetupFile(const std::string& setupProgram, const std::string& setupFile)
{
    // The settings program is shown again for as long as it leaves no complete file behind. It is
    // told the file, so it writes where the game reads.
    while (ReadSetupRecord(setupFile, Setup()) != SetupRead::Complete) {
        int status = platform::RunProgramAndWait(setupProgram, {"--file", setupFile});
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

bool StoreSetupFields(uint32_t fields, const std::string& setupFile)
{
    std::FILE* f = std::fopen(setupFile.c_str(), "rb");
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
    return WriteFileAtomically(setupFile, bytes, size);
}

namespace {

// The entries a scores file image holds (a half entry at the end is not one); the others stay.
void OverlayScores(const std::vector<uint8_t>& bytes, BestScores& scores)
{
    for (std::size_t i = 0; i < bytes.size() / 2 && i < scores.size(); ++i)
        scores[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
}

void LogScoresKept(const std::string& scoresFile, FileRead status)
{
    LogUnusableFile(scoresFile, status);
    LogError("Nejlepsi vysledky se v tomto behu neukladaji, %s zustava beze zmeny.", Html(scoresFile).c_str());
}

} // namespace

bool LoadScores(BestScores& scores, const std::string& scoresFile)
{
    std::vector<uint8_t> bytes;
    const FileRead read = platform::ReadDataFile(scoresFile, kScoresFileBytes, bytes);
    if (read == FileRead::Missing)
        return true;
    if (read != FileRead::Ok && read != FileRead::TooLarge) {
        LogScoresKept(scoresFile, read);
        return false;
    }
    OverlayScores(bytes, scores);
    return true;
}

bool SaveBestScore(BestScores& scores, int level, int32_t finalScore, const std::string& scoresFile, bool writeFile)
{
    if (level >= 1 && level <= 10) {
        uint16_t& entry = scores[static_cast<std::size_t>(level - 1)];
        if (static_cast<int32_t>(entry) < finalScore)
            entry = static_cast<uint16_t>(finalScore > 65535 ? 65535 : finalScore);
    }
    if (!writeFile)
        return false;
    // Another instance may have stored its scores since this one read the file: it is read
    // again under the lock and the higher of each entry is kept.
    // In the XDG layout the folder is made on the first save.
    if (!CreateParentFolder(scoresFile))
        return false;
    FileLock lock(scoresFile);
    std::vector<uint8_t> current;
    const FileRead read = lock.locked() ? ReadOpenFile(lock.fd(), kScoresFileBytes, current) : lock.status();
    if (read != FileRead::Ok && read != FileRead::TooLarge) {
        LogScoresKept(scoresFile, read);
        return false;
    }
    BestScores stored{};
    OverlayScores(current, stored);
    uint8_t bytes[kScoresFileBytes];
    for (std::size_t i = 0; i < 10; ++i) {
        scores[i] = std::max(scores[i], stored[i]);
        bytes[2 * i] = static_cast<uint8_t>(scores[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(scores[i] >> 8);
    }
    // In the XDG layout the folder is made on the first save.
    return CreateParentFolder(scoresFile) && WriteFileAtomically(scoresFile, bytes, sizeof bytes);
}
