/*
 * Builds the bytes of a model file from the .x meshes of its phases. ConvertModel reads the
 * definitions header, loads phase 0, checks its counts, takes the index list and the bounding box
 * from it and then sends the vertices of each phase through Cylindrical with that same box. Phase
 * 0 has to come first, since its vertex count and box apply to the phases after it. The result is
 * gathered in a ModelFileImage in memory and written after the loop, so the early returns leave
 * the disk as it was.
 */
#include "game/models/model_convert.h"

#include "common/atomic_file.h"
#include "game/base/file_rows.h"
#include "game/base/log.h"
#include "game/models/definition_header.h"
#include "game/models/model_file.h"
#include "platform/files.h"
#include "platform/xfile/x_mesh.h"

#include <algorithm>
#include <cmath>

namespace {

struct PhaseBox {
    float minA = 10000, maxA = -10000;
    float minB = 10000, maxB = -10000;
    float minC = 10000, maxC = -10000;
};

// The conversion's axes: a horizontal, b up, c depth.
struct Abc {
    float a, b, c;
};

// With the switch, up is minus z and depth is y: the vertex (1, 2, 3) gives a 1, b -3, c 2.
// Without it the components keep their order.
Abc Axes(const platform::XMeshVertex& v, bool axesSwitch)
{
    return axesSwitch ? Abc{v.x, -v.z, v.y} : Abc{v.x, v.y, v.z};
}

// The minima start at 10000 and the maxima at -10000, not at the first vertex.
PhaseBox BoxOf(const platform::XMesh& mesh, bool axesSwitch)
{
    // A mesh without vertices keeps the start values, so maxB - minB is -20000 and the height test
    // in ConvertModel refuses it.
    PhaseBox box;
    for (const auto& vertex : mesh.vertices) {
        Abc p = Axes(vertex, axesSwitch);
        box.minA = std::min(box.minA, p.a), box.maxA = std::max(box.maxA, p.a);
        box.minB = std::min(box.minB, p.b), box.maxB = std::max(box.maxB, p.b);
        box.minC = std::min(box.minC, p.c), box.maxC = std::max(box.maxC, p.c);
    }
    return box;
}

// One factor scales all three axes, so the proportions stay. With a header height of 200 and b
// from -1 to 1 the factor is 100: b -1 gives height 0, b 0 gives 100 and b 1 gives 200. The extent
// is a divisor and must be above 0, which ConvertModel checks before the first call.
ModelVertex Cylindrical(const platform::XMeshVertex& vertex, const PhaseBox& box, const DefinitionHeader& header)
{
    Abc p = Axes(vertex, header.axesSwitch != 0);
    float extent = box.maxB - box.minB;
    float s = static_cast<float>(header.height) / extent;
    float x = s * (p.a - (box.minA + box.maxA) / 2);
    float height = s * ((p.b - (box.minB + box.maxB) / 2) + extent / 2);
    float z = s * (p.c - (box.minC + box.maxC) / 2);
    float radius = std::sqrt(x * x + z * z);
    float angle = 0;
    // A vertex on the axis has radius 0: the division is skipped and its angle is the turn alone.
    if (radius > 0) {
        // Rounding may take the quotient a hair beyond 1.
        double q = std::clamp(static_cast<double>(z / radius), -1.0, 1.0);
        // asin covers just the half circle with x above 0; the other half is mirrored. For x -1, z
        // 0 the quotient is 0 and the angle is pi, whose cosine gives the -1 back.
        angle = static_cast<float>(x > 0 ? std::asin(q) : 3.14159265 - std::asin(q));
    }
    // The turn is any 32-bit value of the definitions file: doubled in double precision.
    angle = static_cast<float>(angle + static_cast<double>(header.turn) * 2 * 0.00872664625);
    return ModelVertex{height, vertex.u, vertex.v, radius, angle};
}

// Loads a phase mesh: 0 loaded, 1 no such file, 2 a file that does not read (logged).
int LoadPhase(const std::string& name, platform::XMesh& mesh)
{
    // A missing file is told apart without an error, because running out of phase files is the
    // normal end of the loop in ConvertModel.
    const FileRead status = platform::CheckGameFile(name);
    if (status == FileRead::Missing)
        return 1;
    if (LogUnusableFile(name, status))
        return 2;
    std::string error;
    if (!platform::LoadXMeshFile(platform::GamePath(name), mesh, error)) {
        LogError("Chyba pri nahravani modelu %s.", Html(name).c_str());
        LogError("&nbsp;&nbsp;&nbsp;&nbsp;%s", Html(error).c_str());
        return 2;
    }
    LogInfo("Model pro tempmesh nahran.");
    return 0;
}

} // namespace

std::string ModelPhaseFileName(int modelNumber, int phase, bool lowDetail)
{
    return std::string(lowDetail ? "Objects\\objectl" : "Objects\\object") + std::to_string(modelNumber) +
           std::to_string(phase) + ".x";
}

bool ConvertModel(int modelNumber, bool lowDetail)
{
    const DefinitionHeader header = ReadDefinitionHeader(modelNumber);
    const std::string firstName = ModelPhaseFileName(modelNumber, 0, lowDetail);
    LogInfo("Prevadim model %d z formatu .x na .mdl...", modelNumber);
    platform::XMesh first;
    int loaded = LoadPhase(firstName, first);
    // LoadPhase says nothing about a missing file, so phase 0, which must exist, gets its error
    // here.
    if (loaded == 1)
        LogError("Chyba pri nahravani modelu %s.", Html(firstName).c_str());
    if (loaded != 0)
        return false;
    // Both counts are stored in 16 bits: without this limit 65536 would be written as 0.
    if (first.vertices.size() > 65535 || first.indices.size() > 65535) {
        LogError("Model %d ma prilis mnoho vertexu nebo indexu (%zu, %zu).", modelNumber, first.vertices.size(),
                 first.indices.size());
        return false;
    }
    ModelFileImage image;
    image.vertexCount = static_cast<uint16_t>(first.vertices.size());
    LogInfo("Zapisuji index buffer...");
    // The last two corners change places: the triangle 5, 6, 7 is stored as 5, 7, 6. Indices left
    // over after the last whole triangle are dropped, so 8 indices give 6.
    for (std::size_t t = 0; t + 2 < first.indices.size(); t += 3)
        for (std::size_t k : {t, t + 2, t + 1})
            image.indices.push_back(static_cast<uint16_t>(first.indices[k]));

    const bool axesSwitch = header.axesSwitch != 0;
    PhaseBox box;
    bool warnedCoordinates = false;
    for (int j = 0; j < kMaxModelPhases; ++j) {
        const std::string name = ModelPhaseFileName(modelNumber, j, lowDetail);
        platform::XMesh loadedMesh;
        // The first gap ends the list: with files for phases 0, 1 and 3, phase 3 is not reached.
        if (j > 0 && LoadPhase(name, loadedMesh) != 0)
            break;
        if (j == 0)
            LogInfo("Model pro tempmesh nahran.");
        const platform::XMesh& mesh = j == 0 ? first : loadedMesh;
        // The loop below reads vertexCount vertices of this mesh, so a shorter one would be read
        // past its end. Surplus vertices of a longer one are ignored.
        if (mesh.vertices.size() < image.vertexCount) {
            LogError("Faze %d modelu %d ma %zu vertexu, faze 0 jich ma %d.", j, modelNumber, mesh.vertices.size(),
                     image.vertexCount);
            break;
        }
        if (!mesh.hasTextureCoords && !warnedCoordinates) {
            LogWarning("Model %s nema texturove souradnice.", Html(name).c_str());
            warnedCoordinates = true;
        }
        if (j == 0) {
            LogInfo("Pocitam bounding box...");
            box = BoxOf(mesh, axesSwitch);
            if (!(box.maxB - box.minB > 0)) {
                LogError("Model %d ma nulovou vysku, nelze ho prevest.", modelNumber);
                return false;
            }
        }
        LogInfo("Zapisuju VB %d. faze", j);
        std::vector<ModelVertex> phase(image.vertexCount);
        for (std::size_t i = 0; i < phase.size(); ++i)
            phase[i] = Cylindrical(mesh.vertices[i], box, header);
        image.phases.push_back(std::move(phase));
        LogInfo("VB zapsan.");
    }
    // The image holds at least phase 0 here, since the first pass of the loop either stores it or
    // returns.
    const std::string fileName = ModelFileName(modelNumber, lowDetail);
    std::vector<uint8_t> bytes = EncodeModelFile(image);
    if (!WriteFileAtomically(platform::GamePath(fileName), bytes.data(), bytes.size())) {
        LogError("Nepodarilo se zapsat soubor %s.", Html(fileName).c_str());
        return false;
    }
    return true;
}
