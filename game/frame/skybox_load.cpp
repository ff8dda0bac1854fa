/*
 * Loads and releases the six sky pictures of the current level. LoadSkybox first drops the old
 * faces, then reads each picture, scales it by the texture detail setting and makes a managed
 * texture of it. The skyboxLoaded flag it leaves behind decides whether DrawSkybox and
 * AppendSkyboxDrawSetups do anything.
 */
#include "game/frame/skybox.h"

#include "game/base/log.h"
#include "game/core/engine.h"
#include "game/models/model_texture_size.h"
#include "platform/files.h"
#include "platform/image/image.h"

#include <string>

namespace gfx = platform::gfx;

namespace {

std::string FaceName(int level, int face, const char* extension)
{
    // Level and face stand side by side without a separator: level 1, face 2 gives "skybox12".
    return "Objects\\skybox" + std::to_string(level) + std::to_string(face) + extension;
}

// The face's picture: the JPEG, else the BMP; false when neither has readable information.
bool ReadFace(int level, int face, platform::image::ImageFile& file)
{
    for (const char* extension : {".jpg", ".bmp"})
        if (platform::image::ReadImageFile(platform::GamePath(FaceName(level, face, extension)), &file, nullptr))
            return true;
    return false;
}

} // namespace

void ReleaseSkybox(Engine& e)
{
    for (gfx::TexturePtr& face : e.objects.skyboxFaces) {
        if (!face)
            continue;
        if (e.gfx.device) {
            // Only stages that hold this very face are emptied; other textures stay set.
            for (uint32_t stage = 0; stage < 2; ++stage)
                if (e.gfx.device->GetTexture(stage) == face.get())
                    e.gfx.device->SetTexture(stage, nullptr);
        }
        face.reset();
    }
}

bool LoadSkybox(Engine& e)
{
    LogInfo("Nahravam Skybox...");
    e.objects.skyboxLoaded = true;
    ReleaseSkybox(e);
    // With the setting off the load succeeds without faces, and DrawScene tests the same setting
    // before drawing.
    if (!Setup().skybox)
        return true;
    for (int face = 0; face < kSkyboxFaces; ++face) {
        platform::image::ImageFile file;
        if (!ReadFace(e.progress.levelNumber, face, file)) {
            if (face == kSkyboxFaces - 1)
                continue;
            LogError("Skybox texture %d nicht loaded. Vypinam skybox.", face);
            // Faces loaded so far stay held until the next release, but the flag keeps them from
            // being drawn.
            e.objects.skyboxLoaded = false;
            return false;
        }
        TextureSize size = ReducedTextureSize(file.info.width, file.info.height, Setup().textureDetail);
        platform::image::TextureLoad load;
        load.width = size.width;
        load.height = size.height;
        load.mipLevels = 1;
        load.format = gfx::Format::R5G6B5;
        load.pool = gfx::Pool::Managed;
        bool created =
            e.gfx.device && platform::image::CreateTextureFromImage(*e.gfx.device, file, load,
                                                                    &e.objects.skyboxFaces[std::size_t(face)], nullptr);
        // A picture that was read but gave no texture leaves its face empty; the skybox stays on.
        if (!created) {
            if (face == kSkyboxFaces - 1)
                LogInfo("Skybox texture %d nicht loaded.", face);
            else
                LogError("Skybox texture %d nicht loaded.", face);
        }
    }
    LogInfo("Skybox nahrany OK...");
    return true;
}
