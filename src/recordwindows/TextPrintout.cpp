// Line breaking and page filling of a printed text, and the print job around it.
#include "recordwindows/TextPrintout.h"

#include "printing/PrintDestination.h"
#include "printing/PrintError.h"
#include "printing/PrinterSink.h"
#include "printing/TextMetrics.h"

#include <QFontDatabase>
#include <QPrinter>

namespace qb {

namespace {

// The pieces a line is printed as, each at most `width` units wide.
QStringList wrapLine(const QString& line, int width, const PrintFont& font)
{
    // Widths come from the shared TextMetrics, in the same units as the page setup's width.
    TextMetrics& tm = TextMetrics::shared();
    QStringList pieces;
    QString rest = line;
    // An empty line, or one that already fits, skips the loop and comes out as a single piece, so
    // an empty line still yields one empty piece.
    while (!rest.isEmpty() && tm.width(font, rest) > width) {
        // The longest prefix that fits, at least one character.
        qsizetype lo = 1, hi = rest.size();
        // This is a binary search for the longest prefix that fits. lo starts at 1, so a character
        // wider than the page still goes out alone and the loop always moves on.
        while (lo < hi) {
            const qsizetype mid = (lo + hi + 1) / 2;
            if (tm.width(font, rest.left(mid)) <= width) lo = mid;
            else hi = mid - 1;
        }
        qsizetype cut = lo;
        // The search runs back from index lo, the first character that didn't fit, and the blank
        // stays at the end of its piece. At one unit per character and width 10, "hello world foo"
        // fits 10 characters; the blank at 5 gives cut 6, so the pieces are "hello " and "world
        // foo". A blank at index 0 is ignored, since it would give an empty piece.
        const qsizetype blank = rest.lastIndexOf(QLatin1Char(' '), lo);
        if (blank > 0) cut = blank + 1;
        pieces << rest.left(cut);
        rest = rest.mid(cut);
    }
    pieces << rest;
    return pieces;
}

} // namespace

PrintFont TextPrintFont()
{
    PrintFont f;
    f.family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    f.pointSize = 10;
    return f;
}

QList<Page> LayoutTextPages(const QString& text, const PageSetup& setup, const PrintFont& font)
{
    // This is the same line-break rule as the saved text: CR LF first, then a lone CR.
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The line height and the width are at least 1, so y always grows.
    const int lineHeight = qMax(1, TextMetrics::shared().height(font));
    const int width = qMax(1, setup.pageWidth());
    QList<Page> pages;
    Page page;
    int y = 0;
    auto newPage = [&] {
        pages << std::move(page);
        page = Page();
        y = 0;
    };
    for (const QString& line : t.split(QLatin1Char('\n'))) {
        for (const QString& piece : wrapLine(line, width, font)) {
            // A page takes lines while they fit. Its first line is placed even when it is taller
            // than the page, so a very small page still moves on.
            if (y > 0 && y + lineHeight > setup.pageHeight()) newPage();
            // An empty piece leaves a blank line: it moves y but adds no item. fontIndex gives the
            // font's index on this page.
            if (!piece.isEmpty()) page.items.push_back(TextItem{QPoint(0, y), piece, page.fontIndex(font), QRect()});
            y += lineHeight;
        }
    }
    // The last page is always kept, so empty text prints one blank page.
    pages << std::move(page);
    return pages;
}

QString PrintText(const QString& text, QPrinter& printer, const QString& docName, QWidget* parent)
{
    PrintDestination destination(printer, parent);
    // With no destination (the PDF file question cancelled), the result is empty, the same as a
    // success.
    if (!destination.ready()) return {};
    // The printer's own document name is put back after the job, whether it printed or failed with
    // a PrintError.
    const QString oldName = printer.docName();
    printer.setDocName(docName);
    QString error;
    try {
        PrinterSink sink(printer);
        const PageSetup setup = sink.pageSetup(false);
        // The layout uses the sink's page setup, the same one that beginDocument receives.
        QList<Page> pages = LayoutTextPages(text, setup, TextPrintFont());
        sink.beginDocument(setup);
        try {
            for (Page& p : pages) sink.addPage(std::move(p));
            sink.endDocument();
        } catch (...) {
            sink.abortDocument();
            throw;
        }
    } catch (const PrintError& e) {
        error = e.message();
    }
    printer.setDocName(oldName);
    return error;
}

} // namespace qb
