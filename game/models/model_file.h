#pragma once
// The engine's model file "Objects\object%d.mdl" (low detail "Objects\objectl%d.mdl"),
// little-endian without padding: uint16 vertexCount, uint16 indexCount, indexCount uint16
// indices (three per triangle), then phase blocks of vertexCount ModelVertex records (five
// float32: height, u, v, radius, angle) up to the end of the file. No magic, no phase count: the
// phases are the complete blocks after the indices.

#include "game/models/model_slot.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct ModelFileImage {
    uint16_t vertexCount = 0;
    std::vector<uint16_t> indices;
    std::vector<std::vector<ModelVertex>> phases; // each of vertexCount vertices
};

std::string ModelFileName(int modelNumber, bool lowDetail);

// The bytes of the file (each phase written with exactly vertexCount records).
std::vector<uint8_t> EncodeModelFile(const ModelFileImage& image);

// Reads a model file image into the geometry of `slot`, logging the loader's steps. Checked: the
// index list lies within the file, every index is below vertexCount, there is at least one
// triangle and one complete phase. At most 10 phases are taken; a block cut by the end of the
// file is not counted. On failure (false, reason in `error`) the slot's geometry is empty.
bool ReadModelFile(std::span<const uint8_t> bytes, ModelSlot& slot, std::string& error);
