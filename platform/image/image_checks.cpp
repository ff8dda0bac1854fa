#include "platform/image/image_checks.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <vector>

namespace platform::image {
namespace {

using Bytes = std::span<const uint8_t>;

bool Fail(std::string* why, const char* reason)
{
    if (why)
        *why = reason;
    return false;
}

uint32_t Le16(Bytes b, std::size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }
uint32_t Le32(Bytes b, std::size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }
uint32_t Be16(Bytes b, std::size_t at) { return uint32_t(b[at]) << 8 | uint32_t(b[at + 1]); }
uint32_t Be32(Bytes b, std::size_t at) { return Be16(b, at) << 16 | Be16(b, at + 2); }

uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// ---- BMP: uncompressed rows (the decoder refuses run-length bitmaps itself) -------------------

bool BmpComplete(Bytes b, std::string* why)
{
    if (b.size() < 18)
        return Fail(why, "truncated bitmap header");
    const uint32_t dataOffset = Le32(b, 10);
    const uint32_t headerSize = Le32(b, 14);
    int64_t width = 0, height = 0;
    uint32_t bits = 0;
    if (headerSize == 12) { // the OS/2 header: 16-bit sizes, never compressed
        if (b.size() < 26)
            return Fail(why, "truncated bitmap header");
        width = Le16(b, 18);
        height = Le16(b, 20);
        bits = Le16(b, 24);
    } else {
        if (b.size() < 54)
            return Fail(why, "truncated bitmap header");
        width = int32_t(Le32(b, 18));
        height = int32_t(Le32(b, 22));
        bits = Le16(b, 28);
        const uint32_t compression = Le32(b, 30);
        if (compression != 0 && compression != 3)
            return true;
    }
    if (width <= 0 || height == 0 || height == INT32_MIN || bits == 0)
        return Fail(why, "bad bitmap size");
    const uint64_t rowBytes = (uint64_t(width) * bits + 31) / 32 * 4;
    const uint64_t rows = uint64_t(height < 0 ? -height : height);
    if (dataOffset > b.size() || (b.size() - dataOffset) / rowBytes < rows)
        return Fail(why, "truncated bitmap");
    return true;
}

// ---- TGA: no magic; the decoder takes a file as TGA when its header passes these tests ---------

struct TgaLayout {
    std::size_t dataStart = 0;
    uint32_t pixelBytes = 0;
    uint64_t pixels = 0;
    bool runLength = false;
};

// Components of a TGA colour of `bits` bits (0: not a TGA colour); 15 and 16 bits as RGB packed
// into two bytes.
uint32_t TgaComponents(uint32_t bits, bool grey, bool* packed)
{
    *packed = false;
    switch (bits) {
    case 8: return 1;
    case 16:
        if (grey)
            return 2;
        [[fallthrough]];
    case 15: *packed = true; return 3;
    case 24:
    case 32: return bits / 8;
    default: return 0;
    }
}

bool IsTga(Bytes b, TgaLayout* layout)
{
    if (b.size() < 18)
        return false;
    const uint32_t idLength = b[0], colourMap = b[1], type = b[2];
    const uint32_t paletteStart = Le16(b, 3), paletteLength = Le16(b, 5), paletteBits = b[7];
    const uint32_t width = Le16(b, 12), height = Le16(b, 14), bits = b[16];
    auto colourBits = [](uint32_t v) { return v == 8 || v == 15 || v == 16 || v == 24 || v == 32; };
    if (colourMap > 1 || width < 1 || height < 1 || !colourBits(bits))
        return false;
    bool packed = false;
    uint32_t components = 0;
    std::size_t palette = 0;
    if (colourMap == 1) {
        if ((type != 1 && type != 9) || !colourBits(paletteBits) || (bits != 8 && bits != 16))
            return false;
        components = TgaComponents(paletteBits, false, &packed);
        palette = paletteStart + std::size_t(paletteLength) * (packed ? 2 : components);
        layout->pixelBytes = bits == 8 ? 1 : 2;
    } else {
        if (type != 2 && type != 3 && type != 10 && type != 11)
            return false;
        components = TgaComponents(bits, type == 3 || type == 11, &packed);
        layout->pixelBytes = packed ? 2 : components;
    }
    if (components == 0)
        return false;
    layout->dataStart = 18 + idLength + palette;
    layout->pixels = uint64_t(width) * height;
    layout->runLength = type >= 8;
    return true;
}

// Raw data must be all there; run-length packets are walked to the last pixel.
bool TgaComplete(Bytes b, const TgaLayout& t, std::string* why)
{
    if (b.size() < t.dataStart)
        return Fail(why, "truncated TGA palette");
    if (!t.runLength) {
        if ((b.size() - t.dataStart) / t.pixelBytes < t.pixels)
            return Fail(why, "truncated TGA");
        return true;
    }
    std::size_t pos = t.dataStart;
    for (uint64_t left = t.pixels; left > 0;) {
        if (pos >= b.size())
            return Fail(why, "TGA run-length data ends early");
        const uint8_t packet = b[pos++];
        const uint64_t count = std::min<uint64_t>(1 + (packet & 127), left);
        const uint64_t bytes = (packet & 128) ? t.pixelBytes : count * t.pixelBytes;
        if (b.size() - pos < bytes)
            return Fail(why, "TGA run-length data ends early");
        pos += std::size_t(bytes);
        left -= count;
    }
    return true;
}

// ---- PNG: deflate turns 2 bits into at most 258 bytes ------------------------------------------

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint64_t kDeflateBestRatio = 1032;

bool PngComplete(Bytes b, std::string* why)
{
    constexpr uint64_t kDecoderLargestSide = uint64_t(1) << 24;
    if (b.size() < 33 || std::memcmp(b.data() + 12, "IHDR", 4) != 0)
        return true; // the decoder refuses it
    const uint64_t width = Be32(b, 16), height = Be32(b, 20);
    if (width > kDecoderLargestSide || height > kDecoderLargestSide)
        return true; // and this
    const uint32_t depth = b[24], colour = b[25];
    static constexpr uint32_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    const uint32_t channels = colour < 7 ? kChannels[colour] : 0;
    uint64_t compressed = 0;
    for (std::size_t pos = 8; pos + 8 <= b.size();) {
        const uint64_t length = Be32(b, pos);
        const bool end = std::memcmp(b.data() + pos + 4, "IEND", 4) == 0;
        if (std::memcmp(b.data() + pos + 4, "IDAT", 4) == 0)
            compressed += std::min<uint64_t>(length, b.size() - pos - 8);
        if (end || length > b.size() - pos - 8)
            break;
        pos += std::size_t(length) + 12;
    }
    // Every pixel once, without the filter bytes of the rows (an interlaced picture has rows of
    // its own per pass).
    const uint64_t pixelBytes = width * height * channels * depth / 8;
    if (compressed * kDeflateBestRatio < pixelBytes)
        return Fail(why, "PNG data ends early");
    return true;
}

// ---- JPEG ----------------------------------------------------------------------------------

// The decoder (stb_image 2.27) builds each Huffman table into 257 entries without checking the
// symbol count of the table, so a table of more than 256 symbols writes past them; and code
// lengths that ask for more codes than their bits hold make it index its tables with negative
// offsets. Every table-definition marker of the file is checked, with the decoder's own reading
// of the segment (tables follow one another until its length is used up). A valid file has the
// marker nowhere else: in entropy-coded data 0xFF is always followed by 0x00 or a restart marker.
bool JpegHuffmanTablesSound(Bytes b, std::size_t start)
{
    for (std::size_t pos = start + 1; pos + 4 <= b.size(); ++pos) {
        if (b[pos] != 0xFF || b[pos + 1] != 0xC4)
            continue;
        int64_t left = (int64_t(b[pos + 2]) << 8 | b[pos + 3]) - 2;
        std::size_t t = pos + 4;
        // Past the end of the file the decoder reads zeros, so a cut table still counts.
        while (left > 0 && t < b.size()) {
            std::size_t symbols = 0;
            uint32_t codes = 0;
            bool oversubscribed = false;
            for (std::size_t i = 1; i <= 16; ++i) {
                const uint32_t count = t + i < b.size() ? b[t + i] : 0;
                symbols += count;
                codes += count;
                if (codes > (1u << i))
                    oversubscribed = true;
                codes <<= 1;
            }
            if (symbols > 256 || oversubscribed)
                return false;
            left -= int64_t(17 + symbols);
            t += 17 + symbols;
        }
    }
    return true;
}

struct JpegComponent {
    uint8_t id = 0, h = 1, v = 1, table = 0;
    bool coded = false; // baseline: in a scan; progressive: in a first DC scan
};

struct JpegFrame {
    bool seen = false;
    bool progressive = false;
    uint64_t width = 0, height = 0;
    uint32_t hMax = 1, vMax = 1;
    std::vector<JpegComponent> components;
};

// What the segments and scans of the file state, walked in order up to the end of the image.
struct JpegWalk {
    JpegFrame frame;
    bool huffman[2][4] = {};
    bool quantisation[4] = {};
    bool scanned = false;
    const char* fault = nullptr;
};

void ReadFrame(Bytes segment, bool progressive, JpegFrame& f)
{
    if (f.seen || segment.size() < 6)
        return;
    f.seen = true;
    f.progressive = progressive;
    f.height = Be16(segment, 1);
    f.width = Be16(segment, 3);
    const std::size_t n = segment[5];
    for (std::size_t c = 0; c < n && 6 + 3 * c + 2 < segment.size(); ++c) {
        const uint8_t* p = segment.data() + 6 + 3 * c;
        JpegComponent component;
        component.id = p[0];
        component.h = uint8_t(std::max(1, p[1] >> 4));
        component.v = uint8_t(std::max(1, p[1] & 15));
        component.table = p[2];
        f.hMax = std::max<uint32_t>(f.hMax, component.h);
        f.vMax = std::max<uint32_t>(f.vMax, component.v);
        f.components.push_back(component);
    }
}

void ReadHuffmanTables(Bytes segment, JpegWalk& w)
{
    for (std::size_t t = 0; t < segment.size();) {
        const uint8_t tableClass = segment[t] >> 4, id = segment[t] & 15;
        if (tableClass < 2 && id < 4)
            w.huffman[tableClass][id] = true;
        std::size_t symbols = 0;
        for (std::size_t i = 1; i <= 16 && t + i < segment.size(); ++i)
            symbols += segment[t + i];
        t += 17 + symbols;
    }
}

void ReadQuantisationTables(Bytes segment, JpegWalk& w)
{
    for (std::size_t t = 0; t < segment.size();) {
        const uint8_t precision = segment[t] >> 4, id = segment[t] & 15;
        if (id < 4)
            w.quantisation[id] = true;
        t += 1 + 64 * (precision ? 2 : 1);
    }
}

// Blocks the scan codes: one component's own blocks, or whole MCUs of the interleaved ones.
uint64_t ScanBlocks(const JpegFrame& f, const std::vector<const JpegComponent*>& scan)
{
    if (scan.size() == 1) {
        const JpegComponent& c = *scan[0];
        return CeilDiv(CeilDiv(f.width * c.h, f.hMax), 8) * CeilDiv(CeilDiv(f.height * c.v, f.vMax), 8);
    }
    uint64_t perMcu = 0;
    for (const JpegComponent* c : scan)
        perMcu += uint64_t(c->h) * c->v;
    return CeilDiv(f.width, 8 * f.hMax) * CeilDiv(f.height, 8 * f.vMax) * perMcu;
}

// The fewest bits of entropy-coded data that code `blocks` blocks: two Huffman codes a block in
// a sequential scan (DC and end of block), one code or bit a block in a DC scan of a progressive
// one, and one end-of-band run of up to 32767 blocks in an AC scan.
uint64_t FewestScanBits(bool progressive, uint8_t spectralStart, uint64_t blocks)
{
    if (!progressive)
        return 2 * blocks;
    return spectralStart == 0 ? blocks : CeilDiv(blocks, 32767);
}

// Checks a scan's header against the tables and the frame, and its data against the fewest bits
// it needs.
void ReadScan(Bytes header, uint64_t dataBytes, JpegWalk& w)
{
    JpegFrame& f = w.frame;
    if (!f.seen || header.empty())
        return;
    const std::size_t n = header[0];
    const std::size_t spectrum = 1 + 2 * n;
    if (header.size() < spectrum + 3)
        return; // a short header: the decoder refuses it
    const uint8_t ss = header[spectrum], se = header[spectrum + 1], refining = header[spectrum + 2] >> 4;
    const bool usesDc = ss == 0 && !(f.progressive && refining != 0);
    const bool usesAc = !f.progressive || se > 0;
    w.scanned = true;
    std::vector<const JpegComponent*> scan;
    for (std::size_t i = 0; i < n; ++i) {
        const uint8_t id = header[1 + 2 * i], tables = header[2 + 2 * i];
        if ((usesDc && (tables >> 4) < 4 && !w.huffman[0][tables >> 4]) ||
            (usesAc && (tables & 15) < 4 && !w.huffman[1][tables & 15])) {
            w.fault = "scan without its Huffman table";
            return;
        }
        for (JpegComponent& c : f.components) {
            if (c.id != id)
                continue;
            if (c.table < 4 && !w.quantisation[c.table]) {
                w.fault = "scan without its quantisation table";
                return;
            }
            if (!f.progressive || (ss == 0 && refining == 0))
                c.coded = true;
            scan.push_back(&c);
            break;
        }
    }
    if (!scan.empty() && dataBytes * 8 < FewestScanBits(f.progressive, ss, ScanBlocks(f, scan)))
        w.fault = "JPEG data ends early";
}

// Walks the marker segments from the start marker to the end of the image; the entropy-coded
// data after each scan header runs to the next marker that is no restart marker.
JpegWalk WalkJpeg(Bytes b, std::size_t start)
{
    JpegWalk w;
    std::size_t pos = start + 1;
    while (pos + 1 < b.size() && !w.fault) {
        const uint8_t marker = b[pos + 1];
        const bool standalone = marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
        if (b[pos] != 0xFF || marker == 0xFF || standalone) {
            ++pos;
            continue;
        }
        if (marker == 0xD9 || pos + 3 >= b.size())
            break;
        const std::size_t end = std::min(b.size(), pos + 2 + Be16(b, pos + 2));
        const Bytes segment = b.subspan(std::min(pos + 4, end), end - std::min(pos + 4, end));
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2)
            ReadFrame(segment, marker == 0xC2, w.frame);
        if (marker == 0xC4)
            ReadHuffmanTables(segment, w);
        if (marker == 0xDB)
            ReadQuantisationTables(segment, w);
        pos = std::max(end, pos + 2);
        if (marker != 0xDA)
            continue;
        // The coded data: up to a marker other than a stuffed zero, a restart or a fill byte.
        uint64_t data = 0;
        while (pos + 1 < b.size()) {
            const uint8_t next = b[pos + 1];
            if (b[pos] == 0xFF && next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7))
                break;
            ++data;
            ++pos;
        }
        if (pos + 1 >= b.size())
            data += b.size() - pos;
        ReadScan(segment, data, w);
    }
    return w;
}

bool JpegComplete(Bytes b, std::size_t start, std::string* why)
{
    if (!JpegHuffmanTablesSound(b, start))
        return Fail(why, "bad Huffman table");
    const JpegWalk w = WalkJpeg(b, start);
    if (w.fault)
        return Fail(why, w.fault);
    if (!w.frame.seen)
        return true; // the decoder refuses a file without a frame
    if (!w.scanned)
        return Fail(why, "JPEG without image data");
    for (const JpegComponent& c : w.frame.components)
        if (!c.coded)
            return Fail(why, "JPEG component without image data");
    return true;
}

} // namespace

DecodeBudget TextureBudget(uint32_t maxTextureWidth, uint32_t maxTextureHeight)
{
    DecodeBudget budget;
    budget.maxSide = std::min({budget.maxSide, maxTextureWidth, maxTextureHeight});
    return budget;
}

bool WithinBudget(const DecodeBudget& budget, uint64_t width, uint64_t height)
{
    return width <= budget.maxSide && height <= budget.maxSide && width * height <= budget.maxPixels;
}

bool ImageDataPresent(std::span<const uint8_t> bytes, std::string* why)
{
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return BmpComplete(bytes, why);
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0)
        return PngComplete(bytes, why);
    // The decoder takes any run of 0xFF fill bytes before the start marker.
    std::size_t start = 0;
    while (start < bytes.size() && bytes[start] == 0xFF)
        ++start;
    if (start > 0 && start < bytes.size() && bytes[start] == 0xD8)
        return JpegComplete(bytes, start, why);
    TgaLayout tga;
    if (IsTga(bytes, &tga))
        return TgaComplete(bytes, tga, why);
    return true;
}

} // namespace platform::image
