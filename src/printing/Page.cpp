// Page font table, lookups and the spool's stream form of pages.
#include "printing/Page.h"

#include <QIODevice>

namespace qb {

// Equal fonts share one table entry: the table is searched with PrintFont equality and the index
// of the match is returned; otherwise the font is appended. For example, with table [A, B],
// fontIndex(B) is 1 and fontIndex(C) appends C and returns 2.
int Page::fontIndex(const PrintFont& font)
{
    const qsizetype i = fonts.indexOf(font);
    if (i >= 0) return int(i);
    fonts.append(font);
    return int(fonts.size() - 1);
}

QString Page::resolvedText(const QString& text) const
{
    if (!text.contains(TotalPagesMark)) return text;
    QString out = text;
    return out.replace(TotalPagesMark, totalPages && *totalPages > 0 ? QString::number(*totalPages) : QStringLiteral("?"));
}

QStringList Page::texts() const
{
    QStringList out;
    // Only text items count; lines, boxes, images and bars are skipped.
    for (const PageItem& item : items)
        if (const auto* t = std::get_if<TextItem>(&item)) out << resolvedText(t->text);
    return out;
}

const TextItem* Page::findText(const QString& text) const
{
    for (const PageItem& item : items)
        if (const auto* t = std::get_if<TextItem>(&item); t && resolvedText(t->text) == text) return t;
    return nullptr;
}

namespace {

bool sameItem(const PageItem& a, const PageItem& b)
{
    // Items of different kinds are never equal. Because the variant indices match past this test,
    // std::get on `b` cannot throw. The last case is reached only for BarsItem.
    if (a.index() != b.index()) return false;
    if (const auto* t = std::get_if<TextItem>(&a)) {
        const auto& u = std::get<TextItem>(b);
        return t->pos == u.pos && t->text == u.text && t->font == u.font && t->clip == u.clip && t->color == u.color;
    }
    if (const auto* l = std::get_if<LineItem>(&a)) {
        const auto& m = std::get<LineItem>(b);
        return l->from == m.from && l->to == m.to && l->penWidth == m.penWidth && l->color == m.color;
    }
    if (const auto* x = std::get_if<BoxItem>(&a)) {
        const auto& y = std::get<BoxItem>(b);
        return x->shape == y.shape && x->rect == y.rect && x->penWidth == y.penWidth && x->pen == y.pen &&
               x->fill == y.fill && x->radius == y.radius;
    }
    if (const auto* i = std::get_if<ImageItem>(&a)) {
        const auto& j = std::get<ImageItem>(b);
        return i->rect == j.rect && i->image == j.image;
    }
    const auto& c = std::get<BarsItem>(a);
    const auto& d = std::get<BarsItem>(b);
    return c.bars == d.bars && c.color == d.color;
}

} // namespace

bool operator==(const Page& a, const Page& b)
{
    // Fonts and items are compared in order. The totalPages counter and the live count take no
    // part in equality.
    if (a.fonts != b.fonts || a.items.size() != b.items.size()) return false;
    for (size_t i = 0; i < a.items.size(); ++i)
        if (!sameItem(a.items[i], b.items[i])) return false;
    return true;
}

QDataStream& operator<<(QDataStream& out, const Page& page)
{
    // Stream layout: the font count, then each font; the item count as qint64; each item tagged by
    // its variant index; finally the total. operator>> reads exactly this order.
    out << qint32(page.fonts.size());
    for (const PrintFont& f : page.fonts)
        out << f.family << qint32(f.pointSize)
            << quint8(int(f.bold) | int(f.italic) << 1 | int(f.underline) << 2 | int(f.strikeOut) << 3);
    out << qint64(page.items.size());
    for (const PageItem& item : page.items) {
        // The tag is the alternative's position in PageItem (0 text, 1 line, 2 box, 3 image, 4
        // bars), which the reader's switch expects.
        out << quint8(item.index());
        if (const auto* t = std::get_if<TextItem>(&item)) {
            out << t->pos << t->text << qint32(t->font) << t->clip << t->color;
        } else if (const auto* l = std::get_if<LineItem>(&item)) {
            out << l->from << l->to << qint32(l->penWidth) << l->color;
        } else if (const auto* b = std::get_if<BoxItem>(&item)) {
            out << quint8(b->shape) << b->rect << qint32(b->penWidth) << b->pen << b->fill << qint32(b->radius);
        } else if (const auto* i = std::get_if<ImageItem>(&item)) {
            out << i->rect << i->image;
        } else {
            const auto& bars = std::get<BarsItem>(item);
            out << bars.bars << bars.color;
        }
    }
    // -1 marks a page without a counter. A counter still at 0 is written as 0, so the page reads
    // back with a counter of 0.
    out << qint32(page.totalPages ? *page.totalPages : -1);
    return out;
}

namespace {

// The bars of a bar code as QDataStream writes a QList<QRect> (a count, then the rects),
// read without trusting the count: Qt's own reader reserves the whole count first, so a
// damaged one would ask for gigabytes.
void readBars(QDataStream& in, QList<QRect>& bars)
{
    // The count is a quint32, matching QList's own stream form. Each rect takes 16 bytes (four
    // qint32), so on a random-access device a count of 1,000,000 needs 16,000,000 bytes left or
    // the stream is marked corrupt. Sequential devices skip the check and rely on the status test
    // in the loop.
    quint32 count = 0;
    in >> count;
    constexpr qint64 rectBytes = 16;
    const QIODevice* device = in.device();
    if (device && !device->isSequential() && qint64(count) * rectBytes > device->bytesAvailable()) {
        in.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    // Reserves at most 4096 up front; larger real counts grow as read.
    bars.reserve(qMin<qsizetype>(count, 4096));
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QRect r;
        in >> r;
        bars.append(r);
    }
}

} // namespace

QDataStream& operator>>(QDataStream& in, Page& page)
{
    // The page is reset first so nothing from its earlier contents survives the read.
    page = Page();
    qint32 fontCount = 0;
    in >> fontCount;
    // Each loop also stops as soon as the stream status leaves Ok.
    for (qint32 i = 0; i < fontCount && in.status() == QDataStream::Ok; ++i) {
        PrintFont f;
        qint32 size = 0;
        quint8 style = 0;
        in >> f.family >> size >> style;
        f.pointSize = size;
        f.bold = style & 1;
        f.italic = style & 2;
        f.underline = style & 4;
        f.strikeOut = style & 8;
        page.fonts.append(f);
    }
    qint64 count = 0;
    in >> count;
    page.items.reserve(size_t(qMax<qint64>(0, qMin<qint64>(count, 4096))));   // a damaged count reserves little
    for (qint64 n = 0; n < count && in.status() == QDataStream::Ok; ++n) {
        quint8 kind = 0;
        in >> kind;
        qint32 a = 0;
        switch (kind) {
        case 0: {
            TextItem t;
            in >> t.pos >> t.text >> a >> t.clip >> t.color;
            t.font = a;
            page.items.emplace_back(std::move(t));
            break;
        }
        case 1: {
            LineItem l;
            in >> l.from >> l.to >> a >> l.color;
            l.penWidth = a;
            page.items.emplace_back(l);
            break;
        }
        case 2: {
            BoxItem b;
            quint8 shape = 0;
            qint32 radius = 0;
            in >> shape >> b.rect >> a >> b.pen >> b.fill >> radius;
            // Any shape byte other than 1 or 2 reads as a plain rectangle.
            b.shape = shape == 1 ? BoxItem::Ellipse : shape == 2 ? BoxItem::RoundedRectangle : BoxItem::Rectangle;
            b.penWidth = a;
            b.radius = radius;
            page.items.emplace_back(b);
            break;
        }
        case 3: {
            ImageItem i;
            in >> i.rect >> i.image;
            page.items.emplace_back(std::move(i));
            break;
        }
        case 4: {
            BarsItem b;
            readBars(in, b.bars);
            in >> b.color;
            page.items.emplace_back(std::move(b));
            break;
        }
        default:
            // An unknown tag marks the stream corrupt, which ends the item loop.
            in.setStatus(QDataStream::ReadCorruptData);
        }
    }
    qint32 total = -1;
    in >> total;
    // Each page read back gets its own new counter; pages read separately do not share one. A
    // total of -1 leaves the pointer null.
    if (total >= 0) page.totalPages = std::make_shared<int>(total);
    return in;
}

} // namespace qb
