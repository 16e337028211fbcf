// Where the PDF of a letter run goes: joined by pdfunite, sent to a CUPS queue with
// "lp -d", or written to the user's file through a temporary file and a rename.
#pragma once

#include <QString>
#include <QStringList>

namespace qb {

// Joins `pdfs` in order into `out` (a copy when there is one). PrintError on failure.
void joinPdfs(const QStringList& pdfs, const QString& out);
// Prints `pdf` on the queue `printer`. PrintError with lp's message on failure.
void sendPdfToPrinter(const QString& pdf, const QString& printer);
// Replaces `destination` with a copy of `pdf`; the old file stays when writing fails.
void savePdfAs(const QString& pdf, const QString& destination);

} // namespace qb
