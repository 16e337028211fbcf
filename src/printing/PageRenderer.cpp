// Painting of page primitives: one scale for the whole page, fonts switched only when an
// item's font differs from the previous one, clipping only for items that carry a clip.
#include "printing/PageRenderer.h"
#include "printing/PageSetup.h"
#include "printing/TextMetrics.h"

#include <QPainter>

namespace qb {

void renderPage(QPainter& p, const Page& page, qreal deviceDpi)
{
    p.save();
    const qreal scale = deviceDpi / PageSetup::UnitsPerInch;
    // Text is drawn unscaled (a scaled painter costs much more per piece on a PDF): positions
    // are scaled here and fonts sized so that the device's own resolution gives deviceDpi.
    const qreal fontDpi = p.device() ? p.device()->logicalDpiY() : deviceDpi;
    QList<QFont> fonts;
    QList<qreal> ascents;
    for (const PrintFont& f : page.fonts) {
        QFont font = f.font();
        font.setPointSizeF(f.pointSize * deviceDpi / fontDpi);
        fonts << font;
        ascents << TextMetrics::shared().ascent(f);
    }
    int currentFont = -1;
    QColor currentColor = Qt::black;
    p.setPen(currentColor);
    auto scaled = [scale](const QRect& r) {
        return QRectF(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale);
    };
    for (const PageItem& item : page.items) {
        if (const auto* t = std::get_if<TextItem>(&item)) {
            if (t->font < 0 || t->font >= fonts.size()) continue;
            if (t->font != currentFont) {
                p.setFont(fonts[t->font]);
                currentFont = t->font;
            }
            if (t->color != currentColor) {
                currentColor = t->color;
                p.setPen(currentColor);
            }
            const QPointF baseline(t->pos.x() * scale, (t->pos.y() + ascents[t->font]) * scale);
            const QString text = page.resolvedText(t->text);
            // A clip that the text stays well inside is left out (its reference width plus a
            // margin for the device's own): on a PDF each clip costs a saved state and a path,
            // and most texts of a listing sit inside their boxes.
            bool inside = false;
            if (!t->clip.isNull()) {
                TextMetrics& tm = TextMetrics::shared();
                const PrintFont& f = page.fonts[t->font];
                const QRect& c = t->clip;
                inside = t->pos.x() >= c.left() && t->pos.y() >= c.top() &&
                         t->pos.y() + tm.height(f) <= c.bottom() + 1 &&
                         t->pos.x() + tm.width(f, text) * 1.02 + 2 <= c.right() + 1;
            }
            if (t->clip.isNull() || inside) {
                p.drawText(baseline, text);
            } else {
                p.save();
                p.setClipRect(scaled(t->clip), Qt::IntersectClip);
                p.drawText(baseline, text);
                p.restore();
            }
            continue;
        }
        p.save();
        p.scale(scale, scale);
        if (const auto* l = std::get_if<LineItem>(&item)) {
            p.setPen(QPen(l->color, l->penWidth));
            p.drawLine(l->from, l->to);
        } else if (const auto* b = std::get_if<BoxItem>(&item)) {
            p.setPen(b->penWidth > 0 ? QPen(b->pen, b->penWidth) : QPen(Qt::NoPen));
            p.setBrush(b->fill.isValid() ? QBrush(b->fill) : QBrush(Qt::NoBrush));
            if (b->shape == BoxItem::Ellipse) p.drawEllipse(b->rect);
            else if (b->shape == BoxItem::RoundedRectangle) p.drawRoundedRect(b->rect, b->radius, b->radius);
            else p.drawRect(b->rect);
        } else if (const auto* i = std::get_if<ImageItem>(&item)) {
            p.drawImage(QRectF(i->rect), i->image);
        } else if (const auto* bars = std::get_if<BarsItem>(&item)) {
            for (const QRect& r : bars->bars) p.fillRect(r, bars->color);
        }
        p.restore();
    }
    p.restore();
}

} // namespace qb
