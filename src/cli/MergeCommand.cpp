// quillbrook-cli merge: a letter template merged with a table for scripts. Without ".pdf"
// OUT is one record's merged document in the template's format; with ".pdf" every record's
// letter, in record order, joined into one PDF (LibreOffice renders all but text templates).
#include "cli/CliCommands.h"
#include "db/TTable.h"
#include "printing/LetterJob.h"
#include "printing/LetterTemplate.h"
#include "printing/LibreOffice.h"
#include "printing/PrintError.h"
#include "printing/RunFolder.h"
#include "printing/TemplateFieldText.h"
#include "util/QuillbrookError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <cstdio>

namespace qb::cli {

namespace {

// Failures go through commandFailed: the message on stderr and exit 1.
int fail(const QString& message) { return commandFailed(message); }
// A usage error prints this line and exits with 2.
int usageError() { return commandUsage("quillbrook-cli merge FORMATO TABLA --out SALIDA [--record N]"); }

// The merged document of a template LibreOffice had to convert, in the template's own kind.
void writeConverted(const LetterTemplate& letter, const QStringList& values, const QString& out)
{
    // A fresh work folder for this run. For an output "carta.docx", the template is merged into
    // work/carta.odt and converted to "docx" into work/salida.
    const QString work = newRunSubfolder(QStringLiteral("merge"));
    const QString odt = QDir(work).filePath(QFileInfo(out).completeBaseName() + QStringLiteral(".odt"));
    letter.writeMerged(values, odt);
    const QString outDir = QDir(work).filePath(QStringLiteral("salida"));
    QDir().mkpath(outDir);
    // Only the first file that convert returns is used as the converted document.
    const QString made = LibreOffice::convert({odt}, QFileInfo(out).suffix().toLower(), outDir,
                                              QFileInfo(letter.path()).fileName()).first();
    QFile in(made);
    QSaveFile file(out);
    // The converted file is copied into the output through QSaveFile, so the output changes only
    // when commit() succeeds. Any failure throws PrintError.
    if (!in.open(QIODevice::ReadOnly) || !file.open(QIODevice::WriteOnly) || file.write(in.readAll()) < 0
        || !file.commit()) {
        throw PrintError(QStringLiteral("No es posible escribir el archivo %1: %2").arg(out, file.errorString()));
    }
    // This is reached only after a successful write, so on failure the work folder is left in
    // place.
    QDir(work).removeRecursively();
}

int runMerge(int argc, char** argv)
{
    // The offscreen platform lets the QGuiApplication work without a display. A platform the
    // caller has already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(2);
    QStringList positional;
    QString out;
    // Records are numbered from 1, and record 1 is used when --record is absent.
    qint64 record = 1;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--out") && i + 1 < args.size()) {
            out = args[++i];
        } else if (args[i] == QLatin1String("--record") && i + 1 < args.size()) {
            bool ok = false;
            record = args[++i].toLongLong(&ok);
            // Text that is not a number, and any value below 1, is refused with exit 1.
            if (!ok || record < 1) return fail(QStringLiteral("--record espera un número de registro desde 1"));
        } else if (args[i].startsWith(QLatin1String("--"))) {
            return usageError();
        } else {
            positional.append(args[i]);
        }
    }
    // Exactly two positional arguments are needed, the template and the table, and --out is
    // required.
    if (positional.size() != 2 || out.isEmpty()) return usageError();
    try {
        TTable table;
        const QFileInfo tableFile(positional[1]);
        table.setDatabaseName(tableFile.absolutePath());
        table.setTableName(tableFile.fileName());
        table.Open();
        // An empty table is refused before the template is loaded, so no output file is created.
        if (table.IsEmpty()) return fail(QStringLiteral("La tabla %1 no tiene registros; no se escribió nada.").arg(positional[1]));
        const auto letter = LetterTemplate::load(positional[0], table.FieldNames());
        // A ".pdf" output, matched in any case, takes every record from first to last and ignores
        // --record.
        if (out.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
            QList<QStringList> records;
            for (table.First(); !table.Eof(); table.Next()) records.append(letterValues(table, true));
            printLetters(*letter, records, {{}, out});
            return 0;
        }
        // A record past the end is refused. For example, a table of 3 records with --record 5
        // gives exit 1.
        if (record > table.RecordCount()) {
            return fail(QStringLiteral("La tabla %1 no tiene el registro %2.").arg(positional[1]).arg(record));
        }
        // setRecNo receives the same 1-based number that --record accepts.
        table.setRecNo(record);
        const QStringList values = letterValues(table, true);
        // Templates of kind Other go through a LibreOffice conversion. All other kinds are written
        // merged directly to the output.
        if (letter->kind() == LetterTemplate::Kind::Other) writeConverted(*letter, values, out);
        else letter->writeMerged(values, out);
        return 0;
    } catch (const QuillbrookError& e) {
        return fail(e.message());
    } catch (const PrintError& e) {
        return fail(e.message());
    }
}

} // namespace

QB_CLI_COMMAND(merge, "     quillbrook-cli merge FORMATO TABLA --out SALIDA [--record N]\n", runMerge)

} // namespace qb::cli
