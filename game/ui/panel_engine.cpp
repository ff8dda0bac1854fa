/*
 * Keeps up to 40 screen rectangles in one vertex buffer, four vertices each, and draws them and
 * lines of bitmap text through the device's fixed texture stages. Creating, updating or restoring
 * panels rewrites the whole panel buffer from the panel array, so drawing a panel only sets stage
 * state and picks four vertices by id. Text goes through a second buffer that each printed line
 * refills. Both kinds of drawing read whichever stream is bound: BeginPanels must precede panel
 * drawing, and BeginText and EndText must bracket PrintText, the latter handing the stream back to
 * the panels. Moved panels work by changing the world transform, which stays in force until it is
 * reset. Setup() supplies the screen size, which is turned into centred coordinates when vertices
 * are written.
 */
#include "game/ui/panel_engine.h"

#include "common/byte_reader.h"
#include "game/base/file_rows.h"
#include "game/base/log.h"
#include "game/base/settings.h"
#include "game/render/device_resources.h"
#include "platform/files.h"
#include "platform/image/image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace gfx = platform::gfx;

namespace {

constexpr uint32_t kStride = sizeof(SpriteVertex);
constexpr uint8_t kSpace = 32;
constexpr uint8_t kLetterR = 'r';
constexpr float kAtlas = 256.0f;

// Toward zero, and kept inside int32 so an absurd scale cannot overflow the conversion.
int32_t TruncToInt(float value)
{
    constexpr float kLimit = 2147483520.0f; // the largest float below 2^31
    // Written as a negated comparison so that NaN, which fails every ordering test, lands here
    // too; the self-inequality then tells it apart and gives 0. Ordinary values drop their
    // fraction: 7.9 gives 7 and -7.9 gives -7.
    if (!(value > -kLimit))
        return value != value ? 0 : -static_cast<int32_t>(kLimit);
    if (value > kLimit)
        return static_cast<int32_t>(kLimit);
    return static_cast<int32_t>(value);
}

float Float(int64_t value) { return static_cast<float>(value); }

// Half the width of a line: each glyph's width, and a space widened by the width of "r". Summed
// in halves, as the centring has always done it.
float HalfTextWidth(std::string_view text, const FontMetrics& m, float scaleX)
{
    const int32_t spaceExtra = m.Width(kLetterR);
    float half = 0.0f;
    for (char ch : text) {
        // char may be signed, and letters above 127 would then become negative indices into the
        // metrics; the cast keeps them in 128..255.
        auto c = static_cast<uint8_t>(ch);
        half += static_cast<float>(m.Width(c)) * scaleX * 0.5f;
        if (c == kSpace)
            half += static_cast<float>(spaceExtra) * scaleX * 0.5f;
    }
    return half;
}

// Index counts vertices, not bytes. The caller must have locked at least (index + 1) * kStride
// bytes, as nothing is checked here.
void PutVertex(void* base, int index, float x, float y, gfx::Color colour, float u, float v)
{
    SpriteVertex vertex{x, y, 1.0f, colour, u, v};
    std::memcpy(static_cast<uint8_t*>(base) + static_cast<std::size_t>(index) * kStride, &vertex, kStride);
}

// Size of a texture after the texture-detail reduction.
void ReduceForDetail(uint32_t& width, uint32_t& height)
{
    switch (Setup().textureDetail) {
    case 1:
        if (width > 64 || height > 64) {
            if (width > 2)
                width /= 2;
            if (height > 2)
                height /= 2;
        }
        break;
    case 2:
    case 3:
        if (width > 32 || height > 32) {
            if (width > 4)
                width /= 4;
            if (height > 4)
                height /= 4;
        }
        break;
    default: break;
    }
}

} // namespace

PanelEngine::PanelEngine(gfx::Device* device, int32_t screenWidth, int32_t screenHeight) : device_(device)
{
    LogInfo("Inicializace 2D panel enginu...");
    // The size must be in Setup() before the first panel is created, because WritePanelVertices
    // takes the screen centre from there. A failed buffer creation is only logged: the object
    // still exists, and its later locks and draws report errors instead.
    Setup().screenWidth = screenWidth;
    Setup().screenHeight = screenHeight;
    count_ = 0;
    CreateBuffers();
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Panel engine byl spusten.");
}

PanelEngine::~PanelEngine()
{
    for (int32_t i = 0; i < count_; ++i) {
        // The texture is unbound before this reference is dropped, so that no stage is left
        // pointing at a texture that may be destroyed with it.
        ForgetTexture(panels_[i].texture.get());
        panels_[i].texture.reset();
    }
    LogInfo("Textury panelu odstraneny.");
    count_ = 0;
    ReleaseBuffers();
    LogInfo("Panel byl znicen.");
}

const Panel* PanelEngine::panel(uint8_t id) const { return Known(id) ? &panels_[id] : nullptr; }

// Both buffers are made at full size for 40 panels and 200 glyphs, so they never grow. The panel
// buffer is static because it changes only when a panel does; the text buffer is dynamic because
// every PrintText rewrites it. The second is tried only if the first succeeded, so a single result
// covers both.
void PanelEngine::CreateBuffers()
{
    if (!device_) {
        LogError("Nepodarilo se vytvorit vertex buffer panelu.");
        return;
    }
    gfx::Result r = device_->CreateVertexBuffer(kPanelBufferBytes, gfx::UsageWriteOnly, gfx::kFvfSprite,
                                                gfx::Pool::Default, &panelBuffer_);
    if (gfx::Succeeded(r))
        r = device_->CreateVertexBuffer(kTextBufferBytes, gfx::UsageWriteOnly | gfx::UsageDynamic, gfx::kFvfSprite,
                                        gfx::Pool::Default, &textBuffer_);
    if (!gfx::Succeeded(r))
        LogError("Nepodarilo se vytvorit vertex buffer panelu.");
}

void PanelEngine::ReleaseBuffers()
{
    // The device keeps a plain pointer to its stream; it must not outlive the buffer.
    if (device_ && (panelBuffer_ || textBuffer_))
        device_->SetStreamSource(0, nullptr, 0);
    panelBuffer_.reset();
    textBuffer_.reset();
    // With the text buffer gone, PrintText must draw nothing until another BeginText binds a new
    // one.
    textBound_ = false;
}

// Compares every pipeline stage by pointer and clears just those that hold this texture, leaving
// other bindings alone. Call it while the texture is still alive, before the owning pointer is
// reset or replaced.
void PanelEngine::ForgetTexture(const gfx::Texture* texture)
{
    if (!device_ || !texture)
        return;
    for (uint32_t stage = 0; stage < gfx::kPipelineStages; ++stage)
        if (device_->GetTexture(stage) == texture)
            device_->SetTexture(stage, nullptr);
}

uint8_t PanelEngine::CreatePanel(int32_t x, int32_t y, int32_t width, int32_t height, gfx::Color colour)
{
    LogInfo("Novy panel (%d x %d), id=%d", width, height, count_);
    // Ids are array positions handed out in order, so the highest is 39. The kNoPanel returned
    // here is above any possible count, so Known rejects it and a caller that passes it on to a
    // draw method draws nothing.
    if (count_ > kMaxPanels - 1) {
        LogError("Pocet panelu prekrocil 40.");
        return kNoPanel;
    }
    Panel& p = panels_[count_];
    p.x = x;
    p.y = y;
    p.width = width;
    p.height = height;
    p.colour = colour;
    p.texture.reset();
    // Resetting the metrics clears the glyph tables, but the height already stored in the slot is
    // carried over.
    int32_t keptHeight = p.font.glyphHeight;
    p.font = FontMetrics{};
    p.font.glyphHeight = keptHeight;
    // The count goes up before the vertices are written, since WritePanelVertices covers only
    // panels below it. If that write fails the panel still keeps its id, and the next successful
    // write includes it.
    ++count_;
    WritePanelVertices();
    return static_cast<uint8_t>(count_ - 1);
}

bool PanelEngine::UpdatePanel(uint8_t id, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour)
{
    LogInfo("Update panelu %d", id);
    if (!Known(id)) {
        LogError("Chyba update panelu - spatne id.");
        return false;
    }
    Panel& p = panels_[id];
    // The position has no keep value, so callers must pass it each time. Width and height can be
    // kept independently of each other, and 9999 is reserved, so a panel cannot be given exactly
    // that colour here.
    p.x = x;
    p.y = y;
    if (width != kKeepSize)
        p.width = width;
    if (height != kKeepSize)
        p.height = height;
    if (colour != kKeepColour)
        p.colour = colour;
    WritePanelVertices();
    return true;
}

// Rewrites every panel, not just the changed one, from the panel array and the current screen
// size. Panel i owns vertices 4i to 4i + 3, which is the layout DrawStrip relies on. If the lock
// fails, the buffer keeps its old contents while the array already holds the new values.
void PanelEngine::WritePanelVertices()
{
    if (count_ == 0)
        return;
    void* data = nullptr;
    if (!panelBuffer_ ||
        !gfx::Succeeded(panelBuffer_->Lock(0, static_cast<uint32_t>(count_) * 4 * kStride, &data, gfx::LockNone)) ||
        !data) {
        LogError("Chyba pri lockovani vertex bufferu.");
        return;
    }
    // Held in 64 bits so that adding a panel's position and size cannot overflow before the
    // conversion to float. Halves are whole pixels, so an odd screen size rounds down.
    const int64_t halfW = Setup().screenWidth / 2;
    const int64_t halfH = Setup().screenHeight / 2;
    for (int32_t i = 0; i < count_; ++i) {
        const Panel& p = panels_[i];
        // On an 800 x 600 screen, a panel at x = 100, y = -50 sized 200 x 40 gets left = -300,
        // right = -100, top = 250 and bottom = 210. The vertical axis points up here, which is why
        // the height is subtracted.
        float left = Float(p.x - halfW);
        float right = Float(int64_t{p.x} + p.width - halfW);
        float top = Float(halfH + p.y);
        float bottom = Float(halfH + p.y - p.height);
        // Bottom left, top left, bottom right, top right is the order in which a two-triangle
        // strip covers the rectangle. Texture v runs downward, so the top edge gets 0 and the
        // bottom edge 1.
        PutVertex(data, 4 * i + 0, left, bottom, p.colour, 0.0f, 1.0f);
        PutVertex(data, 4 * i + 1, left, top, p.colour, 0.0f, 0.0f);
        PutVertex(data, 4 * i + 2, right, bottom, p.colour, 1.0f, 1.0f);
        PutVertex(data, 4 * i + 3, right, top, p.colour, 1.0f, 0.0f);
    }
    panelBuffer_->Unlock();
}

// The new texture is built in a local and swapped in as the last step, so a failure on the way
// leaves the panel with the texture it had. The font file does not affect the result: a bad one is
// logged and the method still returns true.
bool PanelEngine::SetPanelTexture(uint8_t id, const char* imageFile, gfx::Color colorKey, const char* fontFile,
                                  bool reduce)
{
    const char* name = imageFile ? imageFile : "";
    if (!Known(id) || !device_) {
        LogError("Chyba pri nastavovani textury %s", Html(name).c_str());
        return false;
    }
    platform::image::ImageFile file; // read once for its information and its texture
    if (!platform::image::ReadImageFile(platform::GamePath(name), &file, nullptr)) {
        LogError("Chyba pri zjistovani informaci o texture %s", Html(name).c_str());
        return false;
    }
    uint32_t width = file.info.width, height = file.info.height;
    // Only the texture's size shrinks. The panel's quad maps 0..1 across the whole texture, so its
    // size on screen stays the same.
    if (reduce)
        ReduceForDetail(width, height);

    platform::image::TextureLoad load;
    load.width = width;
    load.height = height;
    load.mipLevels = 1;
    load.format = gfx::Format::R5G6B5;
    load.pool = gfx::Pool::Managed;
    load.usage = 0;
    load.colorKey = colorKey;
    gfx::TexturePtr texture;
    if (!platform::image::CreateTextureFromImage(*device_, file, load, &texture, nullptr) || !texture) {
        LogError("Chyba pri nastavovani textury %s", Html(name).c_str());
        return false;
    }
    Panel& p = panels_[id];
    // Must come before the assignment, which drops the panel's reference to the old texture while
    // a stage may still have it bound.
    ForgetTexture(p.texture.get());
    p.texture = std::move(texture);
    LogInfo("Nastavena textura '%s' pro panel %d", Html(name).c_str(), id);
    if (fontFile)
        LoadFontMetrics(p, fontFile);
    return true;
}

void PanelEngine::LoadFontMetrics(Panel& p, const char* fontFile)
{
    std::vector<uint8_t> bytes;
    // A font file that does not open leaves the metrics as they are (zero for a new panel).
    const FileRead read = platform::ReadGameFile(fontFile, kFontFileSize, bytes);
    // A file over the size limit is let through so that it is reported below as a font of the
    // wrong size rather than as an unreadable one.
    if (read != FileRead::Ok && read != FileRead::TooLarge) {
        LogUnusableFile(fontFile, read);
        return;
    }
    ByteReader reader(bytes);
    // The first four bytes are logged before the file is validated, so the height shows up in the
    // log even for a file that is then rejected. A file too short to hold them logs nothing.
    int32_t height = 0;
    if (reader.Read(height))
        LogDetail("height %d", height);
    FontMetrics metrics;
    FontFileError error = read == FileRead::TooLarge ? FontFileError::WrongSize : ParseFontFile(bytes, metrics);
    if (error != FontFileError::None)
        LogError("Chybny soubor fontu %s (%s)", Html(fontFile).c_str(), FontFileErrorText(error));
    // Assigned after an error as well. For an oversized file that means default metrics, because
    // the parser did not run.
    p.font = metrics;
}

// DrawStrip does not bind a stream itself, so without this call panels would be drawn from
// whatever buffer was bound last. It is also needed again after a device reset, since releasing
// the buffers unbinds the stream.
void PanelEngine::BeginPanels()
{
    if (!device_)
        return;
    device_->SetStreamSource(0, panelBuffer_.get(), kStride);
    device_->SetVertexFormat(gfx::kFvfSprite);
    textBound_ = false;
}

void PanelEngine::PointFilters()
{
    device_->SetTextureStageState(0, gfx::StageState::MagFilter, gfx::TexfPoint);
    device_->SetTextureStageState(0, gfx::StageState::MinFilter, gfx::TexfPoint);
}

void PanelEngine::LinearFilters()
{
    device_->SetTextureStageState(0, gfx::StageState::MagFilter, gfx::TexfLinear);
    device_->SetTextureStageState(0, gfx::StageState::MinFilter, gfx::TexfLinear);
}

// Both modes weight the source by its alpha. Additive then adds it to the full background, so it
// can only brighten; normal mode first scales the background by one minus alpha. Only the factors
// are set here, so blending itself must already be enabled.
void PanelEngine::PanelBlend(bool additive)
{
    device_->SetRenderState(gfx::RenderState::SrcBlend, gfx::BlendSrcAlpha);
    device_->SetRenderState(gfx::RenderState::DestBlend, additive ? gfx::BlendOne : gfx::BlendInvSrcAlpha);
}

// Panel 3 starts at vertex 12 and its two triangles use vertices 12 to 15. The panel stream must
// be bound. With no panel buffer the initial InvalidCall stands, so the failure is logged without
// a draw. The format must contain one integer placeholder for the id.
void PanelEngine::DrawStrip(uint8_t id, const char* failureFormat)
{
    gfx::Result r = gfx::Result::InvalidCall;
    if (panelBuffer_)
        r = device_->DrawPrimitive(gfx::PrimitiveType::TriangleStrip, 4u * id, 2);
    if (!gfx::Succeeded(r)) {
        LogError(failureFormat, id);
        LogError("%s", gfx::ResultText(r));
    }
}

// Multiplies the texture by one second argument, for colour and alpha alike. A factor of 0 means
// none and selects the panel's own vertex colour; any other factor takes the place of that colour
// instead of combining with it.
void PanelEngine::TexturedStages(gfx::Texture* texture, gfx::Color factor)
{
    gfx::Device& d = *device_;
    uint32_t arg2 = factor != 0 ? gfx::TaTFactor : gfx::TaDiffuse;
    if (factor != 0)
        d.SetRenderState(gfx::RenderState::TextureFactor, factor);
    d.SetTextureStageState(0, gfx::StageState::ColorArg2, arg2);
    d.SetTextureStageState(0, gfx::StageState::AlphaArg2, arg2);
    d.SetTexture(0, texture);
    d.SetTextureStageState(0, gfx::StageState::ColorArg1, gfx::TaTexture);
    d.SetTextureStageState(0, gfx::StageState::ColorOp, gfx::TopModulate);
    d.SetTextureStageState(0, gfx::StageState::AlphaArg1, gfx::TaTexture);
    d.SetTextureStageState(0, gfx::StageState::AlphaOp, gfx::TopModulate);
}

// Unlike the textured case, a factor here multiplies the panel's own colour. Without one the stage
// passes the vertex colour through unchanged. The texture is unbound so that one left from an
// earlier draw does not stay on the stage.
void PanelEngine::FlatStages(gfx::Color factor)
{
    gfx::Device& d = *device_;
    d.SetTexture(0, nullptr);
    d.SetTextureStageState(0, gfx::StageState::ColorArg1, gfx::TaDiffuse);
    d.SetTextureStageState(0, gfx::StageState::AlphaArg1, gfx::TaDiffuse);
    if (factor != 0) {
        d.SetRenderState(gfx::RenderState::TextureFactor, factor);
        d.SetTextureStageState(0, gfx::StageState::ColorArg2, gfx::TaTFactor);
        d.SetTextureStageState(0, gfx::StageState::ColorOp, gfx::TopModulate);
        d.SetTextureStageState(0, gfx::StageState::AlphaArg2, gfx::TaTFactor);
        d.SetTextureStageState(0, gfx::StageState::AlphaOp, gfx::TopModulate);
    } else {
        d.SetTextureStageState(0, gfx::StageState::ColorOp, gfx::TopSelectArg1);
        d.SetTextureStageState(0, gfx::StageState::AlphaOp, gfx::TopSelectArg1);
    }
}

void PanelEngine::DrawPanelInto(uint8_t id, gfx::Texture* texture, int32_t x, int32_t y, int32_t width, int32_t height,
                                gfx::Color factor)
{
    // The panel's own width and height are divisors in the scaling below, so an empty panel has to
    // be turned away here.
    if (!device_ || !Known(id) || panels_[id].width <= 0 || panels_[id].height <= 0)
        return;
    const Panel& p = panels_[id];
    LinearFilters();
    if (texture)
        TexturedStages(texture, factor);
    else
        FlatStages(factor);
    PanelBlend(false);
    // The panel's quad, centred on the origin, scaled to the rectangle and moved onto its centre.
    const float halfW = float(Setup().screenWidth / 2), halfH = float(Setup().screenHeight / 2);
    // Continuing the 800 x 600 example, the panel at (100, -50) sized 200 x 40 has its centre at
    // (-200, 230). A target at (0, 0) sized 400 x 80 has its centre at (-200, 260) and the scale
    // is 2. The left edge goes from -300 to -100, -200 and finally -400, the left border of the
    // screen. The target's y counts down, so it is subtracted, while the panel's negated y is
    // added.
    const float panelCentreX = float(p.x) + float(p.width) / 2 - halfW;
    const float panelCentreY = halfH + float(p.y) - float(p.height) / 2;
    const float centreX = float(x) + float(width) / 2 - halfW;
    const float centreY = halfH - float(y) - float(height) / 2;
    // The order matters: the leftmost matrix applies first. Scaling before the quad is centred on
    // the origin would also scale its distance from the screen centre and put it in the wrong
    // place.
    gfx::Matrix m = gfx::MatrixTranslation(-panelCentreX, -panelCentreY, 0.0f);
    m = gfx::MatrixMultiply(m,
                            gfx::MatrixScaling(float(width) / float(p.width), float(height) / float(p.height), 1.0f));
    m = gfx::MatrixMultiply(m, gfx::MatrixTranslation(centreX, centreY, 0.0f));
    device_->SetTransform(gfx::TransformState::World, m);
    DrawStrip(id, "Chyba pri renderovani obrazku panelu %d");
    // Later panels and text share the world transform and would be stretched the same way if it
    // stayed set.
    ResetPanelTransform();
}

void PanelEngine::DrawPanel(uint8_t id, bool additive, gfx::Color factor, bool keepFilter)
{
    if (!device_ || !Known(id))
        return;
    const Panel& p = panels_[id];
    // Panels are normally drawn one texel to one pixel, so point sampling avoids blur. Linear is
    // the state the engine leaves behind; with keepFilter the caller's filters are neither changed
    // nor restored.
    if (!keepFilter)
        PointFilters();
    if (p.texture)
        TexturedStages(p.texture.get(), factor);
    else
        FlatStages(factor);
    PanelBlend(additive);
    DrawStrip(id, "Chyba pri renderovani panelu %d");
    if (!keepFilter)
        LinearFilters();
}

// Binds everything one or more PrintText calls need. PrintText takes glyph metrics from its own
// font argument but does not bind a texture, so it should be given the same id as here. The alpha
// stage is left alone.
void PanelEngine::BeginText(uint8_t font, bool additive, bool keepFilter)
{
    if (!device_ || !Known(font) || !panels_[font].texture)
        return;
    gfx::Device& d = *device_;
    d.SetTexture(0, panels_[font].texture.get());
    d.SetTextureStageState(0, gfx::StageState::ColorArg1, gfx::TaDiffuse);
    d.SetTextureStageState(0, gfx::StageState::ColorArg2, gfx::TaTexture);
    d.SetTextureStageState(0, gfx::StageState::ColorOp, gfx::TopModulate);
    if (!keepFilter)
        PointFilters();
    // Additive text keeps the usual alpha; otherwise the glyph's own colour is its opacity, so the
    // atlas' black background vanishes.
    d.SetRenderState(gfx::RenderState::SrcBlend, additive ? gfx::BlendSrcAlpha : gfx::BlendSrcColor);
    d.SetRenderState(gfx::RenderState::DestBlend, additive ? gfx::BlendOne : gfx::BlendInvSrcColor);
    d.SetVertexFormat(gfx::kFvfSprite);
    d.SetStreamSource(0, textBuffer_.get(), kStride);
    textBound_ = true;
}

float PanelEngine::TextWidth(std::string_view text, uint8_t font, float scaleX) const
{
    if (!Known(font))
        return 0.0f;
    // Cut at the same length as PrintText, so text beyond the 200th character does not count
    // towards the width.
    return 2.0f * HalfTextWidth(text.substr(0, std::min<std::size_t>(text.size(), kMaxTextGlyphs)), panels_[font].font,
                                scaleX);
}

// Appends 21 set-ups: 16 for DrawPanel, 4 for moved panels and 1 for text. They repeat by hand the
// states set by the drawing methods, so a change to a stage or blend there has to be made here
// too. Textures are collected at the time of the call, so panels should have theirs by then.
void PanelEngine::AppendDrawSetups(std::vector<gfx::DrawSetup>& setups) const
{
    std::vector<gfx::Texture*> textures;
    for (int32_t i = 0; i < count_; ++i)
        if (panels_[i].texture)
            textures.push_back(panels_[i].texture.get());
    gfx::DrawSetup base;
    base.fvf = gfx::kFvfSprite;
    base.alphaBlend = true;
    base.srcBlend = gfx::BlendSrcAlpha;
    for (bool textured : {true, false}) {
        for (bool factor : {false, true}) {
            for (bool additive : {false, true}) {
                for (bool keepFilter : {false, true}) {
                    gfx::DrawSetup s = base;
                    s.destBlend = additive ? gfx::BlendOne : gfx::BlendInvSrcAlpha;
                    gfx::DrawSetup::Stage& t = s.stages[0];
                    if (!keepFilter)
                        t.magFilter = t.minFilter = gfx::TexfPoint;
                    t.colorArg1 = t.alphaArg1 = textured ? gfx::TaTexture : gfx::TaDiffuse;
                    t.colorArg2 = t.alphaArg2 = factor ? gfx::TaTFactor : gfx::TaDiffuse;
                    // Only a flat panel without a factor has nothing to multiply, matching the
                    // last branch of FlatStages.
                    t.colorOp = t.alphaOp = textured || factor ? gfx::TopModulate : gfx::TopSelectArg1;
                    if (textured)
                        t.textures = textures;
                    setups.push_back(s);
                }
            }
        }
    }
    // Mirrors PrepareMovedPanel, which takes alpha from texture times vertex colour whether or not
    // the panel has a texture, and does not touch the filters.
    for (bool textured : {true, false}) {
        for (bool additive : {false, true}) {
            gfx::DrawSetup s = base;
            s.destBlend = additive ? gfx::BlendOne : gfx::BlendInvSrcAlpha;
            gfx::DrawSetup::Stage& t = s.stages[0];
            t.colorArg1 = textured ? gfx::TaTexture : gfx::TaDiffuse;
            t.colorArg2 = gfx::TaDiffuse;
            t.colorOp = textured ? gfx::TopModulate : gfx::TopSelectArg1;
            t.alphaArg1 = gfx::TaTexture;
            t.alphaArg2 = gfx::TaDiffuse;
            t.alphaOp = gfx::TopModulate;
            if (textured)
                t.textures = textures;
            setups.push_back(s);
        }
    }
    // Text as every caller draws it: not additive (the glyphs' colour is their opacity), point-filtered.
    gfx::DrawSetup text = base;
    text.srcBlend = gfx::BlendSrcColor;
    text.destBlend = gfx::BlendInvSrcColor;
    gfx::DrawSetup::Stage& t = text.stages[0];
    t.magFilter = t.minFilter = gfx::TexfPoint;
    t.colorArg1 = gfx::TaDiffuse;
    t.colorArg2 = gfx::TaTexture;
    t.colorOp = gfx::TopModulate;
    // Any textured panel can serve as a font, so all their textures are listed.
    t.textures = textures;
    setups.push_back(text);
}

void PanelEngine::PrintText(std::string_view text, uint8_t font, int32_t x, int32_t y, int red, int green, int blue,
                            float scaleX, float scaleY, bool centred)
{
    if (text.empty() || !device_ || !Known(font))
        return;
    // Without a bound font texture and text buffer the triangles would come from the wrong buffer.
    if (!textBound_ || !panels_[font].texture)
        return;
    // The cut keeps the lock inside the buffer: 200 glyphs of 6 vertices at 24 bytes are exactly
    // its 28800 bytes.
    const std::size_t length = std::min<std::size_t>(text.size(), kMaxTextGlyphs);
    const FontMetrics& m = panels_[font].font;
    const int32_t h = m.glyphHeight;
    const int32_t spaceExtra = m.Width(kLetterR);

    int32_t pen = x;
    if (centred)
        pen = TruncToInt(static_cast<float>(x) - HalfTextWidth(text.substr(0, length), m, scaleX));

    void* data = nullptr;
    // Discarding gives the line fresh memory, so it can start at offset 0 even while the device is
    // still drawing an earlier line from the same buffer.
    if (!textBuffer_ ||
        !gfx::Succeeded(textBuffer_->Lock(0, static_cast<uint32_t>(length) * 6 * kStride, &data, gfx::LockDiscard)) ||
        !data) {
        LogError("Vertexbuffer nicht locked");
        return;
    }
    const gfx::Color colour =
        gfx::MakeColor(0xFF, static_cast<uint32_t>(red), static_cast<uint32_t>(green), static_cast<uint32_t>(blue));
    const int64_t halfW = Setup().screenWidth / 2;
    const int64_t halfH = Setup().screenHeight / 2;
    // Text y counts down from the top of the screen, hence the subtraction; a panel's y is already
    // negated and is added instead.
    const float top = Float(halfH - y);
    const float bottom = top - static_cast<float>(h) * scaleY;
    for (std::size_t i = 0; i < length; ++i) {
        auto c = static_cast<uint8_t>(text[i]);
        const float width = static_cast<float>(m.Width(c)) * scaleX;
        const float left = Float(int64_t{pen} - halfW);
        const float right = static_cast<float>(pen) + width - Float(halfW);
        // Texel positions in the atlas become 0..1 coordinates: a glyph from 32 to 40 spans 0.125
        // to 0.15625. Scaling changes only the quad, not the part of the atlas it shows.
        const float u0 = static_cast<float>(m.glyphLeft[c]) / kAtlas;
        const float u1 = static_cast<float>(m.glyphRight[c]) / kAtlas;
        const float v0 = static_cast<float>(m.glyphTop[c]) / kAtlas;
        const float v1 = static_cast<float>(m.glyphTop[c] + h) / kAtlas;
        const int base = 6 * static_cast<int>(i);
        // Two separate triangles per glyph, sharing the diagonal from bottom right to top left. A
        // list rather than a strip lets a whole line of detached quads go out in one draw call.
        PutVertex(data, base + 0, left, bottom, colour, u0, v1);
        PutVertex(data, base + 1, left, top, colour, u0, v0);
        PutVertex(data, base + 2, right, bottom, colour, u1, v1);
        PutVertex(data, base + 3, right, bottom, colour, u1, v1);
        PutVertex(data, base + 4, left, top, colour, u0, v0);
        PutVertex(data, base + 5, right, top, colour, u1, v0);
        // The pen returns to a whole pixel after each glyph. From 10, a glyph 7 wide at scale 1.5
        // ends at 20.5 and the next one starts at 20, whereas HalfTextWidth keeps such fractions
        // in its sum.
        pen = TruncToInt(static_cast<float>(pen) + width);
        // The extra width only moves the pen; the space's own quad is not widened.
        if (c == kSpace)
            pen = TruncToInt(static_cast<float>(pen) + static_cast<float>(spaceExtra) * scaleX);
    }
    textBuffer_->Unlock();

    gfx::Result r = device_->DrawPrimitive(gfx::PrimitiveType::TriangleList, 0, 2 * static_cast<uint32_t>(length));
    if (!gfx::Succeeded(r)) {
        std::string shown(text.substr(0, length));
        LogError("Chyba pri renderovani fontu %d (%s)", font, Html(shown).c_str());
        LogError("%s", gfx::ResultText(r));
    }
}

// Panels drawn after text need their own stream back, or DrawStrip would read glyph vertices. The
// vertex format is the same for both, so it is not set again.
void PanelEngine::EndText(bool keepFilter)
{
    if (!device_)
        return;
    if (!keepFilter)
        LinearFilters();
    device_->SetStreamSource(0, panelBuffer_.get(), kStride);
    textBound_ = false;
}

// Sets the stages and blending once, so that DrawMovedPanel can be called repeatedly for the same
// panel at different offsets. Drawing another panel or text in between replaces this state, after
// which it has to be called again.
void PanelEngine::PrepareMovedPanel(uint8_t id, bool additive)
{
    if (!device_ || !Known(id))
        return;
    gfx::Device& d = *device_;
    const Panel& p = panels_[id];
    if (p.texture) {
        d.SetTexture(0, p.texture.get());
        d.SetTextureStageState(0, gfx::StageState::ColorArg1, gfx::TaTexture);
        d.SetTextureStageState(0, gfx::StageState::ColorArg2, gfx::TaDiffuse);
        d.SetTextureStageState(0, gfx::StageState::ColorOp, gfx::TopModulate);
    } else {
        d.SetTexture(0, nullptr);
        d.SetTextureStageState(0, gfx::StageState::ColorArg1, gfx::TaDiffuse);
        d.SetTextureStageState(0, gfx::StageState::ColorOp, gfx::TopSelectArg1);
    }
    d.SetTextureStageState(0, gfx::StageState::AlphaArg1, gfx::TaTexture);
    d.SetTextureStageState(0, gfx::StageState::AlphaArg2, gfx::TaDiffuse);
    d.SetTextureStageState(0, gfx::StageState::AlphaOp, gfx::TopModulate);
    PanelBlend(additive);
}

// Each call replaces the previous shift rather than adding to it, and the buffer is not rewritten.
// The shift stays on the device afterwards, so finish a series with ResetPanelTransform before
// drawing anything else.
void PanelEngine::DrawMovedPanel(uint8_t id, int32_t dx, int32_t dy)
{
    if (!device_ || !Known(id))
        return;
    device_->SetTransform(gfx::TransformState::World,
                          gfx::MatrixTranslation(static_cast<float>(dx), static_cast<float>(dy), 0.0f));
    DrawStrip(id, "Chyba pri renderovani transformovaneho panelu %d");
}

void PanelEngine::ResetPanelTransform()
{
    if (device_)
        device_->SetTransform(gfx::TransformState::World, gfx::MatrixIdentity());
}

// Default-pool buffers have to be gone before the device can be reset. Panel textures are loaded
// into the managed pool and stay.
void PanelEngine::ReleasePanelBuffers()
{
    LogDetail("Uvolnuju buffery panelu...");
    ReleaseBuffers();
}

void PanelEngine::RestorePanelBuffers()
{
    panelBuffer_.reset();
    textBuffer_.reset();
    gfx::Result r = gfx::Result::InvalidCall;
    if (device_) {
        r = device_->CreateVertexBuffer(kPanelBufferBytes, gfx::UsageWriteOnly, gfx::kFvfSprite, gfx::Pool::Default,
                                        &panelBuffer_);
        if (gfx::Succeeded(r))
            r = device_->CreateVertexBuffer(kTextBufferBytes, gfx::UsageWriteOnly | gfx::UsageDynamic, gfx::kFvfSprite,
                                            gfx::Pool::Default, &textBuffer_);
    }
    if (!gfx::Succeeded(r))
        LogError("Nepodarilo se obnovit vertex buffer panelu.");
    // The new buffer starts without the old contents, so the quads are written again from the
    // panel array. The text buffer needs no refill because each PrintText writes its own vertices.
    WritePanelVertices();
}

// The callbacks hold a reference to the engine, not a copy, so it must still exist whenever the
// registered callbacks run.
void RegisterPanelBuffers(DeviceResources& resources, PanelEngine& panels)
{
    resources.Register(DeviceResourceSlot::Panels, {nullptr, [&panels] { panels.ReleasePanelBuffers(); },
                                                    [&panels] { panels.RestorePanelBuffers(); }});
}
