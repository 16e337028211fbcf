// Reader of the aliases file; see AliasConfig.h and docs/aliases.md.
#include "db/server/AliasConfig.h"

#include "db/CodePage.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

namespace qb {

namespace {

// Bytes that decode as valid UTF-8 are used as UTF-8. Any decoding error makes the whole file be
// read as Windows-1252 instead.
QString decode(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return CodePage::windows1252()->decode(bytes);
}

// A missing TYPE means a folder alias. Each failing check assigns problem, so a later one replaces
// an earlier message, and a stored PASSWORD or PWD, checked last, always sets the final message.
AliasDef makeAlias(const QString& name, const QHash<QString, QString>& keys)
{
    AliasDef a;
    a.name = name;
    const QString type = keys.value(QStringLiteral("TYPE")).toUpper();
    if (type == QLatin1String("FOLDER") || type.isEmpty()) a.kind = AliasKind::Folder;
    else if (type == QLatin1String("SQLITE")) a.kind = AliasKind::SQLite;
    else if (type == QLatin1String("FIREBIRD")) a.kind = AliasKind::Firebird;
    else if (type == QLatin1String("POSTGRESQL")) a.kind = AliasKind::PostgreSQL;
    else a.problem = QStringLiteral("tipo '%1' desconocido (FOLDER, SQLITE, FIREBIRD o POSTGRESQL)").arg(keys.value(QStringLiteral("TYPE")));
    a.path = keys.value(QStringLiteral("PATH"));
    a.tableFormat = keys.value(QStringLiteral("TABLEFORMAT"), QStringLiteral("DBF")).toUpper();
    a.host = keys.value(QStringLiteral("HOST"));
    a.database = keys.value(QStringLiteral("DATABASE"));
    a.user = keys.value(QStringLiteral("USER"));
    a.charset = keys.value(QStringLiteral("CHARSET"), QStringLiteral("UTF8"));
    if (keys.contains(QStringLiteral("PORT"))) {
        bool ok = false;
        a.port = keys.value(QStringLiteral("PORT")).toInt(&ok);
        if (!ok || a.port <= 0 || a.port > 65535) a.problem = QStringLiteral("puerto '%1' no válido").arg(keys.value(QStringLiteral("PORT")));
    }
    // Firebird takes DATABASE as its path when PATH is missing, before the missing-path check
    // runs.
    if (a.kind == AliasKind::Firebird && a.path.isEmpty()) a.path = a.database;
    if (a.tableFormat != QLatin1String("DBF") && a.tableFormat != QLatin1String("DB"))
        a.problem = QStringLiteral("TableFormat debe ser DBF o DB");
    // The missing Database or Path check runs only when no earlier problem was recorded.
    if (a.problem.isEmpty()) {
        if (a.kind == AliasKind::PostgreSQL && a.database.isEmpty()) a.problem = QStringLiteral("falta Database");
        else if (a.kind != AliasKind::PostgreSQL && a.path.isEmpty()) a.problem = QStringLiteral("falta Path");
    }
    if (keys.contains(QStringLiteral("PASSWORD")) || keys.contains(QStringLiteral("PWD")))
        a.problem = QStringLiteral("guarda una contraseña, y las contraseñas no se guardan en el archivo de alias: bórrela "
                                   "(se pide al conectar, o se toma de ISC_PASSWORD, PGPASSWORD o ~/.pgpass)");
    return a;
}

} // namespace

QVector<AliasDef> loadAliases(const QString& filePath)
{
    QVector<AliasDef> aliases;
    QFile f(filePath);
    // An empty path or a file that cannot be opened gives an empty list, not an error.
    if (filePath.isEmpty() || !f.open(QIODevice::ReadOnly)) return aliases;
    const QStringList lines = decode(f.readAll()).split(QLatin1Char('\n'));
    QString section;
    QHash<QString, QString> keys;
    // flush turns the keys gathered for the current section into an alias and starts a fresh set.
    // Key lines before the first section are skipped, and a "[]" section has an empty name, so its
    // keys are dropped.
    auto flush = [&] {
        if (!section.isEmpty()) aliases << makeAlias(section, keys);
        keys.clear();
    };
    for (QString line : lines) {
        // Trimming also removes the '\r' left by CRLF line ends after splitting on '\n'.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            flush();
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        // A line with no '=' or one starting with '=' gives eq <= 0 and is skipped. Keys are
        // upper-cased so they match in any case, and a repeated key keeps its last value.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || section.isEmpty()) continue;
        keys.insert(line.left(eq).trimmed().toUpper(), line.mid(eq + 1).trimmed());
    }
    // The last section has no following header to close it, so it is stored here.
    flush();
    return aliases;
}

} // namespace qb
