#pragma once
// Loading a model number into its slot: the picture(s) as textures, the model file (converted
// from the .x phases when it is missing), the definitions, and the extents of every phase. The
// Engine holds the 20 slots and the parallel table of texture pairs.

#include "game/models/definition_loader.h"
#include "game/models/model_slot.h"
#include "platform/gfx/render_device.h"
#include "platform/image/image.h"

#include <array>

// The main texture and the one shown on objects placed with "alt"; either may be empty.
struct ModelTextures {
    platform::gfx::TexturePtr main;
    platform::gfx::TexturePtr alternative;
};

using ModelSlots = std::array<ModelSlot, kModelSlotCount>;
using ModelTextureTable = std::array<ModelTextures, kModelSlotCount>;

// What the loads of one model number decoded and parsed, for its next load: a picture or a
// definitions file holding the same bytes as last time is not decoded or parsed again (every
// level start and restart and the console's reloads read the same files once more). The slot,
// the textures and the log rows come out as from reading the files afresh.
struct ModelCache {
    platform::image::PreparedPixels mainTexture;
    platform::image::PreparedPixels alternativeTexture;
    ParsedDefinitions definitions;
};
using ModelCacheTable = std::array<ModelCache, kModelSlotCount>;

// Loads model `modelNumber` (0 ... 19). Without "Objects\object%d.jpg" or ".bmp" nothing is
// loaded and nothing logged. True when the slot holds geometry afterwards; a slot whose model file
// cannot be opened or read stays without geometry (its textures are kept). With `cache` (the
// model number's own), unchanged files are taken from it.
bool LoadModel(int modelNumber, ModelSlot& slot, ModelTextures& textures, platform::gfx::Device& device,
               ModelCache* cache = nullptr);

// The console's reload: every slot holding geometry or a main texture is emptied and loaded again
// (after the model or texture detail was switched).
void ReloadModels(ModelSlots& slots, ModelTextureTable& textures, platform::gfx::Device& device,
                  ModelCacheTable* caches = nullptr);

// Releases one slot's textures, first taking them off the device's stages where they are set.
void ReleaseModelTextures(ModelTextures& textures, platform::gfx::Device& device);

// The half-width of each phase's footprint and its largest |height| (logged per phase).
void ComputeModelExtents(ModelSlot& slot);
