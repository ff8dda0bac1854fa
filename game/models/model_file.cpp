/*
 * Writes and reads the binary layout of a model file. EncodeModelFile appends counts, indices and
 * vertex records to a byte vector; ReadModelFile walks the same order and fills a slot. The reader
 * empties the slot first and sends its failures through Fail, which empties it again, so no
 * half-read geometry is left. The extents are zero after a read, and ComputeModelExtents has to
 * follow.
 */
#include "game/models/model_file.h"

#include "common/byte_reader.h"
#include "game/base/log.h"

#include <cstring>

namespace {

// Low byte first, whatever the machine's own order: 0x1234 becomes 34 12.
void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// The bits are copied out with memcpy, as reading a float through an integer pointer is undefined.
// 1.0 has the bits 0x3F800000 and is written 00 00 80 3F.
void PutFloat(std::vector<uint8_t>& out, float f)
{
    uint32_t bits = 0;
    static_assert(sizeof bits == sizeof f);
    std::memcpy(&bits, &f, sizeof f);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(bits >> shift));
}

bool Fail(ModelSlot& slot, std::string& error, const char* why)
{
    FreeModelGeometry(slot);
    error = why;
    return false;
}

} // namespace

std::string ModelFileName(int modelNumber, bool lowDetail)
{
    return std::string(lowDetail ? "Objects\\objectl" : "Objects\\object") + std::to_string(modelNumber) + ".mdl";
}

std::vector<uint8_t> EncodeModelFile(const ModelFileImage& image)
{
    std::vector<uint8_t> out;
    out.reserve(4 + image.indices.size() * 2 + image.phases.size() * image.vertexCount * sizeof(ModelVertex));
    Put16(out, image.vertexCount);
    Put16(out, static_cast<uint16_t>(image.indices.size()));
    for (uint16_t index : image.indices)
        Put16(out, index);
    for (const auto& phase : image.phases)
        for (std::size_t i = 0; i < image.vertexCount; ++i) {
            // A short phase is filled up with zero records. The file has no phase count, so a
            // shorter block would shift the start of the phases after it.
            ModelVertex v = i < phase.size() ? phase[i] : ModelVertex{};
            for (float f : {v.height, v.u, v.v, v.radius, v.angle})
                PutFloat(out, f);
        }
    return out;
}

bool ReadModelFile(std::span<const uint8_t> bytes, ModelSlot& slot, std::string& error)
{
    FreeModelGeometry(slot);
    ByteReader r(bytes);
    uint16_t vertexCount = 0, indexCount = 0;
    if (!r.Read(vertexCount) || !r.Read(indexCount))
        return Fail(slot, error, "model file shorter than its header");
    if (vertexCount == 0 || indexCount < 3)
        return Fail(slot, error, "model file without vertices or triangles");
    LogDetail("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;Alokuju pamet pro %d indexu.", indexCount);
    // Checked before the resize, so that a count the file cannot back allocates nothing.
    if (!r.CanHold(indexCount, 2))
        return Fail(slot, error, "model file ends inside its index list");
    // Read as a whole: the bytes each value would take in turn (CanHold checked them above).
    slot.indices.resize(indexCount);
    r.Bytes(slot.indices.data(), std::size_t(indexCount) * 2);
    // The highest index allowed is vertexCount - 1: with 4 vertices, index 4 is refused.
    for (uint16_t index : slot.indices)
        if (index >= vertexCount)
            return Fail(slot, error, "model index beyond the vertices");
    LogDetail("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;Index buffer nahrany.");
    slot.vertexCount = vertexCount;
    slot.indexCount = indexCount;
    slot.phaseCount = 0;
    while (slot.phaseCount < kMaxModelPhases) {
        LogDetail("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;Alokuju pamet pro %d vertexu %d. faze", vertexCount,
                  slot.phaseCount);
        // An incomplete block ends the list without an error. With 100 vertices a block is 2000
        // bytes, so 4500 remaining bytes give two phases and the last 500 are left unread.
        if (!r.CanHold(vertexCount, sizeof(ModelVertex)))
            break;
        auto& phase = slot.phases[slot.phaseCount];
        phase.resize(vertexCount);
        r.Bytes(phase.data(), std::size_t(vertexCount) * sizeof(ModelVertex)); // five floats a vertex
        ++slot.phaseCount;
    }
    if (slot.phaseCount == kMaxModelPhases && r.remaining() >= std::size_t(vertexCount) * sizeof(ModelVertex))
        LogWarning("Soubor modelu ma vic nez %d fazi, dalsi faze se ignoruji.", kMaxModelPhases);
    if (slot.phaseCount == 0)
        return Fail(slot, error, "model file without a complete phase");
    return true;
}
