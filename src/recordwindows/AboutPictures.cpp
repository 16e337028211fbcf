// Drawing of the about box's logo and animation frames with QPainter.
#include "recordwindows/AboutPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace qb {

namespace {

const QColor kCover(0x2f, 0x5d, 0x8a);
const QColor kPage(0xfb, 0xf6, 0xe6);
const QColor kInk(0x33, 0x33, 0x33);

// A book seen from its spine at `spine` (bottom centre) with covers `open` (0 closed, 1 flat)
// and half-width `half`.
void drawBook(QPainter& p, QPointF spine, qreal half, qreal open, qreal height)
{
    // The cover angle runs from 80 degrees above the horizontal when closed to 10 degrees when
    // flat; the logo's 0.85 gives 20.5 degrees.
    const qreal angle = qDegreesToRadians(80.0 - 70.0 * open);   // from the horizontal
    const qreal dx = half * qCos(angle), dy = half * qSin(angle);
    // The two covers are mirrored left and right. Each is a parallelogram that runs from the spine
    // out to the cover edge and rises by height.
    for (int side : {-1, 1}) {
        QPainterPath cover;
        cover.moveTo(spine);
        cover.lineTo(spine + QPointF(side * dx, -dy));
        cover.lineTo(spine + QPointF(side * dx, -dy - height));
        cover.lineTo(spine + QPointF(0, -height));
        cover.closeSubpath();
        p.setPen(QPen(kInk, 1));
        // Past 0.15 open, the covers are filled as pages and get three ruled lines at a quarter,
        // half and three quarters of the height, each running from 15% to 85% of the way out along
        // the cover.
        p.setBrush(open > 0.15 ? kPage : kCover);
        p.drawPath(cover);
        if (open > 0.15) {
            p.setPen(QPen(QColor(0x99, 0x99, 0x99), 1));
            for (int l = 1; l <= 3; ++l) {
                const qreal t = l / 4.0;
                p.drawLine(spine + QPointF(side * dx * 0.15, -height * t - dy * 0.15),
                           spine + QPointF(side * dx * 0.85, -height * t - dy * 0.85));
            }
        }
    }
    // The spine is drawn last so it lies over both covers.
    p.setPen(QPen(kCover.darker(130), 2));
    p.drawLine(spine, spine + QPointF(0, -height));
}

} // namespace

QPixmap AboutLogo(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The logo's book sits near the bottom and is nearly open, with half-width and height each 42%
    // of the size.
    drawBook(p, QPointF(size * 0.5, size * 0.88), size * 0.42, 0.85, size * 0.42);
    // The quill: a curved vane with its shaft, tip down on the right page.
    QPainterPath vane;
    const QPointF tip(size * 0.62, size * 0.62);
    const QPointF top(size * 0.88, size * 0.08);
    vane.moveTo(tip);
    vane.cubicTo(QPointF(size * 0.62, size * 0.35), QPointF(size * 0.72, size * 0.15), top);
    vane.cubicTo(QPointF(size * 0.92, size * 0.25), QPointF(size * 0.80, size * 0.45), tip);
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(0xd9, 0x8c, 0x2b));
    p.drawPath(vane);
    p.setPen(QPen(kInk, 1.5));
    p.drawLine(tip, QPointF(size * 0.86, size * 0.12));
    return pm;
}

QPixmap AboutFramesStrip()
{
    // The frames lie side by side in one strip, so frame k starts at k times kAboutFrameWidth.
    QPixmap pm(kAboutFrameWidth * kAboutFrames, kAboutFrameHeight);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    for (int k = 0; k < kAboutFrames; ++k) {
        const qreal x = k * kAboutFrameWidth + kAboutFrameWidth / 2.0;
        // Frame k opens the book by k/(kAboutFrames-1), from closed in the first frame to flat in
        // the last, with the spine 8 pixels above the bottom.
        drawBook(p, QPointF(x, kAboutFrameHeight - 8), 32, k / qreal(kAboutFrames - 1), 26);
    }
    return pm;
}

} // namespace qb
