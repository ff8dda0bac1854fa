#include "common/atomic_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Temporary files are named "<file>.tmp-" and six more characters, as mkstemp makes them.
constexpr std::string_view kTempMark = ".tmp-";
constexpr std::size_t kTempTail = 6;

bool WriteAll(int fd, const uint8_t* data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsTempOf(std::string_view entry, std::string_view name)
{
    return entry.size() == name.size() + kTempMark.size() + kTempTail && entry.substr(0, name.size()) == name &&
           entry.substr(name.size(), kTempMark.size()) == kTempMark;
}

// Removes the temporary files of `path` that a writer killed before its rename left behind.
// A writer holds a lock on its temporary file until the rename, so a file that can be locked
// has no writer. (Where the file system has no unnamed temporaries, a writer's file is visible
// for an instant before its lock: a second writer of the same file removing it then makes the
// first one's write fail, never a file half written.)
void RemoveStaleTemps(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const std::string name = NameOf(path);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (dirent* entry = ::readdir(dir)) {
        if (!IsTempOf(entry->d_name, name))
            continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// A temporary file in `folder` that has no name yet (O_TMPFILE), so a kill before it is linked
// leaves nothing behind; -1 where the file system cannot make one.
int OpenUnnamedTemp(const std::string& folder)
{
#ifdef O_TMPFILE
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
#else
    (void)folder;
    return -1;
#endif
}

// Gives the unnamed temporary `fd` a free name of the temp pattern next to `path` (left empty
// when none could be given).
bool LinkTemp(int fd, const std::string& path, std::string& temp)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::minstd_rand letters(
        static_cast<uint32_t>(::getpid()) ^
        static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const std::string source = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = path + std::string(kTempMark);
        for (std::size_t i = 0; i < kTempTail; ++i)
            name += kLetters[letters() % (sizeof kLetters - 1)];
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temp = std::move(name);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Writes the bytes through an unnamed temporary (`unnamed`, linked under a temp name just before
// the rename) or a named one (mkstemp) and renames it over `path`. False when either step fails;
// `canRetry` then tells an unnamed temporary that could not be linked (no /proc, say).
bool WriteThroughTemp(const std::string& path, const uint8_t* data, std::size_t size, bool unnamed, bool& canRetry)
{
    canRetry = false;
    std::string temp;
    int fd = -1;
    if (unnamed) {
        fd = OpenUnnamedTemp(FolderOf(path));
    } else {
        temp = path + std::string(kTempMark) + std::string(kTempTail, 'X');
        fd = ::mkstemp(temp.data());
    }
    if (fd < 0) {
        canRetry = unnamed;
        return false;
    }
    // Held until the rename: the file is in use, not debris (see RemoveStaleTemps).
    ::flock(fd, LOCK_EX | LOCK_NB);
    bool ok = WriteAll(fd, data, size) && ::fsync(fd) == 0;
    ok = (::fchmod(fd, 0644) == 0) && ok;
    if (ok && unnamed && !LinkTemp(fd, path, temp)) {
        ok = false;
        canRetry = true;
    }
    if (ok)
        ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok && !temp.empty())
        ::unlink(temp.c_str());
    ok = (::close(fd) == 0) && ok;
    return ok;
}

} // namespace

bool WriteFileAtomically(const std::string& path, const uint8_t* data, std::size_t size)
{
    RemoveStaleTemps(path);
    bool canRetry = false;
    if (!WriteThroughTemp(path, data, size, true, canRetry) &&
        (!canRetry || !WriteThroughTemp(path, data, size, false, canRetry)))
        return false;
    // Make the rename itself durable.
    int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
