// The SQLite connection of a query over a database folder (see SqlSession.h).
#include "db/sql/SqlSession.h"
#include "db/Database.h"

#include "db/EDBEngineError.h"
#include "db/sql/SqlTypes.h"
#include "db/sql/TableVtab.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <atomic>
#include <mutex>

namespace qb::sql {

namespace {

// Serves both UPPER and LOWER: the user-data pointer picks the direction, with non-null meaning
// upper. The text goes through QString, so case follows Qt's Unicode mapping rather than plain
// ASCII.
void caseFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // A NULL argument gives a NULL result.
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    const bool upper = sqlite3_user_data(ctx) != nullptr;
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]));
    const QByteArray out = (upper ? s.toUpper() : s.toLower()).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes; `out` is destroyed when the function returns.
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// Extensions a table file may carry, checked case-insensitively. A bare name is probed against
// them in this order.
const char* const kExtensions[] = {"DBF", "DB", "TXT"};

// The step budget is process-wide and shared by every session. It is atomic, so
// setRecursiveStepBudget's store and progress's loads need no lock.
std::atomic<qint64> g_recursiveBudget{SqlSession::kRecursiveStepBudget};

// Connections of the live sessions, for the error texts and the progress handler.
QMutex g_sessionsLock;
// Lets static callbacks such as errorText get back from a sqlite3* to its session. The constructor
// adds the entry and the destructor removes it; g_sessionsLock guards every access.
QHash<sqlite3*, SqlSession*> g_sessions;

// Functions a statement may not call: loading code, and those handing out pointers of the process.
bool deniedFunction(const char* name)
{
    // Names are compared case-insensitively, so Load_Extension is denied as well. A null name is
    // never denied.
    static const char* const names[] = {"load_extension", "fts3_tokenizer", "fts5", "fts5_source_id"};
    for (const char* n : names)
        if (name && qstricmp(name, n) == 0) return true;
    return false;
}

// Built-in virtual tables that show the connection's inside (pages, statements, settings):
// never readable. The folder's tables, common table expressions and json_each/json_tree are.
bool hiddenTable(const char* table)
{
    // A null name is never hidden.
    if (!table) return false;
    if (qstrnicmp(table, "pragma_", 7) == 0) return true;
    static const char* const names[] = {"sqlite_dbpage", "dbstat", "sqlite_stmt", "fts3tokenize"};
    for (const char* n : names)
        if (qstricmp(table, n) == 0) return true;
    return false;
}

} // namespace

SqlSession::SqlSession(const QString& folder, int codePage) : m_folder(folder), m_codePage(codePage)
{
    // The database lives in memory: table data reaches SQLite only through the virtual tables over
    // the folder's files. NOMUTEX means this connection must not be used from two threads at once.
    if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(m_db));
        // sqlite3_open_v2 may hand back a handle even when it fails. The message is read first,
        // because closing the handle frees it.
        sqlite3_close(m_db);
        throw EDBEngineError(QStringLiteral("Error SQL: no se pudo iniciar SQLite: %1").arg(msg));
    }
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // Limits and the progress handler are applied before any function or table exists, so every
    // statement this session prepares runs under them.
    applyLimits();
    {
        QMutexLocker lock(&g_sessionsLock);
        // Registered before the module and the functions are set up, so anything that looks the
        // session up through of() during those calls finds it.
        g_sessions.insert(m_db, this);
    }
    registerTableModule(m_db, this);
    registerDateCollation(m_db);
    registerTextCollation(m_db);
    // Static, so its address stays valid for the connection's whole life. caseFunction only checks
    // that the pointer is non-null.
    static int upperTag = 1;
    // These one-argument versions replace SQLite's built-in UPPER and LOWER on this connection
    // only.
    sqlite3_create_function(m_db, "UPPER", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &upperTag, caseFunction, nullptr, nullptr);
    sqlite3_create_function(m_db, "LOWER", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, caseFunction, nullptr, nullptr);
    // Installed last. It filters only while m_userMode is true, so the session's own CREATE
    // VIRTUAL TABLE statements pass through.
    sqlite3_set_authorizer(m_db, &SqlSession::authorize, this);
}

SqlSession::~SqlSession()
{
    {
        QMutexLocker lock(&g_sessionsLock);
        // Removed from the map before closing, so no lookup can find a session whose connection is
        // going away.
        g_sessions.remove(m_db);
    }
    // close_v2 defers the actual close while unfinalized statements remain, instead of failing
    // with SQLITE_BUSY.
    sqlite3_close_v2(m_db);
}

void SqlSession::applyLimits()
{
    static std::once_flag heap;
    // SQLite's hard heap limit applies to the whole process, so it is set once for all sessions.
    std::call_once(heap, [] { sqlite3_hard_heap_limit64(kHeapLimitBytes); });
    // Zero attached databases, so SQLite itself refuses any ATTACH, even before the authorizer
    // sees it.
    sqlite3_limit(m_db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
    sqlite3_limit(m_db, SQLITE_LIMIT_SQL_LENGTH, kMaxSqlBytes);
    sqlite3_limit(m_db, SQLITE_LIMIT_EXPR_DEPTH, 1000);
    sqlite3_limit(m_db, SQLITE_LIMIT_COMPOUND_SELECT, 500);
    sqlite3_limit(m_db, SQLITE_LIMIT_FUNCTION_ARG, 100);
    sqlite3_limit(m_db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 50000);
    sqlite3_limit(m_db, SQLITE_LIMIT_TRIGGER_DEPTH, 1);
    sqlite3_limit(m_db, SQLITE_LIMIT_VARIABLE_NUMBER, 999);
    // One handler, run every kProgressSteps virtual-machine steps, serves both the recursive
    // budget and the watcher's cancel check.
    sqlite3_progress_handler(m_db, kProgressSteps, &SqlSession::progress, this);
}

void SqlSession::setRecursiveStepBudget(qint64 steps) { g_recursiveBudget.store(steps); }

SqlSession* SqlSession::of(sqlite3* db)
{
    QMutexLocker lock(&g_sessionsLock);
    return g_sessions.value(db);
}

void SqlSession::watch(int (*check)(void*), void* arg)
{
    m_check = check;
    m_checkArg = arg;
}

int SqlSession::progress(void* self)
{
    auto* s = static_cast<SqlSession*>(self);
    if (s->m_budgeted) {
        // Steps are counted in chunks of kProgressSteps. With a budget of 500,000,000, the stop
        // comes at the 25,001st callback, when 500,020,000 steps have been counted.
        s->m_steps += kProgressSteps;
        if (s->m_steps > g_recursiveBudget.load()) {
            // Kept so errorText can report this reason instead of the generic cancel text. Integer
            // division gives the message's millions: 500,000,000 / 1,000,000 = 500.
            s->m_interruptReason = QStringLiteral("la consulta recursiva superó el límite de %1 millones de pasos; "
                                                  "añada una condición que termine la recursión")
                                       .arg(g_recursiveBudget.load() / 1'000'000);
            // A non-zero return from a progress handler makes SQLite abort the statement with
            // SQLITE_INTERRUPT.
            return 1;
        }
    }
    // Without a watcher, only the budget check above can interrupt.
    return s->m_check ? s->m_check(s->m_checkArg) : 0;
}

QString SqlSession::resolveDatabaseFolder(const QString& databaseName)
{
    const QString folder = Database::forName(databaseName.trimmed())->folder();
    const QFileInfo fi(folder);
    if (folder.isEmpty() || !fi.isDir())
        throw EDBEngineError(QStringLiteral("La base de datos %1 no existe: no es una carpeta ni un alias").arg(databaseName));
    // Returned as an absolute path, so later joins with QDir(m_folder).filePath do not depend on
    // the working directory.
    return fi.absoluteFilePath();
}

QString SqlSession::resolveTable(const QString& name, bool bare) const
{
    // An empty name resolves to no table rather than throwing.
    if (name.isEmpty()) return QString();
    // A name holding a path separator or starting with ".." throws instead of resolving. Every
    // name that does resolve is therefore taken as a plain file name within m_folder.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String("..") ||
        name.startsWith(QLatin1String("..")))
        throw EDBEngineError(QStringLiteral("Error SQL: la tabla %1 debe ser un archivo de la base de datos %2 (sin carpetas)")
                                 .arg(name, m_folder));
    const QString suffix = QFileInfo(name).suffix();
    bool typed = false;
    // typed is true when the suffix matches any of the three extensions, e.g. "clientes.Dbf".
    for (const char* e : kExtensions) typed |= suffix.compare(QLatin1String(e), Qt::CaseInsensitive) == 0;
    if (typed) {
        const QString path = resolveFileCaseInsensitive(m_folder, name);
        // A typed name with no such file yields empty, so the caller treats it as no table. A
        // match is returned with the file's on-disk case.
        return QFileInfo(path).isFile() ? QFileInfo(path).fileName() : QString();
    }
    // Unless bare is allowed, a name without a known extension is never a table.
    if (!bare) return QString();
    QStringList found;
    for (const char* e : kExtensions) {
        const QString path = resolveFileCaseInsensitive(m_folder, name + QLatin1Char('.') + QLatin1String(e));
        if (QFileInfo(path).isFile()) found << QFileInfo(path).fileName();
    }
    // A bare name matching several files throws, e.g. CLIENTES when both CLIENTES.DBF and
    // CLIENTES.DB exist. When nothing matched, found.value(0) gives empty.
    if (found.size() > 1)
        throw EDBEngineError(QStringLiteral("Error SQL: el nombre %1 es ambiguo (%2): indique la extensión")
                                 .arg(name, found.join(QStringLiteral(", "))));
    return found.value(0);
}

QString SqlSession::tablePath(const QString& name) const
{
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1String("..")))
        throw EDBEngineError(QStringLiteral("Error SQL: la tabla %1 debe ser un archivo de la base de datos %2 (sin carpetas)")
                                 .arg(name, m_folder));
    return resolveFileCaseInsensitive(m_folder, name);
}

TableResolver SqlSession::resolver() const
{
    // The lambda captures this, so the resolver must not be called after the session is destroyed.
    return [this](const QString& name, bool bare) { return resolveTable(name, bare); };
}

void SqlSession::attachTables(const QVector<TableRef>& tables)
{
    for (const TableRef& t : tables) {
        // Keys are upper-cased, as in registerVtab, so clientes and CLIENTES share one virtual
        // table.
        if (m_vtabs.contains(t.sqlName.toUpper())) continue;
        // The key is the number of paths pending so far. m_pending only grows, so keys never
        // repeat: the first table gets 0, the second 1. pendingPath(key) maps the key back to the
        // path.
        const int key = int(m_pending.size());
        m_pending.insert(key, QDir(m_folder).filePath(t.fileName));
        // The path travels as an integer key rather than inside the DDL text, so it never needs
        // quoting as SQL.
        const QString ddl = QStringLiteral("CREATE VIRTUAL TABLE %1 USING qbtable(%2)").arg(quoteName(t.sqlName)).arg(key);
        char* err = nullptr;
        // With user mode off, the authorizer lets this internal CREATE VIRTUAL TABLE through.
        m_userMode = false;
        const int rc = sqlite3_exec(m_db, ddl.toUtf8().constData(), nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(m_db));
            sqlite3_free(err);
            throw EDBEngineError(QStringLiteral("Error SQL: %1").arg(msg));
        }
    }
}

// Looked up upper-cased, the same way registerVtab stores names.
TableVtab* SqlSession::vtab(const QString& sqlName) const { return m_vtabs.value(sqlName.toUpper()); }

void SqlSession::registerVtab(TableVtab* vt) { m_vtabs.insert(vt->sqlName.toUpper(), vt); }

void SqlSession::unregisterVtab(TableVtab* vt)
{
    // Removed only while the entry still points at this instance, so unregistering an older table
    // leaves a newer one of the same name in place.
    if (m_vtabs.value(vt->sqlName.toUpper()) == vt) m_vtabs.remove(vt->sqlName.toUpper());
}

sqlite3_stmt* SqlSession::prepareUser(const QString& sql)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    // Checked before preparing so an oversized text gets this specific message.
    if (text.size() > kMaxSqlBytes)
        throw EDBEngineError(QStringLiteral("Error SQL: la sentencia supera el tamaño máximo de %1 bytes").arg(kMaxSqlBytes));
    // The authorizer runs during preparation, so user mode covers only the prepare call. While it
    // runs, the authorizer sets m_recursive if it meets a recursive WITH.
    m_userMode = true;
    m_recursive = false;
    const int rc = sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), 0, &stmt, nullptr);
    m_userMode = false;
    // The budget is armed for the coming run only when preparation saw a recursive WITH. The step
    // count and any earlier interrupt reason start over for each statement.
    m_budgeted = m_recursive;
    m_steps = 0;
    m_interruptReason.clear();
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throwLastError();
    }
    // SQLite answers OK with no statement when the text holds only whitespace or comments.
    if (!stmt) throw EDBEngineError(QStringLiteral("Error SQL: la sentencia está vacía"));
    return stmt;
}

void SqlSession::throwLastError() const
{
    // errorText reads the connection's current error, so this must be called right after the
    // failing SQLite call.
    throw EDBEngineError(QStringLiteral("Error SQL: %1").arg(errorText(m_db)));
}

QString SqlSession::errorText(sqlite3* db)
{
    switch (sqlite3_errcode(db)) {
    case SQLITE_INTERRUPT: {
        // The session is needed to tell a budget stop, which has a reason, from a user cancel.
        const SqlSession* s = of(db);
        if (s && !s->m_interruptReason.isEmpty()) return s->m_interruptReason;
        return QStringLiteral("Consulta cancelada por el usuario");
    }
    case SQLITE_TOOBIG:
        return QStringLiteral("un valor o la sentencia supera el tamaño máximo (%1 bytes)").arg(kMaxValueBytes);
    case SQLITE_AUTH:
        return QStringLiteral("la sentencia usa algo que las consultas no admiten (%1)").arg(QString::fromUtf8(sqlite3_errmsg(db)));
    case SQLITE_ERROR: {
        const QString text = QString::fromUtf8(sqlite3_errmsg(db));
        // Denials by the authorizer come back from prepare as SQLITE_ERROR, so they are recognised
        // by the message text.
        if (text.startsWith(QLatin1String("not authorized")))
            return QStringLiteral("la sentencia usa algo que las consultas no admiten (%1)").arg(text);
        if (text.contains(QLatin1String("parser stack overflow")) || text.contains(QLatin1String("Expression tree is too large")))
            return QStringLiteral("la sentencia anida demasiadas expresiones, funciones o subconsultas (%1)").arg(text);
        return text;
    }
    case SQLITE_NOMEM:
        // Shifting right by 20 gives megabytes: (1 << 30) >> 20 = 1024.
        return QStringLiteral("la consulta necesita más memoria de la permitida (%1 MB)").arg(kHeapLimitBytes >> 20);
    default:
        return QString::fromUtf8(sqlite3_errmsg(db));
    }
}

int SqlSession::authorize(void* self, int action, const char* a, const char* b, const char*, const char*)
{
    auto* s = static_cast<SqlSession*>(self);
    // Outside prepareUser every action is allowed, so the session's own statements are never
    // filtered.
    if (!s->m_userMode) return SQLITE_OK;
    switch (action) {
    case SQLITE_SELECT:
        return SQLITE_OK;
    // This only flags the statement; prepareUser turns the flag into an armed budget after
    // preparation.
    case SQLITE_RECURSIVE:
        s->m_recursive = true;
        return SQLITE_OK;
    case SQLITE_READ:
        // For SQLITE_READ, `a` is the table name.
        return hiddenTable(a) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_FUNCTION:
        return deniedFunction(b) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_UPDATE:
        // A table-valued function (json_each) is set up through the schema table, which
        // the defensive mode keeps read-only for statements.
        if (a && (qstricmp(a, "sqlite_master") == 0 || qstricmp(a, "sqlite_temp_master") == 0)) return SQLITE_OK;
        [[fallthrough]];
    case SQLITE_INSERT: case SQLITE_DELETE:
        // Writes are allowed only on this session's own virtual tables, matched by upper-cased
        // name; any other table is refused.
        return a && s->m_vtabs.contains(QString::fromUtf8(a).toUpper()) ? SQLITE_OK : SQLITE_DENY;
    default:
        return SQLITE_DENY; // ATTACH, PRAGMA, transactions, schema changes ...
    }
}

} // namespace qb::sql
