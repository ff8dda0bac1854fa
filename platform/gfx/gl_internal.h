#pragma once
// Internal pieces of the OpenGL 3.3 core backend: GL declarations, the generated fixed-function
// programs and their cache, the GL buffers and textures, the device. Internal to platform/gfx.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/gfx/device_state.h"

struct SDL_Window;

namespace platform::gfx {

// Texture unit used for uploads, so that uploading never disturbs the units the pipeline samples.
constexpr GLenum kUploadTextureUnit = GL_TEXTURE7;
// Buffer target used for locks, so that mapping never disturbs the vertex-array bindings.
constexpr GLenum kLockBufferTarget = GL_COPY_WRITE_BUFFER;

// The fixed-function set-up of a draw, packed: per stage (stages 0 and 1) the colour and alpha
// operations and arguments, the coordinate set read (0, 1, or none) and whether a texture is bound;
// plus whether the vertices carry a diffuse colour. Parts that the operations do not read are zero,
// so equivalent set-ups share a program.
uint64_t ProgramKey(const DeviceStateBlock& state);
std::string VertexShaderSource(uint64_t key);
std::string FragmentShaderSource(uint64_t key);

struct GlProgram {
    GLuint name = 0;
    GLint wvp = -1;
    GLint factor = -1;
    uint64_t matrixVersion = 0;  // versions of the values last uploaded to this program
    uint64_t factorVersion = 0;
};

// Programs by key, compiled on first use and kept for the life of the context.
class GlShaderCache {
public:
    GlShaderCache() = default;
    GlShaderCache(const GlShaderCache&) = delete;
    GlShaderCache& operator=(const GlShaderCache&) = delete;
    ~GlShaderCache();
    // Null when the program does not compile or link (the reason in lastError).
    GlProgram* Get(uint64_t key);
    size_t size() const { return programs_.size(); }
    const std::string& lastError() const { return lastError_; }
    void ContextLost() { contextAlive_ = false; }

private:
    std::unordered_map<uint64_t, GlProgram> programs_;
    std::string lastError_;
    bool contextAlive_ = true;
};

class GlVertexBuffer;
class GlIndexBuffer;
class GlTexture;

GLuint GlName(const VertexBuffer* buffer);
GLuint GlName(const IndexBuffer* buffer);
GLuint GlName(const Texture* texture);

Result CreateGlVertexBuffer(const TrackerPtr& tracker, const VertexBuffer::Desc& desc, VertexBufferPtr* out);
Result CreateGlIndexBuffer(const TrackerPtr& tracker, const IndexBuffer::Desc& desc, IndexBufferPtr* out);
Result CreateGlTexture(const TrackerPtr& tracker, const Texture::Desc& desc, TexturePtr* out);

// Rectangle of a window (origin at a corner) that shows a frame scaled with its aspect kept.
struct LetterboxRect {
    int x = 0, y = 0, width = 0, height = 0;
};
LetterboxRect ComputeLetterbox(uint32_t frameWidth, uint32_t frameHeight, int windowWidth, int windowHeight);

// The OpenGL device on a window whose context is current.
DevicePtr CreateGlDevice(SDL_Window* window, TrackerPtr tracker, const Caps& caps, const PresentParameters& params,
                         GLint maxSamples, Result* result);

}  // namespace platform::gfx
