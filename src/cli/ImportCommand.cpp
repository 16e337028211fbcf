// quillbrook-cli import: a text file imported into a table (or, with --update, the table's
// records updated by key) as the main window's import commands do, for scripts. The run is
// one transaction. Exit 0 when done (notices on stderr), 1 when nothing was changed (the
// error list on stderr), 2 for a usage error, 130 when interrupted (Ctrl+C): an interrupted
// run changes nothing.
#include "cli/CliCommands.h"
#include "transfer/TextImport.h"
#include "transfer/UpdateFromText.h"
#include "util/QuillbrookError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <cstdio>

namespace qb::cli {

namespace {

// The one-line usage that commandUsage prints on errors. The registration at the end of the file
// holds the same options broken over lines.
const char kUsage[] = "quillbrook-cli import TABLA ARCHIVO [--database D] [--columns A,-x,B] [--update]"
                      " [--separator C|tab] [--data-date-format F] [--dest-date-format F]"
                      " [--encoding auto|windows-1252|utf-8]";

// Set only by the signal handler, and read through the observer's cancelled().
volatile std::sig_atomic_t g_interrupted = 0;
void onInterrupt(int) { g_interrupted = 1; }

// Reports cancellation only. Notices come back in the run's result and are printed by printLines.
class CliObserver : public transfer::TransferObserver {
public:
    bool cancelled() override { return g_interrupted != 0; }
};

// Prints each message on its own line. A CRLF inside a message becomes a newline plus two spaces,
// so "Línea 3\r\nvalor" prints as "Línea 3" with "  valor" indented beneath it.
void printLines(const QStringList& lines)
{
    for (const QString& l : lines) {
        QString text = l;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n  "));
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
}

int runImport(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(2);
    QString table, file, database;
    bool update = false;
    transfer::TextImportOptions options;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == u"--update") update = true;
        else if (a == u"--database" && hasValue) database = args[++i];
        else if (a == u"--columns" && hasValue) options.columns = args[++i];
        else if (a == u"--data-date-format" && hasValue) options.dataDateFormat = args[++i];
        else if (a == u"--dest-date-format" && hasValue) options.destDateFormat = args[++i];
        else if (a == u"--separator" && hasValue) {
            const QString s = args[++i];
            // A tab is accepted as "tab", a typed backslash-t, or a real tab. Any other single
            // character is taken literally, except a double quote, which is a usage error along
            // with longer text.
            if (s == u"tab" || s == u"\\t" || s == u"\t") options.separator = QLatin1Char('\t');
            else if (s.size() == 1 && s != u"\"") options.separator = s.at(0);
            else return commandUsage(kUsage);
        } else if (a == u"--encoding" && hasValue) {
            const QString e = args[++i].toLower();
            if (e == u"auto") options.encoding = transfer::TextEncoding::Auto;
            else if (e == u"windows-1252" || e == u"cp1252") options.encoding = transfer::TextEncoding::Windows1252;
            else if (e == u"utf-8" || e == u"utf8") options.encoding = transfer::TextEncoding::Utf8;
            else return commandUsage(kUsage);
        } else if (a.startsWith(u"--")) return commandUsage(kUsage);
        else if (table.isEmpty()) table = a;
        else if (file.isEmpty()) file = a;
        else return commandUsage(kUsage);
    }
    // Both the table and the text file are required, and extra positional arguments are a usage
    // error.
    if (table.isEmpty() || file.isEmpty()) return commandUsage(kUsage);
    // Without --database, the table argument is a path split into its absolute folder and file
    // name, as the export command does.
    if (database.isEmpty()) {
        options.databaseName = QFileInfo(table).absolutePath();
        options.tableName = QFileInfo(table).fileName();
    } else {
        options.databaseName = database;
        options.tableName = table;
    }
    options.fileName = QFileInfo(file).absoluteFilePath();
    // The handlers are installed only after parsing, so they cover only the run itself.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    CliObserver observer;
    try {
        // --update picks the by-key update. Otherwise the import runs. Both take the same options
        // and observer and return the same kind of result.
        const transfer::TextRunResult r = update ? transfer::UpdateFromText::run(options, observer)
                                                 : transfer::TextImport::run(options, observer);
        // Notices are printed first, even when the run was then interrupted or failed.
        printLines(r.notices);
        if (r.cancelled) {
            std::fprintf(stderr, "quillbrook-cli: importación interrumpida; la tabla no ha cambiado\n");
            return 130;
        }
        // Any error gives exit 1. All errors are listed, followed by their count.
        if (!r.errors.isEmpty()) {
            printLines(r.errors);
            std::fprintf(stderr, "quillbrook-cli: %lld errores; la tabla no ha cambiado\n", static_cast<long long>(r.errors.size()));
            return 1;
        }
        std::fprintf(stderr, "quillbrook-cli: %lld líneas procesadas\n", static_cast<long long>(r.lines));
    } catch (const QuillbrookError& e) {
        return commandFailed(e.message());
    }
    // Unlike the export command, a signal that arrives after a finished run does not change the
    // exit code.
    return 0;
}

} // namespace

QB_CLI_COMMAND(import, "     quillbrook-cli import TABLA ARCHIVO [--database D] [--columns A,-x,B] [--update]\n"
                       "          [--separator C|tab] [--data-date-format F] [--dest-date-format F]\n"
                       "          [--encoding auto|windows-1252|utf-8]\n", runImport)

} // namespace qb::cli
