// quillbrook-cli: command-line companion of Quillbrook over the same engine.
//   info TABLE                       format, version, code page, record count, fields
//   cat TABLE [--csv] [--limit N]    records as tab-separated text or RFC 4180 CSV (UTF-8)
//   copy SOURCE DEST                 batch copy; the destination format comes from its extension
//   sql DATABASE STATEMENT [--csv]   runs SQL over the tables of a folder: a SELECT prints its
//                                    rows as cat does, other statements the records changed
// Every command accepts --codepage N to read the source with another code page.
#include "EDBEngineError.h"
#include "TBatchMove.h"
#include "TQuery.h"
#include "TTable.h"
#include "ValueText.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QTime>
#include <cstdio>

using namespace qb;

namespace {

int usage()
{
    std::fputs("uso: quillbrook-cli info TABLA\n"
               "     quillbrook-cli cat TABLA [--csv] [--limit N]\n"
               "     quillbrook-cli copy ORIGEN DESTINO\n"
               "     quillbrook-cli sql CARPETA SENTENCIA [--csv] [--limit N]\n"
               "opciones: --codepage N   lee el origen con la página de códigos N\n", stderr);
    return 2;
}

void bindTable(TTable& t, const QString& path)
{
    const QFileInfo fi(path);
    t.setDatabaseName(fi.absolutePath());
    t.setTableName(fi.fileName());
}

class Out {
public:
    ~Out() { flush(); }
    void add(const QByteArray& b) { m_buf += b; if (m_buf.size() > (1 << 20)) flush(); }
    void add(char c) { m_buf += c; }
    void flush() { std::fwrite(m_buf.constData(), 1, size_t(m_buf.size()), stdout); m_buf.clear(); }
private:
    QByteArray m_buf;
};

QByteArray csvValue(const QVariant& v, const FieldDef& def)
{
    if (!v.isValid() || v.isNull()) return QByteArray();
    QByteArray text;
    switch (def.type) {
    case ftBoolean: return v.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
        return QByteArray::number(v.toLongLong());
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
        if (def.decimals > 0 && def.decimals < 20) return QByteArray::number(v.toDouble(), 'f', def.decimals);
        return QByteArray::number(v.toDouble(), 'g', 15);
    case ftDate: return v.toDate().toString(Qt::ISODate).toLatin1();
    case ftTime: return v.toTime().toString(QStringLiteral("HH:mm:ss")).toLatin1();
    case ftDateTime: case ftTimeStamp:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    default:
        text = valueToText(v, def.type).toUtf8();
    }
    bool quote = false;
    for (char c : text)
        if (c == ',' || c == '"' || c == '\n' || c == '\r') { quote = true; break; }
    if (!quote) return text;
    text.replace("\"", "\"\"");
    return '"' + text + '"';
}

int cmdInfo(TTable& t)
{
    t.setReadOnly(true);
    t.Open();
    const TableInfo info = t.Info();
    QByteArray out;
    out += "Tabla: " + t.FilePath().toUtf8() + "\n";
    out += "Formato: " + info.format.toUtf8() + "\n";
    out += "Versión: " + info.version.toUtf8() + "\n";
    out += "Página de códigos: " + QByteArray::number(info.codePage);
    if (!info.codePageSource.isEmpty()) out += " (" + info.codePageSource.toUtf8() + ")";
    out += "\nRegistros: " + QByteArray::number(t.RecordCount()) + "\n";
    out += "Campos: " + QByteArray::number(t.FieldCount()) + "\n";
    for (int i = 0; i < t.FieldCount(); ++i) {
        const FieldDef& d = t.Fields(i)->Def();
        out += QString::asprintf("  %-3d %-24s %-14s %6d %3d  %s\n", i + 1, qPrintable(d.name),
                                 qPrintable(fieldTypeName(d.type)), d.size, d.decimals,
                                 qPrintable(d.nativeType)).toUtf8();
    }
    for (const QString& w : t.Warnings()) out += "Aviso: " + w.toUtf8() + "\n";
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}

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
        out.add(csv ? csvValue(defs[i].name, FieldDef{defs[i].name, ftString, 0, 0, false, {}}) : defs[i].name.toUtf8());
    }
    out.add(eol);
    qint64 written = 0;
    t.DisableControls();
    for (t.First(); (limit < 0 || written < limit) && !t.Eof(); t.Next()) {
        for (int i = 0; i < n; ++i) {
            if (i) out.add(sep);
            const QVariant v = t.fieldValue(i);
            if (csv) {
                out.add(csvValue(v, defs[i]));
            } else {
                QByteArray s = valueToText(v, defs[i].type).toUtf8();
                s.replace('\t', ' ').replace('\n', ' ').replace('\r', ' ');
                out.add(s);
            }
        }
        out.add(eol);
        ++written;
    }
}

int cmdCat(TTable& t, bool csv, qint64 limit)
{
    t.setReadOnly(true);
    t.Open();
    for (const QString& w : t.Warnings()) std::fprintf(stderr, "Aviso: %s\n", qPrintable(w));
    printRows(t, csv, limit);
    return 0;
}

int cmdSql(const QString& database, const QString& statement, bool csv, qint64 limit, int codePage)
{
    TQuery q;
    q.setDatabaseName(database);
    q.setCodePage(codePage);
    q.SQL().clear();
    q.SQL().append(statement);
    const QString head = statement.trimmed().left(6).toUpper();
    if (head == QLatin1String("SELECT") || statement.trimmed().left(4).toUpper() == QLatin1String("WITH")) {
        q.Open();
        printRows(q, csv, limit);
        return 0;
    }
    q.ExecSQL();
    std::printf("%lld registros afectados\n", static_cast<long long>(q.RowsAffected()));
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
    const qint64 n = move.Execute();
    std::fprintf(stderr, "%lld registros copiados a %s\n", static_cast<long long>(n), qPrintable(dest.FilePath()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool csv = false;
    qint64 limit = -1;
    int codePage = 0;
    QStringList pos;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--csv")) csv = true;
        else if (a == QLatin1String("--limit") && i + 1 < args.size()) limit = args[++i].toLongLong();
        else if (a == QLatin1String("--codepage") && i + 1 < args.size()) codePage = args[++i].toInt();
        else if (a.startsWith(QLatin1String("--"))) return usage();
        else pos << a;
    }
    if (pos.isEmpty()) return usage();
    const QString cmd = pos.takeFirst();
    try {
        if (cmd == QLatin1String("sql")) {
            if (pos.size() != 2) return usage();
            return cmdSql(pos[0], pos[1], csv, limit, codePage);
        }
        TTable table;
        if (pos.isEmpty()) return usage();
        bindTable(table, pos[0]);
        table.setCodePage(codePage);
        if (cmd == QLatin1String("info") && pos.size() == 1) return cmdInfo(table);
        if (cmd == QLatin1String("cat") && pos.size() == 1) return cmdCat(table, csv, limit);
        if (cmd == QLatin1String("copy") && pos.size() == 2) return cmdCopy(table, pos[1]);
        return usage();
    } catch (const EDBEngineError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "quillbrook-cli: %s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillbrook-cli: %s\n", e.what());
        return 1;
    }
}
