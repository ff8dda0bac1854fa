#pragma once
// The 44-byte settings record shared by the game and the settings dialog. In memory it is exactly
// the image of the first 44 bytes of setup.dat (little-endian, no padding).

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "setup.dat is read as a memory image");

struct SetupRecord {
    int32_t screenWidth;
    int32_t screenHeight;
    uint8_t windowed;
    uint8_t lighting;
    uint8_t vsync;
    uint8_t safeMode;
    uint8_t hardwareVertexProcessing;
    uint8_t showFps;
    uint8_t mipMapping;
    uint8_t flares;
    uint8_t birdView;
    uint8_t updateVertexBuffer;
    uint8_t wireframe;
    uint8_t flying;
    uint8_t skybox;
    uint8_t hud;
    uint8_t godMode;
    uint8_t allWeapons;
    uint8_t meshes;
    uint8_t meshFastLock;
    uint8_t backfaceCulling;
    uint8_t frustumCulling;
    uint8_t pvsCulling;
    uint8_t dynamicVertexBuffer;
    uint8_t dynamicIndexBuffer;
    uint8_t fastLock;
    uint8_t hideDeadBodies;
    uint8_t musicVolume;   // 0-100 percent, 0 = silent, 255 = no music system
    uint8_t soundVolume;   // 0-100 percent, 0 = silent, 255 = no sound system
    uint8_t effectsLevel;  // 0 off, 1 low, 2 high
    uint8_t clearScreen;   // 0 never, 1 once a second, 2 every frame
    uint8_t logging;       // 0 off, 1 low, 2 high
    uint8_t fsaa;          // 0 four samples, 1 two samples, 2 off
    uint8_t colorDepth;    // 16 or 32
    uint8_t textureDetail; // 0 high ... 3 none
    uint8_t modelDetail;   // 0 high, 1 low
    uint8_t reserved[2];
};

inline constexpr std::size_t kSetupRecordSize = 44;
// setup.dat as the dialog writes it: the record and the checked state of the four preset buttons.
inline constexpr std::size_t kSetupFileSize = kSetupRecordSize + 4;

static_assert(sizeof(SetupRecord) == kSetupRecordSize);
static_assert(offsetof(SetupRecord, screenWidth) == 0);
static_assert(offsetof(SetupRecord, screenHeight) == 4);
static_assert(offsetof(SetupRecord, windowed) == 8);
static_assert(offsetof(SetupRecord, lighting) == 9);
static_assert(offsetof(SetupRecord, vsync) == 10);
static_assert(offsetof(SetupRecord, safeMode) == 11);
static_assert(offsetof(SetupRecord, hardwareVertexProcessing) == 12);
static_assert(offsetof(SetupRecord, showFps) == 13);
static_assert(offsetof(SetupRecord, mipMapping) == 14);
static_assert(offsetof(SetupRecord, flares) == 15);
static_assert(offsetof(SetupRecord, birdView) == 16);
static_assert(offsetof(SetupRecord, updateVertexBuffer) == 17);
static_assert(offsetof(SetupRecord, wireframe) == 18);
static_assert(offsetof(SetupRecord, flying) == 19);
static_assert(offsetof(SetupRecord, skybox) == 20);
static_assert(offsetof(SetupRecord, hud) == 21);
static_assert(offsetof(SetupRecord, godMode) == 22);
static_assert(offsetof(SetupRecord, allWeapons) == 23);
static_assert(offsetof(SetupRecord, meshes) == 24);
static_assert(offsetof(SetupRecord, meshFastLock) == 25);
static_assert(offsetof(SetupRecord, backfaceCulling) == 26);
static_assert(offsetof(SetupRecord, frustumCulling) == 27);
static_assert(offsetof(SetupRecord, pvsCulling) == 28);
static_assert(offsetof(SetupRecord, dynamicVertexBuffer) == 29);
static_assert(offsetof(SetupRecord, dynamicIndexBuffer) == 30);
static_assert(offsetof(SetupRecord, fastLock) == 31);
static_assert(offsetof(SetupRecord, hideDeadBodies) == 32);
static_assert(offsetof(SetupRecord, musicVolume) == 33);
static_assert(offsetof(SetupRecord, soundVolume) == 34);
static_assert(offsetof(SetupRecord, effectsLevel) == 35);
static_assert(offsetof(SetupRecord, clearScreen) == 36);
static_assert(offsetof(SetupRecord, logging) == 37);
static_assert(offsetof(SetupRecord, fsaa) == 38);
static_assert(offsetof(SetupRecord, colorDepth) == 39);
static_assert(offsetof(SetupRecord, textureDetail) == 40);
static_assert(offsetof(SetupRecord, modelDetail) == 41);
static_assert(offsetof(SetupRecord, reserved) == 42);

// The values the settings dialog starts from when no setup.dat exists.
SetupRecord DefaultSetupRecord();

// The record as bytes and back (the memory image, field order of the file).
std::array<uint8_t, kSetupRecordSize> SetupRecordBytes(const SetupRecord& record);
// Copies the leading `size` bytes (at most 44) over `record`; the rest keeps its values.
void OverlaySetupRecordBytes(SetupRecord& record, const uint8_t* bytes, std::size_t size);
