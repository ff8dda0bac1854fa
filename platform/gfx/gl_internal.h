#pragma once
// Internal pieces of the OpenGL 3.3 core backend: GL declarations, the generated fixed-function
// programs and their cache, the GL buffers and textures, the device. Internal to platform/gfx.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/gfx/device_state.h"
#include "platform/gfx/draw_state.h"

struct SDL_Window;

namespace platform::gfx {

// Texture unit used for uploads, so that uploading never disturbs the units the pipeline samples.
constexpr GLenum kUploadTextureUnit = GL_TEXTURE7;
// Buffer target used for locks, so that mapping never disturbs the vertex-array bindings.
constexpr GLenum kLockBufferTarget = GL_COPY_WRITE_BUFFER;

// GLSL text built in place: a program met for the first time mid-frame costs no allocation.
class ShaderText {
public:
    ShaderText& operator<<(const char* text);
    ShaderText& operator<<(char c);
    const char* c_str() const { return text_; }
    // Text that did not fit is dropped; a cut source is never compiled.
    bool overflowed() const { return overflowed_; }

private:
    char text_[4096] = {};
    size_t length_ = 0;
    bool overflowed_ = false;
};
void WriteVertexShader(uint64_t key, ShaderText& out);
void WriteFragmentShader(uint64_t key, ShaderText& out);

struct GlProgram {
    GLuint name = 0;
    GLint wvp = -1;
    GLint factor = -1;
    uint64_t matrixVersion = 0; // versions of the values last uploaded to this program
    uint64_t factorVersion = 0;
};

// Programs by key, compiled on first use and kept for the life of the context. The table is
// fixed (open addressing, no rehash), so lookups and first uses never allocate and the programs
// handed out stay where they are.
class GlShaderCache {
public:
    static constexpr size_t kCapacity = 1024;

    GlShaderCache() = default;
    GlShaderCache(const GlShaderCache&) = delete;
    GlShaderCache& operator=(const GlShaderCache&) = delete;
    ~GlShaderCache();
    // Null when the program does not compile or link, or when the table is full (the reason in
    // lastError). A failed key is remembered, so it is not compiled again every draw.
    GlProgram* Get(uint64_t key);
    size_t size() const { return count_; }
    const char* lastError() const { return lastError_; }
    void ContextLost() { contextAlive_ = false; }

private:
    struct Slot {
        uint64_t key = 0;
        bool used = false;
        GlProgram program;
    };
    GlProgram Build(uint64_t key);
    void SetError(const char* text);

    std::array<Slot, kCapacity> slots_{};
    size_t count_ = 0;
    char lastError_[1024] = {};
    bool contextAlive_ = true;
};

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

} // namespace platform::gfx
