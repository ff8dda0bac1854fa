/*
 * Builds binary .x files in memory and packs them into the compressed form. BinaryX appends tokens
 * to one byte vector, low byte first, behind a 16-byte header. CompressX takes such a finished
 * file and turns it into header, total size and a row of deflate blocks.
 */
#include "tests/objects/x_file_fixture.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

BinaryX::BinaryX(const char* header)
{
    b.assign(header, header + 16);
    // The last four header characters choose the float width that Floats uses later.
    doubleFloats = std::string(header + 12, 4) == "0064";
}

void BinaryX::U16(uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }

void BinaryX::U32(uint32_t v)
{
    for (int s = 0; s < 32; s += 8)
        b.push_back(uint8_t(v >> s));
}

void BinaryX::Name(const std::string& n)
{
    U16(1), U32(uint32_t(n.size()));
    b.insert(b.end(), n.begin(), n.end());
}

void BinaryX::String(const std::string& s)
{
    U16(2), U32(uint32_t(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    U16(20);
}

void BinaryX::Ints(const std::vector<uint32_t>& v)
{
    U16(6), U32(uint32_t(v.size()));
    for (uint32_t x : v)
        U32(x);
}

void BinaryX::Floats(const std::vector<float>& v)
{
    // The count is in values, not bytes, whichever width follows.
    U16(7), U32(uint32_t(v.size()));
    for (float f : v) {
        if (doubleFloats) {
            const double d = f;
            uint8_t bytes[8];
            std::memcpy(bytes, &d, 8);
            b.insert(b.end(), bytes, bytes + 8);
        } else {
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            U32(bits);
        }
    }
}

void BinaryX::Guid()
{
    U16(5);
    b.insert(b.end(), 16, 0);
}

std::vector<uint8_t> CompressX(const std::vector<uint8_t>& plain, const char* format, std::size_t blockSize)
{
    std::vector<uint8_t> out(plain.begin(), plain.begin() + 16);
    std::memcpy(out.data() + 8, format, 4);
    const uint32_t total = uint32_t(plain.size());
    for (int s = 0; s < 32; s += 8)
        out.push_back(uint8_t(total >> s));
    for (std::size_t at = 16; at < plain.size(); at += blockSize) {
        const std::size_t n = std::min(blockSize, plain.size() - at);
        z_stream z{};
        // Negative window bits give raw deflate data without the zlib header and checksum.
        deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        // Each block may refer back to as much as 32768 bytes of plain data before it. The first
        // block has none, as the header does not count.
        const std::size_t history = std::min<std::size_t>(at - 16, 32768);
        if (history)
            deflateSetDictionary(&z, plain.data() + at - history, uInt(history));
        std::vector<uint8_t> packed(deflateBound(&z, uLong(n)) + 16);
        z.next_in = const_cast<Bytef*>(plain.data() + at);
        z.avail_in = uInt(n);
        z.next_out = packed.data();
        z.avail_out = uInt(packed.size());
        if (deflate(&z, Z_FINISH) != Z_STREAM_END)
            std::abort(); // the output has room for any input: zlib itself failed
        packed.resize(packed.size() - z.avail_out);
        deflateEnd(&z);
        // Both sizes are stored in 16 bits, so blockSize must keep them below 65536. The added 2
        // covers the CK mark.
        const uint16_t sizes[2] = {uint16_t(n), uint16_t(packed.size() + 2)};
        for (uint16_t v : sizes)
            out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8));
        out.push_back('C'), out.push_back('K');
        out.insert(out.end(), packed.begin(), packed.end());
    }
    return out;
}
