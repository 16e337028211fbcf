// Band layout: memos (lines wrapped to the width, aligned, clipped to the object, grown
// when stretched), shapes, pictures, check boxes and bar codes as floor primitives.
#include "reports/BandLayout.h"
#include "printing/BarCode.h"
#include "printing/TextMetrics.h"
#include "reports/ExprValues.h"

#include <cmath>

namespace qb::reports {

// Rounds to the nearest unit, so 25.4 mm always gives exactly PageSetup::UnitsPerInch units and
// very small lengths can round to zero.
int mmToUnits(double mm) { return int(std::lround(mm * PageSetup::UnitsPerInch / 25.4)); }

// Only family, size and style are copied; the font colour goes separately into each text item's
// color through colorOf.
PrintFont printFontOf(const ReportFont& f)
{
    PrintFont p;
    p.family = f.family;
    p.pointSize = f.pointSize;
    p.bold = f.bold;
    p.italic = f.italic;
    p.underline = f.underline;
    return p;
}

// kNoColor becomes an invalid QColor; any other value is read as ARGB by QColor::fromRgba.
QColor colorOf(ReportColor c) { return c == kNoColor ? QColor() : QColor::fromRgba(c); }

namespace {

// Left and right inner margin of memo text, half a millimetre; right-aligned lines keep it too,
// centred lines do not.
const int kPad = mmToUnits(0.5);

// Each coordinate is rounded on its own, so the right edge can land one unit away from a rounded x
// + width.
QRect unitsRect(const QRectF& mm)
{
    return QRect(mmToUnits(mm.x()), mmToUnits(mm.y()), mmToUnits(mm.width()), mmToUnits(mm.height()));
}

// Equal fonts share one entry, and TextItem::font stores the index into this list; a new font is
// appended and gets the last index.
int fontIndexIn(QList<PrintFont>& fonts, const PrintFont& f)
{
    const qsizetype i = fonts.indexOf(f);
    if (i >= 0) return int(i);
    fonts << f;
    return int(fonts.size() - 1);
}

// The fill goes in first with no pen, so the frame lines are drawn over it.
void addFrame(const ReportObject& o, const QRect& r, LaidOutBand& out)
{
    if (o.fill != kNoColor) {
        BoxItem fill;
        fill.rect = r;
        fill.penWidth = 0;
        fill.fill = colorOf(o.fill);
        out.items.emplace_back(fill);
    }
    if (!o.frame.any()) return;
    // A frame narrower than one unit after rounding is still drawn one unit wide.
    const int w = qMax(1, mmToUnits(o.frame.width));
    const QColor c = colorOf(o.frame.color);
    auto line = [&](QPoint a, QPoint b) { out.items.emplace_back(LineItem{a, b, w, c}); };
    // QRect::right() is left + width - 1, so the +1 puts the right and bottom lines on the outer
    // edge; a rect at x 10, width 100 gets its right line at 110.
    if (o.frame.top) line(r.topLeft(), QPoint(r.right() + 1, r.top()));
    if (o.frame.bottom) line(QPoint(r.left(), r.bottom() + 1), QPoint(r.right() + 1, r.bottom() + 1));
    if (o.frame.left) line(r.topLeft(), QPoint(r.left(), r.bottom() + 1));
    if (o.frame.right) line(QPoint(r.right() + 1, r.top()), QPoint(r.right() + 1, r.bottom() + 1));
}

} // namespace

// Text that fits is returned whole; otherwise words split at single spaces are packed greedily,
// each line as long as still fits `width`.
QStringList BandLayout::wrap(const QString& text, const PrintFont& font, int width) const
{
    TextMetrics& tm = TextMetrics::shared();
    QStringList out;
    if (tm.width(font, text) <= width) return {text};
    QString line;
    const QStringList words = text.split(u' ');
    for (int i = 0; i < words.size(); ++i) {
        const QString& word = words[i];
        const QString candidate = line.isEmpty() ? word : line + u' ' + word;
        if (tm.width(font, candidate) <= width || (line.isEmpty() && word.isEmpty())) {
            line = candidate;
            continue;
        }
        if (!line.isEmpty()) out << line;
        line = word;
        // A word wider than the memo is cut between characters.
        while (tm.width(font, line) > width && line.size() > 1) {
            // Starts one character short and shrinks until the prefix fits, but keeps at least one
            // character so each pass makes progress; the leftover tail stays in `line` and may
            // take the next words.
            int n = int(line.size()) - 1;
            while (n > 1 && tm.width(font, line.left(n)) > width) --n;
            out << line.left(n);
            line = line.mid(n);
        }
    }
    out << line;
    return out;
}

void BandLayout::layoutMemo(const CompiledObject& c, const QString& text, LaidOutBand& out, int& bottom)
{
    const ReportObject& o = *c.object;
    const PrintFont font = printFontOf(o.font);
    const int fontIndex = fontIndexIn(out.fonts, font);
    TextMetrics& tm = TextMetrics::shared();
    QRect r = unitsRect(o.rect);
    // At least 1 so a memo narrower than both pads still wraps against a positive width.
    const int inner = qMax(1, r.width() - 2 * kPad);
    QStringList lines;
    QString body = text;
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QString& paragraph : body.split(u'\n')) {
        // Paragraphs containing character 0xAC are never wrapped; below, their lines go to the
        // hook when one is set.
        if (o.wordWrap && !paragraph.contains(QChar(0xAC))) lines += wrap(paragraph, font, inner);
        else lines << paragraph;
    }
    while (!lines.isEmpty() && lines.last().isEmpty() && lines.size() > 1) lines.removeLast();
    const int lineHeight = tm.height(font);
    const int content = int(lines.size()) * lineHeight;
    // Stretching only grows the rect: 4 lines of 50 units in a 150-high memo make it 200 high;
    // fewer lines never shrink it.
    if (o.stretch && content > r.height()) r.setHeight(content);
    // The frame is added after stretching so it encloses the grown height.
    addFrame(o, r, out);
    int y = r.top();
    // Vertical alignment applies only when the text is shorter than the box; e.g. Middle with
    // height 300 and content 100 starts 100 units down. Overflowing text starts at the top and is
    // clipped to r.
    if (content < r.height()) {
        if (o.vAlign == VAlign::Middle) y += (r.height() - content) / 2;
        else if (o.vAlign == VAlign::Bottom) y += r.height() - content;
    }
    const QColor color = colorOf(o.font.color);
    for (const QString& line : lines) {
        if (line.contains(QChar(0xAC)) && m_hook) {
            std::vector<TextItem> pieces;
            // The hook lays out the pieces inside the padded line box; each piece then gets the
            // memo's font and colour, and the memo rect as clip when it set none.
            m_hook(line, font, QRect(r.left() + kPad, y, inner, lineHeight), o.rightToLeft, pieces);
            for (TextItem& t : pieces) {
                t.font = fontIndex;
                t.color = color;
                if (t.clip.isNull()) t.clip = r;
                out.items.emplace_back(std::move(t));
            }
        } else if (!line.isEmpty()) {
            TextItem t;
            int x = r.left() + kPad;
            HAlign align = o.hAlign;
            // Right-to-left turns only Left into Right; centred lines stay centred.
            if (o.rightToLeft && align == HAlign::Left) align = HAlign::Right;
            // Only right-aligned and centred lines need their width measured.
            if (align != HAlign::Left) {
                const bool marks = line.contains(Page::TotalPagesMark);
                // The page count is not known yet: room for three digits.
                const int width = tm.width(font, marks ? QString(line).replace(Page::TotalPagesMark, QStringLiteral("000")) : line);
                // A right-aligned line ends kPad before the right edge; a centred line uses the
                // whole width, e.g. left 0, width 600, text 200 gives x 200.
                if (align == HAlign::Right) x = r.right() + 1 - kPad - width;
                else x = r.left() + (r.width() - width) / 2;
            }
            t.pos = QPoint(x, y);
            t.text = line;
            t.font = fontIndex;
            t.clip = r;
            t.color = color;
            out.items.emplace_back(std::move(t));
        }
        // Empty lines emit nothing but still advance y, so blank lines keep their space.
        y += lineHeight;
    }
    // The band height is raised to the memo's bottom, which is how a stretched memo grows its
    // band.
    bottom = qMax(bottom, r.bottom() + 1);
}

LaidOutBand BandLayout::layout(const CompiledBand& band, BandEvaluator& ev)
{
    LaidOutBand out;
    // The band never comes out shorter than its designed height; only memos can raise it.
    int bottom = mmToUnits(band.band->height);
    for (const CompiledObject& c : band.objects) {
        if (!ev.beginObject(c)) continue;
        const ReportObject& o = *c.object;
        const QRect r = unitsRect(o.rect);
        // A line width of 0 means no pen for shapes; lines and check boxes still force at least
        // one unit.
        const int pen = o.lineWidth > 0 ? qMax(1, mmToUnits(o.lineWidth)) : 0;
        switch (o.kind) {
        case ObjectKind::Memo:
            layoutMemo(c, ev.memoText(c), out, bottom);
            break;
        case ObjectKind::Line:
            // Goes from the top-left to left + width, top + height, so a zero-height rect gives a
            // horizontal line and a zero-width rect a vertical one.
            out.items.emplace_back(LineItem{r.topLeft(), QPoint(r.left() + r.width(), r.top() + r.height()), qMax(1, pen),
                                            colorOf(o.frame.color)});
            break;
        case ObjectKind::Rectangle:
        case ObjectKind::RoundRect:
        case ObjectKind::Ellipse: {
            BoxItem b;
            b.shape = o.kind == ObjectKind::Ellipse ? BoxItem::Ellipse
                    : o.kind == ObjectKind::RoundRect ? BoxItem::RoundedRectangle : BoxItem::Rectangle;
            b.rect = r;
            b.penWidth = pen;
            b.pen = colorOf(o.frame.color);
            b.fill = colorOf(o.fill);
            b.radius = o.kind == ObjectKind::RoundRect ? mmToUnits(o.cornerRadius) : 0;
            out.items.emplace_back(b);
            break;
        }
        case ObjectKind::Picture: {
            QImage image;
            // A picture file takes precedence over the expression; a null value or bytes QImage
            // cannot decode leave the image null, and then only the fill and frame are drawn.
            if (!o.pictureFile.isEmpty()) {
                image = ev.pictureFile(o.pictureFile);
            } else {
                const QVariant v = ev.value(c);
                if (!values::isNull(v)) image = QImage::fromData(v.toByteArray());
            }
            addFrame(o, r, out);
            if (image.isNull()) break;
            QRect target = r;
            if (o.keepAspect) {
                // Fitted and centred: a 200×100 image in a 100×100 rect becomes 100×50 placed 25
                // units down.
                const QSize fitted = image.size().scaled(r.size(), Qt::KeepAspectRatio);
                target = QRect(QPoint(r.left() + (r.width() - fitted.width()) / 2, r.top() + (r.height() - fitted.height()) / 2), fitted);
            }
            out.items.emplace_back(ImageItem{target, image});
            break;
        }
        case ObjectKind::CheckBox: {
            const bool checked = values::toBool(ev.value(c));
            // The box is a square of the shorter side at the top-left; the cross is inset by a
            // fifth of the side, e.g. side 50 gives 10.
            const int side = qMin(r.width(), r.height());
            const QRect box(r.left(), r.top(), side, side);
            out.items.emplace_back(BoxItem{BoxItem::Rectangle, box, qMax(1, pen), colorOf(o.frame.color), colorOf(o.fill), 0});
            if (checked) {
                const int m = side / 5;
                out.items.emplace_back(LineItem{box.topLeft() + QPoint(m, m), box.bottomRight() - QPoint(m, m), qMax(2, pen * 2), colorOf(o.font.color)});
                out.items.emplace_back(LineItem{QPoint(box.right() - m, box.top() + m), QPoint(box.left() + m, box.bottom() - m), qMax(2, pen * 2), colorOf(o.font.color)});
            }
            break;
        }
        case ObjectKind::BarCode: {
            const QString data = values::toText(ev.value(c));
            // Empty data prints nothing, while data the encoder rejects aborts the run with an
            // ExprError.
            if (data.isEmpty()) break;
            const BarCodeSymbol symbol = encodeBarCode(data, o.barcodeType);
            if (!symbol.ok) throw ExprError(QStringLiteral("Código de barras no válido (%1): %2").arg(data, symbol.error));
            BarsItem bars;
            bars.color = colorOf(o.font.color);
            const double perModule = symbol.modules > 0 ? r.width() / symbol.modules : 0;
            for (const QRectF& bar : symbol.bars) {
                // Bars are in modules scaled to the object width; both edges of each bar are
                // rounded separately so neighbouring bars meet, and each bar is at least one unit
                // wide and as tall as the object.
                const int x0 = r.left() + int(std::lround(bar.x() * perModule));
                const int x1 = r.left() + int(std::lround((bar.x() + bar.width()) * perModule));
                bars.bars << QRect(x0, r.top(), qMax(1, x1 - x0), r.height());
            }
            out.items.emplace_back(std::move(bars));
            break;
        }
        }
    }
    out.height = bottom;
    return out;
}

namespace {

int itemTop(const PageItem& item)
{
    // The item's topmost y, which decides on which side of a cut it falls; an empty bar set counts
    // as 0 and stays with the first part.
    if (const auto* t = std::get_if<TextItem>(&item)) return t->pos.y();
    if (const auto* l = std::get_if<LineItem>(&item)) return qMin(l->from.y(), l->to.y());
    if (const auto* b = std::get_if<BoxItem>(&item)) return b->rect.top();
    if (const auto* i = std::get_if<ImageItem>(&item)) return i->rect.top();
    const auto& bars = std::get<BarsItem>(item);
    return bars.bars.isEmpty() ? 0 : bars.bars.first().top();
}

void shift(PageItem& item, int dx, int dy)
{
    const QPoint d(dx, dy);
    if (auto* t = std::get_if<TextItem>(&item)) {
        t->pos += d;
        // A null clip stays null so it still means no clipping after the move.
        if (!t->clip.isNull()) t->clip.translate(d);
    } else if (auto* l = std::get_if<LineItem>(&item)) {
        l->from += d;
        l->to += d;
    } else if (auto* b = std::get_if<BoxItem>(&item)) {
        b->rect.translate(d);
    } else if (auto* i = std::get_if<ImageItem>(&item)) {
        i->rect.translate(d);
    } else {
        for (QRect& r : std::get<BarsItem>(item).bars) r.translate(d);
    }
}

} // namespace

LaidOutBand BandLayout::cut(LaidOutBand& band, int room)
{
    // Cut above the first text line that would cross `room`.
    int at = room;
    for (const PageItem& item : band.items)
        if (const auto* t = std::get_if<TextItem>(&item)) {
            const int bottom = t->pos.y() + TextMetrics::shared().height(band.fonts[t->font]);
            // Each text line found crossing the cut lowers it to that line's top, so no line is
            // split between pages.
            if (t->pos.y() < at && bottom > at) at = t->pos.y();
        }
    // A cut at 0 would leave the first part empty and the band no shorter, so the cut falls back
    // to `room`.
    if (at <= 0) at = room;   // a line taller than the page goes where it is cut
    LaidOutBand rest;
    rest.fonts = band.fonts;
    std::vector<PageItem> keep;
    for (PageItem& item : band.items) {
        // A box crossing the cut is split in two: one from 100 to 299 cut at 200 keeps 100–199
        // here and gives 0–99 to the rest.
        if (auto* b = std::get_if<BoxItem>(&item); b && b->rect.top() < at && b->rect.bottom() + 1 > at) {
            BoxItem lower = *b;
            lower.rect.setTop(at);
            b->rect.setBottom(at - 1);
            PageItem moved = lower;
            shift(moved, 0, -at);
            rest.items.push_back(std::move(moved));
            keep.push_back(std::move(item));
            continue;
        }
        // A text clip crossing the cut is trimmed to the part where the text's top lies.
        if (auto* t = std::get_if<TextItem>(&item); t && !t->clip.isNull() && t->clip.top() < at && t->clip.bottom() + 1 > at) {
            if (t->pos.y() < at) t->clip.setBottom(at - 1);
            else t->clip.setTop(at);
        }
        // Everything else goes whole by its top: lines, images and bars crossing the cut are not
        // split and stay in the first part.
        if (itemTop(item) < at) {
            keep.push_back(std::move(item));
        } else {
            shift(item, 0, -at);
            rest.items.push_back(std::move(item));
        }
    }
    band.items = std::move(keep);
    // E.g. a 900-high band cut at 480 keeps 480 and returns a 420-high rest.
    rest.height = qMax(0, band.height - at);
    band.height = at;
    return rest;
}

void BandLayout::place(const LaidOutBand& band, Page& page, int y)
{
    // Band font indexes are mapped to the page's own font table; the band itself is left
    // unchanged.
    QList<int> fontMap;
    for (const PrintFont& f : band.fonts) fontMap << page.fontIndex(f);
    for (const PageItem& item : band.items) {
        PageItem copy = item;
        shift(copy, 0, y);
        if (auto* t = std::get_if<TextItem>(&copy)) t->font = fontMap.value(t->font);
        page.items.push_back(std::move(copy));
    }
}

} // namespace qb::reports
