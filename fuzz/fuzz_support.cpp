#include "fuzz/fuzz_support.h"

#include "common/setup_record.h"
#include "game/base/log.h"
#include "game/base/settings.h"
#include "platform/files.h"
#include "platform/image/image.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace fuzz {
namespace {

SetupRecord FuzzSettings()
{
    SetupRecord r = DefaultSetupRecord();
    r.logging = 1;       // errors and warnings: the rows that carry text from the files (escaped)
    r.soundVolume = 255; // no sound system: the loaders skip their sounds
    r.musicVolume = 255;
    return r;
}

void EnterDataFolder()
{
    static bool entered = false;
    if (entered)
        return;
    // Memory-backed when the system has it: the loaders open and the score and settings writers
    // flush files on every input.
    std::error_code ec;
    const char* base = std::getenv("BREZAL_FUZZ_TMP");
    std::filesystem::path parent = base ? std::filesystem::path(base)
                                   : std::filesystem::is_directory("/dev/shm", ec)
                                       ? std::filesystem::path("/dev/shm")
                                       : std::filesystem::temp_directory_path();
    std::string pattern = (parent / "brezal-fuzz-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data()) || chdir(name.data()) != 0) {
        std::perror("brezal fuzz: cannot make the data folder");
        std::abort();
    }
    entered = true;
    // The folders the game writes into (the console appends to Objects\level<n>.txt and saves
    // the PVS into maps\); what it writes is never read back over the files in memory.
    std::filesystem::create_directories("Objects", ec);
    std::filesystem::create_directories("maps", ec);
    static const std::string folder = name.data();
    if (std::getenv("BREZAL_FUZZ_KEEP")) { // keep the data folder and its log for a look
        std::fprintf(stderr, "brezal fuzz: data folder %s\n", folder.c_str());
        return;
    }
    // A crash leaves the folder behind for a look at its files and log; a normal exit cleans up.
    std::atexit([] {
        std::error_code ec;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
        std::filesystem::remove_all(folder, ec);
    });
}

platform::MemoryFiles& Files()
{
    static platform::MemoryFiles files;
    return files;
}

} // namespace

void BeginInput(Reads reads)
{
    static std::string log;
    static const bool ready = [] {
        EnterDataFolder();
        LogToMemory(&log);
        return true;
    }();
    (void)ready;
    platform::UseMemoryFiles(&Files(), reads == Reads::MemoryOnly);
    ::Setup() = FuzzSettings();
    log.clear();
    ResetLogForTests();
    LogBegin();
}

void WriteGameFile(std::string_view gameName, std::span<const uint8_t> bytes) { Files().Put(gameName, bytes); }

void WriteGameFile(std::string_view gameName, std::string_view text) { Files().Put(gameName, text); }

void RemoveGameFile(std::string_view gameName)
{
    Files().Remove(gameName);
    std::remove(platform::GamePath(gameName).c_str());
}

void WriteDataFolderFile(const std::string& name, std::span<const uint8_t> bytes)
{
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f || (bytes.size() > 0 && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())) {
        std::perror("brezal fuzz: cannot write an input file");
        std::abort();
    }
    std::fclose(f);
}

std::string ReadDataFolderFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

platform::gfx::RecordingOptions DeviceOptions()
{
    platform::gfx::RecordingOptions options;
    options.keepCalls = false;
    return options;
}

platform::gfx::RecordingDevice& Device()
{
    static auto device = platform::gfx::CreateRecordingDevice({}, DeviceOptions());
    return *device;
}

std::string ReadGameFile(std::string_view gameName)
{
    std::vector<uint8_t> bytes;
    platform::ReadGameFile(gameName, std::size_t(1) << 20, bytes);
    return std::string(bytes.begin(), bytes.end());
}

void WriteSmallBmp(std::string_view gameName, int width, int height)
{
    const std::vector<uint8_t> grey(std::size_t(width) * std::size_t(height) * 3, 0x80);
    WriteGameFile(gameName, platform::image::Bmp24Bytes(uint32_t(width), uint32_t(height), grey));
}

} // namespace fuzz
