#include "setup/detail_presets.h"

#include <cstdint>

namespace {

// One column of the preset table; the fields every preset sets to the same value are in
// ApplyDetailPreset itself.
struct PresetValues {
    int32_t screenWidth;
    int32_t screenHeight;
    uint8_t fsaa;
    uint8_t colorDepth;
    uint8_t textureDetail;
    uint8_t modelDetail;
    uint8_t vsync;
    uint8_t flares;
    uint8_t skybox;
    uint8_t effectsLevel;
    uint8_t clearScreen;
    uint8_t pvsCulling;
    uint8_t hideDeadBodies;
};

constexpr PresetValues kPresets[] = {
    //  width height fsaa depth tex model vsync flares sky effects clear pvs bodies
    {1024, 768, 1, 32, 0, 0, 1, 1, 1, 2, 2, 0, 0}, // Luxusní
    {1024, 768, 2, 16, 0, 0, 0, 1, 1, 2, 1, 1, 1}, // Vysoké
    {800, 600, 2, 16, 0, 1, 0, 1, 1, 2, 1, 1, 1},  // Střední
    {640, 480, 2, 16, 1, 1, 0, 0, 0, 1, 2, 1, 1},  // Nízké
};

} // namespace

void ApplyDetailPreset(SetupRecord& record, DetailPreset preset)
{
    const PresetValues& p = kPresets[static_cast<int>(preset)];
    record.screenWidth = p.screenWidth;
    record.screenHeight = p.screenHeight;
    record.fsaa = p.fsaa;
    record.colorDepth = p.colorDepth;
    record.textureDetail = p.textureDetail;
    record.modelDetail = p.modelDetail;
    record.vsync = p.vsync;
    record.flares = p.flares;
    record.skybox = p.skybox;
    record.effectsLevel = p.effectsLevel;
    record.clearScreen = p.clearScreen;
    record.pvsCulling = p.pvsCulling;
    record.hideDeadBodies = p.hideDeadBodies;

    record.musicVolume = 80;
    record.soundVolume = 100;
    record.safeMode = 0;
    record.windowed = 0;
    record.lighting = 1;
    record.mipMapping = 1;
    record.fastLock = 1;
    record.backfaceCulling = 1;
    record.frustumCulling = 1;
    record.hardwareVertexProcessing = 1;
    record.meshFastLock = 1;
    record.dynamicVertexBuffer = 0;
    record.dynamicIndexBuffer = 1;
    record.logging = 1;
}
