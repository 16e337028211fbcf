// Drawings of the splash picture, the notice picture and the background tile.
#include "app/SplashPicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace qb {

namespace {

// Draws a rounded grid of five equal rows with one column line at a third of the width and the top
// row filled as a header; for a rect 100 high the rows are 20 high and lines fall at 20, 40, 60
// and 80 below the top.
void drawTableMark(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(QColor(255, 255, 255, 200), 2));
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawRoundedRect(r, 4, 4);
    const double rowH = r.height() / 5;
    for (int i = 1; i < 5; ++i) p.drawLine(QPointF(r.left(), r.top() + i * rowH), QPointF(r.right(), r.top() + i * rowH));
    p.drawLine(QPointF(r.left() + r.width() / 3, r.top()), QPointF(r.left() + r.width() / 3, r.bottom()));
    // The header fill is inset by one pixel so the outline stays visible around it.
    p.fillRect(QRectF(r.left() + 1, r.top() + 1, r.width() - 2, rowH - 1), QColor(255, 200, 80, 170));
}

} // namespace

QPixmap splashPicture()
{
    // Filled transparent first so the rounded corners of the background leave the corners
    // see-through.
    QPixmap pm(400, 200);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 400, 200);
    g.setColorAt(0, QColor(0x14, 0x3c, 0x78));
    g.setColorAt(1, QColor(0x2a, 0x8a, 0xc8));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 0, 400, 200), 14, 14);
    // The mark sits at the left; the name and subtitle start at x 150, right of it.
    drawTableMark(p, QRectF(24, 40, 110, 100));
    QFont f(QStringLiteral("Sans Serif"));
    f.setPixelSize(40);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(150, 40, 240, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillbrook"));
    f.setPixelSize(15);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRectF(152, 100, 240, 40), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Administrador de tablas"));
    return pm;
}

QPixmap noticePicture()
{
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x1e, 0x5a, 0xa0));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 0, 64, 64), 8, 8);
    // The same table mark as the splash picture, scaled to the small square.
    drawTableMark(p, QRectF(10, 12, 44, 40));
    return pm;
}

QPixmap desktopTilePicture()
{
    // No transparent fill is needed because the first fillRect covers the whole tile.
    QPixmap pm(48, 48);
    QPainter p(&pm);
    p.fillRect(pm.rect(), QColor(0x3a, 0x5f, 0x8c));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x4a, 0x71, 0xa0), 1));
    // Both centre lines run from edge to edge, so they join the lines of the neighbouring tiles.
    p.drawLine(0, 24, 48, 24);
    p.drawLine(24, 0, 24, 48);
    p.setBrush(QColor(0x46, 0x6c, 0x9a));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(24, 24), 5, 5);
    // The corner dots are centred on the corners and clipped to a quarter each; four tiles meeting
    // at a corner make one whole dot of radius 3.
    p.drawEllipse(QPointF(0, 0), 3, 3);
    p.drawEllipse(QPointF(48, 0), 3, 3);
    p.drawEllipse(QPointF(0, 48), 3, 3);
    p.drawEllipse(QPointF(48, 48), 3, 3);
    return pm;
}

} // namespace qb
