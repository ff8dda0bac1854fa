#pragma once
// A panel engine on a recording device in a fresh data folder, with small images and font files
// made in code.

#include "game/base/settings.h"
#include "game/ui/panel_engine.h"
#include "platform/gfx/recording_device.h"
#include "tests/gfx/panels_log_rows.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Writes a width x height BMP of one colour into the working directory.
void WriteTestBitmap(const std::string& name, uint32_t width, uint32_t height, uint32_t argb = 0xFFFFFFFF);

// Glyph metrics of the test font: 'a' 7 wide, 'b' 8, 'r' 5, space 0, glyphs 12 high.
FontMetrics TestFontMetrics();
void WriteTestFont(const std::string& name, const FontMetrics& metrics);

std::vector<SpriteVertex> VerticesOf(const platform::gfx::VertexBuffer* buffer);

class PanelTest : public ::testing::Test {
protected:
    PanelTest(int32_t width = 640, int32_t height = 480);

    // Vertices of the panel buffer (bound by BeginPanels).
    std::vector<SpriteVertex> PanelVertices();
    // A textured font panel made from font.bmp / font.fnt of TestFontMetrics().
    uint8_t MakeFont();
    std::vector<platform::gfx::RecordedCall> CallsOf(platform::gfx::CallKind kind) const;
    // A copy: later calls may move the recorded list.
    std::optional<platform::gfx::RecordedCall> LastCall(platform::gfx::CallKind kind) const;

    LoggedTest log;
    std::unique_ptr<platform::gfx::RecordingDevice> device;
    std::unique_ptr<PanelEngine> panels;
};
