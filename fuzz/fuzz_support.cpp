#include "fuzz/fuzz_support.h"

#include "common/setup_record.h"
#include "game/base/log.h"
#include "game/base/settings.h"
#include "platform/files.h"
#include "platform/image/image.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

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
                                 : std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                                 : std::filesystem::temp_directory_path();
    std::string pattern = (parent / "brezal-fuzz-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data()) || chdir(name.data()) != 0) {
        std::perror("brezal fuzz: cannot make the data folder");
        std::abort();
    }
    entered = true;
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

std::string MakePath(std::string_view gameName)
{
    std::string path = platform::GamePath(gameName);
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
    }
    return path;
}

} // namespace

void BeginInput()
{
    EnterDataFolder();
    ::Setup() = FuzzSettings();
    std::remove("gamelog.html");
    ResetLogForTests();
    LogBegin();
}

void WriteGameFile(std::string_view gameName, std::span<const uint8_t> bytes)
{
    std::string path = MakePath(gameName);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (bytes.size() > 0 && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())) {
        std::perror("brezal fuzz: cannot write an input file");
        std::abort();
    }
    std::fclose(f);
}

void WriteGameFile(std::string_view gameName, std::string_view text)
{
    WriteGameFile(gameName, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void RemoveGameFile(std::string_view gameName) { std::remove(platform::GamePath(gameName).c_str()); }

std::string ReadGameFile(std::string_view gameName)
{
    std::string text;
    std::FILE* f = std::fopen(platform::GamePath(gameName).c_str(), "rb");
    if (!f)
        return text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

void WriteSmallBmp(std::string_view gameName, int width, int height)
{
    const std::vector<uint8_t> grey(std::size_t(width) * std::size_t(height) * 3, 0x80);
    WriteGameFile(gameName, platform::image::Bmp24Bytes(uint32_t(width), uint32_t(height), grey));
}

} // namespace fuzz
