/*
 * Writes small BMP and .fnt files and puts a PanelEngine on a recording device, so that tests can
 * inspect vertices and device calls. The PanelTest constructor stores the screen size in Setup(),
 * builds the device for the same size and hands the engine a raw pointer to it. MakeFont turns the
 * file helpers' output into a font panel, and the vertex and call helpers read back what the
 * device recorded.
 */
#include "tests/gfx/panels_fixture.h"

#include "platform/image/image.h"

#include <cstring>

namespace gfx = platform::gfx;

void WriteTestBitmap(const std::string& name, uint32_t width, uint32_t height, uint32_t argb)
{
    gfx::ImageSurface image;
    image.width = width;
    image.height = height;
    // Widened before the multiplication, so the product is not computed in 32 bits.
    image.pixels.assign(static_cast<std::size_t>(width) * height, argb);
    ASSERT_TRUE(platform::image::SaveBmp(name, image, 24, nullptr));
}

FontMetrics TestFontMetrics()
{
    FontMetrics m;
    m.glyphHeight = 12;
    auto set = [&m](uint8_t c, int32_t left, int32_t right, int32_t top) {
        m.glyphLeft[c] = left;
        m.glyphRight[c] = right;
        m.glyphTop[c] = top;
    };
    set('a', 10, 17, 2);
    set('b', 20, 28, 2);
    set('r', 40, 45, 16);
    set(' ', 30, 30, 2);
    set(0xE8, 50, 59, 30); // windows-1250 c with caron
    return m;
}

void WriteTestFont(const std::string& name, const FontMetrics& metrics)
{
    WriteBinaryFile(name, FontFileBytes(metrics));
}

std::vector<SpriteVertex> VerticesOf(const gfx::VertexBuffer* buffer)
{
    std::span<const uint8_t> bytes = gfx::RecordingDevice::Contents(buffer);
    std::vector<SpriteVertex> out(bytes.size() / sizeof(SpriteVertex));
    // data() of an empty vector may be null, which memcpy must not be given even for zero bytes.
    if (!out.empty())
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(SpriteVertex));
    return out;
}

PanelTest::PanelTest(int32_t width, int32_t height)
{
    ::Setup().screenWidth = width;
    ::Setup().screenHeight = height;
    gfx::PresentParameters pp;
    pp.backBufferWidth = static_cast<uint32_t>(width);
    pp.backBufferHeight = static_cast<uint32_t>(height);
    pp.backBufferFormat = gfx::Format::X8R8G8B8;
    device = gfx::CreateRecordingDevice(pp);
    panels = std::make_unique<PanelEngine>(device.get(), width, height);
}

std::vector<SpriteVertex> PanelTest::PanelVertices()
{
    // Binds the panel buffer, so streamSource below is that buffer and not the text buffer; the
    // binding and the recorded calls remain afterwards.
    panels->BeginPanels();
    return VerticesOf(device->state().streamSource);
}

uint8_t PanelTest::MakeFont()
{
    WriteTestBitmap("font.bmp", 256, 256);
    WriteTestFont("font.fnt", TestFontMetrics());
    uint8_t id = panels->CreatePanel(0, 0, 256, 256, 0xFF9B9B9B);
    // EXPECT, because an ASSERT can only return from a void function.
    EXPECT_TRUE(panels->SetPanelTexture(id, "font.bmp", 0xFF000000, "font.fnt", false));
    return id;
}

std::vector<gfx::RecordedCall> PanelTest::CallsOf(gfx::CallKind kind) const
{
    std::vector<gfx::RecordedCall> out;
    for (const gfx::RecordedCall& c : device->calls())
        if (c.kind == kind)
            out.push_back(c);
    return out;
}

std::optional<gfx::RecordedCall> PanelTest::LastCall(gfx::CallKind kind) const
{
    const auto& calls = device->calls();
    // Searched from the end, so the newest call of the kind wins.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->kind == kind)
            return *it;
    return std::nullopt;
}
