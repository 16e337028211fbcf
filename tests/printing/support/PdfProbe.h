// Reading printed PDF files back in tests: page count (pdfinfo), words with their boxes in
// points from the page's top-left (pdftotext -bbox), and a page as a picture (pdftoppm).
#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

namespace qb::test {

struct PdfWord {
    int page = 0;   // 1-based
    QString text;
    QRectF box;     // points
};

int pdfPageCount(const QString& file);
QList<PdfWord> pdfWords(const QString& file);
// Page `page` (1-based) rendered at `dpi`.
QImage pdfPageImage(const QString& file, int page, int dpi);
// Points of a 1/300-inch unit position.
inline qreal unitsToPoints(qreal units) { return units * 72.0 / 300.0; }

} // namespace qb::test
