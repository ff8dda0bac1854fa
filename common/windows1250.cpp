#include "common/windows1250.h"

namespace {

// Bytes 0x80-0xFF; below them the page is ASCII.
constexpr char32_t kUpperHalf[128] = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x0000, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, // 0x88
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x0000, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, // 0x98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, // 0xA0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, // 0xA8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, // 0xB8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // 0xC0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // 0xC8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // 0xD0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // 0xD8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // 0xE0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // 0xE8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // 0xF0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // 0xF8
};

} // namespace

char32_t Windows1250ToUnicode(uint8_t code)
{
    if (code < 0x20 || code == 0x7F)
        return 0;
    if (code < 0x80)
        return code;
    return kUpperHalf[code - 0x80];
}

namespace {

// The code point at the start of `text` and its length in bytes; length 1 and code point 0xFFFD for
// a broken sequence (a stray continuation byte, a cut or overlong sequence, a surrogate).
char32_t DecodeUtf8(std::string_view text, std::size_t& length)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    length = 1;
    if (lead < 0x80)
        return lead;
    std::size_t count = 0;
    char32_t cp = 0;
    if ((lead & 0xE0) == 0xC0) {
        count = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        count = 3;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        count = 4;
        cp = lead & 0x07;
    } else {
        return 0xFFFD;
    }
    if (text.size() < count)
        return 0xFFFD;
    for (std::size_t i = 1; i < count; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (next & 0x3F);
    }
    constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[count] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0xFFFD;
    length = count;
    return cp;
}

// The windows-1250 byte of a code point, or 0 when the page lacks it.
uint8_t Windows1250Byte(char32_t cp)
{
    if (cp == '\n' || cp == '\t')
        return static_cast<uint8_t>(cp);
    if (cp >= 0x20 && cp < 0x7F)
        return static_cast<uint8_t>(cp);
    for (int i = 0; i < 128; ++i)
        if (kUpperHalf[i] == cp && cp != 0)
            return static_cast<uint8_t>(0x80 + i);
    return 0;
}

} // namespace

std::string Utf8ToWindows1250(std::string_view utf8, std::size_t* unmapped)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t missing = 0;
    while (!utf8.empty()) {
        std::size_t length = 1;
        const char32_t cp = DecodeUtf8(utf8, length);
        utf8.remove_prefix(length);
        if (cp == '\r')
            continue;
        const uint8_t byte = Windows1250Byte(cp);
        if (byte == 0) {
            ++missing;
            out += '?';
        } else {
            out += static_cast<char>(byte);
        }
    }
    if (unmapped)
        *unmapped = missing;
    return out;
}

bool IsUtf8(std::string_view text)
{
    while (!text.empty()) {
        std::size_t length = 1;
        if (DecodeUtf8(text, length) == 0xFFFD && length == 1)
            return false;
        text.remove_prefix(length);
    }
    return true;
}
