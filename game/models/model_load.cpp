/*
 * Brings a model number from its files into a slot and a pair of textures. LoadModel finds a
 * picture, creates the textures, reads the geometry, converting first when no model file opens,
 * and then takes the definitions, validates them and computes the extents. The extents come from
 * the phases just read, so they must follow the geometry. ReloadModels empties the slots in use
 * and runs the same path again, with the settings as they are at that moment.
 */
#include "game/models/model_load.h"

#include "common/byte_reader.h"
#include "game/base/file_rows.h"
#include "game/base/log.h"
#include "game/base/settings.h"
#include "game/models/definition_loader.h"
#include "game/models/model_convert.h"
#include "game/models/model_file.h"
#include "game/models/model_texture_size.h"
#include "platform/files.h"
#include "platform/image/image.h"

#include <algorithm>
#include <cmath>

namespace gfx = platform::gfx;

namespace {

// Model files hold at most 65535 indices and ten phases of 65535 vertices.
constexpr std::size_t kMaxModelFileBytes = 4 + 2 * 65535 + std::size_t(kMaxModelPhases + 1) * 65535 * 20;

// The number stands between the two parts without padding: 7 with the suffix "a.jpg" ends in
// "object7a.jpg".
std::string Numbered(const char* prefix, int n, const char* suffix) { return prefix + std::to_string(n) + suffix; }

// Creates a texture from a picture at the size the texture detail gives, full mip chain, R5G6B5,
// managed. False when its information cannot be read (`infoMissing`) or creation fails. With
// `kept`, pixels made from the same file before are taken from there.
bool CreateModelTexture(gfx::Device& device, const std::string& name, gfx::TexturePtr& out, bool& infoMissing,
                        platform::image::PreparedPixels* kept)
{
    // Emptied first, so that a failed load does not leave the previous picture in place.
    out.reset();
    std::string path = platform::GamePath(name);
    platform::image::ImageFile file; // read once for its information and its texture
    const FileRead status = platform::CheckDataFile(path);
    LogUnusableFile(name, status);
    // The status is tested first, so an unusable file is not opened as an image. The kept file is
    // passed along only when pixels were made from it before.
    infoMissing = status != FileRead::Ok ||
                  !platform::image::ReadImageFile(path, &file, nullptr, kept && kept->made ? &kept->file : nullptr);
    if (infoMissing)
        return false;
    // The size depends on the current detail setting, so the same picture can come out at another
    // size on a reload.
    TextureSize size = ReducedTextureSize(file.info.width, file.info.height, Setup().textureDetail);
    platform::image::TextureLoad load;
    load.width = size.width;
    load.height = size.height;
    load.mipLevels = 0;
    load.format = gfx::Format::R5G6B5;
    load.pool = gfx::Pool::Managed;
    if (!kept)
        return platform::image::CreateTextureFromImage(device, file, load, &out, nullptr);
    // The pixels go into the cache entry first and the texture is made from there; if preparing
    // them fails, no texture is created.
    return platform::image::PrepareTexturePixels(device, file, load, *kept, nullptr) &&
           platform::image::CreateTextureFromPixels(device, kept->pixels, &out, nullptr);
}

// The two failures are treated differently: a main picture without readable information ends the
// function, while one whose texture cannot be created is logged and the alternative is still
// tried. A missing alternative is only an information row, as a model need not have one.
void LoadTextures(int n, const std::string& textureName, ModelTextures& textures, gfx::Device& device,
                  ModelCache* cache)
{
    LogDetail("Nahravam texturu...");
    bool infoMissing = false;
    if (!CreateModelTexture(device, textureName, textures.main, infoMissing, cache ? &cache->mainTexture : nullptr)) {
        if (infoMissing) {
            LogError("Nemuzu ziskat info o texture %s - soubor asi neexistuje.", Html(textureName).c_str());
            return;
        }
        LogError("Texture %s nicht loaded.", Html(textureName).c_str());
    }
    std::string altName = Numbered("Objects\\object", n, "a.jpg");
    if (!CreateModelTexture(device, altName, textures.alternative, infoMissing,
                            cache ? &cache->alternativeTexture : nullptr)) {
        if (infoMissing) {
            LogInfo("Alt texture nicht loaded.");
            return;
        }
        LogError("Alt texture %s nicht loaded.", Html(altName).c_str());
    }
    LogDetail("Model ma alternativni texturu.");
}

// The first model file that opens, in the order the model detail asks for; empty when none.
// Files that are there but cannot be read are named in the log when `report`.
std::string OpenableModelFile(int n, bool report)
{
    // With model detail 1 the low detail file is tried first and the full one is the fallback;
    // with other settings only the full one is considered.
    for (const bool low : {true, false}) {
        if (low && Setup().modelDetail != 1)
            continue;
        const std::string name = ModelFileName(n, low);
        const FileRead status = platform::CheckGameFile(name);
        if (status == FileRead::Ok)
            return name;
        if (report)
            LogUnusableFile(name, status);
    }
    return {};
}

bool LoadGeometry(int n, ModelSlot& slot)
{
    std::string name = OpenableModelFile(n, true);
    if (name.empty()) {
        // Only missing model files are made: whatever else is in their place stays.
        for (bool low : {true, false})
            if (platform::CheckGameFile(ModelFileName(n, low)) == FileRead::Missing)
                ConvertModel(n, low);
        // The second search does not report, since the first has already named the files that
        // cannot be read.
        name = OpenableModelFile(n, false);
    }
    if (name.empty()) {
        LogError("Nepodarilo se otevrit soubor s %d. modelem.", n);
        return false;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    // The size limit has room for eleven phases, one more than a slot keeps, so a file with a
    // surplus phase still reaches ReadModelFile and gets its warning there.
    const FileRead read = platform::ReadGameFile(name, kMaxModelFileBytes, bytes);
    if (read != FileRead::Ok) {
        LogUnusableFile(name, read);
        LogError("Nepodarilo se otevrit soubor s %d. modelem.", n);
        return false;
    }
    if (!ReadModelFile(bytes, slot, error)) {
        LogError("Soubor %s je poskozeny: %s.", Html(name).c_str(), Html(error).c_str());
        return false;
    }
    return true;
}

} // namespace

// The half-width is the larger of |x| and |z| over the vertices, not the radius: a vertex at
// radius 10 and 45 degrees counts as 7.07, at 0 degrees as 10.
void ComputeModelExtents(ModelSlot& slot)
{
    // Runs over all ten entries, so those beyond phaseCount are set to 0 and hold nothing from an
    // earlier model.
    for (int p = 0; p < kMaxModelPhases; ++p) {
        float horizontal = 0, height = 0;
        if (p < slot.phaseCount)
            for (const ModelVertex& v : slot.phases[static_cast<std::size_t>(p)]) {
                horizontal = std::max(
                    {horizontal, std::fabs(v.radius * std::sin(v.angle)), std::fabs(v.radius * std::cos(v.angle))});
                height = std::max(height, std::fabs(v.height));
            }
        slot.maxHorizontal[static_cast<std::size_t>(p)] = horizontal;
        slot.maxHeight[static_cast<std::size_t>(p)] = height;
        if (p < slot.phaseCount)
            LogDetail("MAX %0.2f %0.2f", horizontal, height);
    }
}

bool LoadModel(int n, ModelSlot& slot, ModelTextures& textures, gfx::Device& device, ModelCache* cache)
{
    // The range is checked before the slot or the textures are touched.
    if (n < 0 || n >= kModelSlotCount) {
        LogError("Model c. %d je mimo rozsah 0 az %d.", n, kModelSlotCount - 1);
        return false;
    }
    std::string textureName = Numbered("Objects\\object", n, ".jpg");
    FileRead texture = platform::CheckGameFile(textureName);
    // The .bmp is looked for when the .jpg is missing and also when it is there but unusable.
    if (texture != FileRead::Ok) {
        LogUnusableFile(textureName, texture);
        textureName = Numbered("Objects\\object", n, ".bmp");
        texture = platform::CheckGameFile(textureName);
        if (texture != FileRead::Ok) {
            LogUnusableFile(textureName, texture);
            return false;
        }
    }
    LogDetail("&nbsp;&nbsp;&nbsp;&nbsp;Nahravam model c. %d", n);
    // A texture failure is not passed back: the geometry is loaded all the same.
    LoadTextures(n, textureName, textures, device, cache);
    // On failure the definitions are not read, and the slot keeps those it had.
    if (!LoadGeometry(n, slot))
        return false;
    LoadModelDefinitions(n, slot, cache ? &cache->definitions : nullptr);
    ValidateModelDefinitions(n, slot);
    ComputeModelExtents(slot);
    return true;
}

void ReleaseModelTextures(ModelTextures& textures, gfx::Device& device)
{
    for (uint32_t stage = 0; stage < gfx::kMaxTextureStages; ++stage) {
        // The test for a bound texture comes first because an empty stage would otherwise equal an
        // empty entry of the pair.
        gfx::Texture* bound = device.GetTexture(stage);
        if (bound && (bound == textures.main.get() || bound == textures.alternative.get()))
            device.SetTexture(stage, nullptr);
    }
    textures.main.reset();
    textures.alternative.reset();
}

void ReloadModels(ModelSlots& slots, ModelTextureTable& textures, gfx::Device& device, ModelCacheTable* caches)
{
    LogInfo("Prehravam modely...");
    for (int n = 0; n < kModelSlotCount; ++n) {
        auto i = static_cast<std::size_t>(n);
        // A slot with a texture but no geometry is tried again too; one with neither is skipped,
        // so a reload brings in no new model numbers.
        if (!slots[i].loaded() && !textures[i].main)
            continue;
        ReleaseModelTextures(textures[i], device);
        FreeModelGeometry(slots[i]);
        // The result is not needed: a model that fails stays without geometry and the loop goes on
        // with the next number.
        LoadModel(n, slots[i], textures[i], device, caches ? &(*caches)[i] : nullptr);
    }
}
