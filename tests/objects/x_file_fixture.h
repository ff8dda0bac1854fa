#pragma once
// .x files built in code, for the reader's tests and the fuzz seeds: the binary encoding written
// token by token, and the compressed forms ("tzip", "bzip") packed from an uncompressed file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The binary encoding, token by token, after a 16-byte header ("xof 0303bin 0032": floats of 32
// bits; "... 0064": of 64 bits).
struct BinaryX {
    std::vector<uint8_t> b;
    bool doubleFloats = false;
    explicit BinaryX(const char* header = "xof 0303bin 0032");
    void U16(uint16_t v);
    void U32(uint32_t v);
    void Name(const std::string& n);
    void String(const std::string& s); // a string token with the list separator after it
    void Ints(const std::vector<uint32_t>& v);
    void Floats(const std::vector<float>& v);
    void Open() { U16(10); }
    void Close() { U16(11); }
    void Guid();
};

// Packs the body of an uncompressed file (after its 16-byte header) into MSZIP blocks of at most
// `blockSize` bytes, each deflated with the output before it as history, as the compressed forms
// store them; `format` ("tzip" or "bzip") replaces the header's format.
std::vector<uint8_t> CompressX(const std::vector<uint8_t>& plain, const char* format, std::size_t blockSize);
