#include "platform/gfx/gl_internal.h"

#include <vector>

namespace platform::gfx {
namespace {

// Bit layout of one stage in the key (20 bits).
struct StageKey {
    uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2, coordSet, hasTexture;
};
constexpr uint32_t kCoordNone = 2;
constexpr int kStageBits = 20;
constexpr uint64_t kDiffuseBit = 1ull << (2 * kStageBits);

bool UsesArg1(uint32_t op) { return op != TopDisable && op != TopSelectArg2; }
bool UsesArg2(uint32_t op) { return op != TopDisable && op != TopSelectArg1; }

uint64_t PackStage(const StageKey& s)
{
    return uint64_t(s.colorOp) | uint64_t(s.colorArg1) << 4 | uint64_t(s.colorArg2) << 6 | uint64_t(s.alphaOp) << 8 |
           uint64_t(s.alphaArg1) << 12 | uint64_t(s.alphaArg2) << 14 | uint64_t(s.coordSet) << 16 |
           uint64_t(s.hasTexture) << 18;
}

StageKey UnpackStage(uint64_t bits)
{
    StageKey s;
    s.colorOp = bits & 0xF;
    s.colorArg1 = (bits >> 4) & 3;
    s.colorArg2 = (bits >> 6) & 3;
    s.alphaOp = (bits >> 8) & 0xF;
    s.alphaArg1 = (bits >> 12) & 3;
    s.alphaArg2 = (bits >> 14) & 3;
    s.coordSet = (bits >> 16) & 3;
    s.hasTexture = (bits >> 18) & 1;
    return s;
}

StageKey MakeStage(const DeviceStateBlock& st, uint32_t stage, uint32_t texSets)
{
    StageKey s{};
    s.colorOp = st.get(stage, StageState::ColorOp);
    s.alphaOp = st.get(stage, StageState::AlphaOp);
    if (UsesArg1(s.colorOp)) s.colorArg1 = st.get(stage, StageState::ColorArg1);
    if (UsesArg2(s.colorOp)) s.colorArg2 = st.get(stage, StageState::ColorArg2);
    if (UsesArg1(s.alphaOp)) s.alphaArg1 = st.get(stage, StageState::AlphaArg1);
    if (UsesArg2(s.alphaOp)) s.alphaArg2 = st.get(stage, StageState::AlphaArg2);
    const bool readsTexture = (UsesArg1(s.colorOp) && s.colorArg1 == TaTexture) ||
                              (UsesArg2(s.colorOp) && s.colorArg2 == TaTexture) ||
                              (UsesArg1(s.alphaOp) && s.alphaArg1 == TaTexture) ||
                              (UsesArg2(s.alphaOp) && s.alphaArg2 == TaTexture);
    s.hasTexture = readsTexture && st.textures[stage] != nullptr;
    const uint32_t set = st.get(stage, StageState::TexCoordIndex);
    s.coordSet = !s.hasTexture ? 0 : (set < texSets ? set : kCoordNone);
    return s;
}

const char* ArgExpr(uint32_t arg, uint32_t stage)
{
    switch (arg) {
    case TaDiffuse: return "vColor";
    case TaCurrent: return "prev";
    case TaTexture: return stage == 0 ? "t0" : "t1";
    case TaTFactor: return "uFactor";
    default: return "prev";
    }
}

std::string OpExpr(uint32_t op, const std::string& a1, const std::string& a2)
{
    switch (op) {
    case TopSelectArg1: return a1;
    case TopSelectArg2: return a2;
    case TopModulate: return a1 + " * " + a2;
    case TopModulate2x: return a1 + " * " + a2 + " * 2.0";
    case TopModulate4x: return a1 + " * " + a2 + " * 4.0";
    case TopAdd: return a1 + " + " + a2;
    case TopAddSigned: return a1 + " + " + a2 + " - 0.5";
    case TopAddSigned2x: return "(" + a1 + " + " + a2 + " - 0.5) * 2.0";
    default: return a1;
    }
}

GLuint Compile(GLenum type, const std::string& source, std::string* error)
{
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        *error = log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

uint64_t ProgramKey(const DeviceStateBlock& st)
{
    const uint32_t texSets = (st.fvf & FvfTexCountMask) >> FvfTexCountShift;
    uint64_t key = 0;
    // A disabled colour operation ends the pipeline at that stage.
    if (st.get(0, StageState::ColorOp) != TopDisable) {
        key = PackStage(MakeStage(st, 0, texSets));
        if (st.get(1, StageState::ColorOp) != TopDisable) key |= PackStage(MakeStage(st, 1, texSets)) << kStageBits;
    }
    if (st.fvf & FvfDiffuse) key |= kDiffuseBit;
    return key;
}

std::string VertexShaderSource(uint64_t key)
{
    std::string s =
        "#version 330 core\n"
        "layout(location = 0) in vec3 aPos;\n"
        "layout(location = 1) in vec4 aColor;\n"
        "layout(location = 2) in vec2 aTex0;\n"
        "layout(location = 3) in vec2 aTex1;\n"
        "uniform mat4 uWvp;\n"
        "out vec4 vColor;\n"
        "out vec2 vUv0;\n"
        "out vec2 vUv1;\n"
        "void main() {\n"
        // Row-vector matrices arrive transposed, which is what a column-vector product wants;
        // clip depth 0..w becomes -w..w.
        "  vec4 p = uWvp * vec4(aPos, 1.0);\n"
        "  gl_Position = vec4(p.x, p.y, 2.0 * p.z - p.w, p.w);\n";
    s += (key & kDiffuseBit) ? "  vColor = aColor;\n" : "  vColor = vec4(1.0);\n";
    for (uint32_t stage = 0; stage < 2; ++stage) {
        const StageKey k = UnpackStage(key >> (stage * kStageBits));
        const char* src = k.coordSet == 0 ? "aTex0" : k.coordSet == 1 ? "aTex1" : "vec2(0.0)";
        s += "  vUv" + std::to_string(stage) + " = " + src + ";\n";
    }
    s += "}\n";
    return s;
}

std::string FragmentShaderSource(uint64_t key)
{
    std::string s =
        "#version 330 core\n"
        "in vec4 vColor;\n"
        "in vec2 vUv0;\n"
        "in vec2 vUv1;\n"
        "uniform sampler2D uTex0;\n"
        "uniform sampler2D uTex1;\n"
        "uniform vec4 uFactor;\n"
        "out vec4 fragColor;\n"
        "void main() {\n"
        "  vec4 cur = vColor;\n"
        "  vec4 prev;\n";
    for (uint32_t stage = 0; stage < 2; ++stage) {
        const StageKey k = UnpackStage(key >> (stage * kStageBits));
        if (k.colorOp == 0 || k.colorOp == TopDisable) break;
        const std::string n = std::to_string(stage);
        s += "  prev = cur;\n";
        s += k.hasTexture ? "  vec4 t" + n + " = texture(uTex" + n + ", vUv" + n + ");\n"
                          : "  vec4 t" + n + " = vec4(1.0);\n";
        const std::string c1 = std::string(ArgExpr(k.colorArg1, stage)) + ".rgb";
        const std::string c2 = std::string(ArgExpr(k.colorArg2, stage)) + ".rgb";
        s += "  cur.rgb = clamp(" + OpExpr(k.colorOp, c1, c2) + ", 0.0, 1.0);\n";
        if (k.alphaOp != TopDisable && k.alphaOp != 0) {
            const std::string a1 = std::string(ArgExpr(k.alphaArg1, stage)) + ".a";
            const std::string a2 = std::string(ArgExpr(k.alphaArg2, stage)) + ".a";
            s += "  cur.a = clamp(" + OpExpr(k.alphaOp, a1, a2) + ", 0.0, 1.0);\n";
        }
    }
    s += "  fragColor = cur;\n}\n";
    return s;
}

GlShaderCache::~GlShaderCache()
{
    if (!contextAlive_) return;
    for (auto& entry : programs_) glDeleteProgram(entry.second.name);
}

GlProgram* GlShaderCache::Get(uint64_t key)
{
    auto it = programs_.find(key);
    if (it != programs_.end()) return it->second.name ? &it->second : nullptr;

    GlProgram program;
    GLuint vs = Compile(GL_VERTEX_SHADER, VertexShaderSource(key), &lastError_);
    GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, FragmentShaderSource(key), &lastError_) : 0;
    if (vs && fs) {
        GLuint name = glCreateProgram();
        glAttachShader(name, vs);
        glAttachShader(name, fs);
        glLinkProgram(name);
        GLint ok = 0;
        glGetProgramiv(name, GL_LINK_STATUS, &ok);
        if (ok) {
            program.name = name;
            program.wvp = glGetUniformLocation(name, "uWvp");
            program.factor = glGetUniformLocation(name, "uFactor");
            GLint previous = 0;
            glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
            glUseProgram(name);
            glUniform1i(glGetUniformLocation(name, "uTex0"), 0);
            glUniform1i(glGetUniformLocation(name, "uTex1"), 1);
            glUseProgram(static_cast<GLuint>(previous));
        } else {
            char log[1024] = {};
            glGetProgramInfoLog(name, sizeof log, nullptr, log);
            lastError_ = log;
            glDeleteProgram(name);
        }
    }
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    // A failed key is remembered too, so it is not compiled again every draw.
    auto inserted = programs_.emplace(key, program).first;
    return inserted->second.name ? &inserted->second : nullptr;
}

} // namespace platform::gfx
