#pragma once
// DirectX .x mesh files (text, binary, and their MSZIP-compressed forms) read into one merged
// triangle mesh, the way the mesh loader of the original platform gave it to the game: every mesh
// of the file in file order, each placed by the transforms of the frames around it, polygons
// fanned into triangles, and one vertex per (position, normal) pair the faces use.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

// 32 bytes: position at byte 0, normal at 12, texture coordinates at 24 (xyz | normal | tex1).
struct XMeshVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(XMeshVertex) == 32);
static_assert(offsetof(XMeshVertex, nx) == 12);
static_assert(offsetof(XMeshVertex, u) == 24);

struct XMesh {
    std::vector<XMeshVertex> vertices;
    // Triangle list, three indices per triangle, each below vertices.size().
    std::vector<uint32_t> indices;
    // False when no mesh of the file had normals / texture coordinates (the fields are then 0).
    bool hasNormals = false;
    bool hasTextureCoords = false;

    std::size_t faceCount() const { return indices.size() / 3; }
};

// Largest .x file accepted, packed or unpacked.
inline constexpr std::size_t kMaxXFileBytes = std::size_t(16) << 20;

// Parses a whole .x file image. False with a reason in `error` for anything the file does not
// hold as it should (bad header, broken tokens, counts beyond the data, indices out of range, no
// triangles); `out` is then empty.
bool ParseXMesh(std::span<const uint8_t> file, XMesh& out, std::string& error);

// Reads and parses the file at `path` (a real path).
bool LoadXMeshFile(const std::string& path, XMesh& out, std::string& error);

} // namespace platform
