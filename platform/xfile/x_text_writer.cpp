/*
 * Builds the complete text of a mesh file in memory and then hands it over for one atomic write.
 * The helpers all append to the same growing string: Number fixes the format of a value,
 * WriteVectors lays out positions and normals, and WriteFaces lays out index lists. The parts are
 * not checked here, so names, counts and indices go out as the caller supplied them.
 */
#include "platform/xfile/x_text_writer.h"

#include "common/atomic_file.h"

#include <cstdio>

namespace platform {
namespace {

void Append(std::string& out, const char* format, double value)
{
    // The largest float has 39 digits before the point; with a sign, the point and six decimals
    // that makes 47 characters, so 64 bytes never cut a float short.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    out += buffer;
}

std::string Number(float value)
{
    std::string s;
    // "-0.000000" and "0.000000" are the same value; write one of them.
    Append(s, "%.6f", value == 0.0f ? 0.0 : static_cast<double>(value));
    return s;
}

void WriteVectors(std::string& out, const std::vector<std::array<float, 3>>& list)
{
    out += "    " + std::to_string(list.size()) + ";\n";
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& v = list[i];
        out += "    " + Number(v[0]) + ";" + Number(v[1]) + ";" + Number(v[2]) + ";";
        // A comma parts two vectors and a semicolon closes the list, each after the semicolon that
        // ends the last component, as in "1.000000;2.000000;3.000000;,".
        out += i + 1 < list.size() ? ",\n" : ";\n";
    }
}

void WriteFaces(std::string& out, const std::vector<std::vector<uint32_t>>& faces)
{
    out += "    " + std::to_string(faces.size()) + ";\n";
    for (std::size_t f = 0; f < faces.size(); ++f) {
        out += "    " + std::to_string(faces[f].size()) + ";";
        for (std::size_t k = 0; k < faces[f].size(); ++k)
            out += (k ? "," : "") + std::to_string(faces[f][k]);
        // A triangle over positions 0, 1 and 2 comes out as "3;0,1,2;," or, when it is the last
        // face, as "3;0,1,2;;".
        out += f + 1 < faces.size() ? ";,\n" : ";;\n";
    }
}

} // namespace

std::string XTextFile(const std::vector<XMeshPart>& parts)
{
    std::string out = "xof 0303txt 0032\n";
    for (const XMeshPart& part : parts) {
        out += "\nFrame " + part.name + " {\n  FrameTransformMatrix {\n    ";
        // Row by row: entry 7 is m[1][3], and entries 12 to 14 are the translation.
        for (std::size_t i = 0; i < 16; ++i)
            out += Number(part.transform.m[i / 4][i % 4]) + (i == 15 ? ";;\n" : ",");
        out += "  }\n  Mesh " + part.name + "Mesh {\n";
        WriteVectors(out, part.positions);
        WriteFaces(out, part.faces);
        if (!part.normals.empty()) {
            out += "    MeshNormals {\n";
            WriteVectors(out, part.normals);
            // Normals run parallel to the positions, so the same index lists serve for both.
            WriteFaces(out, part.faces);
            out += "    }\n";
        }
        if (!part.uvs.empty()) {
            out += "    MeshTextureCoords {\n    " + std::to_string(part.uvs.size()) + ";\n";
            for (std::size_t i = 0; i < part.uvs.size(); ++i)
                out += "    " + Number(part.uvs[i][0]) + ";" + Number(part.uvs[i][1]) +
                       (i + 1 < part.uvs.size() ? ";,\n" : ";;\n");
            out += "    }\n";
        }
        out += "  }\n}\n";
    }
    return out;
}

bool WriteXTextFile(const std::string& path, const std::vector<XMeshPart>& parts)
{
    std::string text = XTextFile(parts);
    return WriteFileAtomically(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

} // namespace platform
