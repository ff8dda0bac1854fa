// The .x parser: templates and unknown objects are skipped by their braces; Frame,
// FrameTransformMatrix, Mesh, MeshNormals and MeshTextureCoords are read. Separators (commas,
// semicolons) carry no meaning for these templates and are passed over, which reads the text and
// the binary encodings alike.

#include "platform/xfile/x_mesh.h"

#include "common/byte_reader.h"
#include "platform/files.h"
#include "platform/gfx/matrix.h"
#include "platform/xfile/x_mszip.h"
#include "platform/xfile/x_tokens.h"

#include <array>
#include <cmath>
#include <cstring>
#include <map>

namespace platform {
namespace {

using xfile::Token;
using xfile::TokenKind;
using xfile::TokenStream;

// Row vectors (v * M), translation in row 3; a default Matrix is the identity.
using gfx::Matrix;

// ParseFrame and ParseObject call each other, so this bounds the call stack: 64 nested frames are
// read, a 65th is refused.
constexpr int kMaxFrameDepth = 64;

// A run of `count` entries in the corner array, starting at `first`. Two quads give {0, 4} and {4,
// 4}.
struct Face {
    uint32_t first; // into RawMesh::corners
    uint32_t count;
};

// One Mesh object as the file holds it, before placement and merging.
struct RawMesh {
    int frame = -1; // index into Parser::frames_, -1 for a mesh outside any frame
    std::vector<std::array<float, 3>> positions;
    std::vector<uint32_t> corners; // position index per face corner
    std::vector<Face> faces;
    std::vector<std::array<float, 3>> normals;
    std::vector<uint32_t> normalCorners; // normal index per face corner (same layout as corners)
    std::vector<std::array<float, 2>> uvs;
};

// `parent` is an index into the same frame list, smaller than the frame's own, or -1 at the top
// level. `local` places the frame within its parent.
struct Frame {
    int parent = -1;
    Matrix local;
};

// Recursive descent over the token list with one shared cursor, pos_. A method that fails records
// the reason through Fail and returns false, and its callers pass that up without rewinding. A
// mesh keeps just the number of its frame, because a FrameTransformMatrix may follow the Mesh it
// applies to; placement waits until all frames have been read.
class Parser {
public:
    explicit Parser(const TokenStream& s) : s_(s) {}

    // Works once per Parser, since the results are moved out and pos_ stays at the end. On failure
    // `meshes` and `frames` are left as the caller passed them.
    bool Run(std::vector<RawMesh>& meshes, std::vector<Frame>& frames, std::string& error)
    {
        while (pos_ < s_.tokens.size()) {
            const Token& t = s_.tokens[pos_];
            bool ok = true;
            if (t.kind == TokenKind::Template) {
                ++pos_;
                ok = Expect(TokenKind::Name) && Expect(TokenKind::OpenBrace) && SkipBlock();
            } else if (t.kind == TokenKind::Name) {
                ok = ParseObject(-1, 0);
            } else if (t.kind == TokenKind::Comma || t.kind == TokenKind::Semicolon) {
                ++pos_;
            } else {
                // A stray number or brace is an error here, while ParseChildren passes over stray
                // values and braced references inside an object.
                ok = Fail("unexpected token at the top level");
            }
            if (!ok) {
                error = error_;
                return false;
            }
        }
        meshes = std::move(meshes_);
        frames = std::move(frames_);
        return true;
    }

private:
    const Token* Peek() const { return pos_ < s_.tokens.size() ? &s_.tokens[pos_] : nullptr; }
    std::size_t Remaining() const { return s_.tokens.size() - pos_; }

    // Keeps the first reason, the one closest to the cause, if an outer caller fails as well. The
    // result is false so that callers can return it directly.
    bool Fail(const char* why)
    {
        if (error_.empty())
            error_ = why;
        return false;
    }

    bool Expect(TokenKind kind)
    {
        const Token* t = Peek();
        if (!t || t->kind != kind)
            return Fail("unexpected token");
        ++pos_;
        return true;
    }

    void SkipSeparators()
    {
        while (const Token* t = Peek()) {
            if (t->kind != TokenKind::Comma && t->kind != TokenKind::Semicolon)
                break;
            ++pos_;
        }
    }

    // After the template name of an object: an optional object name and GUID, then "{".
    bool SkipObjectHeaderToBrace()
    {
        if (const Token* t = Peek(); t && t->kind == TokenKind::Name)
            ++pos_;
        if (const Token* t = Peek(); t && t->kind == TokenKind::Guid)
            ++pos_;
        return Expect(TokenKind::OpenBrace);
    }

    // After "{": skips to just past the matching "}".
    bool SkipBlock()
    {
        std::size_t depth = 1;
        while (const Token* t = Peek()) {
            ++pos_;
            if (t->kind == TokenKind::OpenBrace)
                ++depth;
            else if (t->kind == TokenKind::CloseBrace && --depth == 0)
                return true;
        }
        return Fail("block not closed before the end of the file");
    }

    // Integer tokens are accepted as coordinates too. NaN and infinity are refused, and `out` is
    // written only on success.
    bool Number(float& out)
    {
        SkipSeparators();
        const Token* t = Peek();
        if (!t || (t->kind != TokenKind::Float && t->kind != TokenKind::Integer))
            return Fail("number expected");
        if (!std::isfinite(t->number))
            return Fail("number out of range");
        out = static_cast<float>(t->number);
        ++pos_;
        return true;
    }

    // Reads indices as well as counts. Float tokens are refused, and the range test comes before
    // the cast so that -1 is rejected rather than converted.
    bool Count(uint32_t& out)
    {
        SkipSeparators();
        const Token* t = Peek();
        if (!t || t->kind != TokenKind::Integer || t->number < 0 || t->number > 4294967295.0)
            return Fail("count expected");
        out = static_cast<uint32_t>(t->number);
        ++pos_;
        return true;
    }

    // Every value of an array needs at least one token, so no count may exceed the tokens left.
    bool Fits(uint64_t count, uint64_t tokensPerItem)
    {
        // Callers test this before they resize, so a short file with a huge count fails instead of
        // allocating. With 10 tokens left and 3 per item, 10 / 3 = 3 items fit and a count of 4
        // fails.
        if (count > Remaining() / tokensPerItem)
            return Fail("count larger than the file");
        return true;
    }

    // At a template name: reads the object (and its children) or skips it.
    bool ParseObject(int frame, int depth)
    {
        // The caller has checked that pos_ is on a Name token, whose `text` is an index into
        // s_.texts.
        std::string type = s_.texts[s_.tokens[pos_].text];
        ++pos_;
        if (!SkipObjectHeaderToBrace())
            return false;
        if (type == "Frame")
            return ParseFrame(frame, depth + 1);
        if (type == "Mesh")
            return ParseMesh(frame);
        return SkipBlock();
    }

    // The children of a data object up to its "}": nested objects go to `child`, references
    // ("{ name }") and stray values are passed over.
    template <typename ChildFn>
    bool ParseChildren(ChildFn child)
    {
        for (;;) {
            SkipSeparators();
            const Token* t = Peek();
            if (!t)
                return Fail("object not closed before the end of the file");
            if (t->kind == TokenKind::CloseBrace) {
                ++pos_;
                return true;
            }
            if (t->kind == TokenKind::Name) {
                // The callback starts with pos_ still on the name and has to consume the whole
                // object, closing brace included. If it succeeded without moving pos_, this loop
                // would call it on the same token without end.
                if (!child(s_.texts[t->text]))
                    return false;
            } else if (t->kind == TokenKind::OpenBrace) {
                ++pos_;
                if (!SkipBlock())
                    return false;
            } else {
                ++pos_;
            }
        }
    }

    bool ParseFrame(int parent, int depth)
    {
        if (depth > kMaxFrameDepth)
            return Fail("frames nested too deeply");
        // Held as an index, not a reference, because nested frames grow frames_ and may move its
        // elements. Adding the frame before its children are read gives parents the smaller
        // numbers that ParseXMesh relies on.
        int index = static_cast<int>(frames_.size());
        frames_.push_back(Frame{parent, Matrix{}});
        return ParseChildren([&](const std::string& type) {
            if (type == "FrameTransformMatrix") {
                // The name is stepped over here, whereas ParseObject below expects pos_ on the
                // name and steps over it itself.
                ++pos_;
                if (!SkipObjectHeaderToBrace())
                    return false;
                Matrix m;
                for (auto& row : m.m)
                    for (float& value : row)
                        if (!Number(value))
                            return false;
                // Stored once all its values have been read; a second matrix in the same frame
                // replaces the first.
                frames_[static_cast<std::size_t>(index)].local = m;
                return ParseChildren([&](const std::string&) { return Fail("unexpected object in a matrix"); });
            }
            return ParseObject(index, depth);
        });
    }

    // Serves both face lists of a mesh. The mesh's own list fills `faces`; the list in MeshNormals
    // gets it back as `mustMatch`, so that entry c of both corner arrays describes the same
    // corner. `indexLimit` is exclusive: with 8 positions, index 7 passes and 8 fails.
    bool ReadFaces(uint32_t indexLimit, std::vector<uint32_t>& corners, std::vector<Face>* faces,
                   const std::vector<Face>* mustMatch)
    {
        uint32_t faceCount = 0;
        if (!Count(faceCount) || !Fits(faceCount, 1))
            return false;
        if (mustMatch && faceCount != mustMatch->size())
            return Fail("normal faces do not match the mesh faces");
        for (uint32_t f = 0; f < faceCount; ++f) {
            uint32_t count = 0;
            if (!Count(count) || !Fits(count, 1))
                return false;
            if (count < 3)
                return Fail("face with fewer than three corners");
            if (mustMatch && count != (*mustMatch)[f].count)
                return Fail("normal face corners do not match the mesh face");
            // The size is taken before this face's corners are added, so it marks where the face
            // begins.
            if (faces)
                faces->push_back(Face{static_cast<uint32_t>(corners.size()), count});
            for (uint32_t k = 0; k < count; ++k) {
                uint32_t index = 0;
                if (!Count(index))
                    return false;
                if (index >= indexLimit)
                    return Fail("face index beyond the vertices");
                corners.push_back(index);
            }
        }
        return true;
    }

    bool ReadVectors3(std::vector<std::array<float, 3>>& out)
    {
        uint32_t count = 0;
        if (!Count(count) || !Fits(count, 3))
            return false;
        out.resize(count);
        for (auto& v : out)
            if (!Number(v[0]) || !Number(v[1]) || !Number(v[2]))
                return false;
        return true;
    }

    // Positions and then faces are read in that fixed order; the child objects after them may come
    // in any order. The mesh joins meshes_ only after its closing brace, so a failed one is never
    // added.
    bool ParseMesh(int frame)
    {
        RawMesh mesh;
        mesh.frame = frame;
        if (!ReadVectors3(mesh.positions))
            return false;
        uint32_t vertexCount = static_cast<uint32_t>(mesh.positions.size());
        if (!ReadFaces(vertexCount, mesh.corners, &mesh.faces, nullptr))
            return false;
        bool ok = ParseChildren([&](const std::string& type) {
            ++pos_;
            if (!SkipObjectHeaderToBrace())
                return false;
            if (type == "MeshNormals") {
                if (!ReadVectors3(mesh.normals))
                    return false;
                // A second MeshNormals replaces the first. ReadVectors3 resizes its array, but
                // ReadFaces appends, so the old corners have to go or the two corner arrays would
                // differ in length.
                mesh.normalCorners.clear();
                if (!ReadFaces(static_cast<uint32_t>(mesh.normals.size()), mesh.normalCorners, nullptr, &mesh.faces))
                    return false;
                return ParseChildren([&](const std::string&) { return Fail("unexpected object in normals"); });
            }
            if (type == "MeshTextureCoords") {
                uint32_t count = 0;
                if (!Count(count) || !Fits(count, 2))
                    return false;
                // AppendMesh looks up uvs by position index, so both arrays need the same length.
                if (count != vertexCount)
                    return Fail("texture coordinate count differs from the vertex count");
                mesh.uvs.resize(count);
                for (auto& uv : mesh.uvs)
                    if (!Number(uv[0]) || !Number(uv[1]))
                        return false;
                return ParseChildren([&](const std::string&) { return Fail("unexpected object in coordinates"); });
            }
            return SkipBlock();
        });
        if (!ok)
            return false;
        meshes_.push_back(std::move(mesh));
        return true;
    }

    // Held by reference, so the token stream has to outlive the parser.
    const TokenStream& s_;
    std::size_t pos_ = 0;
    std::string error_;
    std::vector<RawMesh> meshes_;
    std::vector<Frame> frames_;
};

// Normals go through the cofactor matrix (the inverse transpose up to scale), so that scaled
// frames keep them perpendicular to their faces.
std::array<float, 3> TransformNormal(const Matrix& m, const std::array<float, 3>& n)
{
    auto a = [&](int r, int c) { return m.m[r][c]; };
    float cof[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Taking the next two rows and columns in cyclic order builds in the cofactor's sign.
            // For r = 0, c = 1 the result is a(1,2) * a(2,0) - a(1,0) * a(2,2).
            int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cof[r][c] = a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1);
        }
    float det = a(0, 0) * cof[0][0] + a(0, 1) * cof[0][1] + a(0, 2) * cof[0][2];
    // The cofactor matrix is det times the inverse transpose, so a mirroring frame (det < 0) would
    // turn the normals round; the sign undoes that.
    float sign = det < 0 ? -1.0f : 1.0f;
    std::array<float, 3> out{};
    // With a scale of 2 along x the diagonal cofactors are 1, 2, 2, so the normal (1, 1, 0)
    // becomes (1, 2, 0) here and about (0.45, 0.89, 0) at unit length.
    for (int c = 0; c < 3; ++c)
        out[c] = sign * (n[0] * cof[0][c] + n[1] * cof[1][c] + n[2] * cof[2][c]);
    float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    // A zero normal, or one that a singular matrix flattens to zero, stays zero instead of being
    // divided by zero.
    if (length > 0)
        for (float& v : out)
            v /= length;
    return out;
}

// Works in three steps: a placed vertex per position, a choice of vertex per face corner, then
// triangles built from those choices. The parser has already checked the indices against their
// arrays, so they are used directly.
void AppendMesh(const RawMesh& mesh, const Matrix& world, XMesh& out)
{
    // Position vi of this mesh is out.vertices[base + vi]. That holds because all positions, even
    // those no face uses, are added before the first copy.
    const std::size_t base = out.vertices.size();
    const bool hasNormals = !mesh.normals.empty() && mesh.normalCorners.size() == mesh.corners.size();
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        const auto& p = mesh.positions[i];
        XMeshVertex v{};
        const auto& w = world.m;
        v.x = p[0] * w[0][0] + p[1] * w[1][0] + p[2] * w[2][0] + w[3][0];
        v.y = p[0] * w[0][1] + p[1] * w[1][1] + p[2] * w[2][1] + w[3][1];
        v.z = p[0] * w[0][2] + p[1] * w[1][2] + p[2] * w[2][2] + w[3][2];
        if (!mesh.uvs.empty()) {
            v.u = mesh.uvs[i][0];
            v.v = mesh.uvs[i][1];
        }
        out.vertices.push_back(v);
    }
    // Each vertex takes the normal of the first corner that uses it; a corner with another normal
    // gets a copy of the vertex, appended after the mesh's own vertices.
    std::vector<int64_t> assigned(mesh.positions.size(), -1);
    // Corners of this mesh with the same vertex and normal index share one copy. Normals are
    // compared by index, so equal values under two indices still give two vertices.
    std::map<uint64_t, uint32_t> copies;
    std::vector<uint32_t> cornerVertex(mesh.corners.size());
    for (std::size_t c = 0; c < mesh.corners.size(); ++c) {
        uint32_t vi = mesh.corners[c];
        uint32_t index = static_cast<uint32_t>(base + vi);
        if (hasNormals) {
            uint32_t ni = mesh.normalCorners[c];
            auto n = TransformNormal(world, mesh.normals[ni]);
            if (assigned[vi] < 0) {
                assigned[vi] = ni;
                XMeshVertex& v = out.vertices[base + vi];
                v.nx = n[0], v.ny = n[1], v.nz = n[2];
            } else if (assigned[vi] != ni) {
                // The vertex fills the upper 32 bits and the normal the lower, so different pairs
                // never share a key: vertex 5 with normal 2 gives 0x0000000500000002.
                uint64_t key = (uint64_t(vi) << 32) | ni;
                auto it = copies.find(key);
                if (it == copies.end()) {
                    // Position and texture coordinates carry over, and the normal is replaced. The
                    // copy is a value because push_back may move the array.
                    XMeshVertex v = out.vertices[base + vi];
                    v.nx = n[0], v.ny = n[1], v.nz = n[2];
                    it = copies.emplace(key, static_cast<uint32_t>(out.vertices.size())).first;
                    out.vertices.push_back(v);
                }
                index = it->second;
            }
        }
        cornerVertex[c] = index;
    }
    // A face of n corners gives n - 2 triangles around its first corner: a quad 0, 1, 2, 3 becomes
    // 0, 1, 2 and 0, 2, 3, in the winding of the face.
    for (const Face& f : mesh.faces)
        for (uint32_t k = 1; k + 1 < f.count; ++k) {
            out.indices.push_back(cornerVertex[f.first]);
            out.indices.push_back(cornerVertex[f.first + k]);
            out.indices.push_back(cornerVertex[f.first + k + 1]);
        }
    out.hasNormals = out.hasNormals || hasNormals;
    out.hasTextureCoords = out.hasTextureCoords || !mesh.uvs.empty();
}

// `why` is taken by value so that callers can pass `error` itself as the reason.
bool Fail(XMesh& out, std::string& error, std::string why)
{
    out = {};
    error = std::move(why);
    return false;
}

} // namespace

bool ParseXMesh(std::span<const uint8_t> file, XMesh& out, std::string& error)
{
    out = {};
    // The format is at byte 8 and the float size at byte 12; bytes 4 to 7 are not looked at. The
    // length test comes first so that these fixed offsets can be read.
    if (file.size() < 16 || std::memcmp(file.data(), "xof ", 4) != 0)
        return Fail(out, error, "not a .x file");
    std::string format(reinterpret_cast<const char*>(file.data()) + 8, 4);
    std::string floatSize(reinterpret_cast<const char*>(file.data()) + 12, 4);
    if (floatSize != "0032" && floatSize != "0064")
        return Fail(out, error, "unknown float size in the .x header");
    std::span<const uint8_t> body = file.subspan(16);
    std::vector<uint8_t> unpacked;
    bool binary = false;
    if (format == "tzip" || format == "bzip") {
        if (!xfile::UnpackMsZip(body, kMaxXFileBytes, unpacked, error))
            return Fail(out, error, error);
        // `body` now views `unpacked`, which is declared outside this branch so that it still
        // exists when the tokens are read.
        body = unpacked;
        binary = format == "bzip";
    } else if (format == "bin ") {
        binary = true;
    } else if (format != "txt ") {
        return Fail(out, error, "unknown .x format");
    }
    TokenStream tokens;
    bool tokenized = binary ? xfile::TokenizeBinary(body, floatSize == "0064", tokens, error)
                            : xfile::TokenizeText(body, tokens, error);
    if (!tokenized)
        return Fail(out, error, error);
    std::vector<RawMesh> meshes;
    std::vector<Frame> frames;
    if (!Parser(tokens).Run(meshes, frames, error))
        return Fail(out, error, error);
    // Frames are numbered parents first, so one pass composes every frame's placement.
    std::vector<Matrix> world(frames.size());
    // With row vectors the left matrix applies first, so `local` stands before the parent's
    // placement. A frame moved by 1 along x inside a parent moved by 10 puts its origin at 11.
    for (std::size_t i = 0; i < frames.size(); ++i)
        world[i] = frames[i].parent < 0
                       ? frames[i].local
                       : gfx::MatrixMultiply(frames[i].local, world[static_cast<std::size_t>(frames[i].parent)]);
    for (const RawMesh& mesh : meshes)
        AppendMesh(mesh, mesh.frame < 0 ? Matrix{} : world[static_cast<std::size_t>(mesh.frame)], out);
    // This catches a file without any Mesh as well as meshes whose face count is zero.
    if (out.indices.empty())
        return Fail(out, error, "no triangles in the file");
    return true;
}

bool LoadXMeshFile(const std::string& path, XMesh& out, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (ReadDataFile(path, kMaxXFileBytes, bytes) != FileRead::Ok) {
        // ParseXMesh is not reached on this path, so `out` is emptied here to match its other
        // failures.
        out = {};
        error = "cannot read the file";
        return false;
    }
    return ParseXMesh(bytes, out, error);
}

} // namespace platform
