/*
 * Reads a file in chunks of up to 64 KiB and hands back all its bytes or, on any failure, an empty
 * vector.
 */
#include "common/byte_reader.h"

#include <cstdio>

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::size_t limit)
{
    out.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    uint8_t chunk[65536];
    bool ok = true;
    for (;;) {
        std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
        if (n == 0)
            break;
        if (out.size() + n > limit) {
            ok = false;
            break;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    if (std::ferror(f))
        ok = false;
    std::fclose(f);
    if (!ok)
        out.clear();
    return ok;
}
