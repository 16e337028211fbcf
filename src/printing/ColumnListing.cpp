// Lines of the listing are built from pieces: codes the program writes, the user's header
// and footer lines parsed as coded text, and field values and labels as literal text.
#include "printing/ColumnListing.h"
#include "dataops/DataSetText.h"
#include "db/EDBEngineError.h"
#include "printing/FormatPrinter.h"
#include "printing/PrintError.h"
#include "db/TDataSet.h"
#include "db/TField.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

namespace qb {

QString ColumnListing::pad(const QString& s, int w)
{
    // Example: "Nombre" (6 characters) with w = 10 gets 10 - 6 + 2 = 6 blanks, 12 characters in
    // all. A value that fits is always followed by at least two blanks; a value longer than w + 2
    // gets none.
    const qsizetype blanks = std::clamp<qsizetype>(qsizetype(w) - s.size() + 2, 0, 250);
    return s + QString(blanks, QLatin1Char(' '));
}

QString ColumnListing::dateTimeText(const QDateTime& when)
{
    const QLocale locale;
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // Drops the time-zone letters of the locale's long time format, together with any blanks or
    // parentheses around them, e.g. "HH:mm:ss t" becomes "HH:mm:ss".
    timeFormat.remove(QRegularExpression(QStringLiteral("\\s*\\(?t+\\)?")));  // no time zone name
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(when.time(), timeFormat.trimmed());
}

QString ColumnListing::oneLine(QString value)
{
    // Replaces characters in place, so the length is unchanged and pad() still measures the value
    // correctly.
    for (QChar& c : value)
        if (c == u'\r' || c == u'\n' || c == u'\t' || c == u'\f' || c == u'\v') c = u' ';
    return value;
}

QList<ColumnListing::Column> ColumnListing::columns(const ColumnListingOptions& options) const
{
    QList<Column> out;
    for (qsizetype i = 0; i < options.labels.size(); ++i) {
        Column c;
        c.label = options.labels[i];
        // The first field whose display label equals the label wins when labels are duplicated.
        for (int f = 0; f < m_dataSet.FieldCount() && !c.field; ++f)
            if (m_dataSet.Fields(f)->DisplayLabel() == c.label) c.field = m_dataSet.Fields(f);
        if (!c.field) continue;  // a label of another data set prints nothing
        // Widths are indexed by the label's position in options.labels, so skipping an unknown
        // label does not shift the widths of later columns.
        const int typed = i < options.widths.size() ? options.widths[i] : 0;
        c.width = typed >= 1 ? typed : c.field->DisplayWidth();
        out << c;
    }
    return out;
}

void ColumnListing::printHeader(const QList<FormatLine>& header)
{
    // Copies the first line so the page number is appended only to this page's copy. The date line
    // built by run() is always first.
    FormatLine first = header.first();
    first.text(QStringLiteral("   Pag. ") + QString::number(m_engine.PageNumber()));
    m_engine.PrintLine(first);
    for (qsizetype i = 1; i < header.size(); ++i) m_engine.PrintLine(header[i]);
}

void ColumnListing::printFooter(const QList<FormatLine>& footer, int reserve)
{
    // Keeps x and moves y up from the page bottom by the reserve, so the footer always sits at the
    // same height regardless of where the rows ended.
    m_engine.SetPrintPos(m_engine.GetPrintX(), m_engine.PageHeight() - reserve);
    for (const FormatLine& line : footer) m_engine.PrintLine(line);
}

void ColumnListing::run(const ColumnListingOptions& o)
{
    const QList<Column> cols = columns(o);

    FormatLine titles;
    // 'c' clears the tab stops and each 'p' adds a stop at the current x. This gives one stop at
    // the start of every column plus one after the last, which drawPiece uses as the last column's
    // right edge.
    titles.code(u'c').code(u'p');
    for (const Column& c : cols) titles.text(pad(c.label.left(c.width), c.width)).code(u'p');

    QList<FormatLine> header;
    FormatLine dateLine = FormatLine::fontName(QStringLiteral("Courier New"));
    // The page number is appended to this line by printHeader, after the date when there is one.
    if (o.dateTime) dateLine.append(FormatLine::fontSize(10)).code(u'n').text(dateTimeText(o.now));
    header << dateLine;
    header << FormatLine::fontSize(12).code(u'b');
    for (const QString& line : o.headerLines) header << FormatLine::parse(line);
    // An empty line still moves y down by the current font's height, leaving a blank line.
    header << FormatLine();
    // The titles are printed in the listing's font, so the tab stops they set fit the rows, which
    // print in that font after 'n' turns bold off.
    header << FormatLine::fontName(o.fontName).append(FormatLine::fontSize(o.fontSize)).code(u'b')
                  .append(titles).code(u'n');
    header << FormatLine();

    QList<FormatLine> footer;
    footer << FormatLine::fontName(QStringLiteral("Courier New")).append(FormatLine::fontSize(10)).code(u'n');
    for (const QString& line : o.footerLines) footer << FormatLine::parse(line);
    const int k = int(footer.size());

    m_engine.SetLandscape(o.landscape);
    m_engine.StartDocument();
    // True only once the bookmark is taken and controls are disabled; the error paths restore the
    // data set only then.
    bool positioned = false;
    TBookmark mark = kNoBookmark;
    qint64 record = 0;
    try {
        printHeader(header);
        mark = m_dataSet.GetBookmark();
        m_dataSet.DisableControls();
        positioned = true;

        int h = m_engine.LineHeightOf(QStringLiteral("H"));
        // Room for the footer: k + 3 heights of "H", or its own height and 3 more when larger.
        const int footerHeight = m_engine.measureBlock(footer);
        // Example: k = 3, h = 40, footer height 130 gives max(6 × 40, 130 + 120) = 250.
        auto reserve = [&] { return qMax((k + 3) * h, footerHeight + 3 * h); };

        m_dataSet.First();
        while (!m_dataSet.Eof()) {
            ++record;
            FormatLine row;
            row.code(u't');
            for (const Column& c : cols) row.text(pad(oneLine(FieldText(*c.field)), c.width)).code(u't');
            m_engine.PrintLine(row);
            // Re-measured after each row, because measuring uses the engine's current font.
            h = m_engine.LineHeightOf(QStringLiteral("H"));
            m_dataSet.Next();
            // PrintCancelled is caught by the catch-all below, which aborts the job and restores
            // the data set before rethrowing.
            if (record % ProgressEvery == 0 && m_progress && !m_progress(record)) throw PrintCancelled();
            // A page breaks only when another record follows and its row plus the footer's reserve
            // would pass the page bottom.
            if (!m_dataSet.Eof() && reserve() + h + m_engine.GetPrintY() > m_engine.PageHeight()) {
                printFooter(footer, reserve());
                m_engine.NewPage();
                printHeader(header);
            }
        }
        // Set to zero so that an error in the last footer or in EndDocument is not reported
        // against a record.
        record = 0;
        printFooter(footer, reserve());
        m_engine.EndDocument();
    } catch (const EDBEngineError& e) {
        m_engine.AbortDocument();
        if (positioned) {
            m_dataSet.EnableControls();
            try { m_dataSet.GotoBookmark(mark); } catch (...) {}
        }
        // With record > 0, the message names the record being printed, e.g. record 1500.
        throw PrintError(record > 0 ? QStringLiteral("Error al imprimir el registro %1: %2").arg(record).arg(e.message())
                                    : e.message());
    } catch (...) {
        m_engine.AbortDocument();
        if (positioned) {
            m_dataSet.EnableControls();
            try { m_dataSet.GotoBookmark(mark); } catch (...) {}
        }
        throw;
    }
    // On success the data set is restored outside the try, so a failing GotoBookmark propagates
    // here.
    m_dataSet.EnableControls();
    m_dataSet.GotoBookmark(mark);
}

} // namespace qb
