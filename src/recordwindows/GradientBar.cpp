// Painting of the horizontal gradient strip; see GradientBar.h.
#include "recordwindows/GradientBar.h"

#include <QLinearGradient>
#include <QPainter>

namespace qb {

void GradientBar::paintEvent(QPaintEvent* event)
{
    {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), 0);
        g.setColorAt(0, palette().color(QPalette::Light));
        g.setColorAt(1, palette().color(QPalette::Button).darker(115));
        p.fillRect(rect(), g);
    }
    QFrame::paintEvent(event);
}

} // namespace qb
