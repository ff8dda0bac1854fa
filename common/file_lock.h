#pragma once
// An exclusive advisory lock (flock) on a small file that is replaced by renames, so that two
// programs updating it in turn each see the other's last write: read it under the lock, merge,
// write it atomically, then let go.

#include "common/regular_file.h"

#include <string>

class FileLock {
public:
    // Locks the regular file at `path` (made empty when missing), waiting for another holder.
    // The lock is on the file that is at the path once it is held: one replaced by a rename
    // meanwhile is opened and locked again. A path that holds no regular file is not locked.
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool locked() const { return fd_ >= 0; }
    // Ok when locked, else why not (NotAFile, Unreadable).
    FileRead status() const { return status_; }
    // The locked file, open for reading.
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    FileRead status_ = FileRead::Unreadable;
};
