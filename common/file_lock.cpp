/*
 * Holds an flock on the file found at a path for as long as the object lives. One attempt opens or
 * creates the file, waits for the lock and then checks that the path still names the same file; if
 * not, it lets go and starts over.
 */
#include "common/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Attempts before giving up on a file that keeps being replaced under us.
constexpr int kAttempts = 64;

bool StillAtPath(int fd, const std::string& path)
{
    struct stat held {
    }, named{};
    // A rename over the path puts another inode there, while the descriptor keeps the old one.
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

} // namespace

FileLock::FileLock(const std::string& path)
{
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        int fd = OpenRegularFile(path, status_);
        if (fd < 0 && status_ == FileRead::Missing) {
            // With O_EXCL only one of two racing creators succeeds; the other opens the winner's
            // file on its next attempt.
            fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
            if (fd < 0 && errno == EEXIST)
                continue; // made by someone else just now
            status_ = fd < 0 ? FileRead::Unreadable : FileRead::Ok;
        }
        if (fd < 0)
            return;
        int rc = 0;
        while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc == 0 && StillAtPath(fd, path)) {
            fd_ = fd;
            status_ = FileRead::Ok;
            return;
        }
        ::close(fd);
        if (rc != 0) {
            status_ = FileRead::Unreadable;
            return;
        }
    }
    status_ = FileRead::Unreadable;
}

FileLock::~FileLock()
{
    if (fd_ >= 0)
        ::close(fd_); // releases the lock
}
