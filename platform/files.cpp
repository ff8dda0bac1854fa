#include "platform/files.h"

#include <cstdio>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace platform {
namespace {

bool Exists(const std::string& path)
{
    struct stat st {};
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
    std::string path;
    std::string folder;
    std::size_t start = 0;
    bool absolute = !gameName.empty() && (gameName[0] == '/' || gameName[0] == '\\');
    if (absolute) {
        path = "/";
        start = 1;
    }
    while (start <= gameName.size()) {
        std::size_t end = gameName.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = gameName.size();
        std::string component(gameName.substr(start, end - start));
        start = end + 1;
        if (component.empty())
            continue;
        std::string candidate = path + component;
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
    if (!gameName.empty())
        gameName += '\\';
    gameName += name;
    return GamePath(gameName);
}

bool CanOpenForReading(std::string_view gameName)
{
    std::FILE* f = std::fopen(GamePath(gameName).c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

} // namespace platform
