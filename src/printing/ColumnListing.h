// A data set printed as a plain listing, one record per line, through the print format
// language: page header (date and time with the page number, the user's header lines, the
// column titles), rows, footer, and the page breaking. Widget-free; the column printing
// window gathers the options and runs it on the program's engine.
#pragma once

#include "printing/FormatLine.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <functional>

namespace qb {

class FormatPrinter;
class TDataSet;
class TField;

struct ColumnListingOptions {
    QStringList labels;       // columns in print order: display labels of the data set's fields
    QList<int> widths;        // width in characters of the i-th column; missing or < 1: the field's display width
    QStringList headerLines;  // coded lines typed by the user
    QStringList footerLines;
    bool dateTime = true;
    QDateTime now;            // the date and time printed (taken once per run)
    QString fontName = QStringLiteral("Courier New");
    int fontSize = 10;
    bool landscape = false;
};

class ColumnListing {
public:
    static constexpr int ProgressEvery = 1000;

    ColumnListing(TDataSet& dataSet, FormatPrinter& engine) : m_dataSet(dataSet), m_engine(engine) {}

    // Called every ProgressEvery records with the count so far; false cancels the job.
    void setProgress(std::function<bool(qint64)> progress) { m_progress = std::move(progress); }

    // Prints the listing on the engine's sink. Any error after the job started ends the job
    // without its result, puts the data set back on its record with its controls attached,
    // and propagates (PrintError, PrintCancelled, or the engine's EDBEngineError reworded
    // as PrintError naming the record).
    void run(const ColumnListingOptions& options);

    // s followed by w - length(s) + 2 blanks, at least 0 and at most 250 of them.
    static QString pad(const QString& s, int w);
    // The date and time as the listing prints them: the locale's short date and long time.
    static QString dateTimeText(const QDateTime& when);
    // A value as one line: line breaks and tabs become blanks.
    static QString oneLine(QString value);

private:
    struct Column {
        TField* field = nullptr;
        QString label;
        int width = 0;
    };
    QList<Column> columns(const ColumnListingOptions& options) const;
    void printHeader(const QList<FormatLine>& header);
    void printFooter(const QList<FormatLine>& footer, int reserve);

    TDataSet& m_dataSet;
    FormatPrinter& m_engine;
    std::function<bool(qint64)> m_progress;
};

} // namespace qb
