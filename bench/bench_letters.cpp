// Letter merge benchmark: the bench table's records merged natively into an RTF letter, one
// file per record (goal: 10,000 letters in under 2 s), then, when LibreOffice is installed,
// a number of letters rendered to one PDF (goal: under 0.5 s a letter). Usage:
//   bench_letters [--records N] [--pdf-letters M] [--dir DIR] [--keep]
#include "BenchTable.h"
#include "printing/LetterJob.h"
#include "printing/LetterTemplate.h"
#include "printing/LibreOffice.h"
#include "printing/PrintError.h"
#include "printing/TemplateFieldText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

using namespace qb;

namespace {

// Builds the letter template in memory: an RTF header with one font and one colour, a
// right-aligned city and date line, a greeting, twelve copies of a reminder paragraph and a
// closing, 39 field markers in all, so each merge replaces many fields in a long body.
QByteArray letterRtf()
{
    // The greeting's NOMBRE marker is split by a bold group, "<<NOM" inside the braces and "BRE>>"
    // after them, so the merge meets a marker that spans RTF markup.
    QByteArray body = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Liberation Serif;}}"
                      "{\\colortbl;\\red0\\green0\\blue0;}\\f0\\fs24\r\n"
                      "\\qr <<CIUDAD>>, <<FECHA>>\\par\\ql\\par\r\n"
                      "Estimado(a) {\\b <<NOM}BRE>>:\\par\\par\r\n";
    for (int i = 0; i < 12; ++i) {
        // The \'e1 and \'f3 are RTF hex escapes read through the code page the header declares
        // with \ansicpg1252; each paragraph holds three markers, so twelve paragraphs give 36.
        body += "Le recordamos que su saldo pendiente de <<SALDO>> con la cuenta <<CODIGO>> de la zona "
                "<<ZONA>> debe cancelarse antes de fin de mes; en caso contrario se aplicar\\'e1n los "
                "recargos previstos.\\par\r\n";
    }
    body += "\\par Atentamente,\\par La Administraci\\'f3n\\par}";
    return body;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qint64 records = 10000;
    int pdfLetters = 200;
    QString dirArg;
    bool keep = false;
    const QStringList args = app.arguments();
    // Unknown arguments are ignored, and a value flag given last with no value after it is
    // skipped.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--records") && i + 1 < args.size()) records = args[++i].toLongLong();
        else if (args[i] == QLatin1String("--pdf-letters") && i + 1 < args.size()) pdfLetters = args[++i].toInt();
        else if (args[i] == QLatin1String("--dir") && i + 1 < args.size()) dirArg = args[++i];
        else if (args[i] == QLatin1String("--keep")) keep = true;
    }
    // The temporary folder is created even when --dir is given; --keep only stops its removal at
    // exit.
    QTemporaryDir temp;
    temp.setAutoRemove(!keep);
    const QString dir = dirArg.isEmpty() ? temp.path() : dirArg;
    // The cartas subfolder must exist before writeMerged writes one file per record into it.
    QDir().mkpath(dir + QStringLiteral("/cartas"));
    bench::generateBenchTable(dir, records);
    const QString templatePath = dir + QStringLiteral("/carta.rtf");
    QFile file(templatePath);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write(letterRtf());
    file.close();

    TTable table;
    table.setDatabaseName(dir);
    table.setTableName(QStringLiteral("BENCH.DBF"));
    table.Open();
    QElapsedTimer clock;
    // The clock starts before the template is loaded, so loading is counted in the merge time.
    clock.start();
    const auto letter = LetterTemplate::load(templatePath, table.FieldNames());
    qint64 n = 0;
    // The loop stops at the table's end or after records letters, whichever comes first.
    for (table.First(); !table.Eof() && n < records; table.Next(), ++n) {
        letter->writeMerged(letterValues(table, true), dir + QStringLiteral("/cartas/carta-%1.rtf").arg(n + 1));
    }
    const qint64 mergeMs = clock.elapsed();
    std::printf("%-44s %10lld letters %10lld ms  (%.3f ms a letter)\n", "native RTF merge into files",
                static_cast<long long>(n), static_cast<long long>(mergeMs), double(mergeMs) / double(qMax<qint64>(1, n)));

    if (pdfLetters <= 0) return 0;
    if (LibreOffice::program().isEmpty()) {
        std::printf("LibreOffice not installed: PDF rendering skipped\n");
        return 0;
    }
    QList<QStringList> letters;
    // The values are read before the clock restarts, so reading the table is not counted in the
    // PDF times.
    for (table.First(); !table.Eof() && letters.size() < pdfLetters; table.Next()) letters.append(letterValues(table, true));
    // The first start of LibreOffice with a new profile is timed apart.
    clock.restart();
    printLetters(*letter, letters.mid(0, 1), {{}, dir + QStringLiteral("/primera.pdf")});
    const qint64 firstMs = clock.elapsed();
    clock.restart();
    try {
        // Only this run's PrintError is caught; its message goes to stderr and the program exits
        // with 1.
        printLetters(*letter, letters, {{}, dir + QStringLiteral("/cartas.pdf")});
    } catch (const PrintError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    const qint64 pdfMs = clock.elapsed();
    std::printf("%-44s %10lld ms\n", "LibreOffice first start (one letter)", static_cast<long long>(firstMs));
    std::printf("%-44s %10lld letters %10lld ms  (%.1f ms a letter)\n", "LibreOffice letters to one PDF",
                static_cast<long long>(letters.size()), static_cast<long long>(pdfMs),
                double(pdfMs) / double(qMax<qsizetype>(1, letters.size())));
    return 0;
}
