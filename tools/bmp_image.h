#pragma once
// 24-bit uncompressed Windows bitmaps, the form every picture the tools write for the game takes.

#include <cstdint>
#include <vector>

// The file bytes of a width x height picture given as `rgb` (width * height * 3 bytes): rows from
// the top, red, green, blue per pixel. The file holds a 54-byte header, then the rows bottom-up
// in blue, green, red order, each padded with zeros to a multiple of 4 bytes.
std::vector<uint8_t> Bmp24Bytes(int width, int height, const std::vector<uint8_t>& rgb);
