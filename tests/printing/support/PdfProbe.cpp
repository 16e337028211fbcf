// pdfinfo, pdftotext and pdftoppm run through QProcess.
#include "PdfProbe.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocumentFragment>

namespace qb::test {

namespace {

// Returns only the program's standard output, waiting at most 60 seconds for it to finish. If the
// program cannot start, the result is empty.
QByteArray run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

} // namespace

int pdfPageCount(const QString& file)
{
    const QString info = QString::fromUtf8(run("pdfinfo", {file}));
    const QRegularExpressionMatch m = QRegularExpression(R"(Pages:\s+(\d+))").match(info);
    // Gives -1 when pdfinfo printed no "Pages:" line, for example when it could not run.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QList<PdfWord> pdfWords(const QString& file)
{
    const QString html = QString::fromUtf8(run("pdftotext", {"-bbox", file, "-"}));
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    QList<PdfWord> out;
    int pageNo = 0;
    // Splitting on "<page " leaves the text before the first page in the first chunk. Only chunks
    // carrying a height attribute count as pages, so pageNo is 1 on the first real page.
    for (const QString& chunk : html.split(QStringLiteral("<page "))) {
        if (!chunk.contains(QLatin1String("height="))) continue;
        ++pageNo;
        auto it = word.globalMatch(chunk);
        while (it.hasNext()) {
            const auto m = it.next();
            PdfWord w;
            w.page = pageNo;
            // Word text in the bbox output is HTML-escaped, so it is unescaped here; "&amp;"
            // becomes "&".
            w.text = QTextDocumentFragment::fromHtml(m.captured(5)).toPlainText();
            w.box = QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                           QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
            out << w;
        }
    }
    return out;
}

QImage pdfPageImage(const QString& file, int page, int dpi)
{
    QTemporaryDir dir;
    // With -singlefile, pdftoppm writes prefix plus ".png" with no page suffix. QImage loads the
    // file before the temporary directory is removed on return.
    const QString prefix = dir.filePath("p");
    run("pdftoppm", {"-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page),
                     "-png", "-singlefile", file, prefix});
    return QImage(prefix + ".png");
}

} // namespace qb::test
