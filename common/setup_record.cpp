/*
 * Supplies the default settings and moves a SetupRecord to and from raw bytes by copying its
 * memory. The order and size of the struct's fields are therefore the byte format: changing them
 * changes how existing bytes are read.
 */
#include "common/setup_record.h"

#include <algorithm>
#include <cstring>

SetupRecord DefaultSetupRecord()
{
    // The braces zero every field first, so one not assigned below starts at 0.
    SetupRecord r{};
    r.screenWidth = 1024;
    r.screenHeight = 768;
    r.windowed = 0;
    r.lighting = 1;
    r.vsync = 0;
    r.safeMode = 0;
    r.hardwareVertexProcessing = 1;
    r.showFps = 0;
    r.mipMapping = 1;
    r.flares = 1;
    r.birdView = 0;
    r.updateVertexBuffer = 1;
    r.wireframe = 0;
    r.flying = 0;
    r.skybox = 1;
    r.hud = 1;
    r.godMode = 0;
    r.allWeapons = 0;
    r.meshes = 1;
    r.meshFastLock = 1;
    r.backfaceCulling = 1;
    r.frustumCulling = 1;
    r.pvsCulling = 1;
    r.dynamicVertexBuffer = 0;
    r.dynamicIndexBuffer = 1;
    r.fastLock = 1;
    r.hideDeadBodies = 1;
    r.musicVolume = 80;
    r.soundVolume = 100;
    r.effectsLevel = 2;
    r.clearScreen = 1;
    r.logging = 1;
    r.fsaa = 2;
    r.colorDepth = 16;
    r.textureDetail = 0;
    r.modelDetail = 0;
    return r;
}

std::array<uint8_t, kSetupRecordSize> SetupRecordBytes(const SetupRecord& record)
{
    std::array<uint8_t, kSetupRecordSize> bytes{};
    std::memcpy(bytes.data(), &record, kSetupRecordSize);
    return bytes;
}

void OverlaySetupRecordBytes(SetupRecord& record, const uint8_t* bytes, std::size_t size)
{
    // A short image replaces only the leading fields and the rest keep their values; bytes beyond
    // kSetupRecordSize are ignored.
    if (size > 0) // an empty file image may come without any buffer
        std::memcpy(&record, bytes, std::min(size, kSetupRecordSize));
}
