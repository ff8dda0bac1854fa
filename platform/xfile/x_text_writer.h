#pragma once
// Writes meshes as a text .x file ("xof 0303txt 0032"): one Frame per part with its transform,
// holding a Mesh with per-vertex normals and texture coordinates. The reader of x_mesh.h reads
// what this writes; the output depends only on the input (fixed number format), so generated
// content is byte-for-byte reproducible.

#include "platform/gfx/matrix.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct XMeshPart {
    std::string name; // a .x identifier: letters, digits, '_'
    // Row vectors (v * M), translation in row 3; the identity by default.
    gfx::Matrix transform;
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 3>> normals; // one per position, or empty
    std::vector<std::array<float, 2>> uvs;     // one per position, or empty
    std::vector<std::vector<uint32_t>> faces;  // polygons of three or more position indices
};

std::string XTextFile(const std::vector<XMeshPart>& parts);
// False when the file cannot be written.
bool WriteXTextFile(const std::string& path, const std::vector<XMeshPart>& parts);

} // namespace platform
