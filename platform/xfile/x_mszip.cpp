#include "platform/xfile/x_mszip.h"

#include "common/byte_reader.h"

#include <algorithm>
#include <zlib.h>

namespace platform::xfile {
namespace {

constexpr std::size_t kBlockLimit = 32768;
constexpr std::size_t kHistory = 32768;

// Inflates one raw deflate block into `out` (exactly `expected` bytes), with the last 32 KiB of
// the output so far as its history.
bool InflateBlock(std::span<const uint8_t> data, std::size_t expected, std::vector<uint8_t>& out, std::string& error)
{
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        error = "inflate cannot start";
        return false;
    }
    std::size_t history = std::min(out.size(), kHistory);
    if (history > 0 &&
        inflateSetDictionary(&z, out.data() + out.size() - history, static_cast<uInt>(history)) != Z_OK) {
        inflateEnd(&z);
        error = "inflate refuses the history";
        return false;
    }
    std::size_t start = out.size();
    // One spare byte tells a block that unpacks to more than it declares.
    out.resize(start + expected + 1);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data() + start;
    z.avail_out = static_cast<uInt>(expected + 1);
    int rc = inflate(&z, Z_FINISH);
    std::size_t produced = expected + 1 - z.avail_out;
    inflateEnd(&z);
    out.resize(start + std::min(produced, expected));
    if (rc != Z_STREAM_END || produced != expected) {
        error = "compressed block is damaged";
        return false;
    }
    return true;
}

} // namespace

bool UnpackMsZip(std::span<const uint8_t> packed, std::size_t limit, std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    ByteReader r(packed);
    uint32_t totalSize = 0;
    if (!r.Read(totalSize)) {
        error = "compressed file has no size";
        return false;
    }
    while (r.remaining() > 0) {
        uint16_t unpackedSize = 0, packedSize = 0;
        uint8_t magic[2] = {};
        if (!r.Read(unpackedSize) || !r.Read(packedSize)) {
            error = "truncated compressed block header";
            return false;
        }
        if (packedSize < 2 || !r.CanHold(packedSize, 1)) {
            error = "compressed block beyond the end of the file";
            return false;
        }
        if (!r.Bytes(magic, 2) || magic[0] != 'C' || magic[1] != 'K') {
            error = "compressed block without its CK signature";
            return false;
        }
        if (unpackedSize > kBlockLimit || out.size() + unpackedSize > limit) {
            error = "compressed block too large";
            return false;
        }
        std::span<const uint8_t> data = packed.subspan(r.position(), packedSize - 2u);
        r.Skip(packedSize - 2u);
        if (!InflateBlock(data, unpackedSize, out, error))
            return false;
    }
    // The stated size covers the 16-byte header too; a file that stops short of it is cut.
    if (out.size() + 16 < totalSize) {
        error = "compressed file ends before its stated size";
        return false;
    }
    return true;
}

} // namespace platform::xfile
