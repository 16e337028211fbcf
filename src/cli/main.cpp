// quillbrook-cli: command-line companion of Quillbrook over the same engine.
//   info TABLE                       format, version, code page, record count, fields
//   cat TABLE [--csv] [--limit N]    records as tab-separated text or RFC 4180 CSV (UTF-8)
//   copy SOURCE DEST                 batch copy; the destination format comes from its extension
//   sql DATABASE STATEMENT [--csv]   runs SQL over the tables of a folder: a SELECT prints its
//                                    rows as cat does, other statements the records changed;
//                                    --file F (or "-" as STATEMENT) reads it from F or stdin
// Every command accepts --codepage N to read the source with another code page; "--" ends
// the options (a statement may then start with "--").
#include "cli/CliCommands.h"
#include "db/EDBEngineError.h"
#include "db/RecordScan.h"
#include "db/StatementCancel.h"
#include "db/TBatchMove.h"
#include "db/TQuery.h"
#include "db/TSession.h"
#include "db/TTable.h"
#include "db/ValueText.h"
#include "db/sql/SqlRewriter.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>
#include <charconv>
#include <cstdio>
#include <string>

using namespace qb;

namespace {

// Prints the built-in commands, then each registered command's usage lines, then the options.
// Returns 2, the usage-error exit code.
int usage()
{
    std::fputs("uso: quillbrook-cli info TABLA\n"
               "     quillbrook-cli cat TABLA [--csv] [--limit N]\n"
               "     quillbrook-cli copy ORIGEN DESTINO\n"
               "     quillbrook-cli sql CARPETA|ALIAS SENTENCIA [--csv] [--limit N]\n"
               "     quillbrook-cli sql CARPETA|ALIAS --file ARCHIVO [--csv] [--limit N]\n", stderr);
    cli::printRegisteredUsage();
    std::fputs("opciones: --codepage N   lee el origen con la página de códigos N\n"
               "          --file ARCHIVO   lee la sentencia de ARCHIVO (\"-\": de la entrada\n"
               "                           estándar); SENTENCIA \"-\" también la lee de ella\n"
               "          --     fin de las opciones (para una sentencia que empieza por \"--\")\n"
               "          --aliases ARCHIVO   archivo de alias (por omisión aliases.ini en\n"
               "                              $QUILLBROOK_HOME o ~/.config/quillbrook)\n", stderr);
    return 2;
}

// Splits a table path into folder and file. For example, "datos/clientes.dbf" run from /home/u
// gives database /home/u/datos and table clientes.dbf.
void bindTable(TTable& t, const QString& path)
{
    const QFileInfo fi(path);
    t.setDatabaseName(fi.absolutePath());
    t.setTableName(fi.fileName());
}

// Collects stdout output in one string and writes it in large blocks. The destructor writes what
// is left, so a caller's output is complete once its Out goes out of scope, including when an
// exception leaves the function.
class Out {
public:
    // Reserves 2 MiB against a 1 MiB flush threshold, so the buffer rarely has to grow.
    Out() { m_buf.reserve(1 << 21); }
    ~Out() { flush(); }
    std::string& buffer() { return m_buf; }
    void add(const QByteArray& b) { m_buf.append(b.constData(), size_t(b.size())); maybeFlush(); }
    // A single character does not check the threshold. Row loops call maybeFlush once per row
    // instead.
    void add(char c) { m_buf.push_back(c); }
    // Flushes only past 1,048,576 bytes, so output reaches stdout in blocks of about that size.
    void maybeFlush() { if (m_buf.size() > (1u << 20)) flush(); }
    void flush() { std::fwrite(m_buf.data(), 1, m_buf.size(), stdout); m_buf.clear(); }
private:
    std::string m_buf;
};

// Writes value zero-padded to exactly width digits, filling from the right. For example, 7 with
// width 2 gives "07", and 123 with width 4 gives "0123". A value with more digits keeps only its
// lowest ones: 12345 with width 4 gives "2345".
void appendDigits(std::string& out, int value, int width)
{
    char buf[12];
    for (int i = width - 1; i >= 0; --i) { buf[i] = char('0' + value % 10); value /= 10; }
    out.append(buf, size_t(width));
}

// One value in the CSV form: ISO dates, hh:mm:ss times, '.' decimals, true/false, null empty;
// text quoted when it holds a comma, a quote or a line break.
void appendCsv(std::string& out, const QVariant& v, const FieldDef& def)
{
    // A null or invalid value writes nothing, which leaves an empty field between the separators.
    if (!v.isValid() || v.isNull()) return;
    // Large enough for fixed notation of the largest double, about 309 integer digits, plus 19
    // decimals and a sign.
    char buf[400];
    switch (def.type) {
    case ftBoolean:
        out += v.toBool() ? "true" : "false";
        return;
    // std::to_chars ignores the locale, so integers never get grouping marks.
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: {
        const auto r = std::to_chars(buf, buf + sizeof buf, v.toLongLong());
        out.append(buf, size_t(r.ptr - buf));
        return;
    }
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: {
        const double d = v.toDouble();
        // Fields with 1 to 19 decimals are written in fixed notation with that many places: 12.5
        // with 2 decimals gives "12.50". Other fields use 15 significant digits, so 0.1 gives
        // "0.1". Both always use '.'.
        const auto r = (def.decimals > 0 && def.decimals < 20)
            ? std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, def.decimals)
            : std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
        out.append(buf, size_t(r.ptr - buf));
        return;
    }
    // Dates are written as four-digit year, month and day joined by '-'. A date-time adds a space
    // and falls into the time case below for the time.
    case ftDate: case ftDateTime: case ftTimeStamp: {
        // No QDateTime for plain dates: building one consults the time zone every time.
        const QDate d = def.type == ftDate ? v.toDate() : v.toDateTime().date();
        appendDigits(out, d.year(), 4);
        out += '-';
        appendDigits(out, d.month(), 2);
        out += '-';
        appendDigits(out, d.day(), 2);
        if (def.type == ftDate) return;
        out += ' ';
        [[fallthrough]];
    }
    // Only hours, minutes and seconds are written, so milliseconds are dropped.
    case ftTime: {
        const QTime t = def.type == ftTime ? v.toTime() : v.toDateTime().time();
        appendDigits(out, t.hour(), 2);
        out += ':';
        appendDigits(out, t.minute(), 2);
        out += ':';
        appendDigits(out, t.second(), 2);
        return;
    }
    default:
        break;
    }
    // All other types, such as strings and memos, go through valueToText as UTF-8. A value with a
    // comma, a quote, CR or LF is quoted, and each quote inside is doubled: a"b becomes "a""b".
    const QByteArray text = valueToText(v, def.type).toUtf8();
    bool quote = false;
    for (char c : text)
        if (c == ',' || c == '"' || c == '\n' || c == '\r') { quote = true; break; }
    if (!quote) {
        out.append(text.constData(), size_t(text.size()));
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// Opens the table read-only and gathers the whole report into one buffer before a single write to
// stdout.
int cmdInfo(TTable& t)
{
    t.setReadOnly(true);
    t.Open();
    const TableInfo info = t.Info();
    QByteArray out;
    out += "Tabla: " + t.FilePath().toUtf8() + "\n";
    out += "Formato: " + info.format.toUtf8() + "\n";
    out += "Versión: " + info.version.toUtf8() + "\n";
    // The source of the code page is shown in parentheses only when the table reports one.
    out += "Página de códigos: " + QByteArray::number(info.codePage);
    if (!info.codePageSource.isEmpty()) out += " (" + info.codePageSource.toUtf8() + ")";
    out += "\nRegistros: " + QByteArray::number(t.RecordCount()) + "\n";
    out += "Campos: " + QByteArray::number(t.FieldCount()) + "\n";
    for (int i = 0; i < t.FieldCount(); ++i) {
        const FieldDef& d = t.Fields(i)->Def();
        // One aligned line per field: a 1-based number, name, type name, size, decimals and native
        // type.
        out += QString::asprintf("  %-3d %-24s %-14s %6d %3d  %s\n", i + 1, qPrintable(d.name),
                                 qPrintable(fieldTypeName(d.type)), d.size, d.decimals,
                                 qPrintable(d.nativeType)).toUtf8();
    }
    for (const QString& w : t.Warnings()) out += "Aviso: " + w.toUtf8() + "\n";
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}

// The generic row printer over the dataset interface, used for query results. It writes a header
// of field names, then rows. A negative limit means no limit, and 0 prints only the header.
void printRows(TDataSet& t, bool csv, qint64 limit)
{
    Out out;
    const int n = t.FieldCount();
    QVector<FieldDef> defs;
    for (int i = 0; i < n; ++i) defs << t.Fields(i)->Def();
    const char sep = csv ? ',' : '\t';
    const QByteArray eol = csv ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    for (int i = 0; i < n; ++i) {
        if (i) out.add(sep);
        // In CSV, header names pass through appendCsv as plain strings, so a name holding a comma
        // is quoted like data.
        if (csv) appendCsv(out.buffer(), defs[i].name, FieldDef{defs[i].name, ftString, 0, 0, false, {}});
        else out.add(defs[i].name.toUtf8());
    }
    out.add(eol);
    qint64 written = 0;
    t.DisableControls();
    for (t.First(); (limit < 0 || written < limit) && !t.Eof(); t.Next()) {
        for (int i = 0; i < n; ++i) {
            if (i) out.add(sep);
            const QVariant v = t.fieldValue(i);
            const FieldDef& def = t.Fields(i)->Def(); // read after the value: a computed column may have widened
            if (csv) {
                appendCsv(out.buffer(), v, def);
            } else {
                QByteArray s = valueToText(v, def.type).toUtf8();
                // In the tab form, tabs and line breaks inside a value become spaces. Each record
                // then stays on one line, with its fields in line with the header.
                s.replace('\t', ' ').replace('\n', ' ').replace('\r', ' ');
                out.add(s);
            }
        }
        out.add(eol);
        out.maybeFlush();
        ++written;
    }
}

// The same quoting rule as appendCsv, applied to raw bytes without building a QByteArray.
void appendQuotedCsv(std::string& out, const char* text, qsizetype size)
{
    bool quote = false;
    // The scan stops at the first character that forces quoting.
    for (qsizetype k = 0; k < size && !quote; ++k) {
        const char c = text[k];
        quote = c == ',' || c == '"' || c == '\n' || c == '\r';
    }
    if (!quote) {
        out.append(text, size_t(size));
        return;
    }
    out += '"';
    for (qsizetype k = 0; k < size; ++k) {
        if (text[k] == '"') out += '"';
        out += text[k];
    }
    out += '"';
}

// appendCsv() of a scanned value: the kinds that match the field's type written straight
// from the scalar or the bytes, anything else through the value as a QVariant.
void appendCsvScan(std::string& out, const ScanValue& v, const FieldDef& def)
{
    // Same buffer size reasoning as appendCsv: room for a fixed-notation double.
    char buf[400];
    switch (v.kind) {
    case ScanValue::Null:
        return;
    // The scalar is written directly only when the field is an integer type. Any other pairing
    // breaks out to the QVariant path at the end.
    case ScanValue::Int: case ScanValue::LargeInt:
        if (def.type == ftSmallint || def.type == ftInteger || def.type == ftWord || def.type == ftAutoInc ||
            def.type == ftLargeint) {
            const auto r = std::to_chars(buf, buf + sizeof buf, v.i);
            out.append(buf, size_t(r.ptr - buf));
            return;
        }
        break;
    case ScanValue::Real:
        if (def.type == ftFloat || def.type == ftCurrency || def.type == ftBCD || def.type == ftFMTBcd) {
            const auto r = (def.decimals > 0 && def.decimals < 20)
                ? std::to_chars(buf, buf + sizeof buf, v.d, std::chars_format::fixed, def.decimals)
                : std::to_chars(buf, buf + sizeof buf, v.d, std::chars_format::general, 15);
            out.append(buf, size_t(r.ptr - buf));
            return;
        }
        break;
    case ScanValue::Bool:
        if (def.type == ftBoolean) {
            out += v.i ? "true" : "false";
            return;
        }
        break;
    case ScanValue::Date:
        if (def.type == ftDate) {
            int year, month, day;
            // The scanned date arrives as a Julian day number, which is turned into year, month
            // and day.
            QDate::fromJulianDay(v.i).getDate(&year, &month, &day);
            appendDigits(out, year, 4);
            out += '-';
            appendDigits(out, month, 2);
            out += '-';
            appendDigits(out, day, 2);
            return;
        }
        break;
    case ScanValue::Text:
        // Text in a string or memo field is written from the scan's bytes as they stand, with the
        // CSV quoting rule.
        if (isStringType(def.type) || isMemoType(def.type)) {
            appendQuotedCsv(out, v.data, v.size);
            return;
        }
        break;
    default:
        break;
    }
    // Every kind that does not match its field's type ends here. This keeps the CSV identical to
    // what printRows would write.
    appendCsv(out, v.toVariant(), def);
}

// The rows of a table through the byte-level scan (same output as printRows).
void printScannedRows(TTable& t, bool csv, qint64 limit)
{
    // Prints the same header and rows as printRows, but reads records through RecordScan instead
    // of moving the table's cursor.
    Out out;
    const int n = t.FieldCount();
    QVector<FieldDef> defs;
    for (int i = 0; i < n; ++i) defs << t.Fields(i)->Def();
    const char sep = csv ? ',' : '\t';
    for (int i = 0; i < n; ++i) {
        if (i) out.add(sep);
        if (csv) appendCsv(out.buffer(), defs[i].name, FieldDef{defs[i].name, ftString, 0, 0, false, {}});
        else out.add(defs[i].name.toUtf8());
    }
    out.add(csv ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n"));
    RecordScan scan(t);
    // The limit is checked before next(), so no record past the limit is read. A limit of 0 prints
    // only the header.
    for (qint64 written = 0; (limit < 0 || written < limit) && scan.next(); ++written) {
        // Each row is written straight into the buffer, and the threshold is checked once per row.
        std::string& b = out.buffer();
        for (int i = 0; i < n; ++i) {
            if (i) b += sep;
            const ScanValue& v = scan.value(i);
            if (csv) {
                appendCsvScan(b, v, defs[i]);
            } else {
                QByteArray s = valueToText(v.toVariant(), defs[i].type).toUtf8();
                s.replace('\t', ' ').replace('\n', ' ').replace('\r', ' ');
                b.append(s.constData(), size_t(s.size()));
            }
        }
        if (csv) b += "\r\n";
        else b += '\n';
        out.maybeFlush();
    }
}

int cmdCat(TTable& t, bool csv, qint64 limit)
{
    t.setReadOnly(true);
    t.Open();
    // Warnings go to stderr, so stdout carries only the header and rows.
    for (const QString& w : t.Warnings()) std::fprintf(stderr, "Aviso: %s\n", qPrintable(w));
    printScannedRows(t, csv, limit);
    return 0;
}

int cmdSql(const QString& database, const QString& statement, bool csv, qint64 limit, int codePage)
{
    TQuery q;
    q.setDatabaseName(database);
    // A code page of 0 is passed when --codepage was not given.
    q.setCodePage(codePage);
    q.SQL().clear();
    q.SQL().append(statement);
    // Rows or a count, by the statement's kind as the engine reads it (comments skipped,
    // VALUES a query, WITH ... DELETE a change). Text the engine cannot read goes to
    // ExecSQL, which reports why.
    bool query = false;
    try {
        // The statement's kind decides between printing rows and running a change. Text the parser
        // rejects leaves query false, so ExecSQL reports the reason.
        query = sql::classify(sql::singleStatement(statement)) == sql::StatementKind::Select;
    } catch (const EDBEngineError&) {
    }
    if (query) {
        q.Open();
        printRows(q, csv, limit);
        return 0;
    }
    // SIGINT/SIGTERM stop the statement, which rolls back, and end the program after it.
    const SignalCancelScope onSignals;
    try {
        // A change runs inside the signal scope declared just above, so Ctrl+C interrupts the
        // statement instead of ending the process.
        q.ExecSQL();
    } catch (const EDBEngineError& e) {
        // Engine errors that no signal caused are rethrown to main, which prints them and exits
        // with 1.
        if (!SignalCancelScope::received()) throw;
        std::fprintf(stderr, "quillbrook-cli: %s: la sentencia se interrumpió y se deshizo (%s)\n",
                     SignalCancelScope::name(SignalCancelScope::received()), qPrintable(e.message()));
        // The exit code follows the shell convention of 128 plus the signal number: SIGINT, which
        // is 2, gives 130.
        return 128 + SignalCancelScope::received();
    }
    std::printf("%lld registros afectados\n", static_cast<long long>(q.RowsAffected()));
    // A signal that arrives after the statement finished still gives 128 plus the signal number,
    // after the count has been printed.
    if (const int s = SignalCancelScope::received()) {
        std::fprintf(stderr, "quillbrook-cli: %s: la sentencia ya había terminado\n", SignalCancelScope::name(s));
        return 128 + s;
    }
    return 0;
}

int cmdCopy(TTable& src, const QString& destPath)
{
    src.setReadOnly(true);
    src.Open();
    TTable dest;
    bindTable(dest, destPath);
    TBatchMove move;
    move.Source = &src;
    move.Destination = &dest;
    move.Mode = batCopy;
    // Execute returns the number of records copied. That count goes to stderr, leaving stdout
    // empty.
    const qint64 n = move.Execute();
    std::fprintf(stderr, "%lld registros copiados a %s\n", static_cast<long long>(n), qPrintable(dest.FilePath()));
    return 0;
}

// A whole number option value; false when the text is not one (or is negative).
bool numberOption(const QString& text, qint64* out)
{
    // Blanks around the number are trimmed, so " 10 " is accepted, while "-1" and "abc" are
    // refused.
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok || v < 0) return false;
    *out = v;
    return true;
}

// A bad number is a usage error, so it also exits with 2.
int badOption(const QString& option, const QString& value)
{
    std::fprintf(stderr, "quillbrook-cli: %s necesita un número entero no negativo, no '%s'\n", qPrintable(option),
                 qPrintable(value));
    return 2;
}

// The statement text of a file, or of the standard input for "-" (UTF-8).
bool readStatement(const QString& path, QString* out)
{
    QFile f;
    // "-" opens the standard input. Any other path is set as the file name first, and then the
    // file is opened.
    const bool ok = path == QLatin1String("-") ? f.open(stdin, QIODevice::ReadOnly) : (f.setFileName(path), f.open(QIODevice::ReadOnly));
    if (!ok) {
        std::fprintf(stderr, "quillbrook-cli: no se pudo leer la sentencia de %s: %s\n",
                     qPrintable(path == QLatin1String("-") ? QStringLiteral("la entrada estándar") : path), qPrintable(f.errorString()));
        return false;
    }
    *out = QString::fromUtf8(f.readAll());
    return true;
}

} // namespace

// Registered commands get the untouched argument vector before any application object exists. Only
// the built-in commands are parsed below.
int main(int argc, char** argv)
{
    // Commands in their own files parse their own options and create their own application.
    if (argc > 1)
        if (const cli::CommandEntry* command = cli::findCommand(argv[1])) return command->run(argc, argv);
    QCoreApplication app(argc, argv);
    // Only the program name is dropped, so the command name stays as the first positional
    // argument.
    QStringList args = app.arguments().mid(1);
    bool csv = false;
    qint64 limit = -1;
    int codePage = 0;
    QString aliasFile;
    QString statementFile;
    QStringList pos;
    bool options = true;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // No option holds a blank: "-- comentario\nSELECT ..." is a statement even before "--".
        static const QRegularExpression blank(QStringLiteral("\\s"));
        // Text that does not start with "--", or that holds whitespace, is positional. So is
        // everything after a bare "--". For example, "-- comentario\nSELECT 1" is a statement even
        // without "--".
        if (!options || !a.startsWith(QLatin1String("--")) || a.contains(blank)) { pos << a; continue; }
        const bool hasValue = i + 1 < args.size();
        qint64 n = 0;
        // After "--", later options such as "--csv" are kept as positional text.
        if (a == QLatin1String("--")) options = false;
        else if (a == QLatin1String("--csv")) csv = true;
        else if (a == QLatin1String("--limit") && hasValue) { if (!numberOption(args[++i], &limit)) return badOption(a, args[i]); }
        else if (a == QLatin1String("--codepage") && hasValue) {
            // Code pages from 0 to 65535 are accepted. 0 is also the value when the option is
            // absent.
            if (!numberOption(args[++i], &n) || n > 65535) return badOption(a, args[i]);
            codePage = int(n);
        }
        else if (a == QLatin1String("--aliases") && hasValue) aliasFile = args[++i];
        else if (a == QLatin1String("--file") && hasValue) statementFile = args[++i];
        else return usage();
    }
    if (pos.isEmpty()) return usage();
    // The default alias file is $QUILLBROOK_HOME/aliases.ini. When QUILLBROOK_HOME is unset, it is
    // quillbrook/aliases.ini under $XDG_CONFIG_HOME, which defaults to ~/.config.
    if (aliasFile.isEmpty()) {
        const QString home = qEnvironmentVariable("QUILLBROOK_HOME");
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
        aliasFile = (home.isEmpty() ? config + QStringLiteral("/quillbrook") : home) + QStringLiteral("/aliases.ini");
    }
    // The alias file is set before any table or query is opened, so the sql command's first
    // argument may be an alias.
    Session().setAliasFile(aliasFile);
    const QString cmd = pos.takeFirst();
    try {
        if (cmd == QLatin1String("sql")) {
            QString statement;
            if (!statementFile.isEmpty()) {
                // With --file, the only positional argument left is the folder or alias.
                if (pos.size() != 1) return usage();
                if (!readStatement(statementFile, &statement)) return 1;
            } else {
                if (pos.size() != 2) return usage();
                statement = pos[1];
                // A statement of "-" is read from the standard input, and the text read replaces
                // the "-".
                if (statement == QLatin1String("-") && !readStatement(statement, &statement)) return 1;
            }
            return cmdSql(pos[0], statement, csv, limit, codePage);
        }
        TTable table;
        // Catches a command given with no table, such as "info" alone.
        if (pos.isEmpty()) return usage();
        bindTable(table, pos[0]);
        table.setCodePage(codePage);
        // Each command needs its exact argument count. Any other combination prints the usage.
        if (cmd == QLatin1String("info") && pos.size() == 1) return cmdInfo(table);
        if (cmd == QLatin1String("cat") && pos.size() == 1) return cmdCat(table, csv, limit);
        if (cmd == QLatin1String("copy") && pos.size() == 2) return cmdCopy(table, pos[1]);
        return usage();
    } catch (const EDBEngineError& e) {
        // stdout is flushed first, so rows already printed come before the error message.
        std::fflush(stdout);
        std::fprintf(stderr, "quillbrook-cli: %s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillbrook-cli: %s\n", e.what());
        return 1;
    }
}
