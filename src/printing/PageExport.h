// Exports of laid-out pages, walking a page source one page at a time: PDF (the same
// renderer as screen and printer), PNG page images, plain text, CSV with ";" and HTML.
// Every file is written through a temporary file and renamed over its name only when
// complete, so a failed export leaves the user's old file as it was.
#pragma once

#include "printing/PageSource.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace qb {

enum class ExportFormat { Pdf, Png, Text, Csv, Html };

class PageExport {
public:
    // The formats in the order of the export dialog's filter.
    static QString dialogFilter();
    static ExportFormat formatForFilterIndex(int index);   // 1-based, as the dialog answers
    // The format a file's extension names (pdf, png, txt, csv, htm, html), none otherwise.
    static std::optional<ExportFormat> formatForFile(const QString& fileName);

    // Writes `pages` to `fileName` in `format`; answers the files written. PNG writes one
    // image per page: the name itself for a single page, else the name with "_0001", "_0002"
    // ... before the extension. PrintError names the file that failed.
    static QStringList exportPages(const PageSource& pages, ExportFormat format, const QString& fileName,
                                   int imageDpi = 150);

    // The texts of a page as lines: texts with about the same top share a line, in order of
    // their left edge; each line's cells are those texts (CSV) or, for plain text, placed at
    // the column of their left edge at 12 characters per inch.
    static QList<QStringList> lineCells(const Page& page);
    static QStringList textLines(const Page& page);
};

} // namespace qb
