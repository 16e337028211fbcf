// Painting one previewed page: a white paper image, rendered by the shared page renderer.
#include "printing/PreviewPageView.h"
#include "printing/PageRenderer.h"

#include <QPainter>
#include <QtMath>

namespace qb {

namespace {
constexpr int Desk = 12;  // grey border around the paper, in pixels
}

PreviewPageView::PreviewPageView(QWidget* parent) : QWidget(parent)
{
    // The grey Window colour is the desk around the paper; auto-fill has Qt paint it before
    // paintEvent.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(pal);
}

QImage PreviewPageView::paperImage(const Page& page, const PageSetup& setup, qreal pixelsPerInch)
{
    const qreal scale = pixelsPerInch / PageSetup::UnitsPerInch;
    // The image covers the whole paper, rounded up and at least 1 pixel. For example, A4 is
    // 2480×3508 units; at 96 pixels per inch, the scale is 0.32 and the image is 794×1123.
    QImage image(qMax(1, qCeil(setup.paper.width() * scale)), qMax(1, qCeil(setup.paper.height() * scale)),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // renderPage draws relative to the printable area's top-left, so the painter is moved by the
    // margins first.
    p.translate(setup.printable.left() * scale, setup.printable.top() * scale);
    renderPage(p, page, pixelsPerInch);
    return image;
}

void PreviewPageView::setPage(Page page, const PageSetup& setup, qreal pixelsPerInch)
{
    m_image = paperImage(page, setup, pixelsPerInch);
    // The widget is the image plus a desk border on each side.
    setFixedSize(m_image.width() + 2 * Desk, m_image.height() + 2 * Desk);
    update();
}

void PreviewPageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect paper(QPoint(Desk, Desk), m_image.size());
    // A dark rectangle, 4 pixels down and right and drawn before the paper, shows as a shadow at
    // its right and bottom.
    p.fillRect(paper.translated(4, 4), QColor(60, 60, 60));
    p.drawImage(paper.topLeft(), m_image);
}

} // namespace qb
