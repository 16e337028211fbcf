// TQuery: SELECT results stepped on demand, statements executed atomically, DDL run by the
// engine itself, live results written through to the table (see TQuery.h).
#include "db/TQuery.h"
#include "db/StatementCancel.h"
#include "db/QueryBatch.h"

#include "db/DriverRegistry.h"
#include "db/EDBEngineError.h"
#include "db/IndexDefs.h"
#include "db/TSession.h"
#include "db/TTable.h"
#include "db/server/ServerRows.h"
#include "db/sql/ResultRows.h"
#include "db/sql/SqlRewriter.h"
#include "db/sql/SqlSession.h"
#include "db/sql/TableVtab.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace qb {

using namespace qb::sql;

namespace {

// Alias of the rowid column that execute puts first in a live SELECT; ResultRows skips it by
// starting at column 1.
constexpr const char* kRowidColumn = "qb_rowid__";
// createTable checks this limit before any file is written.
constexpr int kMaxSqlColumns = 2000; // SQLite's columns per table

// Messages already starting with "Error SQL" or "Solo se admite" are rethrown unchanged, and all
// others get the "Error SQL: " prefix, so errors rethrown again through here keep a single prefix.
[[noreturn]] void rethrowFramed(const EDBEngineError& e)
{
    if (e.message().startsWith(QLatin1String("Error SQL")) || e.message().startsWith(QLatin1String("Solo se admite")))
        throw e;
    throw EDBEngineError(QStringLiteral("Error SQL: %1").arg(e.message()));
}

// Looks for a column by name, ignoring case: first in preferTable when given, then in each
// attached table in vtabs order. Returns the first match, or null (always null for an empty name).
const FieldDef* findColumn(const SqlSession& s, const QString& name, const QString& preferTable = QString())
{
    if (name.isEmpty()) return nullptr;
    if (!preferTable.isEmpty())
        if (TableVtab* vt = s.vtab(preferTable))
            for (const FieldDef& d : vt->defs)
                if (d.name.compare(name, Qt::CaseInsensitive) == 0) return &d;
    for (TableVtab* vt : s.vtabs())
        for (const FieldDef& d : vt->defs)
            if (d.name.compare(name, Qt::CaseInsensitive) == 0) return &d;
    return nullptr;
}

// The type of a computed column by its function; false when the function gives none (the
// column is then typed by the values that arrive, see ResultRows).
bool typeByFunction(const SqlSession& s, const SelectItem* item, const QString& name, FieldDef* out)
{
    FieldDef d;
    d.name = name;
    // arg is the definition of the function's argument column when that column is found among the
    // attached tables.
    const FieldDef* arg = item ? findColumn(s, item->column) : nullptr;
    if (!item || item->function.isEmpty()) return false;
    const QString& fn = item->function;
    // COUNT gives an integer. SUM, TOTAL and AVG give a float, and only SUM and TOTAL of a
    // non-integer column keep its decimals: SUM over NUMERIC(10,2) keeps 2, while AVG over it
    // keeps the default.
    if (fn == QLatin1String("COUNT")) {
        d.type = ftInteger;
    } else if (fn == QLatin1String("SUM") || fn == QLatin1String("TOTAL") || fn == QLatin1String("AVG")) {
        d.type = ftFloat;
        if (arg && fn != QLatin1String("AVG") && !isIntegerType(arg->type)) d.decimals = arg->decimals;
    } else if ((fn == QLatin1String("MIN") || fn == QLatin1String("MAX")) && arg) {
        d = *arg;
        d.name = name;
        d.required = false;
    } else {
        static const QStringList textFns = {QStringLiteral("UPPER"), QStringLiteral("LOWER"), QStringLiteral("TRIM"),
                                            QStringLiteral("LTRIM"), QStringLiteral("RTRIM"), QStringLiteral("SUBSTR")};
        // Text functions are typed only over a text column and take its size; any other function,
        // and MIN or MAX without a known column, returns false and leaves out untouched.
        if (!textFns.contains(fn) || !arg || !isStringType(arg->type)) return false;
        d.type = ftString;
        d.size = arg->size;
    }
    *out = d;
    return true;
}

QString folderFileFor(const SqlSession& s, const QString& name)
{
    // An unknown name throws here, so callers always get a path inside the session's folder.
    const QString file = s.resolveTable(name, true);
    if (file.isEmpty())
        throw EDBEngineError(QStringLiteral("Error SQL: la tabla %1 no existe en %2").arg(name, s.folder()));
    return QDir(s.folder()).filePath(file);
}

// Refuses a new table's file name that other programs or the shell would misread.
void checkNewTableName(const QString& name)
{
    bool control = false;
    QString shown;
    for (const QChar c : name) {
        const bool k = c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
                       c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph;
        control |= k;
        shown += k ? QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0')) : QString(c);
    }
    // A leading '-' and leading or trailing whitespace are refused along with control characters.
    if (control || name.startsWith(QLatin1Char('-')) || name.trimmed() != name)
        throw EDBEngineError(QStringLiteral("Error SQL: '%1' no es un nombre de tabla válido: no puede empezar por '-' ni por "
                                            "espacios, ni contener saltos de línea, tabuladores u otros caracteres de control")
                                 .arg(shown));
}

// Refuses numeric fields the table's format cannot hold as asked (instead of narrowing them).
void checkNumericFields(const QString& path, const QVector<FieldDef>& fields)
{
    // Limits depend on the file extension. Only BCD fields are checked, and other formats pass.
    const QString suffix = QFileInfo(path).suffix().toUpper();
    for (const FieldDef& f : fields) {
        if (f.type != ftBCD) continue;
        // dBASE allows at most 20 digits and, when there are decimals, at most size−2 of them:
        // NUMERIC(10,8) passes, NUMERIC(10,9) is refused.
        if (suffix == QLatin1String("DBF") && (f.size > 20 || (f.decimals > 0 && f.decimals > f.size - 2)))
            throw EDBEngineError(QStringLiteral("Error SQL: el campo %1 NUMERIC(%2,%3) no cabe en una tabla dBASE: admite hasta "
                                                "20 dígitos, con los decimales al menos 2 menos que los dígitos")
                                     .arg(f.name).arg(f.size).arg(f.decimals));
        // Paradox allows at most 32 digits; the decimals are not checked.
        if (suffix == QLatin1String("DB") && f.size > 32)
            throw EDBEngineError(QStringLiteral("Error SQL: el campo %1 NUMERIC(%2,%3) no cabe en una tabla Paradox: admite "
                                                "hasta 32 dígitos").arg(f.name).arg(f.size).arg(f.decimals));
    }
}

void createTable(const SqlSession& s, const CreateTableDef& def, int codePage)
{
    QString name = def.table;
    checkNewTableName(name);
    // A name without an extension becomes a Paradox table, so CLIENTES becomes CLIENTES.DB.
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".DB");
    const QString path = s.tablePath(name);
    // Only extensions that have a driver are accepted.
    if (createDriverForPath(path) == nullptr)
        throw EDBEngineError(QStringLiteral("Error SQL: %1 no es un nombre de tabla válido (se espera .DBF, .DB o .TXT)").arg(name));
    checkNumericFields(path, def.fields);
    if (def.fields.size() > kMaxSqlColumns)
        throw EDBEngineError(QStringLiteral("Error SQL: la tabla %1 tendría %2 campos y SQL admite hasta %3 por tabla")
                                 .arg(name).arg(def.fields.size()).arg(kMaxSqlColumns));
    // An existing file is refused and never overwritten; this is checked after the definition
    // checks, so an invalid definition is reported first.
    if (QFileInfo::exists(path))
        throw EDBEngineError(QStringLiteral("Error SQL: la tabla %1 ya existe").arg(path));
    // The file is created through a TTable on the session's folder, with the code page passed in.
    TTable t;
    t.setDatabaseName(s.folder());
    t.setTableName(QFileInfo(path).fileName());
    t.setCodePage(codePage);
    t.CreateTable(def.fields);
}

void createIndex(const SqlSession& s, const IndexStatementDef& def)
{
    IndexDefs::checkName(def.name);
    const QString path = folderFileFor(s, def.table);
    auto driver = createDriverForPath(path);
    // The table is opened only to read its field definitions. Each requested field takes the
    // table's spelling, and with several case-insensitive matches the last one wins; a field with
    // no match throws.
    driver->open(path, true);
    QStringList fields;
    for (const QString& f : def.fields) {
        QString found;
        for (const FieldDef& d : driver->fieldDefs())
            if (d.name.compare(f, Qt::CaseInsensitive) == 0) found = d.name;
        if (found.isEmpty())
            throw EDBEngineError(QStringLiteral("Error SQL: el campo %1 no existe en la tabla %2").arg(f, path));
        fields << found;
    }
    driver->close();
    // An index name already defined on the table is refused.
    if (IndexDefs::find(path, def.name, nullptr))
        throw EDBEngineError(QStringLiteral("Error SQL: el índice %1 ya existe en la tabla %2").arg(def.name, path));
    IndexDefs::add(path, IndexDef{def.name, fields, def.descending});
}

void dropIndex(const SqlSession& s, const IndexStatementDef& def)
{
    // With a table named, only that table's definitions are searched.
    if (!def.table.isEmpty()) {
        const QString path = folderFileFor(s, def.table);
        if (!IndexDefs::find(path, def.name, nullptr))
            throw EDBEngineError(QStringLiteral("Error SQL: el índice %1 no existe en la tabla %2").arg(def.name, path));
        IndexDefs::remove(path, def.name);
        return;
    }
    // Without a table, every .DBF, .DB and .TXT file in the folder is searched, and the index must
    // belong to exactly one of them.
    QStringList owners;
    QStringList damaged;
    const QDir dir(s.folder());
    for (const QString& file : dir.entryList({QStringLiteral("*")}, QDir::Files)) {
        const QString suffix = QFileInfo(file).suffix().toUpper();
        if (suffix != QLatin1String("DBF") && suffix != QLatin1String("DB") && suffix != QLatin1String("TXT")) continue;
        // A damaged definitions file concerns its own table only: the others are still searched.
        try {
            if (IndexDefs::find(dir.filePath(file), def.name, nullptr)) owners << dir.filePath(file);
        } catch (const EDBEngineError& e) {
            damaged << e.message();
        }
    }
    // When nothing matched but some files could not be read, the error lists them, since the index
    // may be in one of them.
    if (owners.isEmpty() && !damaged.isEmpty())
        throw EDBEngineError(QStringLiteral("Error SQL: el índice %1 no existe en las tablas de %2 que se pudieron leer (%3)")
                                 .arg(def.name, s.folder(), damaged.join(QStringLiteral("; "))));
    if (owners.isEmpty())
        throw EDBEngineError(QStringLiteral("Error SQL: el índice %1 no existe en ninguna tabla de %2").arg(def.name, s.folder()));
    // A name found in several tables is ambiguous; nothing is removed.
    if (owners.size() > 1)
        throw EDBEngineError(QStringLiteral("Error SQL: el índice %1 existe en varias tablas (%2): indique la tabla, DROP INDEX \"TABLA\".%1")
                                 .arg(def.name, owners.join(QStringLiteral(", "))));
    IndexDefs::remove(owners[0], def.name);
}

} // namespace

TQuery::TQuery(QObject* parent) : TDataSet(parent) {}

TQuery::~TQuery()
{
    // Errors from Close are swallowed, so none escapes the destructor.
    try {
        Close();
    } catch (...) {
    }
}

void TQuery::checkInactive(const char* what) const
{
    // Properties guarded by this can change only while the query is closed.
    if (Active())
        throw EDBEngineError(QStringLiteral("No se puede cambiar %1 con la consulta abierta").arg(QLatin1String(what)));
}

void TQuery::setDatabaseName(const QString& name)
{
    checkInactive("DatabaseName");
    // Changing the database is also refused during a transaction, because the batch holds that
    // transaction.
    if (InTransaction()) throw EDBEngineError(QStringLiteral("No se puede cambiar DatabaseName con una transacción en curso"));
    m_databaseName = name;
    // The batch is dropped, so the next statement opens one on the new database.
    m_batch.reset();
}

QueryBatch& TQuery::batch()
{
    // A new batch replaces the old one when the database name or code page has changed, but never
    // during a transaction, so every statement of a transaction runs on the same batch.
    if (!m_batch || (!m_batch->inTransaction() && (m_batch->databaseName() != m_databaseName || m_batch->codePage() != m_codePage)))
        m_batch = std::make_unique<QueryBatch>(m_databaseName, m_codePage);
    return *m_batch;
}

void TQuery::execBatch()
{
    QueryBatch& b = batch();
    // Folder databases are watched through the SQLite progress hook, server databases through
    // their connection.
    if (sqlite3* db = b.folderDb()) watchProgress(db);
    else watchServer(*b.serverConnection());
    // The batch runs the text with the parameters, and its count becomes RowsAffected.
    m_rowsAffected = b.exec(statementText(), m_params);
}

void TQuery::SelectRows(const std::function<void(const QVariantList&)>& row)
{
    QueryBatch& b = batch();
    if (sqlite3* db = b.folderDb()) watchProgress(db);
    else watchServer(*b.serverConnection());
    b.select(statementText(), m_params, row);
}

void TQuery::StartTransaction()
{
    // An open result is closed before the transaction begins.
    if (Active()) Close();
    batch().begin();
}

void TQuery::Commit()
{
    // Commit without a batch throws, while Rollback without one does nothing.
    if (!m_batch) throw EDBEngineError(QStringLiteral("Error SQL: no hay una transacción en curso"));
    m_batch->commit();
}

void TQuery::Rollback()
{
    if (m_batch) m_batch->rollback();
}

bool TQuery::InTransaction() const { return m_batch && m_batch->inTransaction(); }

void TQuery::setSQL(const QStringList& sql)
{
    checkInactive("SQL");
    m_sql = sql;
}

void TQuery::setRequestLive(bool live)
{
    checkInactive("RequestLive");
    m_requestLive = live;
}

void TQuery::setCodePage(int codePage)
{
    checkInactive("CodePage");
    m_codePage = codePage;
}

void TQuery::setProgressHandler(std::function<bool()> handler) { m_progress = std::move(handler); }

// Only raises the flag; the running statement stops at its next progress check or through the
// server watch.
void TQuery::Cancel() { m_cancel.store(true); }

int TQuery::progressThunk(void* self)
{
    auto* q = static_cast<TQuery*>(self);
    // exchange clears the flag as it reads it, so one Cancel stops one statement. A nonzero return
    // makes SQLite interrupt the statement.
    if (q->m_cancel.exchange(false) || allStatementsCancelled()) return 1;
    try {
        // The handler returning true stops the statement as well.
        return q->m_progress && q->m_progress() ? 1 : 0;
    } catch (...) {
        return 1; // an exception must not unwind through SQLite: the statement stops instead
    }
}

void TQuery::watchProgress(sqlite3* db)
{
    // Clears any Cancel left from an earlier statement.
    m_cancel.store(false);
    // A database owned by a SqlSession registers the callback through the session; any other gets
    // the hook directly, every kProgressSteps steps.
    if (SqlSession* s = SqlSession::of(db)) s->watch(&TQuery::progressThunk, this);
    else sqlite3_progress_handler(db, kProgressSteps, &TQuery::progressThunk, this);
}

void TQuery::watchServer(ServerConnection& conn)
{
    m_cancel.store(false);
    // The connection gets pointers to the flag and the handler, so it reads them as they change.
    conn.setStatementWatch(&m_cancel, &m_progress);
}

QString TQuery::statementText() const { return m_sql.join(QLatin1Char('\n')); }

void TQuery::ExecSQL()
{
    if (Active()) Close();
    m_rowsAffected = 0;
    // Parameters or an open transaction send the statement through the batch, for folder and
    // server databases alike.
    if (!m_params.isEmpty() || InTransaction()) {
        execBatch();
        return;
    }
    // On a server, only CREATE or DROP INDEX naming a table is carried out here; everything else
    // goes to the server.
    if (Session().isServerDatabase(m_databaseName)) {
        if (statementText().trimmed().isEmpty()) throw EDBEngineError(QStringLiteral("Error SQL: la sentencia está vacía"));
        if (execServerIndexStatement()) return;
        auto conn = Session().connect(m_databaseName);
        watchServer(*conn);
        QSqlQuery q = conn->run(serverStatementText(statementText()));
        // A change by its kind as the engine reads it (WITH ... DELETE too); MERGE is the server's own.
        StatementKind kind = StatementKind::Other;
        // Text this engine cannot parse stays Other, so its RowsAffected stays 0.
        try {
            kind = classify(singleStatement(statementText()));
        } catch (const EDBEngineError&) {
        }
        // Only INSERT, UPDATE, DELETE and MERGE report rows affected, and a negative count becomes
        // 0.
        if (kind == StatementKind::Insert || kind == StatementKind::Update || kind == StatementKind::Delete ||
            ServerConnection::firstWord(statementText()) == QLatin1String("MERGE"))
            m_rowsAffected = std::max(0, q.numRowsAffected());
        return;
    }
    try {
        // In a folder database, table and index DDL is carried out by the engine, and the other
        // kinds are rewritten and run in SQLite.
        const QVector<Token> tokens = singleStatement(statementText());
        const StatementKind kind = classify(tokens);
        SqlSession session(SqlSession::resolveDatabaseFolder(m_databaseName), m_codePage);
        watchProgress(session.db());
        switch (kind) {
        case StatementKind::CreateTable: createTable(session, parseCreateTable(tokens), m_codePage); return;
        case StatementKind::DropTable: {
            const QString path = folderFileFor(session, parseDropTable(tokens));
            TTable t;
            t.setDatabaseName(session.folder());
            t.setTableName(QFileInfo(path).fileName());
            t.DeleteTable();
            return;
        }
        case StatementKind::CreateIndex: createIndex(session, parseCreateIndex(tokens)); return;
        case StatementKind::DropIndex: dropIndex(session, parseDropIndex(tokens)); return;
        case StatementKind::Other:
            throw EDBEngineError(QStringLiteral("Error SQL: sentencia no admitida (se admiten SELECT, INSERT, UPDATE, DELETE, "
                                                "CREATE/DROP TABLE y CREATE/DROP INDEX)"));
        // SELECT, INSERT, UPDATE and DELETE continue to the rewrite below.
        default:
            break;
        }
        // The rewrite gets the same progress check, so a Cancel also stops it.
        const Statement st = rewriteStatement(tokens, session.resolver(), [this] { return progressThunk(this) != 0; });
        session.attachTables(st.tables);
        sqlite3_stmt* stmt = session.prepareUser(st.sql);
        int rc;
        // Rows of a SELECT run this way are stepped through and discarded.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {}
        if (rc != SQLITE_DONE) {
            // The error text is read before the statement is finalized.
            const QString msg = SqlSession::errorText(session.db());
            sqlite3_finalize(stmt);
            throw EDBEngineError(QStringLiteral("Error SQL: %1").arg(msg));
        }
        sqlite3_finalize(stmt);
        // sqlite3_changes64 gives the rows changed by the last INSERT, UPDATE or DELETE; a SELECT
        // reports 0.
        m_rowsAffected = kind == StatementKind::Select ? 0 : sqlite3_changes64(session.db());
    } catch (const EDBEngineError& e) {
        // Every engine error leaves through rethrowFramed.
        rethrowFramed(e);
    }
}

bool TQuery::execServerIndexStatement()
{
    // The sort definition names its table and columns in quotes, and the statement runners
    // turn them into single quotes, which no server takes as names: a CREATE or DROP INDEX
    // this engine can read is carried out through the table, with the names as the server
    // spells them. Anything else goes to the server as written.
    QVector<Token> tokens;
    IndexStatementDef def;
    bool create = false;
    try {
        tokens = singleStatement(statementText());
        const StatementKind kind = classify(tokens);
        if (kind == StatementKind::CreateIndex) { def = parseCreateIndex(tokens); create = true; }
        else if (kind == StatementKind::DropIndex) def = parseDropIndex(tokens);
        else return false;
    } catch (const EDBEngineError&) {
        // Text that cannot be parsed, or of another kind, returns false, and ExecSQL sends it to
        // the server as written.
        return false;
    }
    // A DROP INDEX with no table also goes to the server as written.
    if (def.table.isEmpty()) return false;
    TTable t;
    t.setDatabaseName(m_databaseName);
    t.setTableName(def.table);
    try {
        if (create) t.AddIndex(def.name, def.fields, def.descending);
        else t.DeleteIndex(def.name);
    } catch (const EDBEngineError& e) {
        rethrowFramed(e);
    }
    return true;
}

void TQuery::executeOnServer(QVector<FieldDef>* fields)
{
    bool query = false;
    try {
        query = classify(singleStatement(statementText())) == StatementKind::Select;
    } catch (const EDBEngineError&) {
        // Text this engine cannot split (the server's own quoting): judged by its first word.
        const QString word = ServerConnection::firstWord(statementText());
        // SELECT, WITH and VALUES count as queries by their first word.
        query = word == QLatin1String("SELECT") || word == QLatin1String("WITH") || word == QLatin1String("VALUES");
    }
    if (!query)
        throw EDBEngineError(QStringLiteral("Error SQL: Open solo ejecuta sentencias SELECT; use ExecSQL para las demás"));
    // Server results are always read-only.
    m_live = false;
    m_notLiveReason = QStringLiteral("Las consultas sobre una base de datos de servidor son de solo lectura; "
                                     "abra la tabla para modificarla");
    auto conn = Session().connect(m_databaseName);
    watchServer(*conn);
    auto rows = std::make_unique<ServerRows>(*conn, statementText());
    // The first row is fetched now, where a cancel still closes the query (on Firebird it
    // may carry the statement's whole work); a cancel asked too late to stop it is dropped,
    // so that it does not stop the rows fetched later.
    rows->exists(0);
    m_cancel.store(false);
    m_fields = rows->fields();
    // No server column maps back to a table column, so every origin is -1.
    m_origin = QVector<int>(m_fields.size(), -1);
    // The rows and the connection stay on the query until it closes or re-runs.
    m_serverRows = std::move(rows);
    m_server = std::move(conn);
    if (fields) *fields = m_fields;
}

void TQuery::execute(QVector<FieldDef>* fields)
{
    if (Session().isServerDatabase(m_databaseName)) {
        executeOnServer(fields);
        return;
    }
    const QVector<Token> tokens = singleStatement(statementText());
    // Open accepts only SELECT statements.
    if (classify(tokens) != StatementKind::Select)
        throw EDBEngineError(QStringLiteral("Error SQL: Open solo ejecuta sentencias SELECT; use ExecSQL para las demás"));
    auto session = std::make_unique<SqlSession>(SqlSession::resolveDatabaseFolder(m_databaseName), m_codePage);
    watchProgress(session->db());
    const Statement st = rewriteStatement(tokens, session->resolver(), [this] { return progressThunk(this) != 0; });
    session->attachTables(st.tables);

    m_live = false;
    m_liveTable.clear();
    m_notLiveReason.clear();
    QString sql = st.sql;
    if (m_requestLive && st.liveCandidate) {
        static const QRegularExpression head(QStringLiteral("^(?:\\s|--[^\\n]*(?:\\n|$)|/\\*.*?\\*/)*SELECT\\b"),
                                             QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const auto m = head.match(sql);
        // Without a matching head the query stays read-only, and internalCanModify gives its
        // generic reason.
        if (m.hasMatch()) {
            sql.insert(m.capturedEnd(), QStringLiteral(" rowid AS %1,").arg(QLatin1String(kRowidColumn)));
            m_live = true;
            m_liveTable = st.tables[0].sqlName;
        }
    } else if (m_requestLive) {
        m_notLiveReason = QStringLiteral("La consulta no es actualizable: solo un SELECT de una tabla sin DISTINCT, GROUP BY, "
                                         "uniones ni funciones de agregado admite cambios");
    } else {
        m_notLiveReason = QStringLiteral("La consulta es de solo lectura (RequestLive desactivado)");
    }
    sqlite3_stmt* stmt = session->prepareUser(sql);
    // first skips the rowid column of a live query.
    const int first = m_live ? 1 : 0;
    const int columns = sqlite3_column_count(stmt);
    QVector<FieldDef> defs;
    QVector<int> origin;
    QVector<bool> byValue;
    // Select items line up with result columns only when their counts match; otherwise function
    // typing gets no item.
    const bool itemsAlign = st.items.size() == columns - first;
    for (int c = first; c < columns; ++c) {
        FieldDef d;
        int originCol = -1;
        bool typed = false;
        // A column taken straight from an attached table copies that column's definition. When it
        // belongs to the live table, origin keeps its index there, so writes map back to it.
        const char* table = sqlite3_column_table_name(stmt, c);
        const char* column = sqlite3_column_origin_name(stmt, c);
        TableVtab* vt = table ? session->vtab(QString::fromUtf8(table)) : nullptr;
        if (vt && column) {
            for (int k = 0; k < vt->defs.size(); ++k)
                if (vt->defs[k].name.compare(QString::fromUtf8(column), Qt::CaseInsensitive) == 0) {
                    d = vt->defs[k];
                    typed = true;
                    if (m_live && vt == session->vtab(m_liveTable)) originCol = k;
                }
        }
        const QString name = QString::fromUtf8(sqlite3_column_name(stmt, c));
        // Other columns try typing by function; those still untyped are marked to be typed by
        // their values.
        if (!typed) typed = typeByFunction(*session, itemsAlign ? &st.items[c - first] : nullptr, name, &d);
        d.name = name;
        defs << d;
        origin << originCol;
        byValue << !typed;
    }
    // Computed columns are typed by the values as they arrive; the first row is fetched
    // now (and kept) so that they start from a value.
    const QString countSql = QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(st.sql);
    m_rows = std::make_unique<ResultRows>(session->db(), stmt, first, defs, countSql, byValue);
    m_session = std::move(session);
    m_rows->exists(0);
    // Type changes seen while fetching the first row are taken into defs here.
    m_rows->takeDefsChanged();
    defs = m_rows->defs();
    QSet<QString> names;
    // Duplicate result names are made unique for the fields.
    for (FieldDef& d : defs) d.name = uniqueFieldName(d.name, names);
    m_fields = defs;
    m_origin = origin;
    if (fields) *fields = defs;
}

void TQuery::internalOpen(QVector<FieldDef>& fields)
{
    const bool server = Session().isServerDatabase(m_databaseName);
    try {
        execute(&fields);
    } catch (const EDBEngineError& e) {
        // A partial result is dropped, so a failed open leaves nothing behind.
        m_rows.reset();
        m_session.reset();
        m_serverRows.reset();
        m_server.reset();
        if (server) throw; // the connection frames statement errors itself; connection errors stay as they are
        rethrowFramed(e);
    }
}

void TQuery::internalClose()
{
    m_serverRows.reset();
    m_server.reset();
    m_rows.reset();
    m_session.reset();
    m_live = false;
}

void TQuery::Refresh()
{
    if (!Active()) return;
    checkBrowse();
    rerunAfterWrite();
}

void TQuery::rerunAfterWrite()
{
    // The current row number is restored if the new result still has it; otherwise the cursor is
    // reset.
    const qint64 row = currentRow();
    m_rows.reset();
    m_session.reset();
    m_serverRows.reset();
    m_server.reset();
    // Re-running reads the table again, so rows added or removed by a write show up.
    execute(nullptr);
    if (row >= 0 && internalRowExists(row)) setCurrentRow(row);
    else resetCursor();
    notifyDataChanged();
}

qint64 TQuery::internalRowCount()
{
    if (m_serverRows) return m_serverRows->count();
    return m_rows ? m_rows->count() : 0;
}

bool TQuery::internalRowExists(qint64 row)
{
    if (m_serverRows) return m_serverRows->exists(row);
    const bool exists = m_rows && m_rows->exists(row);
    // A fetch may widen computed column types, so fields follow after each fetch.
    followWidenedFields();
    return exists;
}

QVariant TQuery::internalValue(qint64 row, int field)
{
    if (m_serverRows) return m_serverRows->value(row, field);
    const QVariant v = m_rows ? m_rows->value(row, field) : QVariant();
    followWidenedFields();
    return v;
}

void TQuery::followWidenedFields()
{
    if (!m_rows || !m_rows->takeDefsChanged()) return;
    const QVector<FieldDef> typed = m_rows->defs();
    for (int f = 0; f < m_fields.size() && f < typed.size(); ++f) {
        // Only fields whose type or size changed are updated, each passed to setFieldDef.
        if (m_fields[f].type == typed[f].type && m_fields[f].size == typed[f].size) continue;
        m_fields[f].type = typed[f].type;
        m_fields[f].size = typed[f].size;
        m_fields[f].decimals = typed[f].decimals;
        setFieldDef(f, m_fields[f]);
    }
}

bool TQuery::internalCanModify(QString* reason) const
{
    // Writing needs a live result with its session still open.
    if (!m_live || !m_session) {
        if (reason) *reason = m_notLiveReason.isEmpty() ? QStringLiteral("La consulta es de solo lectura") : m_notLiveReason;
        return false;
    }
    return true;
}

TableVtab* TQuery::liveTable() const
{
    TableVtab* vt = m_session ? m_session->vtab(m_liveTable) : nullptr;
    if (!vt) throw EDBEngineError(QStringLiteral("La consulta no es actualizable"));
    return vt;
}

RecordValues TQuery::tableRecord(qint64 phys, const RecordValues& values) const
{
    TableVtab* vt = liveTable();
    // A stored record (phys ≥ 0) is read first, so table columns outside the result keep their
    // values; result columns with an origin overwrite their table column. An append (phys −1)
    // starts from an empty record.
    RecordValues rec(vt->defs.size());
    if (phys >= 0) vt->driver->readRecord(phys, rec);
    for (int f = 0; f < m_origin.size() && f < values.size(); ++f)
        if (m_origin[f] >= 0) rec[m_origin[f]] = values[f];
    return rec;
}

qint64 TQuery::internalPost(qint64 row, const RecordValues& values)
{
    QString reason;
    if (!internalCanModify(&reason)) throw EDBEngineError(reason);
    TableVtab* vt = liveTable();
    if (!vt->writable) vt->openDriver(true);
    QString why;
    if (!vt->driver->isWritable(&why)) throw EDBEngineError(why);
    if (row >= 0) {
        // The rowid column holds the 1-based SQLite rowid, and the driver's record number is one
        // less.
        const qint64 phys = m_rows->rowid(row) - 1;
        vt->driver->updateRecord(phys, tableRecord(phys, values));
        // The row is updated in place with the values read back from the table, without re-running
        // the query.
        RecordValues shown = values;
        for (int f = 0; f < m_origin.size(); ++f)
            if (m_origin[f] >= 0) shown[f] = vt->driver->value(phys, m_origin[f]);
        m_rows->setRow(row, shown);
        return row;
    }
    // An append re-runs the query and finds the new row by rowid; -1 when the result does not
    // include it, for example when the WHERE excludes it.
    const qint64 phys = vt->driver->appendRecord(tableRecord(-1, values));
    rerunAfterWrite();
    for (qint64 r = 0; m_rows->exists(r); ++r)
        if (m_rows->rowid(r) == phys + 1) return r;
    return -1;
}

void TQuery::internalDelete(qint64 row)
{
    QString reason;
    if (!internalCanModify(&reason)) throw EDBEngineError(reason);
    TableVtab* vt = liveTable();
    if (!vt->writable) vt->openDriver(true);
    vt->driver->deleteRecord(m_rows->rowid(row) - 1);
    // Re-running removes the deleted row, and later row numbers shift down by one.
    rerunAfterWrite();
}

// Bookmarks are row numbers; one resolves only while that row exists, otherwise to -1.
TBookmark TQuery::internalBookmark(qint64 row) const { return row; }

qint64 TQuery::internalRowOfBookmark(TBookmark bookmark)
{
    if (m_serverRows) return m_serverRows->exists(bookmark) ? bookmark : -1;
    return m_rows && m_rows->exists(bookmark) ? bookmark : -1;
}

} // namespace qb
