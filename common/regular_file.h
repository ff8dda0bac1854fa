#pragma once
// Reading files that come from outside without trusting what they are: only a regular file is
// opened for its bytes (a FIFO, a device or a directory in its place is refused without blocking),
// and never more bytes than the caller's limit are read, whatever the file claims.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class FileRead {
    Ok,
    Missing,    // no such file (or a folder on its path is missing)
    NotAFile,   // a FIFO, a device, a socket or a directory
    Unreadable, // exists but cannot be opened or read (permissions, an I/O error)
    TooLarge,   // holds more than the limit; the first `limit` bytes were read
};

// Opens `path` read-only when it names a regular file (a symbolic link is followed), without
// blocking on whatever else it may be. Returns the descriptor (close-on-exec) or -1 with `status`
// saying why; `writable` opens it for reading and writing.
int OpenRegularFile(const std::string& path, FileRead& status, bool writable = false);

// Reads the file behind `fd` into `out`: at most `limit` bytes, TooLarge when there are more.
FileRead ReadOpenFile(int fd, std::size_t limit, std::vector<uint8_t>& out);

// OpenRegularFile and ReadOpenFile together. `out` is empty unless the status is Ok or TooLarge.
FileRead ReadRegularFile(const std::string& path, std::size_t limit, std::vector<uint8_t>& out);

// Ok when `path` is a regular file that opens for reading (nothing is read).
FileRead CheckRegularFile(const std::string& path);

// Whole file into memory; false unless it is a regular file of at most `limit` bytes that reads.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::size_t limit = std::size_t(1) << 30);
