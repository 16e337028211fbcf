// Connections to server aliases through Qt SQL; see ServerConnection.h.
#include "db/server/ServerConnection.h"

#include "db/EDBEngineError.h"
#include "db/server/StatementInterrupt.h"
#include "db/ValueText.h"
#include "db/sqltext/SingleStatement.h"

#include <QAtomicInt>
#include <cmath>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlRecord>
#include <sqlite3.h>

namespace qb {

namespace {

// Shared by every ServerConnection in the process. Each constructor takes the next value, so each
// Qt connection name "qb_server_N" is distinct and addDatabase never meets an existing name.
// Relaxed ordering is enough because only distinct values matter.
QAtomicInt g_connections;

// Folder yields an empty driver name, which the constructor reports as a missing driver before
// addDatabase is called.
QString driverOf(AliasKind kind)
{
    switch (kind) {
    case AliasKind::SQLite: return QStringLiteral("QSQLITE");
    case AliasKind::Firebird: return QStringLiteral("QIBASE");
    case AliasKind::PostgreSQL: return QStringLiteral("QPSQL");
    case AliasKind::Folder: break;
    }
    return QString();
}

// Installed as both UPPER and LOWER. A non-null user-data pointer means upper case and a null one
// means lower case. The argument is decoded from UTF-8 using its byte length, so letters beyond
// A-Z change too: 'ñandú' becomes 'ÑANDÚ'. NULL stays NULL. SQLITE_TRANSIENT makes SQLite copy the
// bytes before `out` is destroyed.
void unicodeCase(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]));
    const QByteArray out = (sqlite3_user_data(ctx) ? s.toUpper() : s.toLower()).toUtf8();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// An SQLite alias is one database file: statements may not reach other files (ATTACH,
// VACUUM INTO a file; a plain VACUUM attaches an unnamed one), nor functions that load
// code or hand out pointers of the process.
int aliasAuthorizer(void*, int action, const char* a, const char* b, const char*, const char*)
{
    switch (action) {
    // For ATTACH, `a` is the file name. An empty or null one is the unnamed database that a plain
    // VACUUM attaches, so it is let through; any named file is denied.
    case SQLITE_ATTACH: return a && *a ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_DETACH: return SQLITE_DENY;
    // For SQLITE_FUNCTION the function name is in `b`. It is compared without regard to case
    // because SQL function names ignore case.
    case SQLITE_FUNCTION:
        for (const char* name : {"load_extension", "fts3_tokenizer", "fts5"})
            if (b && qstricmp(b, name) == 0) return SQLITE_DENY;
        return SQLITE_OK;
    default: return SQLITE_OK;
    }
}

// Prefers the server's own text. It falls back to the driver's text when the server text is empty
// or is SQLite's "not an error", and to the combined text when both are empty.
QString errorText(const QSqlError& e)
{
    const QString database = e.databaseText().trimmed();
    const QString driver = e.driverText().trimmed();
    // The SQLite driver refuses a text of several statements itself, with SQLite's own
    // text still saying "not an error".
    if (driver.contains(QLatin1String("multiple statements"))) return QStringLiteral("Solo se admite una sentencia SQL");
    if (!database.isEmpty() && database != QLatin1String("not an error")) return database;
    return driver.isEmpty() ? e.text().trimmed() : driver;
}

} // namespace

QString ServerConnection::firstWord(const QString& sql)
{
    static const QRegularExpression lead(QStringLiteral("^(?:\\s+|--[^\\n]*(?:\\n|$)|/\\*.*?\\*/)*\\(*\\s*([A-Za-z]+)"),
                                         QRegularExpression::DotMatchesEverythingOption);
    return lead.match(sql).captured(1).toUpper();
}

ServerConnection::ServerConnection(const AliasDef& alias, const QString& password) : m_alias(alias)
{
    const QString driver = driverOf(alias.kind);
    if (driver.isEmpty() || !QSqlDatabase::isDriverAvailable(driver))
        throw EDBEngineError(QStringLiteral("No se puede conectar con el alias %1: falta el controlador %2 de Qt SQL").arg(alias.name, driver));
    // The connection is registered here, before any check that can fail. Every later throw
    // therefore calls release() first, because the destructor does not run when a constructor
    // throws.
    m_name = QStringLiteral("qb_server_%1").arg(g_connections.fetchAndAddRelaxed(1));
    m_db = QSqlDatabase::addDatabase(driver, m_name);
    switch (alias.kind) {
    case AliasKind::SQLite:
        // Checked before opening, since the SQLite driver creates a missing file on open and a
        // mistyped path would otherwise give an empty database.
        if (!QFileInfo(alias.path).isFile()) {
            release();
            throw EDBEngineError(QStringLiteral("No se puede conectar con el alias %1: el archivo %2 no existe").arg(alias.name, alias.path));
        }
        m_db.setDatabaseName(alias.path);
        // A lock held by another connection is waited on for up to 5000 ms before a statement
        // fails as busy.
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        break;
    case AliasKind::Firebird:
        m_db.setDatabaseName(alias.path);   // a file (embedded), host:file or host/port:file
        m_db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=%1").arg(alias.charset));
        // User order: the alias's user, then ISC_USER, then SYSDBA.
        m_db.setUserName(!alias.user.isEmpty() ? alias.user
                         : qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA")));
        break;
    case AliasKind::PostgreSQL:
        m_db.setHostName(alias.host);
        if (alias.port > 0) m_db.setPort(alias.port);
        m_db.setDatabaseName(alias.database);
        m_db.setUserName(alias.user);
        break;
    case AliasKind::Folder:
        break;
    }
    // A given password wins. Without one, Firebird takes ISC_PASSWORD when it is set; PostgreSQL
    // gets no password here, so its client library looks for one itself.
    if (!password.isEmpty()) m_db.setPassword(password);
    else if (alias.kind == AliasKind::Firebird && qEnvironmentVariableIsSet("ISC_PASSWORD"))
        m_db.setPassword(qEnvironmentVariable("ISC_PASSWORD"));
    // Numeric columns arrive as doubles rather than text. toEngine turns scaled decimals back into
    // the nearest double of their stored digits.
    m_db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    // The message is read before release(), which drops m_db and its last error with it.
    if (!m_db.open()) {
        const QString msg = errorText(m_db.lastError());
        release();
        throw EDBEngineError(QStringLiteral("No se puede conectar con el alias %1: %2").arg(alias.name, msg));
    }
    m_interrupt = std::make_unique<StatementInterrupt>(alias.kind, m_db);
    if (alias.kind == AliasKind::SQLite) {
        // SQLite leaves foreign keys off for each new connection, so they are switched on every
        // time one opens.
        run(QStringLiteral("PRAGMA foreign_keys = ON"));
        // UPPER and LOWER of every letter (SQLite's own change only A-Z).
        const QVariant handle = m_db.driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            if (sqlite3* raw = *static_cast<sqlite3* const*>(handle.constData())) {
                // Static so that the user-data pointer outlives every connection. Only the fact
                // that it is non-null is read.
                static int upperTag = 1;
                sqlite3_create_function(raw, "UPPER", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &upperTag, unicodeCase, nullptr, nullptr);
                sqlite3_create_function(raw, "LOWER", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, unicodeCase, nullptr, nullptr);
                sqlite3_set_authorizer(raw, aliasAuthorizer, nullptr);
            }
    }
}

ServerConnection::~ServerConnection() { release(); }

// Called from the destructor and from every failing path of the constructor, where m_interrupt may
// still be null. Each step works on a closed or unopened m_db.
void ServerConnection::release()
{
    m_interrupt.reset(); // its worker and cancel handle go before the connection they reach
    m_db.close();
    m_db = QSqlDatabase(); // the last handle goes before the connection is removed
    QSqlDatabase::removeDatabase(m_name);
}

// Looks for PostgreSQL and Firebird phrases for a refused login, ignoring case. Any other error
// text, such as an unreachable host or a missing database, gives false.
bool ServerConnection::authenticationFailed(const QString& errorText)
{
    static const QRegularExpression re(QStringLiteral("password authentication failed|no password supplied|fe_sendauth|"
                                                      "user name and password are not defined|authentication failed"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(errorText).hasMatch();
}

QStringList ServerConnection::tables()
{
    // Prefixes name SQLite's internal tables and Firebird's RDB$ catalogue and MON$ monitoring
    // tables. Names are trimmed because Firebird can report them padded with blanks.
    QStringList names = m_db.tables(QSql::Tables);
    names.removeIf([](const QString& n) { return n.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)
                                                 || n.startsWith(QLatin1String("RDB$"), Qt::CaseInsensitive)
                                                 || n.startsWith(QLatin1String("MON$"), Qt::CaseInsensitive); });
    for (QString& n : names) n = n.trimmed();
    names.sort(Qt::CaseInsensitive);
    return names;
}

QString ServerConnection::tableName(const QString& name)
{
    // Queries the catalogue again on each call. When several tables differ only in case, the first
    // in sorted order is returned. Example: "clientes" finds "CLIENTES" on Firebird.
    const QString wanted = name.trimmed();
    for (const QString& t : tables())
        if (t.compare(wanted, Qt::CaseInsensitive) == 0) return t;
    return QString();
}

QString ServerConnection::quote(const QString& exactName) const
{
    // Inner double quotes are doubled. Quoting makes the name match exactly, so the server's
    // spelling from tableName() is expected. On PostgreSQL, public.Clientes becomes
    // "public"."Clientes"; elsewhere a dot stays inside one quoted name.
    QString q = exactName;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    if (m_alias.kind == AliasKind::PostgreSQL && q.contains(QLatin1Char('.'))) // schema.table
        return QLatin1Char('"') + q.replace(QLatin1Char('.'), QStringLiteral("\".\"")) + QLatin1Char('"');
    return QLatin1Char('"') + q + QLatin1Char('"');
}

void ServerConnection::beginTransaction()
{
    if (!m_db.transaction())
        throw EDBEngineError(QStringLiteral("Error SQL: no se pudo iniciar la transacción: %1").arg(m_db.lastError().text()));
}

void ServerConnection::commit()
{
    if (!m_db.commit())
        throw EDBEngineError(QStringLiteral("Error SQL: no se pudo confirmar la transacción: %1").arg(m_db.lastError().text()));
}

// The result is ignored, so rollback() can be called during error handling without raising a
// second error.
void ServerConnection::rollback() { m_db.rollback(); }

void ServerConnection::setStatementWatch(const std::atomic<bool>* flag, const std::function<bool()>* poll)
{
    // Only the pointers are kept. A null flag or handler leaves that kind of stop out.
    m_stopFlag = flag;
    m_poll = poll;
}

bool ServerConnection::watched(const std::function<bool()>& call, bool poll)
{
    // Cleared on every call so that lastCancelled() describes only the latest watched call.
    m_cancelled = false;
    if (!m_interrupt) return call();
    const StatementInterrupt::Outcome out = m_interrupt->run(call, m_stopFlag, poll ? m_poll : nullptr);
    // A call that succeeds after a stop was asked still returns true. Only a failure while
    // stopping becomes the cancel error.
    if (out.stopped && !out.ok) {
        m_cancelled = true;
        throw EDBEngineError(serverStatementCancelledText());
    }
    return out.ok;
}

QSqlQuery ServerConnection::run(const QString& sql, const QVariantList& values, bool forwardOnly)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(forwardOnly);
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    static const QStringList preparable = {QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("INSERT"),
                                           QStringLiteral("UPDATE"), QStringLiteral("DELETE"), QStringLiteral("VALUES")};
    if (m_alias.kind == AliasKind::SQLite) {
        // Refused as on a folder, with the reason rather than SQLite's "not authorized".
        QVector<sql::Token> sig;
        try {
            for (const sql::Token& t : sql::singleStatement(sql))
                if (t.kind != sql::TokenKind::Blank) sig << t;
        } catch (const EDBEngineError&) {
        }
        // INTO anywhere in the statement counts, but it only decides the outcome when the first
        // word is VACUUM; a plain VACUUM passes.
        bool into = false;
        for (const sql::Token& t : sig) into |= t.isWord("INTO");
        if (!sig.isEmpty() && (sig[0].isWord("ATTACH") || sig[0].isWord("DETACH") || (sig[0].isWord("VACUUM") && into)))
            throw EDBEngineError(QStringLiteral("Error SQL: ATTACH, DETACH y VACUUM INTO no se admiten: la base de datos de "
                                                "un alias es su archivo"));
    }
    if (m_alias.kind == AliasKind::PostgreSQL) {
        // The PostgreSQL driver sends the text as it is, and the server runs every
        // statement it holds: allow exactly one, and no E'...' or $$ quoting that could
        // hide a second statement from this check.
        QVector<sql::Token> tokens;
        try {
            tokens = sql::tokenize(sql);
            sql::singleStatement(sql);
        } catch (const EDBEngineError& e) {
            throw EDBEngineError(QStringLiteral("Error SQL: %1").arg(e.message()));
        }
        // A $ outside quotes is refused, which covers $$ quoting and also $1 placeholders. So is a
        // word ending in E that is directly followed by a string. Example: "SELECT E'x'" fails,
        // while "WHERE a = 'x'" passes.
        for (int i = 0; i < tokens.size(); ++i) {
            const sql::Token& t = tokens[i];
            const bool quoted = t.kind == sql::TokenKind::String || t.kind == sql::TokenKind::QuotedName;
            if ((!quoted && t.text.contains(QLatin1Char('$')))
                || (t.kind == sql::TokenKind::Word && t.text.endsWith(QLatin1Char('E'), Qt::CaseInsensitive) && i + 1 < tokens.size()
                    && tokens[i + 1].kind == sql::TokenKind::String))
                throw EDBEngineError(QStringLiteral("Error SQL: las cadenas E'...' y el signo $ fuera de comillas no se admiten"));
        }
        // Example: "CREATE TABLE t(a int)" with no values runs through exec(sql). "SELECT 1" is
        // still prepared, and any statement given values is always prepared.
        if (values.isEmpty() && !preparable.contains(firstWord(sql))) {
            // Only queries and changes can be prepared; other statements go as plain text.
            if (!watched([&] { return q.exec(sql); }))
                throw EDBEngineError(QStringLiteral("Error SQL: %1").arg(errorText(q.lastError())));
            return q;
        }
    }
    if (!q.prepare(sql))
        throw EDBEngineError(QStringLiteral("Error SQL: %1").arg(errorText(q.lastError())));
    // Values bind by position: values[0] goes to the first placeholder, and so on.
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
    if (!watched([&] { return q.exec(); }))
        throw EDBEngineError(QStringLiteral("Error SQL: %1").arg(errorText(q.lastError())));
    return q;
}

QSqlQuery ServerConnection::prepare(const QString& sql)
{
    // None of run()'s text checks apply here. The watch is applied when runPrepared() executes the
    // query.
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!q.prepare(sql))
        throw EDBEngineError(QStringLiteral("Error SQL: %1").arg(errorText(q.lastError())));
    return q;
}

void ServerConnection::runPrepared(QSqlQuery& query, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i) query.bindValue(i, values[i]);
    if (!watched([&] { return query.exec(); }))
        throw EDBEngineError(QStringLiteral("Error SQL: %1").arg(errorText(query.lastError())));
}

FieldDef ServerConnection::fieldFromDeclared(const QString& name, const QString& declared)
{
    FieldDef d;
    d.name = name;
    d.nativeType = declared;
    // The type's words (greedy: "DOUBLE PRECISION", "SMALLINT"), then its size and scale.
    static const QRegularExpression re(QStringLiteral("^\\s*([A-Za-z ]+)(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?"));
    const auto m = re.match(declared);
    const QString base = m.captured(1).trimmed().toUpper();
    const int a = m.captured(2).toInt();
    const int b = m.captured(3).toInt();
    auto has = [&base](const char* w) { return base.contains(QLatin1String(w)); };
    // Order matters: CHAR before INT, BIGINT and INT8 before INT, TIMESTAMP and DATETIME before
    // DATE and TIME. Examples: "VARCHAR(40)" gives ftString of size 40, "NUMERIC(12,2)" gives
    // ftBCD 12,2, and "CHAR" alone gives size 255.
    if (has("CHAR") || has("VARYING")) {
        if (has("CLOB")) { d.type = ftMemo; return d; }
        d.type = ftString;
        d.size = a > 0 ? a : 255;
    } else if (has("TEXT") || has("CLOB") || has("MEMO")) {
        d.type = ftMemo;
    } else if (base == QLatin1String("SMALLINT")) {
        d.type = ftSmallint;
    } else if (has("BIGINT") || has("INT8")) {
        d.type = ftLargeint;
    } else if (has("INT")) {
        d.type = ftInteger;
    } else if (has("NUMERIC") || has("DECIMAL")) {
        d.type = ftBCD;
        d.size = a > 0 ? a : 18;
        d.decimals = b;
    } else if (has("MONEY")) {
        d.type = ftCurrency;
        d.decimals = 2;
    } else if (has("REAL") || has("FLOA") || has("DOUB")) {
        d.type = ftFloat;
    } else if (has("TIMESTAMP") || has("DATETIME")) {
        d.type = ftDateTime;
    } else if (has("DATE")) {
        d.type = ftDate;
    } else if (has("TIME")) {
        d.type = ftTime;
    } else if (has("BOOL") || has("LOGICAL")) {
        d.type = ftBoolean;
    } else if (has("BLOB") || has("BYTEA") || has("BINARY")) {
        // Tested on the full text because the letters-only capture stops at the underscore of
        // SUB_TYPE, leaving just "BLOB SUB".
        d.type = declared.contains(QLatin1String("SUB_TYPE 1"), Qt::CaseInsensitive) ? ftMemo : ftBlob;
    } else {
        d.type = ftString;   // SQLite columns without a declared type
        d.size = 255;
    }
    return d;
}

FieldDef ServerConnection::fieldFrom(const QSqlField& f) const
{
    FieldDef d;
    d.name = f.name().trimmed();
    d.required = f.requiredStatus() == QSqlField::Required;
    const int len = f.length();
    const int prec = f.precision();
    switch (f.metaType().id()) {
    case QMetaType::Short: case QMetaType::UShort: d.type = ftSmallint; break;
    case QMetaType::Int: case QMetaType::UInt: d.type = ftInteger; break;
    case QMetaType::LongLong: case QMetaType::ULongLong:
        // An integer-typed column that reports a precision is treated as a scaled decimal, with 18
        // digits when no length is given.
        if (prec > 0) { d.type = ftBCD; d.size = len > 0 ? len : 18; d.decimals = prec; }
        else d.type = ftLargeint;
        break;
    case QMetaType::Double: case QMetaType::Float:
        // On SQLite a double stays ftFloat whatever precision and length the driver reports.
        if (prec > 0 && len > 0 && m_alias.kind != AliasKind::SQLite) { d.type = ftBCD; d.size = len; d.decimals = prec; }
        else d.type = ftFloat;
        break;
    case QMetaType::Bool: d.type = ftBoolean; break;
    case QMetaType::QDate: d.type = ftDate; break;
    case QMetaType::QTime: d.type = ftTime; break;
    case QMetaType::QDateTime: d.type = ftDateTime; break;
    case QMetaType::QByteArray: d.type = ftBlob; break;
    default:
        // Text with a known length up to 32767 becomes a string. An unknown length (0 or negative)
        // or a longer one becomes a memo.
        if (len > 0 && len <= 32767) { d.type = ftString; d.size = len; }
        else d.type = ftMemo;
        break;
    }
    return d;
}

QVector<FieldDef> ServerConnection::fields(const QString& table)
{
    QVector<FieldDef> defs;
    if (m_alias.kind == AliasKind::SQLite) {
        // SQLite's declared type text is parsed instead of the driver's record, and "notnull" sets
        // required.
        QSqlQuery q = run(QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info(?)"), {table});
        while (q.next()) {
            FieldDef d = fieldFromDeclared(q.value(0).toString(), q.value(1).toString());
            d.required = q.value(2).toInt() != 0;
            defs << d;
        }
        return defs;
    }
    const QSqlRecord rec = m_db.record(table);
    for (int i = 0; i < rec.count(); ++i) defs << fieldFrom(rec.field(i));
    // The table name is matched against RDB$RELATION_NAME exactly, so the server's spelling is
    // needed. Field names on both sides are trimmed, so the comparison is exact.
    if (m_alias.kind == AliasKind::Firebird) {
        // The driver gives every BLOB as bytes: text BLOBs (sub type 1) are memos.
        QSqlQuery q = run(QStringLiteral("SELECT TRIM(rf.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS rf "
                                         "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                                         "WHERE rf.RDB$RELATION_NAME = ? AND f.RDB$FIELD_TYPE = 261 AND f.RDB$FIELD_SUB_TYPE = 1"),
                          {table});
        while (q.next())
            for (FieldDef& d : defs)
                if (d.name == q.value(0).toString()) d.type = ftMemo;
    }
    return defs;
}

QStringList ServerConnection::primaryKey(const QString& table)
{
    QStringList names;
    // Gives an empty list when the table has no primary key.
    const QSqlIndex pk = m_db.primaryIndex(table);
    for (int i = 0; i < pk.count(); ++i) names << pk.fieldName(i).trimmed();
    return names;
}

QVector<IndexDef> ServerConnection::indexes(const QString& table)
{
    QString sql;
    switch (m_alias.kind) {
    // origin 'c' keeps only indexes made by CREATE INDEX, leaving out those SQLite builds for
    // UNIQUE and PRIMARY KEY constraints.
    case AliasKind::SQLite:
        sql = QStringLiteral("SELECT il.name, ii.name FROM pragma_index_list(?1) il, pragma_index_info(il.name) ii "
                             "WHERE il.origin = 'c' ORDER BY il.name, ii.seqno");
        break;
    case AliasKind::Firebird:
        // Leaves out system indexes and those backing any constraint.
        sql = QStringLiteral("SELECT TRIM(s.RDB$INDEX_NAME), TRIM(s.RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS s "
                             "JOIN RDB$INDICES i ON i.RDB$INDEX_NAME = s.RDB$INDEX_NAME "
                             "WHERE i.RDB$RELATION_NAME = ? AND COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0 "
                             "AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS c WHERE c.RDB$INDEX_NAME = i.RDB$INDEX_NAME) "
                             "ORDER BY s.RDB$INDEX_NAME, s.RDB$FIELD_POSITION");
        break;
    case AliasKind::PostgreSQL:
        sql = QStringLiteral("SELECT ic.relname, a.attname FROM pg_index x "
                             "JOIN pg_class ic ON ic.oid = x.indexrelid JOIN pg_class tc ON tc.oid = x.indrelid "
                             "CROSS JOIN LATERAL unnest(x.indkey) WITH ORDINALITY AS k(attnum, n) "
                             "JOIN pg_attribute a ON a.attrelid = tc.oid AND a.attnum = k.attnum "
                             "WHERE tc.oid = CAST(? AS regclass) AND NOT x.indisprimary ORDER BY ic.relname, k.n");
        break;
    case AliasKind::Folder:
        return {};
    }
    // The PostgreSQL query casts its argument to regclass, which folds unquoted names; quoting
    // keeps mixed case and schema.table exact.
    const QString arg = m_alias.kind == AliasKind::PostgreSQL ? quote(table) : table;
    QSqlQuery q = run(sql, {arg});
    QVector<IndexDef> defs;
    // Rows come ordered by index name, then position, so a new IndexDef starts whenever the name
    // changes. Example: (ix_a,x), (ix_a,y), (ix_b,z) give ix_a [x,y] and ix_b [z].
    while (q.next()) {
        const QString name = q.value(0).toString().trimmed();
        if (defs.isEmpty() || defs.last().name != name) defs << IndexDef{name, {}, false};
        defs.last().fields << q.value(1).toString().trimmed();
    }
    return defs;
}

QVariant ServerConnection::toEngine(const QVariant& v, const FieldDef& def)
{
    // Both an invalid and a null value give an invalid QVariant. A value that coerceValue cannot
    // convert is returned unchanged.
    if (!v.isValid() || v.isNull()) return QVariant();
    if (isMemoType(def.type) && v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
    bool ok = false;
    QVariant out = coerceValue(v, def.type, &ok);
    if (!ok) return v;
    if (def.type == ftBCD && def.decimals > 0 && def.decimals <= 15 && out.typeId() == QMetaType::Double) {
        // A scaled integer the driver multiplied by a power of ten below one: the nearest
        // double to the stored decimal, as a server that sends digits gives.
        const double scale = std::pow(10.0, def.decimals);
        // Example with 2 decimals: 12.340000000000001 × 100 rounds to 1234, and 1234 / 100 gives
        // 12.34. From 2^53 upward a double no longer holds every integer, so larger values keep
        // the coerced result.
        const double scaled = std::round(out.toDouble() * scale);
        if (std::abs(scaled) < 9007199254740992.0) return scaled / scale;
    }
    if (def.type == ftString && out.userType() == QMetaType::QString) {
        QString s = out.toString();
        while (s.endsWith(QLatin1Char(' '))) s.chop(1);   // CHAR(n) columns come back padded
        return s;
    }
    return out;
}

} // namespace qb
