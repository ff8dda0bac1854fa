// One frame of 2000 small textured quads with state changes between them (texture, texture
// factor, blend mode, and a combiner change that selects another program every other draw),
// issued once through the render device and once with plain GL calls doing the same work; the
// CPU time per draw of the two compares the layer with plain GL.
//
// The driver does no work by default (Mesa's no-op mode, GALLIUM_NOOP=1, set here unless given):
// what is left is the GL calls' own CPU time, so the layer's cost is not lost among the
// rasteriser's. GALLIUM_NOOP=0 draws for real (each frame ends with glFinish). The benchmarks run
// interleaved, nine times each unless given (--benchmark_enable_random_interleaving,
// --benchmark_repetitions), so a machine that drifts affects both; BM_DeviceOverPlain goes further
// and takes turns of a few frames of each, its device_over_plain being the figure to quote (its
// median over the repetitions). Run headless with SDL_VIDEODRIVER=offscreen (set by default here).

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/gfx/render_device.h"
#include "platform/window.h"

using namespace platform::gfx;

namespace {

constexpr uint32_t kFrame = 256;
constexpr int kDraws = 2000;
constexpr int kTextures = 4;
constexpr int kQuadsInBuffer = 256;

struct Vertex {
    float x, y, z;
    Color color;
    float u, v;
};

// Quad q of the buffer: 4 x 4 pixels on a 16 x 16 grid of the frame, as a triangle strip in the
// 2D layout (ortho kFrame x kFrame, origin in the middle).
std::vector<Vertex> QuadVertices()
{
    std::vector<Vertex> v;
    for (int q = 0; q < kQuadsInBuffer; ++q) {
        const float x = float(q % 16) * 16 - kFrame / 2.0f, y = kFrame / 2.0f - float(q / 16) * 16;
        v.push_back({x, y - 4, 1, 0xFFFFFFFF, 0, 1});
        v.push_back({x, y, 1, 0xFFFFFFFF, 0, 0});
        v.push_back({x + 4, y - 4, 1, 0xFFFFFFFF, 1, 1});
        v.push_back({x + 4, y, 1, 0xFFFFFFFF, 1, 0});
    }
    return v;
}

std::vector<uint32_t> TexelsOf(int i)
{
    return std::vector<uint32_t>(8 * 8, 0xFF000000u | (0x3F << (i * 6)) | 0x202020u);
}

Color FactorOf(int i) { return 0xFF000000u | uint32_t(i * 37 % 256) << 16 | 0x8080; }

// ---- through the device ---------------------------------------------------------------------

struct DeviceScene {
    platform::Window window;
    GraphicsSystemPtr system;
    SDL_GLContext context = nullptr;
    DevicePtr device;
    VertexBufferPtr quads;
    TexturePtr textures[kTextures];

    bool Init()
    {
        if (!window.Create("bench device", int(kFrame), int(kFrame)))
            return false;
        system = CreateGlGraphicsSystem(&window, nullptr);
        if (!system)
            return false;
        context = SDL_GL_GetCurrentContext();
        PresentParameters p;
        p.backBufferWidth = p.backBufferHeight = kFrame;
        p.presentationInterval = PresentIntervalImmediate;
        if (system->CreateDevice(0, DeviceType::Hal, 0, p, &device) != Result::Ok)
            return false;
        const std::vector<Vertex> v = QuadVertices();
        device->CreateVertexBuffer(uint32_t(v.size() * sizeof(Vertex)), UsageWriteOnly, kFvfSprite, Pool::Managed,
                                   &quads);
        void* data = nullptr;
        quads->Lock(0, 0, &data, 0);
        std::memcpy(data, v.data(), v.size() * sizeof(Vertex));
        quads->Unlock();
        for (int i = 0; i < kTextures; ++i) {
            device->CreateTexture(8, 8, 1, 0, Format::X8R8G8B8, Pool::Managed, &textures[i]);
            LockedRect r;
            textures[i]->LockRect(0, &r, 0);
            const std::vector<uint32_t> t = TexelsOf(i);
            std::memcpy(r.bits, t.data(), t.size() * 4);
            textures[i]->UnlockRect(0);
        }
        device->SetTransform(TransformState::Projection, MatrixOrthoLH(kFrame, kFrame, 0, 1));
        device->SetRenderState(RenderState::ZEnable, ZbFalse);
        device->SetRenderState(RenderState::CullMode, CullNone);
        device->SetRenderState(RenderState::AlphaBlendEnable, 1);
        device->SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
        device->SetStreamSource(0, quads.get(), sizeof(Vertex));
        device->SetVertexFormat(kFvfSprite);
        device->SetTextureStageState(0, StageState::ColorArg1, TaTexture);
        device->SetTextureStageState(0, StageState::ColorArg2, TaTFactor);
        // The programs are built before timing, as the plain scene's are.
        Frame();
        return true;
    }

    [[gnu::noinline]] void Frame()
    {
        device->Clear(ClearTarget, 0xFF000000, 1.0f, 0);
        for (int i = 0; i < kDraws; ++i) {
            device->SetTexture(0, textures[i % kTextures].get());
            device->SetRenderState(RenderState::TextureFactor, FactorOf(i));
            device->SetRenderState(RenderState::DestBlend, (i & 2) ? BlendOne : BlendInvSrcAlpha);
            device->SetTextureStageState(0, StageState::ColorOp, (i & 1) ? TopSelectArg1 : TopModulate);
            device->DrawPrimitive(PrimitiveType::TriangleStrip, uint32_t(i % kQuadsInBuffer) * 4, 2);
        }
        device->FinishFrame();
    }
};

// ---- plain GL -------------------------------------------------------------------------------

GLuint Program(const char* fragment)
{
    const char* vs =
        "#version 330 core\n"
        "layout(location = 0) in vec3 aPos; layout(location = 1) in vec4 aColor; layout(location = 2) in vec2 aTex;\n"
        "uniform mat4 uWvp; out vec4 vColor; out vec2 vUv;\n"
        "void main() { vec4 p = uWvp * vec4(aPos, 1.0); gl_Position = vec4(p.xy, 2.0 * p.z - p.w, p.w);"
        " vColor = aColor; vUv = aTex; }\n";
    GLuint program = glCreateProgram();
    for (auto [type, src] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        glAttachShader(program, s);
        glDeleteShader(s);
    }
    glLinkProgram(program);
    return program;
}

struct PlainScene {
    platform::Window window;
    SDL_GLContext context = nullptr;
    GLuint fbo = 0, color = 0, vao = 0, vbo = 0, sampler = 0;
    GLuint programs[2] = {};
    GLint factorLocation[2] = {};
    GLuint textures[kTextures] = {};

    bool Init()
    {
        if (!window.Create("bench plain", int(kFrame), int(kFrame)))
            return false;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        context = SDL_GL_CreateContext(window.native());
        if (!context)
            return false;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kFrame, kFrame);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glViewport(0, 0, kFrame, kFrame);
        const std::vector<Vertex> v = QuadVertices();
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(Vertex)), v.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(12));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(16));
        programs[0] =
            Program("#version 330 core\nin vec4 vColor; in vec2 vUv; uniform sampler2D uTex; uniform vec4 uFactor;"
                    " out vec4 o; void main() { vec4 t = texture(uTex, vUv);"
                    " o = vec4(clamp(t.rgb * uFactor.rgb, 0.0, 1.0), t.a); }\n");
        programs[1] =
            Program("#version 330 core\nin vec4 vColor; in vec2 vUv; uniform sampler2D uTex; uniform vec4 uFactor;"
                    " out vec4 o; void main() { vec4 t = texture(uTex, vUv); o = t; }\n");
        const Matrix ortho = MatrixOrthoLH(kFrame, kFrame, 0, 1);
        for (int i = 0; i < 2; ++i) {
            glUseProgram(programs[i]);
            glUniformMatrix4fv(glGetUniformLocation(programs[i], "uWvp"), 1, GL_FALSE, &ortho.m[0][0]);
            factorLocation[i] = glGetUniformLocation(programs[i], "uFactor");
        }
        glGenTextures(kTextures, textures);
        for (int i = 0; i < kTextures; ++i) {
            glBindTexture(GL_TEXTURE_2D, textures[i]);
            const std::vector<uint32_t> t = TexelsOf(i);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, t.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        }
        glGenSamplers(1, &sampler);
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindSampler(0, sampler);
        glEnable(GL_BLEND);
        return true;
    }

    // The same work with the obvious minimum of GL calls (each state set only when it changes).
    [[gnu::noinline]] void Frame()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        GLuint boundProgram = 0;
        GLenum boundDest = 0;
        for (int i = 0; i < kDraws; ++i) {
            const int p = i & 1;
            if (programs[p] != boundProgram) {
                glUseProgram(programs[p]);
                boundProgram = programs[p];
            }
            glBindTexture(GL_TEXTURE_2D, textures[i % kTextures]);
            // The program that selects the texture has no factor to set.
            if (factorLocation[p] >= 0) {
                const Color f = FactorOf(i);
                glUniform4f(factorLocation[p], ((f >> 16) & 0xFF) / 255.0f, ((f >> 8) & 0xFF) / 255.0f,
                            (f & 0xFF) / 255.0f, (f >> 24) / 255.0f);
            }
            const GLenum dest = (i & 2) ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA;
            if (dest != boundDest) {
                glBlendFunc(GL_SRC_ALPHA, dest);
                boundDest = dest;
            }
            glDrawArrays(GL_TRIANGLE_STRIP, (i % kQuadsInBuffer) * 4, 4);
        }
        glFinish();
    }
};

DeviceScene* deviceScene = nullptr;
PlainScene* plainScene = nullptr;

// CPU time per draw, and draws per second of CPU time.
void CountDraws(benchmark::State& state)
{
    const double draws = double(state.iterations()) * kDraws;
    state.SetItemsProcessed(int64_t(draws));
    state.counters["cpu_per_draw"] =
        benchmark::Counter(draws, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DeviceFrame(benchmark::State& state)
{
    SDL_GL_MakeCurrent(deviceScene->window.native(), deviceScene->context);
    deviceScene->Frame();
    for (auto _ : state)
        deviceScene->Frame();
    CountDraws(state);
}

void BM_PlainGlFrame(benchmark::State& state)
{
    SDL_GL_MakeCurrent(plainScene->window.native(), plainScene->context);
    plainScene->Frame();
    for (auto _ : state)
        plainScene->Frame();
    CountDraws(state);
}

// CPU time of the calling thread.
double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU time of `frames` frames of a scene, its context made current and warmed by one frame first.
template <typename Scene>
double TimedFrames(Scene& scene, int frames)
{
    SDL_GL_MakeCurrent(scene.window.native(), scene.context);
    scene.Frame();
    const double start = ThreadCpuSeconds();
    for (int i = 0; i < frames; ++i)
        scene.Frame();
    return ThreadCpuSeconds() - start;
}

// The two scenes in turns of a few frames, so that a machine whose speed drifts slows both alike:
// CPU time per draw of each, and the layer's over plain GL's.
void BM_DeviceOverPlain(benchmark::State& state)
{
    constexpr int kFramesPerTurn = 8;
    double device = 0, plain = 0;
    for (auto _ : state) {
        device += TimedFrames(*deviceScene, kFramesPerTurn);
        plain += TimedFrames(*plainScene, kFramesPerTurn);
    }
    const double draws = double(state.iterations()) * kFramesPerTurn * kDraws;
    state.counters["device_ns_per_draw"] = device / draws * 1e9;
    state.counters["plain_ns_per_draw"] = plain / draws * 1e9;
    state.counters["device_over_plain"] = plain > 0 ? device / plain : 0;
}

BENCHMARK(BM_PlainGlFrame)->Unit(benchmark::kMillisecond)->ReportAggregatesOnly(true);
BENCHMARK(BM_DeviceFrame)->Unit(benchmark::kMillisecond)->ReportAggregatesOnly(true);
BENCHMARK(BM_DeviceOverPlain)->Unit(benchmark::kMillisecond)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("GALLIUM_NOOP", "1", 0);
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char repetitions[] = "--benchmark_repetitions=9";
    auto given = [&args](const char* flag) {
        for (char* a : args)
            if (std::strncmp(a, flag, std::strlen(flag)) == 0)
                return true;
        return false;
    };
    if (!given("--benchmark_enable_random_interleaving"))
        args.push_back(interleave);
    if (!given("--benchmark_repetitions"))
        args.push_back(repetitions);
    argc = int(args.size());
    argv = args.data();
    static DeviceScene device;
    static PlainScene plain;
    if (!device.Init() || !plain.Init()) {
        std::fprintf(stderr, "no OpenGL 3.3 context: %s\n", SDL_GetError());
        return 1;
    }
    deviceScene = &device;
    plainScene = &plain;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Contexts and windows go before SDL video shuts down.
    SDL_GL_MakeCurrent(device.window.native(), device.context);
    device.quads.reset();
    for (auto& t : device.textures)
        t.reset();
    device.device.reset();
    device.system.reset();
    SDL_GL_DeleteContext(plain.context);
    return 0;
}
