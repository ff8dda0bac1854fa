/*
 * Moves the process into a new folder for an object's lifetime, and reads and writes whole files
 * byte for byte. The current directory belongs to the whole process, so nested objects must end in
 * reverse order.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

TempWorkingDir::TempWorkingDir()
{
    previous_ = std::filesystem::current_path().string();
    // mkdtemp replaces the X's in place, so `pattern` then holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "brezal-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    std::filesystem::current_path(path_);
}

TempWorkingDir::~TempWorkingDir()
{
    // With an error code these calls report failure without throwing, as a destructor must not.
    std::error_code ec;
    // Steps out of the folder before removing it.
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<uint8_t> ReadBinaryFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBinaryFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
