#pragma once
// The compressed .x forms ("tzip", "bzip"): after the 16-byte header a 32-bit total size, then
// blocks of [uint16 unpacked size][uint16 packed size]["CK" + raw deflate data], the packed size
// counting the "CK". Every block unpacks to at most 32 KiB and may refer back into the output of
// the blocks before it (the deflate history runs on across blocks).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::xfile {

// `packed` is the file after its 16-byte header; `out` receives the unpacked body (what follows
// the header in the uncompressed file). Output is limited to `limit` bytes.
bool UnpackMsZip(std::span<const uint8_t> packed, std::size_t limit, std::vector<uint8_t>& out, std::string& error);

} // namespace platform::xfile
