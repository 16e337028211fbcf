// Drawing of user forms. Each kind of item has its routine; none throws, so an item that
// cannot be shown draws its error text or a crossed box and the items after it still draw.
#include "userforms/FormDrawing.h"
#include "printing/BarCode.h"
#include "printing/TextMetrics.h"
#include "ui/TColor.h"
#include "userforms/FieldItemText.h"
#include "userforms/FormPictures.h"

#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <cmath>
#include <optional>

namespace qb {

namespace {

// Paints a user form's items onto any QPainter, for the designer's page and for print jobs alike.
// DrawForm clears and dots the page on screen, then walks the items in list order. Each item's
// cells become a device rectangle, and the item goes to the routine for its kind: texts and fields
// through breakFormText and drawTextLines, bar codes through a small cache of encoded symbols,
// pictures through FormPictures. Text is measured at a 300-dpi reference with the shared
// TextMetrics and scaled to the device by kx and ky, so line breaks do not depend on the device.
const QString kBarCodeFont = QStringLiteral("< Bar Code >");
// Tenths of a millimetre in an inch, so kx * 254 turns pixels per tenth into pixels per inch.
constexpr double kTenthsPerInch = 254.0;

// Tells drawBarCode whether the painter draws on an image, a pixmap or a widget; a painter with no
// device counts as not raster.
bool isRasterDevice(const QPainter& p)
{
    const QPaintDevice* d = p.device();
    if (!d) return false;
    const int type = d->devType();
    return type == QInternal::Image || type == QInternal::Pixmap || type == QInternal::Widget;
}

// A font of the item sized for the device: pointSize points at ky * 254 pixels per inch.
QFont deviceFont(const QPainter& p, const PrintFont& font, double ky, bool screen)
{
    QFont f = font.font();
    // ky * 254 is the device's pixels per inch, so 10 points at ky = 2.3622 (600 dpi) gives 10 /
    // 72 * 600 = 83.3 pixels. The screen takes that, rounded, as a pixel size of at least 1 (83).
    // A printer gets it back in points through its logical dpi, 83.3 * 72 / 600 = 10, never below
    // 0.1.
    const double pixels = font.pointSize / 72.0 * ky * kTenthsPerInch;
    if (screen) f.setPixelSize(std::max(1, int(roundHalfEven(pixels))));
    else f.setPointSizeF(std::max(0.1, pixels * 72.0 / (p.device() ? p.device()->logicalDpiY() : 72)));
    return f;
}

// The symbols of the bar codes drawn lately, by data: a code that repeats over the
// records (a product's, a batch's) is encoded once.
const BarCodeSymbol& cachedBarCode(const QString& data)
{
    // Shared by all drawings in the process. Once 256 distinct data are held, the whole cache is
    // emptied rather than one entry, so it stays bounded; the caller uses the returned reference
    // at once.
    static QHash<QString, BarCodeSymbol> cache;
    if (const auto it = cache.constFind(data); it != cache.constEnd()) return *it;
    if (cache.size() >= 256) cache.clear();
    return *cache.insert(data, encodeBarCode(data));
}

void drawTextLines(QPainter& p, const QRectF& rect, const QStringList& lines, const PrintFont& font,
                   int alignment, const QColor& color, const FormDrawContext& c)
{
    // TextMetrics measures in 300-dpi reference pixels; kx * 254 / 300 turns them into device
    // pixels, e.g. 2.0 at kx = 2.3622.
    const double toDeviceX = c.kx * kTenthsPerInch / 300.0;
    const double toDeviceY = c.ky * kTenthsPerInch / 300.0;
    TextMetrics& m = TextMetrics::shared();
    const double lineHeight = m.height(font) * toDeviceY;
    const double ascent = m.ascent(font) * toDeviceY;
    p.save();
    // The clip keeps long words inside the item; lines whose top lies at or below the rect's
    // bottom are not drawn at all.
    p.setClipRect(rect, Qt::IntersectClip);
    p.setFont(deviceFont(p, font, c.ky, c.screen));
    p.setPen(color);
    double y = rect.top();
    for (const QString& line : lines) {
        if (y >= rect.bottom()) break;
        double x = rect.left();
        // Alignment 1 puts the line's right edge on the rect's right and 2 centres it, using the
        // scaled reference width, not the device font's own.
        if (alignment != 0) {  // a left-aligned line needs no measure
            const double width = m.width(font, line) * toDeviceX;
            x = alignment == 1 ? rect.right() - width : rect.left() + (rect.width() - width) / 2;
        }
        // drawText takes the baseline, so the reference ascent is added to the line's top.
        p.drawText(QPointF(x, y + ascent), line);
        y += lineHeight;
    }
    p.restore();
}

void drawTextItem(QPainter& p, const FormItem& item, const QRectF& rect, FieldItemText& fields,
                  const FormDrawContext& c)
{
    // Only a field goes through FieldItemText; a text item shows its content cell as written, both
    // trimmed.
    const bool field = cellInteger(item[cellKind]) == int(ikField);
    QString text = field ? fields.text(item, c.screen, c.showFieldNames) : item[cellContent];
    text = text.trimmed();
    PrintFont font;
    font.family = item[cellFont].trimmed();
    font.pointSize = drawingValue(item, cellPoints);
    const int style = drawingValue(item, cellStyle);
    font.bold = style & 1;
    font.italic = style & 2;
    font.underline = style & 4;
    const QColor color = colorFromTColor(TColor(quint32(drawingValue(item, cellColor))));
    int alignment = drawingValue(item, cellAlignment);
    // Out-of-range alignments fall back to left and point sizes outside 1..1000 to 10, so a
    // damaged cell still draws readable text.
    if (alignment < 0 || alignment > 2) alignment = 0;
    if (font.pointSize < 1 || font.pointSize > 1000) font.pointSize = 10;

    // The bar-code font name marks a bar-code item. In the designer with field names shown, the
    // name is written in Courier New instead; otherwise the text is encoded without BarCodeText's
    // "!" marks, so "AB 12" is encoded as "AB-12".
    if (font.family == kBarCodeFont) {
        if (c.screen && field && c.showFieldNames) {
            font.family = QStringLiteral("Courier New");
        } else {
            if (text.isEmpty()) return;
            const QString data = BarCodeText(text).mid(1).chopped(1);
            const BarCodeSymbol& symbol = cachedBarCode(data);
            if (symbol.ok) {
                PrintFont readable;
                readable.family = QStringLiteral("Courier New");
                // The readable line under the symbol is a third of the item's size, at least 6
                // points: 24 points gives 8.
                readable.pointSize = std::max(6, font.pointSize / 3);
                drawBarCode(p, rect, symbol, deviceFont(p, readable, c.ky, c.screen), isRasterDevice(p), color);
                return;
            }
            // The size was meant for the symbol: the message takes a text size.
            text = QStringLiteral("ERR_BARCODE:%1").arg(text);
            font.family = QStringLiteral("Courier New");
            font.pointSize = std::min(font.pointSize, 10);
        }
    }
    if (text.isEmpty()) return;
    const int widthTenths = drawingValue(item, cellWidth);
    // The width cell bounds the line breaking; the height only bounds what shows, through the clip
    // in drawTextLines.
    drawTextLines(p, rect, breakFormText(text, font, widthTenths), font, alignment, color, c);
}

void drawMissingPicture(QPainter& p, const QRectF& rect, const QString& name, const QString& reason,
                        const FormDrawContext& c)
{
    p.save();
    p.setClipRect(rect, Qt::IntersectClip);
    // The crossed box's pen is about two tenths of a millimetre, at least one pixel.
    p.setPen(QPen(Qt::gray, std::max(1.0, roundHalfEven(2 * c.kx))));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect);
    p.drawLine(rect.topLeft(), rect.bottomRight());
    p.drawLine(rect.topRight(), rect.bottomLeft());
    PrintFont font;
    font.family = QStringLiteral("Arial");
    font.pointSize = 7;
    // Only the file name is shown, cut at the last backslash or slash, then the reason.
    const QString text = name.section(QLatin1Char('\\'), -1).section(QLatin1Char('/'), -1) + QLatin1Char(' ') + reason;
    // Restored before the message, as drawTextLines sets its own clip, font and pen.
    p.restore();
    const double inset = 2 * c.kx;
    // The message is inset by two tenths of a millimetre, centred (alignment 2), and broken to the
    // inset width converted back to tenths by dividing by kx.
    drawTextLines(p, rect.adjusted(inset, inset, -inset, -inset),
                  breakFormText(text, font, std::max(1, int((rect.width() - 2 * inset) / c.kx))), font, 2,
                  Qt::darkGray, c);
}

void drawImageItem(QPainter& p, const FormItem& item, const QRectF& rect, FormPictures& pictures,
                   const FormDrawContext& c)
{
    // Cell 1 holds the stored path; drawImage scales the picture to fill the whole rect.
    const FormPictures::Result r = pictures.picture(item[cellContent]);
    if (r.image) p.drawImage(rect, *r.image);
    else drawMissingPicture(p, rect, item[cellContent], r.reason, c);
}

void drawShapeItem(QPainter& p, const FormItem& item, const QRectF& rect, const FormDrawContext& c)
{
    // For shapes the points cell is the outline width in tenths of a millimetre (default 1),
    // rounded to pixels and at least 1.
    const double penWidth = std::max(1.0, roundHalfEven(drawingValue(item, cellPoints) * c.kx));
    const int fill = drawingValue(item, cellColor);
    p.save();
    p.setPen(QPen(Qt::black, penWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // Colour -1, the shape default, leaves the shape unfilled.
    p.setBrush(fill == -1 ? QBrush(Qt::NoBrush) : QBrush(colorFromTColor(TColor(quint32(fill)))));
    // The outline lies inside the item's rectangle, so a thick line never leaves it.
    const double half = penWidth / 2;
    const QRectF inner = rect.adjusted(half, half, -half, -half);
    switch (drawingValue(item, cellStyle)) {
    case 1:
        // Corner radius is half of round(12 * k): at kx = 2.3622, round(28.35) / 2 = 14 pixels.
        p.drawRoundedRect(inner, roundHalfEven(12 * c.kx) / 2, roundHalfEven(12 * c.ky) / 2, Qt::AbsoluteSize);
        break;
    case 2: p.drawEllipse(inner); break;
    case 3:
        // A line runs along the full rect's diagonal, not the inset one, with flat caps so it ends
        // at the corners; styles other than 1 to 3 draw a plain rectangle.
        p.setPen(QPen(Qt::black, penWidth, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(rect.topLeft(), rect.bottomRight());
        break;
    default: p.drawRect(inner); break;
    }
    p.restore();
}

} // namespace

QString BarCodeText(const QString& text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(' '), QLatin1Char('-'));
    return QLatin1Char('!') + t + QLatin1Char('!');
}

QStringList breakFormText(const QString& text, const PrintFont& font, int widthTenths)
{
    TextMetrics& m = TextMetrics::shared();
    // Widths are compared in 300-dpi reference pixels: 254 tenths (one inch) gives 300.
    const int width = int(roundHalfEven(widthTenths * 300.0 / kTenthsPerInch));
    QStringList lines;
    QString normalized = text;
    // CRLF and lone CR both start a new paragraph; an empty paragraph gives an empty line, so
    // blank lines are kept.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& paragraph : normalized.split(QLatin1Char('\n'))) {
        // Empty parts are skipped, so runs of blanks collapse and leading or trailing blanks
        // vanish.
        const QStringList words = paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A paragraph that fits whole is one line: each shorter candidate below would fit
        // too, so one measure stands for all of them (most values are short).
        if (words.size() > 1) {
            const QString whole = words.join(QLatin1Char(' '));
            if (m.width(font, whole) <= width) {
                lines << whole;
                continue;
            }
        }
        QString line;
        for (const QString& word : words) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            // The first word of a line is always taken, even when too wide, so the loop always
            // moves on.
            if (line.isEmpty() || m.width(font, candidate) <= width) {
                line = candidate;
            } else {
                lines << line;
                line = word;
            }
        }
        // The open line is kept; a paragraph with no words gives an empty line here.
        lines << line;
    }
    return lines;
}

void DrawForm(QPainter& p, const UserForm& form, const FormDrawContext& c)
{
    // Nothing is drawn, not even the page, without a page or with a non-positive scale.
    if (!form.hasPage() || c.kx <= 0 || c.ky <= 0) return;
    p.save();
    if (c.screen) {
        const QRectF page(c.offset, QSizeF(roundHalfEven(form.width() * 10 * c.kx),
                                           roundHalfEven(form.height() * 10 * c.ky)));
        // Cleared with a rectangle in the default pen and brush: the page's edge shows.
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(Qt::white);
        // Shrunk by a pixel so the right and bottom edges fall inside the page.
        p.drawRect(page.adjusted(0, 0, -1, -1));
        if (c.showGrid) {
            // Dots stand at multiples of the step strictly inside the page; a step that rounds
            // below one pixel shows no grid.
            const double stepX = roundHalfEven(c.kx * 10 * form.gridX());
            const double stepY = roundHalfEven(c.kx * 10 * form.gridY());
            if (stepX >= 1 && stepY >= 1) {
                p.setPen(QPen(QColor(255, 0, 0), 1));
                for (double x = stepX; x < page.width(); x += stepX)
                    for (double y = stepY; y < page.height(); y += stepY)
                        p.drawPoint(QPointF(page.left() + x, page.top() + y));
            }
        }
    }
    p.setBackgroundMode(Qt::TransparentMode);
    std::optional<FieldItemText> ownFields;
    FieldItemText* fields = c.fields;
    // Without a caller's evaluator or picture store, one lives in the optional for this call only,
    // so the next drawing parses and loads again.
    if (!fields) fields = &ownFields.emplace(c.dataSet, form.variables());
    std::optional<FormPictures> ownPictures;
    FormPictures* pictures = c.pictures;
    if (!pictures) pictures = &ownPictures.emplace(c.formFolder);

    for (const FormItem& item : form.items()) {
        const QRectF rect = deviceRect(item, c.kx, c.ky, c.offset);
        // Pen and brush are reset per item, so one routine's leftovers never reach the next.
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        if (c.screen && c.showItemAreas) {
            p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1));
            p.drawRect(rect);
            p.setPen(QPen(Qt::black, 1));
        }
        const int kind = cellInteger(item[cellKind]).value_or(0);
        // An empty or negative area skips the item, except a shape, whose line may have no width
        // or height; an unreadable kind counts as 0 and draws nothing.
        if ((rect.width() <= 0 || rect.height() <= 0) && kind != ikShape) continue;
        switch (kind) {
        case ikField:
        case ikText: drawTextItem(p, item, rect, *fields, c); break;
        case ikImage: drawImageItem(p, item, rect, *pictures, c); break;
        case ikShape: drawShapeItem(p, item, rect, c); break;
        default: break;  // table items need a detail table; other kinds draw nothing
        }
    }
    p.restore();
}

} // namespace qb
