#pragma once
// The 2D panel engine: up to 40 screen rectangles ("panels"), flat or textured, drawn in the 2D
// pass, and single lines of text in bitmap fonts. A font is a panel whose texture is a 256 x 256
// glyph atlas and which carries the metrics of its .fnt file.
//
// Coordinates: W x H are Setup().screenWidth x screenHeight (read on use). A panel's y is the
// negated distance of its top edge from the top of the screen (0 = top, -(H - height) = touching
// the bottom); text takes a plain Y counted downward. The 2D pass projects W x H units centred on
// the origin, so the vertices below are written relative to the screen centre.

#include "game/base/engine_object.h"
#include "game/render/sprite_vertex.h"
#include "game/ui/font.h"
#include "platform/gfx/render_device.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

class DeviceResources;

inline constexpr int kMaxPanels = 40;
// The id CreatePanel returns when every panel is in use.
inline constexpr uint8_t kNoPanel = 255;
// The most characters one PrintText draws; longer text is cut.
inline constexpr int kMaxTextGlyphs = 200;
// UpdatePanel values that keep the panel's size or colour.
inline constexpr int32_t kKeepSize = -1;
inline constexpr uint32_t kKeepColour = 9999;

inline constexpr uint32_t kPanelBufferBytes = kMaxPanels * 4 * sizeof(SpriteVertex);    // 3840
inline constexpr uint32_t kTextBufferBytes = kMaxTextGlyphs * 6 * sizeof(SpriteVertex); // 28800

struct Panel {
    platform::gfx::Color colour = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    // Null for a flat-colour panel.
    platform::gfx::TexturePtr texture;
    // Glyph metrics; meaningful for font panels only.
    FontMetrics font;
};

class PanelEngine : public EngineObject {
public:
    // Borrows the device; creates the panel and text vertex buffers. W and H go into Setup().
    PanelEngine(platform::gfx::Device* device, int32_t screenWidth, int32_t screenHeight);
    ~PanelEngine() override;

    // The new panel's id, or kNoPanel when all 40 are in use.
    uint8_t CreatePanel(int32_t x, int32_t y, int32_t width, int32_t height, platform::gfx::Color colour);
    // Moves the panel; width/height kKeepSize and colour kKeepColour keep those. False for an
    // unknown id.
    bool UpdatePanel(uint8_t id, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);
    // Loads the panel's texture (R5G6B5, one level, colour key 0 = none), reduced by the texture
    // detail setting when `reduce` is set, and the font metrics when `fontFile` is given. A texture
    // the panel had is released. False when the image cannot be examined or loaded, or the id is
    // unknown.
    bool SetPanelTexture(uint8_t id, const char* imageFile, platform::gfx::Color colorKey, const char* fontFile,
                         bool reduce);

    // Drawing, inside the 2D pass. Unknown ids draw nothing.
    void BeginPanels();
    void DrawPanel(uint8_t id, bool additive, platform::gfx::Color factor, bool keepFilter);
    void BeginText(uint8_t font, bool additive, bool keepFilter);
    // Windows-1250 text with its top-left corner at (x, y), or centred on x.
    void PrintText(std::string_view text, uint8_t font, int32_t x, int32_t y, int red, int green, int blue,
                   float scaleX, float scaleY, bool centred);
    void EndText(bool keepFilter);
    // The width in pixels that PrintText gives `text` in `font` at `scaleX` (0 for an unknown font).
    float TextWidth(std::string_view text, uint8_t font, float scaleX) const;
    // The glyph height of `font` in texels (0 for an unknown font or one without metrics).
    int32_t GlyphHeight(uint8_t font) const { return Known(font) ? panels_[font].font.glyphHeight : 0; }
    // Draws panel `id`'s quad stretched onto the screen rectangle (x, y, width, height), y counted
    // down from the top, with `texture` in place of the panel's own (a picture made in memory;
    // null: flat in the panel's colour), modulated by `factor` (0: not), filtered linearly.
    void DrawPanelInto(uint8_t id, platform::gfx::Texture* texture, int32_t x, int32_t y, int32_t width, int32_t height,
                       platform::gfx::Color factor);
    void PrepareMovedPanel(uint8_t id, bool additive);
    // Draws the panel shifted right by dx and up by dy.
    void DrawMovedPanel(uint8_t id, int32_t dx, int32_t dy);
    void ResetPanelTransform();

    // Device loss: the two default-pool buffers go before the reset and come back after it.
    void ReleasePanelBuffers();
    void RestorePanelBuffers();

    // The draw set-ups of every way the panels are drawn (DrawPanel with or without texture and
    // factor, blended or added, point-filtered or kept; moved panels; text), with the panels' textures.
    void AppendDrawSetups(std::vector<platform::gfx::DrawSetup>& setups) const;

    int32_t panelCount() const { return count_; }
    // The panel of an id below the count, else null.
    const Panel* panel(uint8_t id) const;

private:
    bool Known(uint8_t id) const { return id < count_; }
    void CreateBuffers();
    void ReleaseBuffers();
    void WritePanelVertices();
    void PointFilters();
    void LinearFilters();
    void PanelBlend(bool additive);
    void TexturedStages(platform::gfx::Texture* texture, platform::gfx::Color factor);
    void FlatStages(platform::gfx::Color factor);
    void DrawStrip(uint8_t id, const char* failureFormat);
    void ForgetTexture(const platform::gfx::Texture* texture);
    void LoadFontMetrics(Panel& p, const char* fontFile);

    platform::gfx::Device* device_ = nullptr;
    platform::gfx::VertexBufferPtr panelBuffer_;
    platform::gfx::VertexBufferPtr textBuffer_;
    std::array<Panel, kMaxPanels> panels_{};
    int32_t count_ = 0;
    // Set by a BeginText that bound a font's texture and the text buffer; PrintText draws only then.
    bool textBound_ = false;
};

// Lets RestoreDevice release and recreate the panel buffers around a reset.
void RegisterPanelBuffers(DeviceResources& resources, PanelEngine& panels);
