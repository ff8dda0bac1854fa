/*
 * Paints the demo's 2D pictures from plain shapes, with coordinates and colours fixed in the code,
 * and returns each as a fresh Canvas; nothing is read or saved here. The shop pictures all start
 * from ShopTile, which lays down background and border, and ShopPicture picks one by index. Later
 * shapes cover earlier ones, while Glow adds light to what is already there, so the order of calls
 * within a picture matters.
 */
#include "tools/pictures/menu_pictures.h"

#include <cmath>
#include <string>

namespace {

constexpr Colour kBlack{0, 0, 0};
constexpr Colour kWhite{255, 255, 255};

// The shop pictures share one frame: a dark tile with a coloured border.
Canvas ShopTile(Colour accent)
{
    Canvas c(128, 120);
    c.VerticalGradient({34, 38, 48}, {14, 16, 22});
    c.FillRect(0, 0, 128, 4, accent);
    c.FillRect(0, 116, 128, 120, accent);
    c.FillRect(0, 0, 4, 120, accent);
    c.FillRect(124, 0, 128, 120, accent);
    return c;
}

void CentredText(Canvas& c, int y, const std::string& text, int scale, Colour colour)
{
    c.Text((c.width() - Canvas::TextWidth(text, scale)) / 2, y, text, scale, colour);
}

Canvas HealthPicture(const std::string& amount)
{
    Canvas c = ShopTile({200, 40, 40});
    c.FillCircle(64, 48, 34, {235, 235, 235});
    c.FillRect(56, 26, 72, 70, {210, 20, 20});
    c.FillRect(42, 40, 86, 56, {210, 20, 20});
    CentredText(c, 92, amount, 3, kWhite);
    return c;
}

Canvas Flamethrower()
{
    Canvas c = ShopTile({230, 120, 20});
    c.FillRect(14, 52, 40, 96, {160, 40, 30}); // tank
    c.FillCircle(27, 52, 13, {160, 40, 30});
    c.FillRect(40, 66, 84, 76, {90, 90, 96});  // pipe
    c.FillRect(54, 76, 62, 92, {70, 70, 76});  // grip
    c.Glow(100, 70, 30, {255, 150, 30}, 1.2f); // flame
    c.Glow(96, 70, 16, {255, 240, 120}, 1.5f);
    return c;
}

Canvas MachineGun()
{
    Canvas c = ShopTile({90, 160, 230});
    c.FillRect(20, 50, 96, 64, {80, 84, 92});  // body
    c.FillRect(96, 54, 118, 59, {60, 62, 68}); // barrel
    c.FillRect(20, 56, 32, 80, {110, 80, 50}); // stock
    c.FillRect(54, 64, 64, 96, {50, 52, 58});  // magazine
    c.FillRect(70, 64, 78, 80, {60, 62, 68});  // grip
    return c;
}

Canvas Shotgun()
{
    Canvas c = ShopTile({180, 140, 90});
    c.FillRect(40, 54, 120, 60, {70, 72, 80}); // two barrels
    c.FillRect(40, 61, 120, 67, {70, 72, 80});
    c.FillPolygon({8, 60, 40, 52, 44, 70, 14, 86}, {130, 84, 44}); // wooden stock
    c.FillRect(60, 68, 84, 74, {120, 78, 40});                     // fore-end
    return c;
}

Canvas RocketLauncher()
{
    Canvas c = ShopTile({120, 200, 90});
    c.FillRect(12, 52, 104, 72, {70, 96, 60}); // tube
    c.FillPolygon({104, 48, 120, 56, 120, 68, 104, 76}, {70, 96, 60});
    c.FillRect(44, 72, 54, 92, {50, 60, 45});              // grip
    // The point at x 0 is drawn after the tile's frame and so covers part of its left border.
    c.FillPolygon({0, 62, 14, 54, 14, 70}, {220, 60, 40}); // rocket tip at the back
    c.FillRect(60, 44, 72, 52, {40, 44, 40});              // sight
    return c;
}

Canvas SpeedBoots()
{
    Canvas c = ShopTile({240, 220, 60});
    c.FillPolygon({40, 28, 66, 28, 66, 74, 100, 80, 104, 92, 40, 92}, {200, 60, 40});
    c.FillRect(40, 92, 106, 98, {40, 40, 40}); // sole
    for (int i = 0; i < 3; ++i)                // motion lines
        c.ThickLine(8, 44.0f + 16 * i, 32, 44.0f + 16 * i, 4, {240, 220, 60});
    return c;
}

Canvas ArmourVest()
{
    Canvas c = ShopTile({150, 150, 170});
    c.FillPolygon({30, 24, 50, 24, 64, 40, 78, 24, 98, 24, 104, 100, 24, 100}, {70, 90, 70});
    c.FillRect(36, 60, 92, 68, {50, 66, 50});
    c.FillRect(36, 78, 92, 86, {50, 66, 50});
    return c;
}

Canvas DoubleDamage()
{
    Canvas c = ShopTile({230, 60, 200});
    for (int i = 0; i < 2; ++i) {
        // The two rounds start at x 40 and 70 and are 18 wide, so together they span 40 to 88 and
        // sit centred in the 128-pixel tile.
        float x = 40.0f + 30 * i;
        c.FillRect(int(x), 40, int(x) + 18, 80, {200, 160, 60});       // case
        c.FillPolygon({x, 40, x + 9, 22, x + 18, 40}, {190, 110, 60}); // tip
    }
    CentredText(c, 92, "2x", 3, kWhite);
    return c;
}

Canvas StartButton()
{
    Canvas c = ShopTile({60, 220, 90});
    c.FillCircle(64, 50, 34, {40, 170, 70});
    c.FillPolygon({52, 30, 52, 70, 84, 50}, kWhite);
    CentredText(c, 94, "START", 3, kWhite);
    return c;
}

} // namespace

std::pair<Canvas, Canvas> MenuBackground()
{
    // Drawn as one picture and cut at x 512 only at the end, so that shapes crossing the cut, such
    // as the haze from x 500 to 1020, continue from one half into the other.
    Canvas whole(1024, 768);
    whole.VerticalGradient({18, 26, 44}, {4, 6, 12});
    // A floor grid receding to the horizon.
    const Colour line{30, 70, 110};
    // The lines fan out from one vanishing point, (512, 470). From 5 steps out they end beyond the
    // canvas, at x -38 and 1062 for i = -5 and 5, so they leave through the sides.
    for (int i = -12; i <= 12; ++i)
        whole.ThickLine(512, 470, 512 + i * 110.0f, 768, 2, line);
    for (int k = 0; k < 9; ++k) {
        // Squaring k / 8 crowds the rows near the horizon: k = 0, 4 and 8 give y 470, 544.5 and
        // 768.
        float y = 470 + 298 * std::pow(k / 8.0f, 2.0f);
        whole.ThickLine(0, y, 1024, y, 1.5f, line);
    }
    // Towers on the skyline.
    for (int i = 0; i < 14; ++i) {
        // The remainder makes the heights look irregular yet repeatable: i = 0, 1 and 3 give 60,
        // 113 and 69, and no tower can exceed 209.
        int x = 40 + i * 72, h = 60 + (i * 53) % 150;
        whole.FillRect(x, 470 - h, x + 44, 470, {10, 14, 24});
        // One window for each full 24 pixels of height, but set 22 apart and alternating between
        // two columns, so the last one ends above the foot: 40 pixels down on a tower of 60.
        for (int w = 0; w < h / 24; ++w)
            whole.FillRect(x + 8 + (w % 2) * 18, 470 - h + 10 + w * 22, x + 18 + (w % 2) * 18, 470 - h + 18 + w * 22,
                           {120, 110, 60});
    }
    whole.Glow(760, 300, 260, {40, 60, 110}, 2.0f); // haze on the right
    whole.Glow(250, 180, 120, {90, 50, 20}, 2.2f);  // a distant fire
    return {whole.Crop(0, 0, 512, 768), whole.Crop(512, 0, 512, 768)};
}

Canvas Crosshair()
{
    Canvas c(16, 21, kBlack);
    const Colour green{120, 255, 120};
    c.FillRect(7, 1, 9, 7, green);   // up
    c.FillRect(7, 14, 9, 20, green); // down
    c.FillRect(1, 10, 6, 11, green); // left
    c.FillRect(10, 10, 15, 11, green);
    c.Put(7, 10, kWhite);
    c.Put(8, 10, kWhite);
    return c;
}

Canvas StatusPanel()
{
    Canvas c(256, 46);
    c.VerticalGradient({70, 78, 96}, {24, 28, 38});
    c.FillRect(0, 0, 256, 2, {150, 160, 190});
    c.FillRect(0, 0, 2, 46, {150, 160, 190});
    c.FillRect(254, 0, 256, 46, {10, 12, 16});
    c.FillRect(8, 8, 248, 38, {16, 18, 26});
    // Inset by 2 pixels from the rectangle before, which stays visible as a dark rim.
    c.FillRect(10, 10, 246, 36, {28, 32, 44});
    return c;
}

Canvas Flare(int type)
{
    Canvas c(64, 64, kBlack);
    // Any type other than 2 gets the warm tint.
    Colour tint = type == 2 ? Colour{80, 140, 255} : Colour{255, 190, 90};
    // Radius 31 about 32 ends at 1 and 63, so this corona fades out inside the 64-pixel sprite.
    c.Glow(32, 32, 31, tint, 2.2f);
    c.Glow(32, 32, 10, {200, 200, 200}, 1.6f);
    // Four faint rays.
    for (int i = 0; i < 64; ++i) {
        // Falls from 0.98 beside the centre to 0.016 at i = 0 and 63 and is never negative, so the
        // casts to uint8_t below stay in range.
        float k = 1.0f - std::fabs(i - 31.5f) / 32.0f;
        Colour ray{uint8_t(tint.r * k * 0.5f), uint8_t(tint.g * k * 0.5f), uint8_t(tint.b * k * 0.5f)};
        c.Glow(float(i), 32, 1.5f, ray, 1.0f);
        c.Glow(32, float(i), 1.5f, ray, 1.0f);
    }
    return c;
}

Canvas ShopPicture(int j)
{
    switch (j) {
    case 0: return HealthPicture("+10");
    case 1: return HealthPicture("+20");
    case 2: return Flamethrower();
    case 3: return MachineGun();
    case 4: return Shotgun();
    case 5: return RocketLauncher();
    case 6: return HealthPicture("+30");
    case 7: return HealthPicture("+40");
    case 8: return SpeedBoots();
    case 9: return ArmourVest();
    case 10: return DoubleDamage();
    // Entry 11, and also any index outside 0 to 11.
    default: return StartButton();
    }
}

Canvas DrawnLevelPicture(int level)
{
    // 256 / 176 is 1.4545, the proportion RenderLevelSnapshot cuts its frame to, so the drawn
    // picture can take the place of a rendered one.
    Canvas c(256, 176);
    c.VerticalGradient({40, 44, 56}, {16, 16, 20});
    // A corridor in perspective with a light at its end.
    c.FillPolygon({0, 0, 256, 0, 168, 60, 88, 60}, {54, 58, 70});       // ceiling
    c.FillPolygon({0, 176, 256, 176, 168, 116, 88, 116}, {70, 64, 56}); // floor
    c.FillPolygon({0, 0, 88, 60, 88, 116, 0, 176}, {90, 70, 60});       // left wall
    c.FillPolygon({256, 0, 168, 60, 168, 116, 256, 176}, {80, 64, 56}); // right wall
    c.FillRect(88, 60, 168, 116, {20, 22, 30});
    // Radius 50 reaches past the end wall, which extends only 40 by 28 from this centre, so some
    // light also falls on the corridor around it.
    c.Glow(128, 88, 50, {200, 170, 110}, 2.0f);
    c.Text(10, 10, "LEVEL " + std::to_string(level), 3, {255, 255, 255});
    return c;
}
