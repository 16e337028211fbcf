// The report file (.frf): versioned UTF-8 XML, described in docs/formats/report.md. Reading
// refuses a newer version, a binary file of another program and damaged XML with a message
// naming the file and the reason; writing goes through a temporary file and a rename.
#pragma once

#include "reports/ReportModel.h"

#include <QString>

namespace qb::reports {

class ReportFile {
public:
    static constexpr int Version = 1;   // the version this program writes and reads

    // Reads `path` into `design`. False with `error` set ("<file>: <reason>"); `design`
    // is left as it was then. Unsupported object kinds load as warnings in design.unsupported.
    static bool read(const QString& path, ReportDesign& design, QString& error);
    // The same from bytes; `name` is used in messages.
    static bool readBytes(const QByteArray& bytes, const QString& name, ReportDesign& design, QString& error);
    // Writes `design` to `path` (temporary file + rename). False with `error` set.
    static bool write(const QString& path, const ReportDesign& design, QString& error);
    static QByteArray toBytes(const ReportDesign& design);

    // The built-in blank report ("blank.frf"): A4, a page header with the variable "Título"
    // (empty until the caller sets it), an empty data band and a page footer with the page
    // number and count.
    static ReportDesign blank();
    static QString blankFileName() { return QStringLiteral("blank.frf"); }
};

} // namespace qb::reports
