// The print format language engine: prints one line per call at the current position,
// with font and tab codes inside the line. Units are 1/300 inch, origin at the top-left of
// the printable area, y the top of the current line. Its state (font, tab stops, measured
// text, top margin) carries over from job to job; programFormatPrinter() is the program's
// one instance, tests make their own over a PageRecorder.
#pragma once

#include "printing/PrintFont.h"
#include "printing/FormatLine.h"
#include "printing/Page.h"
#include "printing/PageSetup.h"

#include <QSet>
#include <QSize>
#include <QString>
#include <functional>

namespace qb {

class PageSink;

class FormatPrinter {
public:
    static constexpr int LeftMargin = 100;
    static constexpr int MaxTabStops = 50;

    // The font every engine starts with: Courier New, 10 points, no style.
    static PrintFont initialFont();

    explicit FormatPrinter(PageSink* sink = nullptr);

    // The sink of the next job (not owned); a running job keeps its sink.
    void setSink(PageSink* sink) { m_nextSink = sink; }
    // Called with "Error de formato de cadena : " + the rest of a line whose "~FB" has no
    // "~FE"; within a job each text is reported once. The default shows an error box
    // through the dialog seam.
    void setFormatErrorHandler(std::function<void(const QString&)> handler) { m_onFormatError = std::move(handler); }

    // Interprets and draws one line at the current position. PrintError for a size code
    // that is not a positive whole number (the line is abandoned).
    void PrintLine(const QString& coded) { PrintLine(FormatLine::parse(coded)); }
    void PrintLine(const FormatLine& line);
    // The same after moving to x and/or y (a negative coordinate keeps the current one).
    void PrintLineAt(int x, int y, const QString& coded);
    // Width reached from 0 and height of the line, without drawing; x, y and the font are
    // kept, the codes' other effects (tab stops, widthM, heightH) stay. The last answer is
    // remembered for the same text in the same font.
    QSize MeasureLine(const QString& coded);
    int LineHeightOf(const QString& coded) { return MeasureLine(coded).height(); }
    // Height of these lines printed one after another from the current state, nothing of
    // which changes (used to reserve room for a footer).
    int measureBlock(const QList<FormatLine>& lines);

    static QString FontNameCode(const QString& name);
    static QString FontSizeCode(int points);

    int GetPrintX() const { return m_x; }
    int GetPrintY() const { return m_y; }
    void SetPrintPos(int x, int y) { m_x = x; m_y = y; }

    void SetLandscape(bool landscape) { m_landscape = landscape; }
    bool landscape() const { return m_landscape; }
    // Begins a job on the sink set with setSink; PrintError when the sink cannot start.
    void StartDocument();
    void NewPage();
    void EndDocument();
    // Ends a running job without its result (after an error or a cancel). Never throws.
    void AbortDocument();
    bool documentOpen() const { return m_sink != nullptr; }

    int PageWidth() const;
    int PageHeight() const;
    int PageNumber() const { return m_pageNumber; }

    void AddTabStop(int x);
    void ClearTabStops() { m_tabStops.clear(); m_tabIndex = 0; }
    int NextTabStop(int x);

    const PrintFont& currentFont() const { return m_font; }
    const QList<int>& tabStops() const { return m_tabStops; }
    int widthM() const { return m_widthM; }
    int heightH() const { return m_heightH; }
    int topMargin() const { return m_topMargin; }

private:
    void interpret(const FormatLine& line, bool draw);
    void applyCode(const FormatLine::Piece& piece, int& lineHeight, bool& tabPending);
    void reportFormatError(const QString& rest);
    void drawPiece(const QString& text, int width, bool clipped);
    PageSetup setupNow() const;

    PageSink* m_nextSink = nullptr;
    PageSink* m_sink = nullptr;   // the running job's sink
    std::function<void(const QString&)> m_onFormatError;
    QSet<QString> m_reportedErrors;

    PrintFont m_font = initialFont();
    int m_x = 0, m_y = 0;
    int m_lastLineEndX = 0, m_lastLineHeight = 0;
    QSize m_measured;
    QString m_measureKey = QStringLiteral("LAST TEST STRING OF TEXT WIDTH AND HEIGHT");
    PrintFont m_measureFont;
    QList<int> m_tabStops;
    int m_tabIndex = 0;
    int m_widthM = 0;
    int m_heightH = 20;
    int m_topMargin = 100;
    bool m_topMarginDivided = false;

    bool m_landscape = false;
    PageSetup m_setup;
    int m_pageNumber = 0;
    Page m_page;
    int m_pageFont = -1;   // index of m_font in m_page.fonts, -1 when not looked up
};

// The program's one engine.
FormatPrinter& programFormatPrinter();

} // namespace qb
