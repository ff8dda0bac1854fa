/*
 * Maps game names to real paths and reads or checks the files behind them, asking an optional
 * in-memory set before the disk. The game-name calls go through GamePath and then the matching
 * path call, so both kinds share one lookup order. The set in use is global to the process and is
 * not guarded by a lock.
 */
#include "platform/files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace platform {
namespace {

// Not owned: the set must stay alive until UseMemoryFiles is given another one or nullptr.
const MemoryFiles* memoryFiles = nullptr;
bool memoryAlone = false; // names not in memoryFiles are missing

// The key of a name in a MemoryFiles set: '/' separators, ASCII lower case, no leading "./".
char FoldedChar(char c) { return c == '\\' ? '/' : c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string_view WithoutDotPrefix(std::string_view name)
{
    // Repeated prefixes all go, but a "./" further inside stays and makes a different key.
    while (name.size() >= 2 && name[0] == '.' && (name[1] == '/' || name[1] == '\\'))
        name.remove_prefix(2);
    return name;
}

std::string Folded(std::string_view name)
{
    std::string key(WithoutDotPrefix(name));
    for (char& c : key)
        c = FoldedChar(c);
    return key;
}

const std::vector<uint8_t>* FromMemory(std::string_view name)
{
    return memoryFiles ? memoryFiles->Find(name) : nullptr;
}

bool Exists(const std::string& path)
{
    struct stat st {};
    // lstat does not follow links, so a link whose target is gone still counts as existing under
    // its exact name.
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `component` ignoring ASCII case, or `component`.
std::string FindCaseInsensitive(const std::string& folder, const std::string& component)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return component;
    std::string found = component;
    while (dirent* entry = ::readdir(dir)) {
        // When several entries differ only in case, the first one the folder lists wins.
        if (::strcasecmp(entry->d_name, component.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

std::string GamePath(std::string_view gameName)
{
    // Names served from memory skip the disk search. Their letter case can stay as written because
    // Find folds it.
    if ((memoryFiles && memoryAlone) || FromMemory(gameName)) {
        std::string path(gameName);
        for (char& c : path)
            if (c == '\\')
                c = '/';
        return path;
    }
    std::string path;
    std::string folder;
    std::size_t start = 0;
    bool absolute = !gameName.empty() && (gameName[0] == '/' || gameName[0] == '\\');
    if (absolute) {
        path = "/";
        start = 1;
    }
    // For "Objects\object3.txt", 19 characters long, the first pass ends at 7 and the next starts
    // at 8; the last sets start to 20, which ends the loop.
    while (start <= gameName.size()) {
        std::size_t end = gameName.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = gameName.size();
        std::string component(gameName.substr(start, end - start));
        start = end + 1;
        // Doubled separators collapse here, and a trailing one adds no component.
        if (component.empty())
            continue;
        std::string candidate = path + component;
        // path already holds the corrected names of the earlier components, so the search runs in
        // the real folder.
        if (component != "." && component != ".." && !Exists(candidate))
            candidate = path + FindCaseInsensitive(path.empty() ? "." : path, component);
        path = candidate;
        if (end < gameName.size())
            path += '/';
    }
    return path;
}

bool IsPlainFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find_first_of("/\\:") == std::string_view::npos;
}

std::string DataFilePath(std::string_view folder, std::string_view name)
{
    if (!IsPlainFileName(name))
        return {};
    std::string gameName(folder);
    // An empty folder gets no separator, since a leading one would make GamePath treat the name as
    // absolute.
    if (!gameName.empty())
        gameName += '\\';
    gameName += name;
    return GamePath(gameName);
}

bool CanOpenForReading(std::string_view gameName) { return CheckGameFile(gameName) == FileRead::Ok; }

FileRead ReadDataFile(const std::string& path, std::size_t limit, std::vector<uint8_t>& out)
{
    if (const std::vector<uint8_t>* bytes = FromMemory(path)) {
        // A set entry of 10 bytes with a limit of 4 yields its first 4 bytes and TooLarge.
        const std::size_t n = bytes->size() < limit ? bytes->size() : limit;
        out.assign(bytes->begin(), bytes->begin() + std::ptrdiff_t(n));
        return n < bytes->size() ? FileRead::TooLarge : FileRead::Ok;
    }
    if (memoryFiles && memoryAlone) {
        out.clear();
        return FileRead::Missing;
    }
    return ReadRegularFile(path, limit, out);
}

FileRead ReadGameFile(std::string_view gameName, std::size_t limit, std::vector<uint8_t>& out)
{
    return ReadDataFile(GamePath(gameName), limit, out);
}

FileRead CheckDataFile(const std::string& path)
{
    // The same order as in ReadDataFile, so a check and a read of one path ask the same source.
    if (FromMemory(path))
        return FileRead::Ok;
    return memoryFiles && memoryAlone ? FileRead::Missing : CheckRegularFile(path);
}

FileRead CheckGameFile(std::string_view gameName) { return CheckDataFile(GamePath(gameName)); }

void MemoryFiles::Put(std::string_view gameName, std::span<const uint8_t> bytes)
{
    // The bytes are copied, replacing what an equal folded name held before.
    files_[Folded(gameName)].assign(bytes.begin(), bytes.end());
}

void MemoryFiles::Put(std::string_view gameName, std::string_view text)
{
    Put(gameName, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void MemoryFiles::Remove(std::string_view gameName)
{
    auto it = files_.find(Folded(gameName));
    if (it != files_.end())
        files_.erase(it);
}

const std::vector<uint8_t>* MemoryFiles::Find(std::string_view name) const
{
    // Looked up for every file the loaders open: the key of a usual name is folded on the stack.
    name = WithoutDotPrefix(name);
    char key[256];
    // A name of exactly 256 characters still fits, as the key needs no terminator. Longer ones
    // take the allocating path, which must fold the same way.
    if (name.size() > sizeof key) {
        auto it = files_.find(Folded(name));
        return it == files_.end() ? nullptr : &it->second;
    }
    for (std::size_t i = 0; i < name.size(); ++i)
        key[i] = FoldedChar(name[i]);
    auto it = files_.find(std::string_view(key, name.size()));
    return it == files_.end() ? nullptr : &it->second;
}

void UseMemoryFiles(const MemoryFiles* files, bool alone)
{
    memoryFiles = files;
    // Without a set, alone is dropped, so nullptr always brings the disk back.
    memoryAlone = files && alone;
}

} // namespace platform
