// The bitmap font metrics file: the reader on the bytes, then font.fnt set on a font panel beside
// font.bmp and every character code printed through it, as the menu and the HUD do.

#include "fuzz/fuzz_support.h"

#include "game/ui/font.h"
#include "game/ui/panel_engine.h"
#include "platform/gfx/recording_device.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::BeginInput();
    FontMetrics metrics;
    if (ParseFontFile(fuzz::Bytes(data, size), metrics) == FontFileError::None) {
        for (int code = 0; code < 256; ++code)
            if (metrics.glyphLeft[code] < 0 || metrics.glyphRight[code] > kFontAtlasSize ||
                metrics.Width(uint8_t(code)) < 0 || metrics.glyphTop[code] < 0 ||
                metrics.glyphTop[code] + metrics.glyphHeight > kFontAtlasSize)
                std::abort();
    }

    static bool atlasWritten = false;
    if (!atlasWritten) {
        fuzz::WriteSmallBmp("font.bmp", 16, 16); // the metrics do not depend on its size
        atlasWritten = true;
    }
    fuzz::WriteGameFile("font.fnt", fuzz::Bytes(data, size));
    platform::gfx::RecordingDevice* device = &fuzz::Device();
    PanelEngine panels(device, 640, 480);
    const uint8_t font = panels.CreatePanel(0, 0, 256, 256, 0xFFFFFFFF);
    panels.SetPanelTexture(font, "font.bmp", 0, "font.fnt", false);
    std::string all;
    for (int code = 1; code < 256; ++code)
        all.push_back(char(code));
    device->BeginScene();
    panels.BeginPanels();
    panels.BeginText(font, false, false);
    for (std::size_t start = 0; start < all.size(); start += 40)
        panels.PrintText(std::string_view(all).substr(start, 40), font, 10, 20, 255, 255, 255, 1.5f, 1.0f,
                         start % 80 == 0);
    panels.EndText(false);
    device->EndScene();
    return 0;
}
