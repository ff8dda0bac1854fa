/*
 * Paints the logo from back to front on each paint event: sky, far hill, near hill, blossoms,
 * lettering and finally the border. The shapes follow from the widget's rectangle and fixed
 * formulas with no random part, so repainting at the same size gives the same picture.
 */
#include "setup/logo_widget.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

void DrawSky(QPainter& p, const QRectF& r)
{
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0.0, QColor(24, 28, 58));
    sky.setColorAt(0.55, QColor(92, 52, 104));
    sky.setColorAt(1.0, QColor(214, 128, 96));
    QPainterPath frame;
    frame.addRoundedRect(r, 4, 4);
    p.fillPath(frame, sky);
    // The clip stays on the painter after the return. The hills reach into the square corners of
    // the rectangle and would otherwise paint over the rounded ones.
    p.setClipPath(frame);
}

// A rolling hill line across the whole width; `phase` and `height` vary the two layers.
QPainterPath Hill(const QRectF& r, double base, double height, double phase)
{
    QPainterPath hill;
    hill.moveTo(r.left(), r.bottom());
    const int steps = 24;
    for (int i = 0; i <= steps; ++i) {
        double t = static_cast<double>(i) / steps;
        // The two weights add up to 1, so the wave stays between -1 and 1 and the hill line within
        // `height` pixels of `base`.
        double wave = std::sin((t * 2.6 + phase) * 3.14159265) * 0.6 + std::sin((t * 5.3 + phase) * 3.14159265) * 0.4;
        hill.lineTo(r.left() + t * r.width(), r.top() + base - wave * height);
    }
    hill.lineTo(r.right(), r.bottom());
    hill.closeSubpath();
    return hill;
}

// Heather blossoms: small dots along the near hill, spaced by a fixed pattern.
void DrawHeather(QPainter& p, const QRectF& r)
{
    p.setPen(Qt::NoPen);
    const QColor colours[] = {QColor(200, 110, 190), QColor(160, 80, 170), QColor(230, 150, 210)};
    // One blossom for every 5 pixels: a rectangle 143 wide gets 28.
    int n = static_cast<int>(r.width() / 5);
    for (int i = 0; i < n; ++i) {
        // The remainders shift a dot by 0 to 2 pixels across and 0 to 6 up, which hides the even
        // spacing; dot 1 lands 9 from the left and 10 above the bottom.
        double x = r.left() + 3 + i * 5 + (i * 7 % 3);
        double y = r.bottom() - 4 - (i * 13 % 7);
        p.setBrush(colours[i % 3]);
        p.drawEllipse(QPointF(x, y), 1.3, 1.3);
    }
}

void DrawName(QPainter& p, const QRectF& r)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(22);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    p.setFont(font);
    // Taking 2 off the top and 14 off the bottom moves the centre of the text up by 6 pixels.
    QRectF text = r.adjusted(0, 2, 0, -14);
    p.setPen(QColor(20, 12, 30, 170));
    p.drawText(text.translated(1.5, 1.5), Qt::AlignCenter, QStringLiteral("BREZAL"));
    p.setPen(QColor(255, 238, 214));
    p.drawText(text, Qt::AlignCenter, QStringLiteral("BREZAL"));
}

} // namespace

LogoWidget::LogoWidget(QWidget* parent) : QWidget(parent) {}

void LogoWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inward, the border's one-pixel pen covers whole pixels and stays inside the
    // widget.
    QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    DrawSky(p, r);
    p.fillPath(Hill(r, r.height() * 0.78, 5, 0.2), QColor(58, 34, 72));
    p.fillPath(Hill(r, r.height() * 0.9, 3, 1.1), QColor(34, 22, 40));
    DrawHeather(p, r);
    DrawName(p, r);
    // The border runs along the edge of the clip, which would cut off the outer half of its line.
    p.setClipping(false);
    p.setPen(QPen(QColor(12, 10, 24), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, 4, 4);
}
