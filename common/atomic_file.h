#pragma once
// Replacing a small file so that a crash or a full disk never leaves it truncated: the bytes go
// to a temporary file in the same folder, are flushed to disk, and the temporary is renamed over
// the old file. A kill leaves no debris: the temporary has no name until just before the rename
// where the file system allows (O_TMPFILE), and temporaries that killed writers left behind
// ("<file>.tmp-" and six characters, no longer locked by a writer) are removed on the next write.

#include <cstddef>
#include <cstdint>
#include <string>

// Returns false (and leaves any old file untouched) when the file cannot be written completely.
bool WriteFileAtomically(const std::string& path, const uint8_t* data, std::size_t size);
