// TextExport: writes the records of a data set to a text file, one line per record, the
// chosen fields joined by a separator (see docs/formats/text-files.md). The file is written
// beside its target under a temporary name and renamed over it only when complete, so a
// failure or a cancel leaves an existing file as it was.
#pragma once

#include "transfer/TransferObserver.h"

#include <QChar>
#include <QString>

namespace qb { class TDataSet; }

namespace qb::transfer {

enum class ExportEncoding {
    Automatic,     // Windows-1252, restarted in UTF-8 with a byte-order mark when a value needs it
    Windows1252,   // a character outside the page is an error
    Utf8           // UTF-8 with a byte-order mark
};

struct TextExportOptions {
    QString fileName = QStringLiteral("Datos.txt");
    QString baseFolder;             // where a relative file name lives; empty: the data set's folder
    QString fields;                 // comma-separated names in export order; blank: every field
    bool header = false;            // first line "[" + names as listed + "]"
    QChar separator = QLatin1Char('|');
    ExportEncoding encoding = ExportEncoding::Automatic;
    bool plain = false;             // separator -> blank, CR LF -> lineBreak, no quoting
    QString lineBreak = QStringLiteral("\\n");
};

struct TextExportResult {
    bool cancelled = false;
    int fieldCount = 0;
    qint64 records = 0;
    bool utf8 = false;              // written in UTF-8 (asked for, or restarted)
    QString path;                   // the file written (absolute)
};

// The folder a relative export name resolves against: the table's folder for a table of a
// folder database, else the working directory.
QString exportFolderOf(const TDataSet& dataSet);
// The absolute path of options.fileName for this data set.
QString exportPath(const TDataSet& dataSet, const TextExportOptions& options);

// Runs the export. Raises TransferError (unknown field names, a refused separator, a file
// that cannot be written); a cancel through the observer returns with cancelled set. The
// data set is left on its first record.
TextExportResult exportToText(TDataSet& dataSet, const TextExportOptions& options,
                              TransferObserver& observer = silentObserver());

} // namespace qb::transfer
