// quillbrook-cli export: a table (or a SELECT's result) written to a text file as the main
// window's "Exportar a archivo texto..." writes it, for scripts. Exit 0 when written (notices
// on stderr), 1 when nothing was written, 2 for a usage error, 130 when interrupted (Ctrl+C):
// an interrupted or failed run leaves an existing file as it was.
#include "cli/CliCommands.h"
#include "db/EDBEngineError.h"
#include "db/TQuery.h"
#include "db/TTable.h"
#include "transfer/TextExport.h"
#include "util/LastSqlError.h"
#include "util/QuillbrookError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <memory>

namespace qb::cli {

namespace {

// The one-line usage that commandUsage prints on errors. The registration at the end of the file
// carries the same options broken over lines for the general usage text.
const char kUsage[] = "quillbrook-cli export TABLA ARCHIVO | --sql SELECT ARCHIVO  [--database D] [--fields A,B]"
                      " [--header] [--separator C|tab] [--filter F] [--index I]"
                      " [--encoding auto|windows-1252|utf-8] [--plain]";

// Written only by the signal handler, hence volatile sig_atomic_t. The export's observer and the
// final exit code both read it.
volatile std::sig_atomic_t g_interrupted = 0;
void onInterrupt(int) { g_interrupted = 1; }

// Lets exportToText ask whether Ctrl+C or SIGTERM has arrived. It also prints the export's notices
// on stderr with the same prefix as commandFailed.
class CliObserver : public transfer::TransferObserver {
public:
    bool cancelled() override { return g_interrupted != 0; }
    void notice(const QString& text) override { std::fprintf(stderr, "quillbrook-cli: %s\n", qPrintable(text)); }
};

int runExport(int argc, char** argv)
{
    // No painting is needed here, so a QCoreApplication is enough. The arguments from index 2 on
    // skip the program name and the command name.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(2);
    QString table, file, sql, database, filter, index;
    transfer::TextExportOptions options;
    bool sqlGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option that lacks its value matches none of the cases that need one. It then reaches
        // the "--" check below and becomes a usage error.
        const bool hasValue = i + 1 < args.size();
        if (a == u"--header") options.header = true;
        else if (a == u"--plain") options.plain = true;
        else if (a == u"--sql" && hasValue) { sql = args[++i]; sqlGiven = true; }
        else if (a == u"--database" && hasValue) database = args[++i];
        else if (a == u"--fields" && hasValue) options.fields = args[++i];
        else if (a == u"--filter" && hasValue) filter = args[++i];
        else if (a == u"--index" && hasValue) index = args[++i];
        else if (a == u"--separator" && hasValue) {
            const QString s = args[++i];
            // The separator may be the word "tab", a typed backslash-t, or a real tab character.
            // Any other single character is taken literally, and longer text is a usage error.
            if (s == u"tab" || s == u"\\t" || s == u"\t") options.separator = QLatin1Char('\t');
            else if (s.size() == 1) options.separator = s.at(0);
            else return commandUsage(kUsage);
        } else if (a == u"--encoding" && hasValue) {
            const QString e = args[++i].toLower();
            if (e == u"auto") options.encoding = transfer::ExportEncoding::Automatic;
            else if (e == u"windows-1252" || e == u"cp1252") options.encoding = transfer::ExportEncoding::Windows1252;
            else if (e == u"utf-8" || e == u"utf8") options.encoding = transfer::ExportEncoding::Utf8;
            else return commandUsage(kUsage);
        } else if (a.startsWith(u"--")) return commandUsage(kUsage);
        else if (!sqlGiven && table.isEmpty()) table = a;
        else if (file.isEmpty()) file = a;
        else return commandUsage(kUsage);
    }
    // Either a table or a non-blank statement is required, plus the output file. With --sql, the
    // single positional argument is the file: "export --sql "SELECT ..." salida.txt" gives file
    // salida.txt.
    if (file.isEmpty() || (sqlGiven ? sql.trimmed().isEmpty() : table.isEmpty())) return commandUsage(kUsage);
    // --filter and --index are applied only to a table, so they are refused together with --sql.
    if (sqlGiven && (!filter.isEmpty() || !index.isEmpty())) return commandUsage(kUsage);

    // A relative output name is taken as the shell gives it: from the working directory.
    options.fileName = QFileInfo(file).absoluteFilePath();
    // The handlers are installed only after parsing and validation, so they cover only the open
    // and the export.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    CliObserver observer;
    try {
        std::unique_ptr<TDataSet> data;
        if (sqlGiven) {
            auto query = std::make_unique<TQuery>();
            // Without --database, the statement's tables are looked up in the working directory.
            query->setDatabaseName(database.isEmpty() ? QDir::currentPath() : database);
            query->SQL().append(sql);
            data = std::move(query);
        } else {
            auto t = std::make_unique<TTable>();
            // Without --database, the table argument is a path. For example, "datos/clientes.dbf"
            // gives the absolute folder datos as the database and "clientes.dbf" as the table.
            if (database.isEmpty()) {
                t->setDatabaseName(QFileInfo(table).absolutePath());
                t->setTableName(QFileInfo(table).fileName());
            } else {
                t->setDatabaseName(database);
                t->setTableName(table);
            }
            t->setReadOnly(true);
            if (!index.isEmpty()) t->setIndexName(index);
            if (!filter.isEmpty()) {
                t->setFilter(filter);
                t->setFiltered(true);
            }
            data = std::move(t);
        }
        try {
            // Only an engine error while opening a SELECT is turned into the statement-and-reason
            // message. The same error on a table is rethrown.
            data->Open();
        } catch (const EDBEngineError& e) {
            // A refused SELECT reads as the windows show it: the statement, then the reason.
            if (!sqlGiven) throw;
            return commandFailed(SetLastSQLError(sql, e.message()));
        }
        // A signal that arrives during the open stops the run before anything is written.
        if (g_interrupted) return 130;
        const transfer::TextExportResult r = transfer::exportToText(*data, options, observer);
        if (r.cancelled) {
            std::fprintf(stderr, "quillbrook-cli: exportación interrumpida; no se ha escrito %s\n",
                         qPrintable(QDir::toNativeSeparators(r.path)));
            return 130;
        }
        std::fprintf(stderr, "quillbrook-cli: %lld registros exportados a %s\n", static_cast<long long>(r.records),
                     qPrintable(QDir::toNativeSeparators(r.path)));
    } catch (const QuillbrookError& e) {
        return commandFailed(e.message());
    }
    // A signal that arrives after the export finished still gives exit 130, although the file has
    // been written.
    return g_interrupted ? 130 : 0;
}

} // namespace

QB_CLI_COMMAND(export, "     quillbrook-cli export TABLA ARCHIVO | --sql SELECT ARCHIVO [--database D] [--fields A,B]\n"
                       "          [--header] [--separator C|tab] [--filter F] [--index I]\n"
                       "          [--encoding auto|windows-1252|utf-8] [--plain]\n", runExport)

} // namespace qb::cli
