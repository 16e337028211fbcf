// Interpretation of format lines into page primitives, measurement, tab stops and jobs.
#include "printing/FormatPrinter.h"
#include "ui/DialogService.h"
#include "printing/PageSink.h"
#include "printing/PrintError.h"
#include "printing/TextMetrics.h"

namespace qb {

PrintFont FormatPrinter::initialFont()
{
    PrintFont f;
    f.family = QStringLiteral("Courier New");
    f.pointSize = 10;
    return f;
}

FormatPrinter::FormatPrinter(PageSink* sink) : m_nextSink(sink)
{
    m_onFormatError = [](const QString& text) { dialogs().showError(nullptr, text); };
}

QString FormatPrinter::FontNameCode(const QString& name) { return QStringLiteral("~FBFN") + name + QStringLiteral("~FE"); }

QString FormatPrinter::FontSizeCode(int points)
{
    return QStringLiteral("~FBFS") + QString::number(points) + QStringLiteral("~FE");
}

void FormatPrinter::PrintLine(const FormatLine& line) { interpret(line, true); }

void FormatPrinter::PrintLineAt(int x, int y, const QString& coded)
{
    if (x >= 0) m_x = x;
    if (y >= 0) m_y = y;
    interpret(FormatLine::parse(coded), true);
}

// On a hit (the same text in the same current font), the stored size is returned without
// interpreting, so the codes' side effects on tab stops, widthM and heightH are not repeated.
QSize FormatPrinter::MeasureLine(const QString& coded)
{
    if (coded == m_measureKey && m_font == m_measureFont) return m_measured;
    const int x = m_x, y = m_y;
    const PrintFont font = m_font;
    m_x = 0;
    m_y = 0;
    // The measurement starts at 0, so the end x is the width the line reaches from the left edge.
    interpret(FormatLine::parse(coded), false);
    m_measured = QSize(m_lastLineEndX, m_lastLineHeight);
    m_x = x;
    m_y = y;
    m_font = font;
    // The font is restored after interpretation, so the cached page font index may no longer match
    // and must be looked up again.
    m_pageFont = -1;
    m_measureKey = coded;
    m_measureFont = font;
    return m_measured;
}

int FormatPrinter::measureBlock(const QList<FormatLine>& lines)
{
    // Everything interpret can change is saved and restored, so reserving room for a footer leaves
    // the job's state exactly as it was.
    const int x = m_x, y = m_y, endX = m_lastLineEndX, endH = m_lastLineHeight;
    const PrintFont font = m_font;
    const QList<int> stops = m_tabStops;
    const int index = m_tabIndex, widthM = m_widthM, heightH = m_heightH;
    m_y = 0;
    // A failing line, such as a bad size code, ends the measurement; the height reached so far is
    // returned.
    try {
        for (const FormatLine& line : lines) interpret(line, false);
    } catch (...) {
    }
    const int height = m_y;
    m_x = x;
    m_y = y;
    m_lastLineEndX = endX;
    m_lastLineHeight = endH;
    m_font = font;
    m_pageFont = -1;
    m_tabStops = stops;
    m_tabIndex = index;
    m_widthM = widthM;
    m_heightH = heightH;
    return height;
}

void FormatPrinter::interpret(const FormatLine& line, bool draw)
{
    int lineHeight = 0;
    bool tabPending = false;
    TextMetrics& metrics = TextMetrics::shared();
    for (const FormatLine::Piece& piece : line.pieces()) {
        switch (piece.kind) {
        // Text advances x by its width in the current font. When drawing, a text piece that
        // directly follows a tab is clipped to its column.
        case FormatLine::Piece::Text: {
            const int width = metrics.width(m_font, piece.text);
            if (draw) drawPiece(piece.text, width, tabPending);
            tabPending = false;
            m_x += width;
            break;
        }
        case FormatLine::Piece::Code:
            applyCode(piece, lineHeight, tabPending);
            break;
        case FormatLine::Piece::Broken:
            reportFormatError(piece.text);
            return;  // the line is abandoned: y stays, tabIndex is kept
        }
    }
    // Example: text in a 10-point font with a "~FBFS14~FE" code takes the taller of the heights
    // seen. An empty line is at least one line of the current font.
    lineHeight = qMax(lineHeight, metrics.height(m_font));
    m_lastLineEndX = m_x;
    m_lastLineHeight = lineHeight;
    m_x = LeftMargin;
    m_y += lineHeight;  // line spacing factor 1.0
    // Tab stops are kept across lines, but each line's 't' codes start again from the first stop.
    m_tabIndex = 0;
}

void FormatPrinter::applyCode(const FormatLine::Piece& piece, int& lineHeight, bool& tabPending)
{
    switch (piece.selector.unicode()) {
    case u'N':
        m_font.family = piece.text;
        break;
    case u'S': {
        bool ok = false;
        const int size = piece.text.toInt(&ok);
        // Rejects "abc", "0" and negative sizes. The throw leaves interpret midway, so the rest of
        // the line is skipped and x is not reset.
        if (!ok || size <= 0)
            throw PrintError(QStringLiteral("'%1' no es un tamaño de letra válido").arg(piece.text));
        m_font.pointSize = size;
        // widthM is the gap kept before the next tab stop, and heightH is the clip height used in
        // drawPiece.
        m_widthM = TextMetrics::shared().width(m_font, QStringLiteral("M"));
        m_heightH = TextMetrics::shared().height(m_font);
        lineHeight = qMax(lineHeight, m_heightH);
        break;
    }
    case u'b': m_font.bold = true; break;
    case u'i': m_font.italic = true; break;
    case u'u': m_font.underline = true; break;
    case u's': m_font.strikeOut = true; break;
    case u'n':
        m_font.bold = m_font.italic = m_font.underline = m_font.strikeOut = false;
        break;
    case u'p': AddTabStop(m_x); break;
    case u'c': ClearTabStops(); break;
    case u't':
        m_x = NextTabStop(m_x);
        tabPending = true;
        break;
    default:
        // An unknown selector is ignored and keeps the cached page font index.
        return;
    }
    // Any font or tab change clears the cached font index of the page.
    m_pageFont = -1;
}

void FormatPrinter::drawPiece(const QString& text, int width, bool clipped)
{
    if (!m_sink) return;
    TextItem item;
    item.pos = QPoint(m_x, m_y);
    // Trailing blanks leave no ink unless a line runs under or through them: they are not
    // drawn, and a padded value that fits its column needs no clip.
    int inkWidth = width;
    if (!m_font.underline && !m_font.strikeOut) {
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1) == u' ') --end;
        if (end == 0) return;
        if (end < text.size()) {
            item.text = text.left(end);
            inkWidth = TextMetrics::shared().width(m_font, item.text);
        }
    }
    if (item.text.isEmpty()) item.text = text;
    if (clipped) {
        // The 't' code has already advanced m_tabIndex, so this is the stop after the column minus
        // one "M". Example: stops 100 and 500 after a tab give right = 500 - widthM. With no stop
        // left, the limit is the page width minus one "M".
        const int right = (m_tabIndex < m_tabStops.size() ? m_tabStops[m_tabIndex] : PageWidth()) - m_widthM;
        if (right <= m_x) return;  // nothing of it would show
        // Only a piece that passes its column carries a clip: clipping costs on every device.
        if (m_x + inkWidth > right || TextMetrics::shared().height(m_font) > m_heightH)
            item.clip = QRect(QPoint(m_x, m_y), QPoint(right - 1, m_y + m_heightH - 1));
    }
    // The page's font index is looked up once per page and per font change, not once per piece.
    if (m_pageFont < 0) m_pageFont = m_page.fontIndex(m_font);
    item.font = m_pageFont;
    m_page.items.emplace_back(std::move(item));
}

void FormatPrinter::reportFormatError(const QString& rest)
{
    const QString text = QStringLiteral("Error de formato de cadena : ") + rest;
    if (m_sink) {
        // Duplicates are suppressed only while a job runs; measuring outside a job reports every
        // time.
        if (m_reportedErrors.contains(text)) return;
        m_reportedErrors.insert(text);
    }
    if (m_onFormatError) m_onFormatError(text);
}

PageSetup FormatPrinter::setupNow() const
{
    // Uses the running job's setup, otherwise the next sink's setup for the orientation, otherwise
    // the default layout.
    if (m_sink) return m_setup;
    if (m_nextSink) return m_nextSink->pageSetup(m_landscape);
    return PageSetup::fromLayout(PageSetup::defaultLayout(), m_landscape);
}

int FormatPrinter::PageWidth() const { return setupNow().pageWidth(); }
int FormatPrinter::PageHeight() const { return setupNow().pageHeight(); }

void FormatPrinter::StartDocument()
{
    // Starting a job while another runs aborts the earlier one first.
    if (m_sink) AbortDocument();
    if (!m_nextSink) throw PrintError(QStringLiteral("No hay impresora para el trabajo"));
    m_setup = m_nextSink->pageSetup(m_landscape);
    m_nextSink->beginDocument(m_setup);
    m_sink = m_nextSink;
    m_reportedErrors.clear();
    m_page = Page();
    m_pageFont = -1;
    m_pageNumber = 1;
    const int h = LineHeightOf(QStringLiteral("H"));
    // The flag makes this division happen at most once in the engine's life, e.g. a margin of 100
    // becomes 2. Later jobs keep the divided margin.
    if (h == 1 && !m_topMarginDivided) {
        m_topMargin /= 50;
        m_topMarginDivided = true;
    }
    m_x = LeftMargin;
    m_y = m_topMargin;
}

void FormatPrinter::NewPage()
{
    if (!m_sink) return;
    // The finished page goes to the sink and a new one starts at the left margin and top margin.
    m_sink->addPage(std::move(m_page));
    m_page = Page();
    m_pageFont = -1;
    ++m_pageNumber;
    m_x = LeftMargin;
    m_y = m_topMargin;
}

void FormatPrinter::EndDocument()
{
    if (!m_sink) return;
    PageSink* sink = m_sink;
    try {
        sink->addPage(std::move(m_page));
        // m_sink is cleared before endDocument, so after a success or a failure documentOpen() is
        // false. A failure also aborts the sink and is rethrown.
        m_sink = nullptr;
        m_page = Page();
        sink->endDocument();
    } catch (...) {
        m_sink = nullptr;
        sink->abortDocument();
        throw;
    }
}

void FormatPrinter::AbortDocument()
{
    if (!m_sink) return;
    m_sink->abortDocument();
    m_sink = nullptr;
    m_page = Page();
    m_pageFont = -1;
}

void FormatPrinter::AddTabStop(int x)
{
    // Stops beyond MaxTabStops are ignored.
    if (m_tabStops.size() < MaxTabStops) m_tabStops.append(x);
}

int FormatPrinter::NextTabStop(int x)
{
    // Stops are used in order; with none left, x stays where it is.
    if (m_tabIndex < m_tabStops.size()) return m_tabStops[m_tabIndex++];
    return x;
}

FormatPrinter& programFormatPrinter()
{
    // Built on first use, with no sink until setSink is called.
    static FormatPrinter engine;
    return engine;
}

} // namespace qb
