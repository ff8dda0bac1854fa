#include "common/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileRead OpenFailure(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP ? FileRead::Missing
                                                                                          : FileRead::Unreadable;
}

} // namespace

int OpenRegularFile(const std::string& path, FileRead& status, bool writable)
{
    // The kind is looked at before opening, so no device is ever opened; O_NONBLOCK covers a
    // FIFO put in place between the two calls, and the descriptor's own kind decides.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        status = OpenFailure(errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        status = FileRead::NotAFile;
        return -1;
    }
    const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        status = OpenFailure(errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        status = S_ISREG(st.st_mode) ? FileRead::Unreadable : FileRead::NotAFile;
        ::close(fd);
        return -1;
    }
    status = FileRead::Ok;
    return fd;
}

FileRead ReadOpenFile(int fd, std::size_t limit, std::vector<uint8_t>& out)
{
    out.clear();
    struct stat st {};
    // The stated size only sizes the buffer; the reads decide (a file may grow or shrink meanwhile).
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        out.reserve(std::size_t(st.st_size) < limit ? std::size_t(st.st_size) : limit);
    uint8_t chunk[65536];
    for (;;) {
        const std::size_t room = limit - out.size();
        // One byte past the limit tells a file of exactly `limit` bytes from a larger one.
        const std::size_t want = room < sizeof chunk ? room + 1 : sizeof chunk;
        const ssize_t n = ::read(fd, chunk, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            out.clear();
            return FileRead::Unreadable;
        }
        if (n == 0)
            return FileRead::Ok;
        if (std::size_t(n) > room) {
            out.insert(out.end(), chunk, chunk + room);
            return FileRead::TooLarge;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
}

FileRead ReadRegularFile(const std::string& path, std::size_t limit, std::vector<uint8_t>& out)
{
    out.clear();
    FileRead status = FileRead::Ok;
    const int fd = OpenRegularFile(path, status);
    if (fd < 0)
        return status;
    status = ReadOpenFile(fd, limit, out);
    ::close(fd);
    return status;
}

FileRead CheckRegularFile(const std::string& path)
{
    FileRead status = FileRead::Ok;
    const int fd = OpenRegularFile(path, status);
    if (fd >= 0)
        ::close(fd);
    return status;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::size_t limit)
{
    if (ReadRegularFile(path, limit, out) == FileRead::Ok)
        return true;
    out.clear();
    return false;
}
