/*
 * Turns a 64-bit key into a linked GLSL program that imitates up to two fixed-function texture
 * stages, and caches it in an open-addressed table. Get hashes the key and probes for it; at the
 * first free slot it calls Build, which writes both shader texts, compiles and links them, then
 * looks up the uniforms. Both writers decode the same key, so the varyings of the two shaders
 * agree. A failure leaves a program named 0 in the slot and its reason in lastError_. Building
 * needs the GL context to be current.
 */
#include "platform/gfx/gl_internal.h"

#include <bit>
#include <cstdio>

namespace platform::gfx {
namespace {

// The names returned must match the variables WriteFragmentShader declares. In stage 0 "prev"
// holds vColor, so TaCurrent and TaDiffuse read the same there; an unknown argument also falls
// back to "prev".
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

// One argument with its swizzle, e.g. "t0.rgb".
struct Operand {
    const char* expr;
    // Must have as many components as the target being assigned: ".rgb" for cur.rgb, ".a" for
    // cur.a.
    const char* swizzle;
};

ShaderText& operator<<(ShaderText& out, Operand a) { return out << a.expr << a.swizzle; }

// Writes a bare expression with no outer parentheses, so it has to stand alone, as a whole
// assignment or as the first argument of clamp.
void WriteOp(ShaderText& out, uint32_t op, Operand a1, Operand a2)
{
    switch (op) {
    case TopSelectArg1: out << a1; break;
    case TopSelectArg2: out << a2; break;
    case TopModulate: out << a1 << " * " << a2; break;
    case TopModulate2x: out << a1 << " * " << a2 << " * 2.0"; break;
    case TopModulate4x: out << a1 << " * " << a2 << " * 4.0"; break;
    case TopAdd: out << a1 << " + " << a2; break;
    case TopAddSigned: out << a1 << " + " << a2 << " - 0.5"; break;
    // The parentheses make the doubling cover the bias too: 0.75 and 0.5 give (0.75 + 0.5 - 0.5) *
    // 2.0 = 1.5. An unknown operation passes its first argument through.
    case TopAddSigned2x: out << "(" << a1 << " + " << a2 << " - 0.5) * 2.0"; break;
    default: out << a1; break;
    }
}

// Flat shading takes the colour of a triangle's last vertex (GL's own convention: choosing the
// first makes the rasteriser set up every triangle from another corner, which moves the rounding of
// everything it interpolates). A colour the same at every vertex reads the same, with no
// interpolation per pixel.
const char* ColorQualifier(uint64_t key) { return ProgramHasFlatDiffuse(key) ? "flat " : ""; }

// An operation of 0 counts as disabled, just like TopDisable.
bool StageActive(const ProgramStage& k) { return k.colorOp != 0 && k.colorOp != TopDisable; }

GLuint Compile(GLenum type, const ShaderText& source, char (&error)[1024])
{
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // The error parameter is a reference to an array, so sizeof yields the full 1024 bytes and
        // not the size of a pointer.
        glGetShaderInfoLog(shader, sizeof error, nullptr, error);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The slot hash takes whole bits, so the capacity must be a power of two: 1024 gives 10 bits, and
// a shift by 54 leaves an index from 0 to 1023.
static_assert(std::has_single_bit(GlShaderCache::kCapacity));
constexpr int kSlotBits = std::countr_zero(GlShaderCache::kCapacity);

size_t SlotOf(uint64_t key)
{
    // Fibonacci hashing spreads the packed stage bits over the table.
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
}

} // namespace

ShaderText& ShaderText::operator<<(const char* text)
{
    // Goes through the character overload, which holds the only bounds check.
    while (*text)
        *this << *text++;
    return *this;
}

ShaderText& ShaderText::operator<<(char c)
{
    // Keeps one byte back: at most 4095 characters are stored, and the zero-filled last byte ends
    // the string.
    if (length_ + 1 < sizeof text_)
        text_[length_++] = c;
    else
        overflowed_ = true;
    return *this;
}

void WriteVertexShader(uint64_t key, ShaderText& out)
{
    out << "#version 330 core\n"
           "layout(location = 0) in vec3 aPos;\n"
           "layout(location = 1) in vec4 aColor;\n"
           "layout(location = 2) in vec2 aTex0;\n"
           "layout(location = 3) in vec2 aTex1;\n"
           "uniform mat4 uWvp;\n"
        << ColorQualifier(key)
        << "out vec4 vColor;\n"
           "out vec2 vUv0;\n"
           "out vec2 vUv1;\n"
           "void main() {\n"
           // Row-vector matrices arrive transposed, which is what a column-vector product wants;
           // clip depth 0..w becomes -w..w.
           "  vec4 p = uWvp * vec4(aPos, 1.0);\n"
           "  gl_Position = vec4(p.x, p.y, 2.0 * p.z - p.w, p.w);\n";
    // Without a diffuse colour the vertex counts as white, so modulating by it leaves a texture
    // unchanged.
    out << (ProgramHasDiffuse(key) ? "  vColor = aColor;\n" : "  vColor = vec4(1.0);\n");
    for (uint32_t stage = 0; stage < 2; ++stage) {
        const ProgramStage k = ProgramStageOf(key, stage);
        // Stages choose their coordinates freely: stage 1 with set 0 gives "vUv1 = aTex0;". Other
        // set numbers read a constant, so both varyings are written in every case.
        const char* src = k.coordSet == 0 ? "aTex0" : k.coordSet == 1 ? "aTex1" : "vec2(0.0)";
        out << "  vUv" << char('0' + stage) << " = " << src << ";\n";
    }
    out << "}\n";
}

void WriteFragmentShader(uint64_t key, ShaderText& out)
{
    out << "#version 330 core\n"
        << ColorQualifier(key)
        << "in vec4 vColor;\n"
           "in vec2 vUv0;\n"
           "in vec2 vUv1;\n"
           "uniform sampler2D uTex0;\n"
           "uniform sampler2D uTex1;\n"
           "uniform vec4 uFactor;\n"
           "out vec4 fragColor;\n"
           "void main() {\n"
           "  vec4 cur = vColor;\n"
           "  vec4 prev;\n";
    uint32_t stages = 0;
    // Stops at the first inactive stage. If stage 0 is off, stage 1 is ignored too and the output
    // is plain vColor.
    while (stages < 2 && StageActive(ProgramStageOf(key, stages)))
        ++stages;
    for (uint32_t stage = 0; stage < stages; ++stage) {
        const ProgramStage k = ProgramStageOf(key, stage);
        const char n = char('0' + stage);
        out << "  prev = cur;\n";
        // A stage without a texture reads opaque white instead of sampling whatever is bound to
        // the unit.
        if (k.hasTexture)
            out << "  vec4 t" << n << " = texture(uTex" << n << ", vUv" << n << ");\n";
        else
            out << "  vec4 t" << n << " = vec4(1.0);\n";
        // A stage's result is clamped to 0..1 for the next stage. The last needs no clamp of its
        // own: every colour buffer is fixed-point, and GL clamps what it blends or stores there.
        const bool last = stage + 1 == stages;
        const char* open = last ? "" : "clamp(";
        const char* close = last ? ";\n" : ", 0.0, 1.0);\n";
        out << "  cur.rgb = " << open;
        // For a first stage of two that modulates texture and diffuse, the line becomes "cur.rgb =
        // clamp(t0.rgb * vColor.rgb, 0.0, 1.0);".
        WriteOp(out, k.colorOp, {ArgExpr(k.colorArg1, stage), ".rgb"}, {ArgExpr(k.colorArg2, stage), ".rgb"});
        out << close;
        // With no alpha operation cur.a is not written, so the alpha of the stage before carries
        // through.
        if (k.alphaOp != TopDisable && k.alphaOp != 0) {
            out << "  cur.a = " << open;
            WriteOp(out, k.alphaOp, {ArgExpr(k.alphaArg1, stage), ".a"}, {ArgExpr(k.alphaArg2, stage), ".a"});
            out << close;
        }
    }
    out << "  fragColor = cur;\n}\n";
}

GlShaderCache::~GlShaderCache()
{
    // Once the context is lost the names mean nothing, and no GL call may be made for them.
    if (!contextAlive_)
        return;
    for (const Slot& slot : slots_)
        if (slot.used && slot.program.name)
            glDeleteProgram(slot.program.name);
}

void GlShaderCache::SetError(const char* text) { std::snprintf(lastError_, sizeof lastError_, "%s", text); }

GlProgram* GlShaderCache::Get(uint64_t key)
{
    size_t index = SlotOf(key);
    // Slots are never freed, so reaching an unused one proves the key is absent. The index wraps
    // from 1023 to 0, and kCapacity probes visit the whole table.
    for (size_t probe = 0; probe < kCapacity; ++probe, index = (index + 1) % kCapacity) {
        Slot& slot = slots_[index];
        if (slot.used && slot.key == key)
            return slot.program.name ? &slot.program : nullptr;
        if (!slot.used) {
            slot.key = key;
            // A separate flag marks the slot as taken, so key 0 is as valid as any other.
            slot.used = true;
            slot.program = Build(key);
            ++count_;
            return slot.program.name ? &slot.program : nullptr;
        }
    }
    SetError("too many fixed-function programs");
    return nullptr;
}

GlProgram GlShaderCache::Build(uint64_t key)
{
    GlProgram program;
    ShaderText vertexText, fragmentText;
    WriteVertexShader(key, vertexText);
    WriteFragmentShader(key, fragmentText);
    // Checked before any GL object exists, so returning here leaves nothing to delete.
    if (vertexText.overflowed() || fragmentText.overflowed()) {
        SetError("generated shader source too long");
        return program;
    }
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexText, lastError_);
    // Skipped when the vertex shader failed, which keeps that shader's log in lastError_.
    GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, fragmentText, lastError_) : 0;
    if (vs && fs) {
        GLuint name = glCreateProgram();
        glAttachShader(name, vs);
        glAttachShader(name, fs);
        glLinkProgram(name);
        GLint ok = 0;
        glGetProgramiv(name, GL_LINK_STATUS, &ok);
        if (ok) {
            // Set only after a successful link, so a nonzero name means a usable program.
            program.name = name;
            program.wvp = glGetUniformLocation(name, "uWvp");
            // Stays -1 when no stage uses the factor and the linker drops the uniform; GL ignores
            // uploads to location -1.
            program.factor = glGetUniformLocation(name, "uFactor");
            GLint previous = 0;
            // glUniform1i acts on the program in use, so the caller's program is put back
            // afterwards. The sampler units are stored in the new program and need setting only
            // here.
            glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
            glUseProgram(name);
            glUniform1i(glGetUniformLocation(name, "uTex0"), 0);
            glUniform1i(glGetUniformLocation(name, "uTex1"), 1);
            glUseProgram(static_cast<GLuint>(previous));
        } else {
            glGetProgramInfoLog(name, sizeof lastError_, nullptr, lastError_);
            glDeleteProgram(name);
        }
    }
    // A shader attached to a linked program is only marked here; GL frees it when the program is
    // deleted.
    if (vs)
        glDeleteShader(vs);
    if (fs)
        glDeleteShader(fs);
    return program;
}

} // namespace platform::gfx
