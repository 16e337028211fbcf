// Printing merged letters without any window: each record's letter is written into the run's
// private folder, rendered to PDF (LibreOffice, or the page layer for text templates) and
// sent to a printer queue or one PDF file, in record order.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qb {

class LetterTemplate;

// Exactly one of the two is set.
struct LetterDestination {
    QString printer;   // a CUPS queue: "lp -d printer"
    QString pdfFile;   // the user's PDF file, replaced only when the whole run succeeds
};

// Prints `records` (each one value per field) merged into `letter`. A single record's letter
// is "RptOutput.<ext>" in the run's folder; several go to LibreOffice in batches of
// `batchSize`, each batch printed as soon as it is rendered. PrintError on the first failure
// (batches already sent stay printed; a PDF file stays as it was).
void printLetters(const LetterTemplate& letter, const QList<QStringList>& records,
                  const LetterDestination& destination, int batchSize = 50);

// The PDF of `records` merged into a text template, laid out by the page layer (a fixed-pitch
// font, each record from a new page). Needs a QGuiApplication.
void writeTextLettersPdf(const LetterTemplate& letter, const QList<QStringList>& records, const QString& pdf);

} // namespace qb
