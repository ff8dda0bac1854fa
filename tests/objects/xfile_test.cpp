/*
 * Feeds .x files to ParseXMesh and checks the one merged mesh that comes back. Good input is
 * written as text literals, as binary tokens through BinaryX, packed with CompressX or produced by
 * XTextFile, and goes through MustParse, which reports a failure but still returns the mesh. The
 * same quad exists as kTextQuad and as BinaryQuad, so the encodings can be compared vertex by
 * vertex. Bad input comes from the BrokenFiles table and from cutting files at each length; there
 * the parser has to return false, and for the table it must also give a reason and leave the mesh
 * empty.
 */
#include "platform/xfile/x_mesh.h"
#include "platform/xfile/x_text_writer.h"
#include "tests/objects/x_file_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using platform::ParseXMesh;
using platform::XMesh;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void.
// After a failure the caller still gets a mesh, perhaps an empty one, so the tests check its size
// with ASSERT before they index into it.
XMesh MustParse(const std::vector<uint8_t>& file)
{
    XMesh mesh;
    std::string error;
    EXPECT_TRUE(ParseXMesh(file, mesh, error)) << error;
    return mesh;
}

// A quad inside a translated frame, and a triangle at the top level after it.
const char* kTextFile = R"(xof 0303txt 0032
template Vector {
 <3D82AB5E-62DA-11cf-AB39-0020AF71E433>
 FLOAT x;
 FLOAT y;
 FLOAT z;
}
Header { 1; 0; 1; }
// comments are skipped
Frame Root {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,20,30,1;; }
  Mesh Quad {
    4;
    0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;;
    1;
    4;0,1,2,3;;
    MeshTextureCoords { 4; 0;1;, 1;1;, 1;0;, 0;0;; }
    MeshMaterialList { 1; 1; 0;; { Mat } }
  }
}
# another comment form
Mesh Tri {
  3;
  5.5;5;5;, 6;5;5;, 5;6;-5e-1;;
  1;
  3;0,1,2;;
}
)";

// The quad of kTextFile without its frame, in binary, with a template definition in front.
std::vector<uint8_t> BinaryQuad()
{
    BinaryX x;
    // The definition describes no geometry, so a reader has to pass over its tokens to reach the
    // mesh behind it.
    x.U16(31), x.Name("Vector"), x.Open(), x.Guid(), x.U16(42), x.Name("x"), x.U16(20), x.Close();
    x.Name("Mesh"), x.Name("Quad"), x.Open();
    x.Ints({4});
    x.Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    // One integer list spans several members of the mesh: 1 face, of 4 corners, with the indices
    // 0, 1, 2, 3. The reader has to take values across member boundaries instead of expecting one
    // list for each member.
    x.Ints({1, 4, 0, 1, 2, 3});
    x.Name("MeshTextureCoords"), x.Open(), x.Ints({4}), x.Floats({0, 1, 1, 1, 1, 0, 0, 0}), x.Close();
    x.Close();
    return x.b;
}

// The same positions, face and texture coordinates as BinaryQuad(), so the two must give equal
// meshes. A change to one has to be made in the other as well.
const char* kTextQuad = R"(xof 0302txt 0032
Mesh Quad { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 1; 4;0,1,2,3;;
  MeshTextureCoords { 4; 0;1;, 1;1;, 1;0;, 0;0;; } }
)";

// Compares vertices byte for byte, so there is no tolerance and 0 would differ from -0; the quad's
// coordinates are all 0 or 1, which floats hold exactly. The ASSERT on the sizes keeps the loop
// from reading past the end of b. The flags hasNormals and hasTextureCoords are not compared.
void ExpectSameMesh(const XMesh& a, const XMesh& b)
{
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    EXPECT_EQ(a.indices, b.indices);
    for (std::size_t i = 0; i < a.vertices.size(); ++i) {
        EXPECT_EQ(std::memcmp(&a.vertices[i], &b.vertices[i], sizeof a.vertices[i]), 0) << "vertex " << i;
    }
}

TEST(XFileReader, TextMergesMeshesInFileOrderWithFrameTransformsAndFans)
{
    XMesh mesh = MustParse(Bytes(kTextFile));
    // Four corners of the quad and three of the triangle; the checks below index up to 6.
    ASSERT_EQ(mesh.vertices.size(), 7u);
    // The quad's corners moved by the frame's translation, with their own texture coordinates.
    EXPECT_FLOAT_EQ(mesh.vertices[2].x, 11);
    EXPECT_FLOAT_EQ(mesh.vertices[2].y, 21);
    EXPECT_FLOAT_EQ(mesh.vertices[2].z, 30);
    EXPECT_FLOAT_EQ(mesh.vertices[0].v, 1);
    EXPECT_FLOAT_EQ(mesh.vertices[1].u, 1);
    // The triangle follows, untransformed; its texture coordinates are 0.
    EXPECT_FLOAT_EQ(mesh.vertices[4].x, 5.5f);
    // The file has -5e-1 here, so this covers the sign and the exponent of a number.
    EXPECT_FLOAT_EQ(mesh.vertices[6].z, -0.5f);
    EXPECT_FLOAT_EQ(mesh.vertices[6].u, 0);
    // The quad is fanned from its first corner; the triangle's indices follow the quad's vertices.
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6}));
    // One mesh with texture coordinates is enough to set the flag for the merged result, although
    // Tri has none.
    EXPECT_TRUE(mesh.hasTextureCoords);
    EXPECT_FALSE(mesh.hasNormals);
}

// The child's matrix stands after its mesh in the file, so a frame's transform has to reach meshes
// that were listed before it.
TEST(XFileReader, NestedFramesApplyTheChildTransformFirst)
{
    // Parent scales by 2, child moves by 1 along x: (1, 0, 0) -> (2, 0, 0) -> (4, 0, 0).
    XMesh mesh = MustParse(Bytes(R"(xof 0303txt 0032
Frame Parent { FrameTransformMatrix { 2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1;; }
  Frame Child {
    Mesh M { 3; 1;0;0;, 0;1;0;, 0;0;1;; 1; 3;0,1,2;;
      MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; } }
    FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 1,0,0,1;; }
  }
}
)"));
    ASSERT_EQ(mesh.vertices.size(), 3u);
    // In the other order this would be 3: 1 doubled, then moved by 1. Vertex 1 goes (0, 1, 0) ->
    // (1, 1, 0) -> (2, 2, 0).
    EXPECT_FLOAT_EQ(mesh.vertices[0].x, 4);
    EXPECT_FLOAT_EQ(mesh.vertices[1].x, 2);
    EXPECT_FLOAT_EQ(mesh.vertices[1].y, 2);
    // Normals stay unit length under the scale.
    EXPECT_FLOAT_EQ(mesh.vertices[0].nz, 1);
}

TEST(XFileReader, CornersWithAnotherNormalGetTheirOwnVertex)
{
    // Two triangles share the edge 1-2 but have different normals there.
    XMesh mesh = MustParse(Bytes(R"(xof 0303txt 0032
Mesh M { 4; 0;0;0;, 1;0;0;, 0;1;0;, 1;1;1;; 2; 3;0,1,2;, 3;1,3,2;;
  MeshNormals { 2; 0;0;1;, 1;0;0;; 2; 3;0,0,0;, 3;1,1,1;; }
  MeshTextureCoords { 4; 0;0;, 1;0;, 0;1;, 1;1;; } }
)"));
    // Vertices 1 and 2 are copied for the second normal, after the mesh's own four.
    ASSERT_EQ(mesh.vertices.size(), 6u);
    // The second face is 1, 3, 2 in the file. Corners 1 and 2 already belong to the first normal,
    // so they become the copies 4 and 5; corner 3 is used with the second normal alone and keeps
    // its index.
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 4, 3, 5}));
    EXPECT_FLOAT_EQ(mesh.vertices[3].nx, 1);
    EXPECT_FLOAT_EQ(mesh.vertices[4].nx, 1);
    EXPECT_FLOAT_EQ(mesh.vertices[4].x, 1);
    // A copy takes its texture coordinates from the original vertex, here 1, although
    // MeshTextureCoords follows MeshNormals in the file.
    EXPECT_FLOAT_EQ(mesh.vertices[4].u, 1);
    EXPECT_FLOAT_EQ(mesh.vertices[5].y, 1);
    EXPECT_FLOAT_EQ(mesh.vertices[1].nz, 1);
    EXPECT_TRUE(mesh.hasNormals);
}

TEST(XFileReader, BinaryAndCompressedFormsGiveTheTextResult)
{
    XMesh text = MustParse(Bytes(kTextQuad));
    // Checked before the comparisons, since two empty meshes would also count as the same.
    ASSERT_EQ(text.vertices.size(), 4u);
    ExpectSameMesh(MustParse(BinaryQuad()), text);
    // With 32768 bytes to a block each of these small files fits in a single block; the next test
    // covers history across blocks.
    ExpectSameMesh(MustParse(CompressX(BinaryQuad(), "bzip", 32768)), text);
    ExpectSameMesh(MustParse(CompressX(Bytes(kTextQuad), "tzip", 32768)), text);
}

TEST(XFileReader, CompressedBlocksReferToEarlierBlocks)
{
    // Many identical meshes in small blocks: later blocks are mostly back-references into the
    // output of earlier ones, which only a decoder that keeps the history can follow.
    std::string text = "xof 0303txt 0032\n";
    // Each line is 60 bytes, so the body is about 2400 bytes and needs a dozen blocks or more at
    // 200 bytes each. A block holds a little over three meshes.
    for (int i = 0; i < 40; ++i)
        text += "Mesh M { 3; 0.125;0.25;0.5;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";
    std::vector<uint8_t> packed = CompressX(Bytes(text), "tzip", 200);
    // Without this check a packer that merely stored the text would let the test pass with no
    // back-reference to follow.
    EXPECT_LT(packed.size(), text.size() / 2);
    XMesh mesh = MustParse(packed);
    EXPECT_EQ(mesh.vertices.size(), 120u);
    EXPECT_EQ(mesh.indices.back(), 119u);
}

TEST(XFileReader, TextWriterOutputReadsBack)
{
    platform::XMeshPart part;
    part.name = "Box";
    // Row 3 of the matrix holds the translation, so corner 3 at (0, 1, 0) is expected at y = 1 + 5
    // = 6.
    part.transform.m[3][1] = 5; // up by 5
    part.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // One normal for each position, so no corner needs a copy and each part reads back as four
    // vertices.
    part.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    part.uvs = {{0, 1}, {1, 1}, {1, 0}, {0.25f, 0.75f}};
    part.faces = {{0, 1, 2, 3}};
    platform::XMeshPart second = part;
    second.name = "Other";
    // The triangle leaves position 3 unused, but it is still written and read: 8 vertices in all,
    // with the second part's indices starting at 4.
    second.faces = {{0, 1, 2}};
    XMesh mesh = MustParse(Bytes(platform::XTextFile({part, second})));
    ASSERT_EQ(mesh.vertices.size(), 8u);
    EXPECT_FLOAT_EQ(mesh.vertices[3].y, 6);
    EXPECT_FLOAT_EQ(mesh.vertices[3].u, 0.25f);
    EXPECT_FLOAT_EQ(mesh.vertices[3].nz, -1);
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6}));
}

struct BrokenCase {
    const char* name;
    std::vector<uint8_t> file;
};

// Builds files that are each broken in one way, so that a failure in the test names the check that
// is missing. A new case should be sound apart from its one defect, or another check may reject it
// first.
std::vector<BrokenCase> BrokenFiles()
{
    auto text = [](const std::string& body) { return Bytes("xof 0303txt 0032\n" + body); };
    // The counts are chosen to get past a plain number check: 4000000000 still fits in 32 unsigned
    // bits, so it has to be compared with what the file can hold. The index case uses 3 with three
    // vertices, the first value past the last valid index 2.
    std::vector<BrokenCase> cases = {
        {"empty", {}},
        {"not an x file", Bytes("hello world, not a mesh")},
        {"unknown format", Bytes("xof 0303abc 0032Mesh {}")},
        {"unknown float size", Bytes("xof 0303txt 0016Mesh {}")},
        {"no mesh", text("Frame F { }")},
        {"mesh without triangles", text("Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 0;; }")},
        {"index beyond vertices", text("Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;; }")},
        {"face of two corners", text("Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 2;0,1;; }")},
        {"vertex count beyond the file", text("Mesh M { 1000000; 0;0;0;; 1; 3;0,0,0;; }")},
        {"face count beyond the file", text("Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 4000000000; 3;0,1,2;; }")},
        {"corner count beyond the file", text("Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 900000;0,1,2;; }")},
        {"mesh not closed", text("Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;")},
        {"skipped object not closed", text("Material X { 1;1;1;; { ")},
        {"word where a number belongs", text("Mesh M { 3; 0;zero;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }")},
        {"malformed number", text("Mesh M { 3; 0;1.2.3;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }")},
        {"float as a count", text("Mesh M { 3.0; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }")},
        {"texture coordinates short",
         text("Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshTextureCoords { 2; 0;0;, 1;1;; } }")},
        {"normal index beyond normals",
         text("Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; } }")},
        {"normal faces differ",
         text("Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; } }")},
        {"unterminated string", text("Header \"abc")},
        {"unterminated guid", text("template T { <1234 ")},
        {"stray character", text("Mesh M { 3; @ }")},
    };
    // All 100 frames are closed and the mesh inside is valid, so the depth alone is wrong. The
    // parser's limit must stay below 100 for this case to hold.
    std::string deep;
    for (int i = 0; i < 100; ++i)
        deep += "Frame F { ";
    deep += "Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }";
    for (int i = 0; i < 100; ++i)
        deep += " }";
    cases.push_back({"frames nested too deeply", text(deep)});

    BinaryX unknownToken;
    unknownToken.U16(99);
    cases.push_back({"unknown binary token", unknownToken.b});
    BinaryX longName;
    // The length is larger than the file and also wraps in 32 bits: the name would start at byte
    // 22 (16 of header, 2 of token, 4 of length), and 22 + 0xFFFFFFF0 gives 6, which looks like a
    // position inside the file.
    longName.U16(1), longName.U32(0xFFFFFFF0u);
    cases.push_back({"binary name beyond the file", longName.b});
    BinaryX longList;
    // 0x40000000 floats of 4 bytes are 2^32 bytes, which is 0 in 32 bits. A size check done in 32
    // bits would accept the list although one value follows.
    longList.U16(7), longList.U32(0x40000000u), longList.U32(0);
    cases.push_back({"binary float list beyond the file", longList.b});

    // The cases below each patch a copy of this one-block file. Bytes 20-21 hold the block's
    // unpacked size and 22-23 its packed size, both low byte first; 24-25 hold the letters CK, and
    // the deflated data starts at 26.
    std::vector<uint8_t> packed = CompressX(Bytes(kTextQuad), "tzip", 32768);
    std::vector<uint8_t> badSignature = packed;
    badSignature[24] = 'X';
    cases.push_back({"compressed block without CK", badSignature});
    std::vector<uint8_t> damaged = packed;
    // The XOR changes each byte of the deflated data while the sizes and the CK before it stay
    // valid, so the error has to come from unpacking or from what it yields.
    for (std::size_t i = 26; i < damaged.size(); ++i)
        damaged[i] ^= 0x5A;
    cases.push_back({"compressed data damaged", damaged});
    std::vector<uint8_t> wrongSize = packed;
    wrongSize[20] = uint8_t(wrongSize[20] + 1); // declares one byte more than the block holds
    cases.push_back({"compressed block size wrong", wrongSize});
    std::vector<uint8_t> packedBeyond = packed;
    // A packed size of 0x7FFF, 32767 bytes, far more than follows in the file.
    packedBeyond[22] = 0xFF, packedBeyond[23] = 0x7F;
    cases.push_back({"compressed block beyond the file", packedBeyond});
    std::vector<uint8_t> bigBlock = packed;
    bigBlock[20] = 0x01, bigBlock[21] = 0x90; // 36865 bytes, more than a block may hold
    cases.push_back({"compressed block too large", bigBlock});
    return cases;
}

TEST(XFileReader, BrokenFilesAreErrorsWithAReason)
{
    for (const BrokenCase& c : BrokenFiles()) {
        XMesh mesh;
        // Starts with a vertex in the mesh, so the check for an empty one shows that a failed
        // parse clears what the caller passed in.
        mesh.vertices.resize(1);
        std::string error;
        EXPECT_FALSE(ParseXMesh(c.file, mesh, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_TRUE(mesh.vertices.empty() && mesh.indices.empty()) << c.name;
    }
}

TEST(XFileReader, EveryTruncationOfBinaryAndCompressedFilesFails)
{
    // The small block sizes split both compressed files into several blocks. Some cuts therefore
    // fall exactly between two blocks, where what is left consists of whole blocks and the loss
    // shows only in the data as a whole. In the plain binary file the last cuts take just the
    // closing token.
    for (const auto& file :
         {BinaryQuad(), CompressX(BinaryQuad(), "bzip", 40), CompressX(Bytes(kTextQuad), "tzip", 64)}) {
        for (std::size_t n = 0; n < file.size(); ++n) {
            XMesh mesh;
            std::string error;
            std::vector<uint8_t> cut(file.begin(), file.begin() + long(n));
            EXPECT_FALSE(ParseXMesh(cut, mesh, error)) << "cut at " << n << " of " << file.size();
        }
    }
}

TEST(XFileReader, MissingFileIsAnError)
{
    XMesh mesh;
    std::string error;
    EXPECT_FALSE(platform::LoadXMeshFile("/nonexistent/brezal/none.x", mesh, error));
    EXPECT_FALSE(error.empty());
}

} // namespace
