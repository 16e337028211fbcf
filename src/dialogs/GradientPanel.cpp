// Painting of the gradient container; see GradientPanel.h.
#include "dialogs/GradientPanel.h"

#include <QLinearGradient>
#include <QPainter>

namespace qb {

void GradientPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, palette().color(QPalette::Light));
    g.setColorAt(1, palette().color(QPalette::Button));
    p.fillRect(rect(), g);
}

} // namespace qb
