// Writing pages to PDF, PNG, text, CSV and HTML files.
#include "printing/PageExport.h"
#include "printing/PageRenderer.h"
#include "printing/PrintError.h"
#include "printing/PreviewPageView.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextStream>
#include <algorithm>

namespace qb {

namespace {

// With 300 units per inch this is 25 units per text column.
constexpr int CharUnits = PageSetup::UnitsPerInch / 12;   // one column of the text export

PrintError writeError(const QString& fileName)
{
    return PrintError(QStringLiteral("No se puede escribir el archivo %1").arg(QDir::toNativeSeparators(fileName)));
}

void commit(QSaveFile& file)
{
    // QSaveFile::commit renames the temporary file over the target. Until then, and if it fails,
    // the old file stays as it was.
    if (!file.commit()) throw writeError(file.fileName());
}

struct PlacedText {
    int top, left, height;
    QString text;
};

// A text's height is taken from its font: size * UnitsPerInch / 72, so 10 pt gives 41 at 300 units
// per inch. A font index outside the table counts as 10 pt.
QList<QList<PlacedText>> pageLines(const Page& page)
{
    std::vector<PlacedText> texts;
    for (const PageItem& item : page.items) {
        const auto* t = std::get_if<TextItem>(&item);
        if (!t) continue;
        const int size = t->font >= 0 && t->font < page.fonts.size() ? page.fonts[t->font].pointSize : 10;
        texts.push_back({t->pos.y(), t->pos.x(), size * PageSetup::UnitsPerInch / 72, page.resolvedText(t->text)});
    }
    // A stable sort keeps page order among texts with the same top.
    std::stable_sort(texts.begin(), texts.end(), [](const PlacedText& a, const PlacedText& b) { return a.top < b.top; });
    QList<QList<PlacedText>> lines;
    int lineTop = 0;
    for (const PlacedText& t : texts) {
        // A text opens a new line once its top is at least half its own height below the first
        // text of the current line. With a line starting at top 100, a 10 pt text (height 41) at
        // 119 joins it and one at 120 starts a new line. qMax keeps the threshold at 1 unit or
        // more.
        if (lines.isEmpty() || t.top >= lineTop + qMax(1, t.height / 2)) {
            lines.append(QList<PlacedText>());
            lineTop = t.top;
        }
        lines.last().append(t);
    }
    for (auto& line : lines)
        std::stable_sort(line.begin(), line.end(), [](const PlacedText& a, const PlacedText& b) { return a.left < b.left; });
    return lines;
}

QString csvField(const QString& text)
{
    // Only fields holding ';', '"', CR or LF are quoted, with inner quotes doubled: a"b becomes
    // "a""b".
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r')) return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Converts units to CSS pixels at 96 per inch with one decimal; 300 units gives "96.0".
QString px(int units) { return QString::number(units * 96.0 / PageSetup::UnitsPerInch, 'f', 1); }

QString htmlPage(const Page& page, const PageSetup& setup)
{
    QString html;
    QTextStream s(&html);
    // The area div is offset by the printable area's margins, so item positions stay relative to
    // it as on the page.
    s << "<div class=\"page\" style=\"width:" << px(setup.paper.width()) << "px;height:" << px(setup.paper.height())
      << "px\">\n<div class=\"area\" style=\"left:" << px(setup.printable.left()) << "px;top:" << px(setup.printable.top())
      << "px\">\n";
    QString shapes;
    QTextStream g(&shapes);
    // Texts and images are written straight to the page, while lines, boxes and bars are gathered
    // into `shapes` and emitted afterwards as one svg.
    for (const PageItem& item : page.items) {
        if (const auto* t = std::get_if<TextItem>(&item)) {
            PrintFont f;
            if (t->font >= 0 && t->font < page.fonts.size()) f = page.fonts[t->font];
            s << "<span style=\"left:" << px(t->pos.x()) << "px;top:" << px(t->pos.y()) << "px;font-family:'"
              << f.family.toHtmlEscaped() << "';font-size:" << f.pointSize << "pt"
              << (f.bold ? ";font-weight:bold" : "") << (f.italic ? ";font-style:italic" : "")
              << (f.underline ? ";text-decoration:underline" : "") << "\">" << page.resolvedText(t->text).toHtmlEscaped() << "</span>\n";
        } else if (const auto* l = std::get_if<LineItem>(&item)) {
            g << "<line x1=\"" << px(l->from.x()) << "\" y1=\"" << px(l->from.y()) << "\" x2=\"" << px(l->to.x())
              << "\" y2=\"" << px(l->to.y()) << "\" stroke=\"" << l->color.name() << "\" stroke-width=\""
              << px(qMax(1, l->penWidth)) << "\"/>\n";
        } else if (const auto* b = std::get_if<BoxItem>(&item)) {
            // An invalid fill gives no fill and a pen width of 0 gives no stroke, as BoxItem
            // specifies.
            const QString fill = b->fill.isValid() ? b->fill.name() : QStringLiteral("none");
            const QString stroke = b->penWidth > 0 ? b->pen.name() : QStringLiteral("none");
            // An ellipse is given by the rect's centre and half its width and height.
            if (b->shape == BoxItem::Ellipse)
                g << "<ellipse cx=\"" << px(b->rect.center().x()) << "\" cy=\"" << px(b->rect.center().y()) << "\" rx=\""
                  << px(b->rect.width() / 2) << "\" ry=\"" << px(b->rect.height() / 2) << "\"";
            else
                g << "<rect x=\"" << px(b->rect.x()) << "\" y=\"" << px(b->rect.y()) << "\" width=\"" << px(b->rect.width())
                  << "\" height=\"" << px(b->rect.height()) << "\"";
            g << " fill=\"" << fill << "\" stroke=\"" << stroke << "\" stroke-width=\"" << px(b->penWidth) << "\"/>\n";
        } else if (const auto* bars = std::get_if<BarsItem>(&item)) {
            for (const QRect& r : bars->bars)
                g << "<rect x=\"" << px(r.x()) << "\" y=\"" << px(r.y()) << "\" width=\"" << px(r.width()) << "\" height=\""
                  << px(r.height()) << "\" fill=\"" << bars->color.name() << "\"/>\n";
        } else if (const auto* i = std::get_if<ImageItem>(&item)) {
            // The image is encoded as PNG in memory and embedded as a base64 data URL.
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            i->image.save(&buffer, "PNG");
            s << "<img style=\"left:" << px(i->rect.x()) << "px;top:" << px(i->rect.y()) << "px;width:" << px(i->rect.width())
              << "px;height:" << px(i->rect.height()) << "px\" src=\"data:image/png;base64," << png.toBase64() << "\">\n";
        }
    }
    // The svg is written only when there are shapes, and is sized to the printable area.
    if (!shapes.isEmpty())
        s << "<svg width=\"" << px(setup.printable.width()) << "\" height=\"" << px(setup.printable.height()) << "\">\n"
          << shapes << "</svg>\n";
    s << "</div>\n</div>\n";
    return html;
}

void exportPdf(const PageSource& pages, const QString& fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) throw writeError(fileName);
    {
        const PageSetup& setup = pages.setup();
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Quillbrook"));
        writer.setResolution(PageSetup::UnitsPerInch);
        // The page size is given in millimetres: 2550 units at 300 per inch is 215.9 mm. Margins
        // are zero, so the printable offset is applied by translation below.
        const qreal mm = 25.4 / PageSetup::UnitsPerInch;
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(setup.paper.width() * mm, setup.paper.height() * mm),
                                                   QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                                         QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter));
        QPainter painter;
        if (!painter.begin(&writer)) throw writeError(fileName);
        const qreal dpi = writer.resolution();
        // The scale comes from the resolution the writer reports, not the one requested.
        const qreal scale = dpi / PageSetup::UnitsPerInch;
        for (int i = 0; i < pages.pageCount(); ++i) {
            // Every page after the first needs newPage. The painter is ended before throwing.
            if (i > 0 && !writer.newPage()) {
                painter.end();
                throw writeError(fileName);
            }
            Page page;
            // pages.page may throw, so the painter is ended before the error passes on.
            try {
                page = pages.page(i);
            } catch (...) {
                painter.end();
                throw;
            }
            painter.save();
            painter.translate(setup.printable.left() * scale, setup.printable.top() * scale);
            renderPage(painter, page, dpi);
            painter.restore();
        }
        if (!painter.end()) throw writeError(fileName);
    }
    commit(file);
}

QString pageImageName(const QString& fileName, int index, int count)
{
    // A single page keeps the name. Otherwise "out/fact.png" at index 0 becomes
    // "out/fact_0001.png"; completeBaseName keeps earlier dots, so "a.b.png" gives "a.b_0001.png".
    if (count == 1) return fileName;
    const QFileInfo info(fileName);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    return info.dir().filePath(info.completeBaseName() + QStringLiteral("_%1").arg(index + 1, 4, 10, QLatin1Char('0')) + suffix);
}

} // namespace

QString PageExport::dialogFilter()
{
    // Description|pattern pairs, in the order formatForFilterIndex maps back.
    return QStringLiteral("Documento PDF|*.pdf|Imágenes PNG|*.png|Texto|*.txt|Texto separado por ;|*.csv|Página HTML|*.html;*.htm");
}

ExportFormat PageExport::formatForFilterIndex(int index)
{
    static const ExportFormat order[] = {ExportFormat::Pdf, ExportFormat::Png, ExportFormat::Text, ExportFormat::Csv,
                                         ExportFormat::Html};
    // Out-of-range indices are clamped: 0 gives Pdf and 9 gives Html.
    return order[qBound(1, index, 5) - 1];
}

std::optional<ExportFormat> PageExport::formatForFile(const QString& fileName)
{
    // The extension is compared case-insensitively, so "X.PDF" gives Pdf.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"pdf") return ExportFormat::Pdf;
    if (suffix == u"png") return ExportFormat::Png;
    if (suffix == u"txt") return ExportFormat::Text;
    if (suffix == u"csv") return ExportFormat::Csv;
    if (suffix == u"html" || suffix == u"htm") return ExportFormat::Html;
    return std::nullopt;
}

QList<QStringList> PageExport::lineCells(const Page& page)
{
    QList<QStringList> result;
    for (const auto& line : pageLines(page)) {
        QStringList cells;
        for (const PlacedText& t : line) cells << t.text;
        result << cells;
    }
    return result;
}

QStringList PageExport::textLines(const Page& page)
{
    QStringList result;
    for (const auto& line : pageLines(page)) {
        QString text;
        for (const PlacedText& t : line) {
            // The column is left / 25 rounded: a left of 260 gives (260+12)/25 = 10. If the line
            // already holds 12 characters, the column becomes 13 so that one space separates the
            // texts. A negative left gives column 0.
            int column = qMax(0, (t.left + CharUnits / 2) / CharUnits);
            if (!text.isEmpty()) column = qMax(column, int(text.size()) + 1);
            text = text.leftJustified(column, u' ') + t.text;
        }
        while (text.endsWith(u' ')) text.chop(1);
        result << text;
    }
    return result;
}

QStringList PageExport::exportPages(const PageSource& pages, ExportFormat format, const QString& fileName, int imageDpi)
{
    const int count = pages.pageCount();
    if (format == ExportFormat::Pdf) {
        exportPdf(pages, fileName);
        return {fileName};
    }
    if (format == ExportFormat::Png) {
        QStringList written;
        // Each image has its own QSaveFile, so pages already committed stay on disk when a later
        // page fails.
        for (int i = 0; i < count; ++i) {
            const QString name = pageImageName(fileName, i, count);
            QSaveFile file(name);
            // A failure to open the file or to save the image both report that page's file name.
            if (!file.open(QIODevice::WriteOnly) ||
                !PreviewPageView::paperImage(pages.page(i), pages.setup(), imageDpi).save(&file, "PNG"))
                throw writeError(name);
            commit(file);
            written << name;
        }
        return written;
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) throw writeError(fileName);
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    if (format == ExportFormat::Html)
        out << "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>"
            << QFileInfo(fileName).completeBaseName().toHtmlEscaped() << "</title>\n<style>\n"
            << "body{background:#808080;margin:0;padding:12px}\n"
            << ".page{position:relative;background:#fff;margin:0 auto 12px auto;overflow:hidden}\n"
            << ".area{position:absolute}\n.area span,.area img{position:absolute;white-space:pre;line-height:1}\n"
            << ".area svg{position:absolute;left:0;top:0;overflow:visible}\n</style>\n</head>\n<body>\n";
    for (int i = 0; i < count; ++i) {
        const Page page = pages.page(i);
        if (format == ExportFormat::Text) {
            // A form feed separates pages; lines end in CR LF.
            if (i > 0) out << '\f';
            for (const QString& line : textLines(page)) out << line << "\r\n";
        } else if (format == ExportFormat::Csv) {
            for (const QStringList& cells : lineCells(page)) {
                QStringList fields;
                for (const QString& c : cells) fields << csvField(c);
                out << fields.join(u';') << "\r\n";
            }
        } else {
            out << htmlPage(page, pages.setup());
        }
    }
    if (format == ExportFormat::Html) out << "</body>\n</html>\n";
    out.flush();
    // Write errors show up only in the stream status after the flush, and they are checked before
    // the file is committed.
    if (out.status() != QTextStream::Ok) throw writeError(fileName);
    commit(file);
    return {fileName};
}

} // namespace qb
