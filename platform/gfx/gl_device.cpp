/*
 * Implements the render device on OpenGL in an SDL window. State changes collect in state_ with
 * bits in dirty_; a draw is checked by the base class, then Flush turns the dirty parts into GL
 * calls, leaving out values that the shadow in gl_ says are already set. Drawing goes to an
 * off-screen, possibly multisampled frame, which DoPresent resolves into a second framebuffer and
 * scales into the window. That second framebuffer also serves as the front buffer for captures.
 * Init has to succeed before anything is drawn, and the GL context must be current for the calls
 * made here.
 */
#include "platform/gfx/gl_internal.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace platform::gfx {

// Fits the frame into the window with its aspect kept and centres it. A 640 x 480 frame in a 1920
// x 1080 window has the scales 3 and 2.25; the smaller wins, giving 1440 x 1080 at x = 240, y = 0.
// An empty frame or window returns a default rectangle, which also avoids a division by zero.
LetterboxRect ComputeLetterbox(uint32_t frameWidth, uint32_t frameHeight, int windowWidth, int windowHeight)
{
    if (frameWidth == 0 || frameHeight == 0 || windowWidth <= 0 || windowHeight <= 0)
        return {};
    const double scale = std::min(double(windowWidth) / frameWidth, double(windowHeight) / frameHeight);
    LetterboxRect r;
    // The scaled size is rounded to the nearest pixel, and the minimum keeps that rounding from
    // exceeding the window.
    r.width = std::min(windowWidth, static_cast<int>(std::lround(frameWidth * scale)));
    r.height = std::min(windowHeight, static_cast<int>(std::lround(frameHeight * scale)));
    r.x = (windowWidth - r.width) / 2;
    r.y = (windowHeight - r.height) / 2;
    return r;
}

namespace {

GLenum GlBlend(uint32_t b)
{
    switch (b) {
    case BlendZero: return GL_ZERO;
    case BlendOne: return GL_ONE;
    case BlendSrcColor: return GL_SRC_COLOR;
    case BlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case BlendSrcAlpha: return GL_SRC_ALPHA;
    case BlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    default: return GL_ONE;
    }
}

GLenum GlCompare(uint32_t c)
{
    switch (c) {
    case CmpNever: return GL_NEVER;
    case CmpLess: return GL_LESS;
    case CmpEqual: return GL_EQUAL;
    case CmpLessEqual: return GL_LEQUAL;
    case CmpGreater: return GL_GREATER;
    case CmpNotEqual: return GL_NOTEQUAL;
    case CmpGreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

GLenum GlPrimitive(PrimitiveType t)
{
    switch (t) {
    case PrimitiveType::PointList: return GL_POINTS;
    case PrimitiveType::LineList: return GL_LINES;
    case PrimitiveType::LineStrip: return GL_LINE_STRIP;
    case PrimitiveType::TriangleList: return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

// D32 and every format not named here become a 32-bit float depth buffer.
GLenum GlDepthFormat(Format f)
{
    switch (f) {
    case Format::D16: return GL_DEPTH_COMPONENT16;
    case Format::D24X8: return GL_DEPTH_COMPONENT24;
    default: return GL_DEPTH_COMPONENT32F;
    }
}

// GL packs the minifying and the mip filter into one value. Linear with mip point becomes
// GL_LINEAR_MIPMAP_NEAREST; with mip none the plain filter is returned, which samples the base
// level alone.
GLint GlMinFilter(uint32_t min, uint32_t mip)
{
    const bool linear = min == TexfLinear;
    if (mip == TexfPoint)
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (mip == TexfLinear)
        return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    return linear ? GL_LINEAR : GL_NEAREST;
}

// b / 255.0f for each byte b, made once (the same values as the division).
constexpr std::array<float, 256> kUnitOfByte = [] {
    std::array<float, 256> t{};
    for (uint32_t b = 0; b < 256; ++b)
        t[b] = static_cast<float>(b) / 255.0f;
    return t;
}();

// What the GL context currently has, so that only real changes reach the driver.
struct GlShadow {
    // These starting values have to agree with what GlDevice::Init sets in the context. If the two
    // differed, the first change to a value wrongly thought current would be skipped.
    bool blend = false;
    GLenum srcBlend = GL_ONE, dstBlend = GL_ZERO;
    bool depthTest = false;
    bool depthMask = true;
    GLenum depthFunc = GL_LESS;
    uint32_t cull = CullNone;
    GLenum polygonMode = GL_FILL;
    bool multisample = true;
    GLuint program = 0;
    GLuint textures[kPipelineStages] = {};
    uint32_t activeUnit = ~0u; // a unit of the pipeline, or unknown
    // -1 is no GL filter, so the first ApplySamplers sets both filters of each unit.
    GLint minFilter[kPipelineStages] = {-1, -1};
    GLint magFilter[kPipelineStages] = {-1, -1};
};

// Works with three layers of "already done": dirty_ tells which groups of state may have changed,
// the resource pointers at the end of the class tell which buffers and textures were applied last,
// and gl_ holds the values in the context. Code that changes GL state directly must update the
// shadow or mark the group dirty, or later draws run with stale state.
class GlDevice final : public DeviceBase {
public:
    GlDevice(SDL_Window* window, TrackerPtr tracker, const Caps& caps, const PresentParameters& params,
             GLint maxSamples)
        : DeviceBase(std::move(tracker), caps, params), window_(window), maxSamples_(maxSamples)
    {}

    ~GlDevice() override
    {
        // Once the context is gone its objects went with it, so no GL delete may be issued; the
        // shader cache is told to drop its names the same way.
        if (!tracker_->contextAlive) {
            shaders_.ContextLost();
            return;
        }
        DeleteFrameBuffers();
        if (vao_)
            glDeleteVertexArrays(1, &vao_);
        // samplers_[0] is still 0 when Init never ran, so there is nothing to delete.
        if (samplers_[0])
            glDeleteSamplers(kPipelineStages, samplers_);
    }

    // Puts the context into the state that GlShadow assumes, then builds the framebuffers. The
    // vertex array and the samplers bound here stay bound for the device's life; later code
    // changes their contents, not the bindings.
    Result Init()
    {
        glGenVertexArrays(1, &vao_);
        glBindVertexArray(vao_);
        glGenSamplers(kPipelineStages, samplers_);
        for (uint32_t unit = 0; unit < kPipelineStages; ++unit)
            glBindSampler(unit, samplers_[unit]);
        // Rows are taken as tightly packed. With GL's default alignment of 4, a row of three
        // 16-bit texels (6 bytes) would be expected to fill 8.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glFrontFace(GL_CW);
        // Scissoring only serves clears of a partial viewport (draws are clipped by the viewport).
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        glDisable(GL_CULL_FACE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glEnable(GL_MULTISAMPLE);
        // Attribute 1 is the vertex colour. This constant is what the shader reads while the
        // attribute's array is disabled, so a vertex format without a diffuse colour gets opaque
        // white.
        glVertexAttrib4f(1, 1.0f, 1.0f, 1.0f, 1.0f);
        firstApply_ = true;
        return ApplyPresentParameters(params_);
    }

    Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool, VertexBufferPtr* out) override
    {
        if (out == nullptr)
            return Result::InvalidCall;
        Result r = CheckBufferArgs(length, pool);
        return r == Result::Ok ? CreateGlVertexBuffer(tracker_, {length, usage, fvf, pool}, out) : r;
    }

    Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool, IndexBufferPtr* out) override
    {
        // Only 16-bit indices are accepted, because DrawIndexedPrimitive assumes GL_UNSIGNED_SHORT
        // and two bytes per index.
        if (out == nullptr || format != Format::Index16)
            return Result::InvalidCall;
        Result r = CheckBufferArgs(length, pool);
        return r == Result::Ok ? CreateGlIndexBuffer(tracker_, {length, usage, format, pool}, out) : r;
    }

    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool,
                         TexturePtr* out) override
    {
        if (out == nullptr)
            return Result::InvalidCall;
        Result r = CheckTextureArgs(width, height, format, pool);
        if (r != Result::Ok)
            return r;
        // Zero levels asks for the full chain. A 256 x 64 texture has 9 levels, so 0 becomes 9 and
        // a request for 10 is refused.
        const uint32_t full = FullMipChainLevels(width, height);
        if (levels > full)
            return Result::InvalidCall;
        return CreateGlTexture(tracker_, {width, height, levels == 0 ? full : levels, usage, format, pool}, out);
    }

protected:
    bool PlatformMinimized() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }

    // Compares p with params_, so params_ must still hold the previous settings when a Reset gets
    // here. On the first call Init passes params_ itself; firstApply_ then stands for "no previous
    // settings": the window counts as windowed and is not resized.
    Result ApplyPresentParameters(const PresentParameters& p) override
    {
        const bool wasWindowed = firstApply_ ? true : params_.windowed;
        const bool resized = !firstApply_ && (p.backBufferWidth != params_.backBufferWidth ||
                                              p.backBufferHeight != params_.backBufferHeight);
        if (firstApply_ ? !p.windowed : p.windowed != wasWindowed) {
            SDL_SetWindowFullscreen(window_, p.windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            if (p.windowed)
                SDL_SetWindowSize(window_, static_cast<int>(p.backBufferWidth), static_cast<int>(p.backBufferHeight));
        } else if (p.windowed && resized) {
            // A window takes the new frame size; full screen keeps the desktop's.
            SDL_SetWindowSize(window_, static_cast<int>(p.backBufferWidth), static_cast<int>(p.backBufferHeight));
        }
        firstApply_ = false;
        // Every interval except Immediate waits for one display refresh, Default included.
        SDL_GL_SetSwapInterval(p.presentationInterval == PresentIntervalImmediate ? 0 : 1);
        return CreateFrameBuffers(p);
    }

    void DoClear(uint32_t flags, Color color, float z) override
    {
        // The scissor rectangle used below is set together with the viewport, so a pending
        // viewport change has to be applied first.
        if (dirty_ & DirtyViewport)
            ApplyViewport();
        GLbitfield bits = 0;
        if (flags & ClearTarget) {
            glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                         ((color >> 24) & 0xFF) / 255.0f);
            bits |= GL_COLOR_BUFFER_BIT;
        }
        if (flags & ClearZBuffer) {
            // glClear obeys the depth write mask, so with ZWriteEnable off the depth buffer would
            // keep its old content. The mask is opened here, and the raster bit makes the next
            // Flush put the requested value back.
            if (!gl_.depthMask) {
                glDepthMask(GL_TRUE);
                gl_.depthMask = true;
                dirty_ |= DirtyRaster;
            }
            glClearDepth(z);
            bits |= GL_DEPTH_BUFFER_BIT;
        }
        const Viewport& v = state_.viewport;
        // glClear ignores the viewport but obeys the scissor. A 320 x 240 viewport in a 640 x 480
        // frame therefore needs the scissor test to leave the rest untouched; a viewport over the
        // whole frame does without it.
        const bool partial =
            v.x != 0 || v.y != 0 || v.width != params_.backBufferWidth || v.height != params_.backBufferHeight;
        if (partial)
            glEnable(GL_SCISSOR_TEST);
        glClear(bits);
        if (partial)
            glDisable(GL_SCISSOR_TEST);
    }

    // Copies in two steps: the scene is resolved at its own size, then the single-sample copy is
    // scaled into the window. GL does not allow a multisampled source to be stretched while it is
    // resolved, hence the framebuffer in between.
    Result DoPresent() override
    {
        const GLint w = static_cast<GLint>(params_.backBufferWidth), h = static_cast<GLint>(params_.backBufferHeight);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, presentFbo_);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);

        int dw = 0, dh = 0;
        // The drawable size is in pixels, which can differ from the window size on high-density
        // displays.
        SDL_GL_GetDrawableSize(window_, &dw, &dh);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The whole window is cleared to black first, which is what paints the bars beside or
        // above the picture.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        const LetterboxRect r = ComputeLetterbox(params_.backBufferWidth, params_.backBufferHeight, dw, dh);
        if (r.width > 0 && r.height > 0) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, presentFbo_);
            // At the same size the copy is pixel for pixel, so filtering is needed only when the
            // picture is scaled.
            const bool same = r.width == w && r.height == h;
            glBlitFramebuffer(0, 0, w, h, r.x, r.y, r.x + r.width, r.y + r.height, GL_COLOR_BUFFER_BIT,
                              same ? GL_NEAREST : GL_LINEAR);
        }
        SDL_GL_SwapWindow(window_);
        // Draws and clears do not bind a framebuffer themselves; they rely on the scene being
        // bound again here.
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
        return Result::Ok;
    }

    void DoFinish() override { glFinish(); }

    // Reads the resolved copy of the last presented frame, so anything drawn since then is not in
    // the picture. Before the first Present it gives the black that CreateFrameBuffers put there.
    Result DoGetFrontBuffer(ImageSurface* dest) override
    {
        const uint32_t w = params_.backBufferWidth, h = params_.backBufferHeight;
        std::vector<uint32_t> rows(static_cast<size_t>(w) * h);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, presentFbo_);
        // BGRA with the reversed packed type yields one 32-bit A8R8G8B8 value per pixel, whatever
        // the byte order of the machine.
        glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     rows.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_);
        dest->width = w;
        dest->height = h;
        dest->pixels.resize(rows.size());
        for (uint32_t y = 0; y < h; ++y) {
            // GL returns the bottom row first while ImageSurface starts at the top: in a frame 480
            // high, row 0 is taken from row 479. The alpha left by blending is replaced with 255.
            const uint32_t* src = &rows[static_cast<size_t>(h - 1 - y) * w];
            uint32_t* dst = &dest->pixels[static_cast<size_t>(y) * w];
            for (uint32_t x = 0; x < w; ++x)
                dst[x] = src[x] | 0xFF000000u;
        }
        return Result::Ok;
    }

    // BeginDraw checks the call and gives the number of vertices, 0 meaning nothing to draw. The
    // result is the one it stored in r: when Flush finds no program the draw is dropped and r
    // stays as it was.
    Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override
    {
        Result r = Result::Ok;
        const uint32_t count = BeginDraw(type, startVertex, primitiveCount, &r);
        if (count != 0 && Flush(drawState().program))
            glDrawArrays(GlPrimitive(type), static_cast<GLint>(startVertex), static_cast<GLsizei>(count));
        return r;
    }

    Result DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                                uint32_t primitiveCount) override
    {
        Result r = Result::Ok;
        const uint32_t count = BeginDrawIndexed(type, minIndex, numVertices, startIndex, primitiveCount, &r);
        // GL wants the start as a byte offset into the bound index buffer, so startIndex 300
        // becomes 600. The base vertex is added by GL to each index, which spares new attribute
        // pointers when only that value changes.
        if (count != 0 && Flush(drawState().program))
            glDrawElementsBaseVertex(GlPrimitive(type), static_cast<GLsizei>(count), GL_UNSIGNED_SHORT,
                                     reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * 2),
                                     static_cast<GLint>(state_.baseVertex));
        return r;
    }

    void ForgetResource(const void* resource) override
    {
        // The GL names of a released resource may be reused: forget what the shadow knows.
        if (attribBuffer_ == resource) {
            attribBuffer_ = nullptr;
            dirty_ |= DirtyStream;
        }
        if (elementBuffer_ == resource) {
            elementBuffer_ = nullptr;
            dirty_ |= DirtyIndices;
        }
        for (uint32_t unit = 0; unit < kPipelineStages; ++unit) {
            if (boundTextures_[unit] == resource) {
                boundTextures_[unit] = nullptr;
                // ~0u stands for an unknown binding, so the next texture set on this unit is bound
                // even if GL hands out the same name again.
                gl_.textures[unit] = ~0u;
                dirty_ |= DirtyTextures;
            }
        }
    }

    uint32_t ProgramsBuilt() const override { return static_cast<uint32_t>(shaders_.size()); }

    // Sets up a tiny target for the draws of DoPrepareDraw. It has the sample count and depth
    // format of the real frame, because a driver may compile differently for another kind of
    // target. The target stays bound until EndPreparing.
    void BeginPreparing() override
    {
        glGenFramebuffers(1, &prepareFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, prepareFbo_);
        glGenRenderbuffers(2, prepareBuffers_);
        glBindRenderbuffer(GL_RENDERBUFFER, prepareBuffers_[0]);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, FrameSamples(params_), GL_RGBA8, kPrepareSize, kPrepareSize);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, prepareBuffers_[0]);
        if (params_.enableAutoDepthStencil) {
            glBindRenderbuffer(GL_RENDERBUFFER, prepareBuffers_[1]);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, FrameSamples(params_),
                                             GlDepthFormat(params_.autoDepthStencilFormat), kPrepareSize, kPrepareSize);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, prepareBuffers_[1]);
        }
        // The clear below needs depth writes on; the shadow is updated along with it so that
        // ApplyRaster sees the true value.
        glDepthMask(GL_TRUE);
        gl_.depthMask = true;
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        CreateGlVertexBuffer(tracker_, {3 * kLargestVertexBytes, UsageWriteOnly | UsageDynamic, 0, Pool::Managed},
                             &prepareVertices_);
    }

    // One triangle over the whole small target, in the state with the set-up, flat on the screen.
    void DoPrepareDraw(const DeviceStateBlock& block) override
    {
        // Without the vertex buffer of BeginPreparing there is nothing to draw from, and the
        // preparation is skipped.
        if (!prepareVertices_)
            return;
        DeviceStateBlock prepared = block;
        // Only inputs that would stop the triangle from covering the target are replaced: the
        // vertex source, culling, fill mode and transforms. Blending, depth state, textures and
        // filters stay those of the block.
        prepared.stream = prepareVertices_.get();
        prepared.stride = FvfVertexSize(block.fvf);
        prepared.rs[static_cast<uint32_t>(RenderState::CullMode)] = CullNone;
        prepared.rs[static_cast<uint32_t>(RenderState::FillMode)] = FillSolid;
        for (Matrix& m : prepared.transforms)
            m = MatrixIdentity();
        if (!WriteCoveringTriangle(prepared.fvf, prepared.stride))
            return;
        // Flush reads state_, so the prepared block is swapped in for one draw and the device's
        // own state is put back afterwards. Both swaps mark everything dirty, since neither went
        // through the usual setters.
        const DeviceStateBlock saved = state_;
        state_ = prepared;
        MarkDirty(DirtyAll);
        if (Flush(ProgramKey(state_))) {
            // Flush may just have applied the block's viewport, which is meant for the full frame.
            // This override bypasses the dirty bits; the MarkDirty after the draw brings the real
            // viewport and depth range back.
            glViewport(0, 0, kPrepareSize, kPrepareSize);
            glDepthRange(0.0, 1.0);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        state_ = saved;
        MarkDirty(DirtyAll);
    }

    void EndPreparing() override
    {
        // Waits until the prepared draws are done, so that work the driver put off falls here and
        // not in the first frames.
        glFinish();
        prepareVertices_.reset();
        glDeleteFramebuffers(1, &prepareFbo_);
        glDeleteRenderbuffers(2, prepareBuffers_);
        prepareFbo_ = prepareBuffers_[0] = prepareBuffers_[1] = 0;
        // Deleting a bound framebuffer makes GL fall back to the window's own, so the scene has to
        // be bound again.
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
        MarkDirty(DirtyAll);
    }

private:
    static constexpr GLsizei kPrepareSize = 4;
    // The largest vertex FvfVertexSize accepts: 12 + 4 + 16 = 32 bytes, so the preparation buffer
    // of three holds 96.
    static constexpr uint32_t kLargestVertexBytes = 12 + 4 + 2 * 8;

    // The multisample value is itself the number of samples: 4 on a device limited to 2 gives 2,
    // and 0 asks for single-sample storage.
    GLsizei FrameSamples(const PresentParameters& p) const
    {
        return std::min<GLsizei>(static_cast<GLsizei>(p.multiSampleType), maxSamples_);
    }

    // Three vertices of the format in the preparation buffer, covering clip space at depth 0.5.
    bool WriteCoveringTriangle(uint32_t fvf, uint32_t stride)
    {
        void* data = nullptr;
        if (prepareVertices_->Lock(0, 3 * stride, &data, LockDiscard) != Result::Ok)
            return false;
        // One oversized triangle covers the square from -1 to 1: its long edge runs from (-1, 3)
        // to (3, -1) and passes exactly through the corner (1, 1).
        const float corners[3][2] = {{-1.0f, -1.0f}, {-1.0f, 3.0f}, {3.0f, -1.0f}};
        auto* bytes = static_cast<uint8_t*>(data);
        // Zeroing leaves the texture coordinates at 0; position and a white colour are written
        // over it.
        std::memset(bytes, 0, 3 * stride);
        for (int v = 0; v < 3; ++v) {
            const float position[3] = {corners[v][0], corners[v][1], 0.5f};
            std::memcpy(bytes + v * stride, position, sizeof position);
            if (fvf & FvfDiffuse)
                std::memset(bytes + v * stride + 12, 0xFF, 4);
        }
        return prepareVertices_->Unlock() == Result::Ok;
    }

    // Brings the GL state up to the device state, with the program of `programKey`; false when no
    // program can draw it.
    [[gnu::always_inline]] bool Flush(uint64_t programKey)
    {
        // The usual exit when nothing changed between draws. It does not look at programKey, so
        // whatever changes the key must set a dirty bit as well.
        if (dirty_ == 0)
            return program_ != nullptr;
        if (dirty_ & DirtyRaster)
            ApplyRaster();
        if (dirty_ & DirtyViewport)
            ApplyViewport();
        // Draws often alternate between two programs: the one before needs no lookup.
        if (programKey != programKey_) {
            // Current and previous program trade places. In a run A, B, A the third draw finds A's
            // key in previousProgramKey_ and needs no call to the shader cache. A null program is
            // remembered like any other, so a failed key is not looked up on every draw. The
            // pointers are kept across lookups, so the cache must not move its programs.
            GlProgram* const before = program_;
            const uint64_t beforeKey = programKey_;
            program_ = programKey == previousProgramKey_ ? previousProgram_ : shaders_.Get(programKey);
            programKey_ = programKey;
            previousProgram_ = before;
            previousProgramKey_ = beforeKey;
        }
        if (program_ == nullptr) {
            if (dirty_ & DirtyBlend)
                ApplyBlend();
            // Only the groups applied on this path are cleared. Textures, stream, matrix and the
            // rest stay dirty for the next draw that has a program.
            dirty_ &= ~(DirtyBlend | DirtyRaster | DirtyViewport);
            return false;
        }
        if (gl_.program != program_->name) {
            glUseProgram(program_->name);
            gl_.program = program_->name;
        }
        if (dirty_ & DirtyTextures)
            ApplyTextures();
        if (dirty_ & DirtySamplers)
            ApplySamplers();
        if (dirty_ & DirtyStream)
            ApplyStream();
        if (dirty_ & DirtyIndices)
            ApplyIndices();
        if (dirty_ & DirtyMatrix)
            UpdateMatrix();
        if (dirty_ & DirtyFactor) {
            const Color c = state_.get(RenderState::TextureFactor);
            factor_[0] = kUnitOfByte[(c >> 16) & 0xFF];
            factor_[1] = kUnitOfByte[(c >> 8) & 0xFF];
            factor_[2] = kUnitOfByte[c & 0xFF];
            factor_[3] = kUnitOfByte[(c >> 24) & 0xFF];
            ++factorVersion_;
        }
        // Uniform values belong to a program, not to the context. Each program therefore records
        // the version it last received: if A took matrix version 7 while B still has 5, B is sent
        // the matrix when it is next used, even with no matrix change in between.
        if (program_->matrixVersion != matrixVersion_) {
            glUniformMatrix4fv(program_->wvp, 1, GL_FALSE, &wvp_.m[0][0]);
            program_->matrixVersion = matrixVersion_;
        }
        if (program_->factorVersion != factorVersion_) {
            // A negative location means the program does not use the factor. The version is
            // recorded anyway, so the test is not repeated on each draw.
            if (program_->factor >= 0)
                glUniform4fv(program_->factor, 1, factor_);
            program_->factorVersion = factorVersion_;
        }
        // Blending last: the driver takes a blend change after the program's a little faster.
        if (dirty_ & DirtyBlend)
            ApplyBlend();
        dirty_ = 0;
        return true;
    }

    void ApplyBlend()
    {
        const bool blend = BlendEnabled(state_);
        if (blend != gl_.blend) {
            blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            gl_.blend = blend;
        }
        // The factors are brought up to date even while blending is off, so the shadow and the
        // context agree when it is switched on.
        const GLenum src = GlBlend(state_.get(RenderState::SrcBlend));
        const GLenum dst = GlBlend(state_.get(RenderState::DestBlend));
        if (src != gl_.srcBlend || dst != gl_.dstBlend) {
            glBlendFunc(src, dst);
            gl_.srcBlend = src;
            gl_.dstBlend = dst;
        }
    }

    // The rarer parts of Flush are out of line, so that what every draw runs stays small.
    [[gnu::noinline]] void UpdateMatrix()
    {
        // Vertices are row vectors, so the product runs World, View, Projection from left to
        // right. The new version number makes each program fetch the matrix when it is next used.
        const auto& t = state_.transforms;
        wvp_ = MatrixMultiply(MatrixMultiply(t[0], t[1]), t[2]);
        ++matrixVersion_;
    }

    [[gnu::noinline]] void ApplyRaster()
    {
        // Without a depth buffer the test stays off whatever the game asks. In GL a disabled depth
        // test also stops depth writes, which is the behaviour ZEnable promises.
        const bool depthTest = state_.get(RenderState::ZEnable) != ZbFalse && params_.enableAutoDepthStencil;
        if (depthTest != gl_.depthTest) {
            depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
            gl_.depthTest = depthTest;
        }
        const bool depthMask = state_.get(RenderState::ZWriteEnable) != 0;
        if (depthMask != gl_.depthMask) {
            glDepthMask(depthMask ? GL_TRUE : GL_FALSE);
            gl_.depthMask = depthMask;
        }
        const GLenum func = GlCompare(state_.get(RenderState::ZFunc));
        if (func != gl_.depthFunc) {
            glDepthFunc(func);
            gl_.depthFunc = func;
        }
        const uint32_t cull = state_.get(RenderState::CullMode);
        if (cull != gl_.cull) {
            if (cull == CullNone) {
                glDisable(GL_CULL_FACE);
            } else {
                // Front faces are clockwise (glFrontFace(GL_CW)): culling counter-clockwise ones is culling backs.
                if (gl_.cull == CullNone)
                    glEnable(GL_CULL_FACE);
                glCullFace(cull == CullCcw ? GL_BACK : GL_FRONT);
            }
            gl_.cull = cull;
        }
        const uint32_t fill = state_.get(RenderState::FillMode);
        const GLenum mode = fill == FillWireframe ? GL_LINE : fill == FillPoint ? GL_POINT : GL_FILL;
        if (mode != gl_.polygonMode) {
            glPolygonMode(GL_FRONT_AND_BACK, mode);
            gl_.polygonMode = mode;
        }
        const bool msaa = state_.get(RenderState::MultisampleAntialias) != 0;
        if (msaa != gl_.multisample) {
            msaa ? glEnable(GL_MULTISAMPLE) : glDisable(GL_MULTISAMPLE);
            gl_.multisample = msaa;
        }
    }

    [[gnu::noinline]] void ApplyViewport()
    {
        const Viewport& v = state_.viewport;
        // Viewport Y counts from the top, GL's from the bottom. In a frame 480 high, a viewport at
        // y = 0 with height 240 starts at GL row 240.
        const GLint y = static_cast<GLint>(params_.backBufferHeight - v.y - v.height);
        glViewport(static_cast<GLint>(v.x), y, static_cast<GLsizei>(v.width), static_cast<GLsizei>(v.height));
        // Drawing does not use the scissor; it is kept equal to the viewport so that DoClear has
        // only to enable it.
        glScissor(static_cast<GLint>(v.x), y, static_cast<GLsizei>(v.width), static_cast<GLsizei>(v.height));
        glDepthRange(v.minZ, v.maxZ);
        // The bit is cleared here rather than left to Flush, because DoClear calls this on its
        // own.
        dirty_ &= ~DirtyViewport;
    }

    void ApplyTextures()
    {
        for (uint32_t unit = 0; unit < kPipelineStages; ++unit) {
            const Texture* t = state_.textures[unit];
            // What was applied last is still bound (ForgetResource clears a released one).
            if (t == boundTextures_[unit])
                continue;
            const GLuint name = GlName(t);
            boundTextures_[unit] = t;
            if (name != gl_.textures[unit]) {
                if (gl_.activeUnit != unit) {
                    glActiveTexture(GL_TEXTURE0 + unit);
                    gl_.activeUnit = unit;
                }
                glBindTexture(GL_TEXTURE_2D, name);
                gl_.textures[unit] = name;
            }
        }
    }

    // A sampler object bound to a unit overrides the filters stored in the texture. Filters can so
    // follow the stage, as the device model wants, and a texture change needs no filter calls.
    [[gnu::noinline]] void ApplySamplers()
    {
        for (uint32_t unit = 0; unit < kPipelineStages; ++unit) {
            const GLint mag = state_.get(unit, StageState::MagFilter) == TexfLinear ? GL_LINEAR : GL_NEAREST;
            const GLint min =
                GlMinFilter(state_.get(unit, StageState::MinFilter), state_.get(unit, StageState::MipFilter));
            if (mag != gl_.magFilter[unit]) {
                glSamplerParameteri(samplers_[unit], GL_TEXTURE_MAG_FILTER, mag);
                gl_.magFilter[unit] = mag;
            }
            if (min != gl_.minFilter[unit]) {
                glSamplerParameteri(samplers_[unit], GL_TEXTURE_MIN_FILTER, min);
                gl_.minFilter[unit] = min;
            }
        }
    }

    [[gnu::noinline]] void ApplyStream()
    {
        const VertexBuffer* b = state_.stream;
        const uint32_t fvf = state_.fvf;
        const uint32_t stride = state_.stride;
        // All three are compared because the attribute pointers depend on each: the same buffer
        // read with another format or stride needs new ones.
        if (b == attribBuffer_ && fvf == attribFvf_ && stride == attribStride_)
            return;
        attribBuffer_ = b;
        attribFvf_ = fvf;
        attribStride_ = stride;
        // glVertexAttribPointer records the buffer bound at the time of the call, so the bind has
        // to come first. Offsets start at 0 because the first vertex is passed with the draw. For
        // the sprite format 0x142 they are 0 for position, 12 for colour and 16 for the texture
        // coordinates.
        glBindBuffer(GL_ARRAY_BUFFER, GlName(b));
        const GLsizei s = static_cast<GLsizei>(stride);
        uintptr_t offset = 0;
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, s, reinterpret_cast<const void*>(offset));
        offset += 12;
        if (fvf & FvfDiffuse) {
            glEnableVertexAttribArray(1);
            // A Color lies in little-endian memory as B, G, R, A; GL_BGRA puts the channels back
            // in order, and normalising maps 0...255 to 0...1.
            glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, s, reinterpret_cast<const void*>(offset));
            offset += 4;
        } else {
            // With the array off, the shader reads the constant white that Init set.
            glDisableVertexAttribArray(1);
        }
        const uint32_t sets = (fvf & FvfTexCountMask) >> FvfTexCountShift;
        for (uint32_t set = 0; set < 2; ++set) {
            if (set < sets) {
                glEnableVertexAttribArray(2 + set);
                glVertexAttribPointer(2 + set, 2, GL_FLOAT, GL_FALSE, s, reinterpret_cast<const void*>(offset));
                offset += 8;
            } else {
                glDisableVertexAttribArray(2 + set);
            }
        }
    }

    [[gnu::noinline]] void ApplyIndices()
    {
        if (state_.indices == elementBuffer_)
            return;
        // The index buffer binding is stored in the vertex array object, which stays bound, so it
        // holds until the next change.
        elementBuffer_ = state_.indices;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GlName(elementBuffer_));
    }

    Result CreateFrameBuffers(const PresentParameters& p)
    {
        // The old buffers go first, so that two full-size sets never take memory together. The
        // names are also reset, which the failure path below relies on.
        DeleteFrameBuffers();
        const GLsizei w = static_cast<GLsizei>(p.backBufferWidth), h = static_cast<GLsizei>(p.backBufferHeight);
        const GLsizei samples = FrameSamples(p);
        glGenFramebuffers(1, &sceneFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
        glGenRenderbuffers(1, &sceneColor_);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneColor_);
        // Colour and depth must have the same sample count, or the framebuffer would be
        // incomplete.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor_);
        if (p.enableAutoDepthStencil) {
            glGenRenderbuffers(1, &sceneDepth_);
            glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GlDepthFormat(p.autoDepthStencilFormat), w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
        }
        // The status is that of the bound framebuffer, so it is taken before the second one is
        // bound.
        const bool sceneOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

        glGenFramebuffers(1, &presentFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, presentFbo_);
        glGenRenderbuffers(1, &presentColor_);
        glBindRenderbuffer(GL_RENDERBUFFER, presentColor_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, presentColor_);
        const bool presentOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

        // Both start opaque black (the front buffer before the first Present).
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
        glDepthMask(GL_TRUE);
        gl_.depthMask = true;
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | (p.enableAutoDepthStencil ? GL_DEPTH_BUFFER_BIT : 0));
        // The viewport depends on the frame height and the clears above changed GL state, so the
        // next draw applies everything again.
        dirty_ = DirtyAll;
        if (!sceneOk || !presentOk) {
            DeleteFrameBuffers();
            return Result::DriverError;
        }
        return Result::Ok;
    }

    void DeleteFrameBuffers()
    {
        if (!tracker_->contextAlive)
            return;
        // GL ignores the name 0 in these calls, so a frame without depth, or a second call, needs
        // no special case.
        GLuint fbos[] = {sceneFbo_, presentFbo_};
        GLuint rbs[] = {sceneColor_, sceneDepth_, presentColor_};
        glDeleteFramebuffers(2, fbos);
        glDeleteRenderbuffers(3, rbs);
        sceneFbo_ = presentFbo_ = sceneColor_ = sceneDepth_ = presentColor_ = 0;
    }

    // Not owned: the window must outlive the device.
    SDL_Window* window_;
    GLint maxSamples_;
    bool firstApply_ = true;
    GlShaderCache shaders_;
    GlShadow gl_;
    GLuint vao_ = 0;
    GLuint samplers_[kPipelineStages] = {};
    GLuint sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0, presentFbo_ = 0, presentColor_ = 0;
    GLuint prepareFbo_ = 0, prepareBuffers_[2] = {};
    VertexBufferPtr prepareVertices_;
    // The program of the last draw and the one before it (keys no program has: none yet).
    GlProgram* program_ = nullptr;
    uint64_t programKey_ = ~0ull;
    GlProgram* previousProgram_ = nullptr;
    uint64_t previousProgramKey_ = ~0ull;
    Matrix wvp_;
    float factor_[4] = {1, 1, 1, 1};
    uint64_t matrixVersion_ = 1;
    uint64_t factorVersion_ = 1;
    // Remembered to recognise what was applied last, not to keep it alive. ForgetResource must be
    // told when a resource is released, or a pointer here would dangle and could match a newcomer.
    const VertexBuffer* attribBuffer_ = nullptr;
    uint32_t attribFvf_ = ~0u;
    uint32_t attribStride_ = 0;
    const IndexBuffer* elementBuffer_ = nullptr;
    const Texture* boundTextures_[kPipelineStages] = {};
};

} // namespace

// The outcome is written through result, which must not be null. When Init fails the half-built
// device is destroyed, its destructor deletes the GL objects made so far, and null is returned.
DevicePtr CreateGlDevice(SDL_Window* window, TrackerPtr tracker, const Caps& caps, const PresentParameters& params,
                         GLint maxSamples, Result* result)
{
    auto device = std::make_unique<GlDevice>(window, std::move(tracker), caps, params, maxSamples);
    *result = device->Init();
    if (*result != Result::Ok)
        return nullptr;
    return device;
}

} // namespace platform::gfx
