// Statements prepared once and run per set of values, and transactions over several
// statements, on a folder's SQLite session or a server alias's connection (see QueryBatch.h).
#include "db/QueryBatch.h"

#include "db/EDBEngineError.h"
#include "db/TSession.h"
#include "db/server/ServerConnection.h"
#include "db/server/ServerRows.h"
#include "db/sql/SqlRewriter.h"
#include "db/sql/SqlSession.h"
#include "db/sql/SqlTypes.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>
#include <sqlite3.h>
#include <utility>

namespace qb {

using namespace qb::sql;

// One per statement text: a folder statement is compiled once, while a server entry gets its query
// on the first exec().
struct QueryBatch::Prepared {
    sqlite3_stmt* stmt = nullptr;     // folder
    QSqlQuery query;                  // server, once it has run
    bool serverReady = false;
    StatementKind kind = StatementKind::Other;
    ~Prepared()
    {
        // sqlite3_finalize releases the compiled statement.
        if (stmt) sqlite3_finalize(stmt);
    }
};

namespace {

QString serverError(const QSqlQuery& q)
{
    const QSqlError e = q.lastError();
    // The database's own message is used when there is one, otherwise Qt's text.
    const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    return QStringLiteral("Error SQL: %1").arg(text.trimmed());
}

// The engine's SQLite form of a bound value (see SqlTypes.h).
void bindFolderValue(sqlite3_stmt* stmt, int index, const QVariant& v)
{
    // An invalid or null QVariant binds SQL NULL.
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    auto bindText = [&](const QString& s) {
        const QByteArray u = s.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since `u` is destroyed when the lambda
        // returns.
        sqlite3_bind_text64(stmt, index, u.constData(), sqlite3_uint64(u.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    };
    switch (v.typeId()) {
    case QMetaType::Bool: sqlite3_bind_int(stmt, index, v.toBool() ? 1 : 0); break;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::Short: case QMetaType::UShort:
        sqlite3_bind_int64(stmt, index, v.toLongLong());
        break;
    case QMetaType::ULongLong: sqlite3_bind_int64(stmt, index, qint64(v.toULongLong())); break;
    case QMetaType::Double: case QMetaType::Float: sqlite3_bind_double(stmt, index, v.toDouble()); break;
    // Dates and times are bound as ISO-style text, as in yyyy-MM-dd hh:mm:ss.
    case QMetaType::QDate: bindText(v.toDate().toString(QStringLiteral("yyyy-MM-dd"))); break;
    case QMetaType::QTime: bindText(v.toTime().toString(QStringLiteral("hh:mm:ss"))); break;
    case QMetaType::QDateTime: bindText(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))); break;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob64(stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: bindText(v.toString()); break;
    }
}

QVariant columnValue(sqlite3_stmt* stmt, int i)
{
    // Maps SQLite's storage class of the column to a QVariant; text is read as UTF-8 with its byte
    // length.
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_NULL: return QVariant();
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i));
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)), sqlite3_column_bytes(stmt, i));
    }
}

} // namespace

QueryBatch::QueryBatch(const QString& databaseName, int codePage) : m_databaseName(databaseName), m_codePage(codePage)
{
    // A server alias gets a connection; any other name is taken as a folder with its own SQLite
    // session and code page.
    if (Session().isServerDatabase(databaseName)) m_server = Session().connect(databaseName);
    else m_session = std::make_unique<SqlSession>(SqlSession::resolveDatabaseFolder(databaseName), codePage);
}

QueryBatch::~QueryBatch()
{
    if (m_inTransaction) {
        try {
            // A destructor must not throw, so an error of the rollback is swallowed.
            rollback();
        } catch (...) {
        }
    }
    m_prepared.clear(); // statements before their connection
}

sqlite3* QueryBatch::folderDb() const { return m_session ? m_session->db() : nullptr; }

QueryBatch::Prepared& QueryBatch::prepared(const QString& statement, bool selectOnly)
{
    // Statements are cached by their exact text, so a repeated text is neither classified nor
    // compiled again.
    if (auto it = m_prepared.find(statement); it != m_prepared.end()) return **it;
    auto p = std::make_shared<Prepared>();
    if (m_session) {
        const QVector<Token> tokens = singleStatement(statement);
        p->kind = classify(tokens);
        const bool change = p->kind == StatementKind::Insert || p->kind == StatementKind::Update || p->kind == StatementKind::Delete;
        // select() admits only SELECT; exec() admits SELECT, INSERT, UPDATE and DELETE, and any
        // other kind is refused before compiling.
        if (selectOnly ? p->kind != StatementKind::Select : !(change || p->kind == StatementKind::Select))
            throw EDBEngineError(selectOnly ? QStringLiteral("Error SQL: se esperaba una sentencia SELECT")
                                            : QStringLiteral("Error SQL: con valores o dentro de una transacción se admiten "
                                                             "SELECT, INSERT, UPDATE y DELETE"));
        // Table names are rewritten through the session's resolver and those tables attached
        // before the SQL is compiled.
        const Statement st = rewriteStatement(tokens, m_session->resolver());
        m_session->attachTables(st.tables);
        p->stmt = m_session->prepareUser(st.sql);
    }
    m_prepared.insert(statement, p);
    return *p;
}

void QueryBatch::bind(Prepared& p, const QVariantList& values)
{
    // Reset and clear the previous run's state and values before binding the new ones.
    sqlite3_reset(p.stmt);
    sqlite3_clear_bindings(p.stmt);
    const int expected = sqlite3_bind_parameter_count(p.stmt);
    // The count of values must equal the statement's parameters; SQLite numbers them from 1.
    if (values.size() != expected)
        throw EDBEngineError(QStringLiteral("Error SQL: la sentencia espera %1 valores y recibió %2").arg(expected).arg(values.size()));
    for (int i = 0; i < values.size(); ++i) bindFolderValue(p.stmt, i + 1, values[i]);
}

qint64 QueryBatch::exec(const QString& statement, const QVariantList& values)
{
    Prepared& p = prepared(statement, false);
    if (m_server) {
        try {
            if (!p.serverReady) {
                // The first run goes through run(), which builds the query; later runs rebind the
                // values by position and execute it again.
                p.query = m_server->run(serverStatementText(statement), values);
                p.serverReady = true;
            } else {
                for (int i = 0; i < values.size(); ++i) p.query.bindValue(i, values[i]);
                // Runs of a kept statement are many and short (an import's lines): the cancel
                // flags stop them, the progress handler is left to the caller between runs
                // (handing each run to the connection's worker would cost more than the run).
                if (!m_server->watched([&p] { return p.query.exec(); }, false)) throw EDBEngineError(serverError(p.query));
            }
        } catch (const EDBEngineError&) {
            // A cancelled statement ends the transaction, as on a folder: the server's is
            // rolled back (PostgreSQL would refuse every later statement of it).
            if (m_inTransaction && m_server->lastCancelled()) rollback();
            throw;
        }
        // numRowsAffected() can be -1 when unknown, which becomes 0.
        return std::max(0, p.query.numRowsAffected());
    }
    bind(p, values);
    int rc;
    // Any rows of a SELECT are stepped over and discarded.
    while ((rc = sqlite3_step(p.stmt)) == SQLITE_ROW) {}
    if (rc != SQLITE_DONE) {
        const QString msg = SqlSession::errorText(m_session->db());
        sqlite3_reset(p.stmt);
        // SQLite ends the transaction itself after an interrupt or a full disk: its tables are back.
        if (m_inTransaction && sqlite3_get_autocommit(m_session->db())) m_inTransaction = false;
        throw EDBEngineError(QStringLiteral("Error SQL: %1").arg(msg));
    }
    sqlite3_reset(p.stmt);
    // sqlite3_changes64 counts the last changing statement, so a SELECT reports 0.
    return p.kind == StatementKind::Select ? 0 : sqlite3_changes64(m_session->db());
}

void QueryBatch::select(const QString& statement, const QVariantList& values, const std::function<void(const QVariantList&)>& row)
{
    if (m_server) {
        // Server selects are not cached: each call runs the statement anew.
        QSqlQuery q;
        try {
            q = m_server->run(serverStatementText(statement), values);
            bool first = true;
            // std::exchange passes true only for the first fetch and false for each later one.
            while (m_server->watched([&q] { return q.next(); }, std::exchange(first, false))) {
                QVariantList r;
                for (int i = 0; i < q.record().count(); ++i) r << q.value(i);
                row(r);
            }
        } catch (const EDBEngineError&) {
            if (m_inTransaction && m_server->lastCancelled()) rollback();
            throw;
        }
        return;
    }
    Prepared& p = prepared(statement, true);
    bind(p, values);
    const int n = sqlite3_column_count(p.stmt);
    int rc;
    while ((rc = sqlite3_step(p.stmt)) == SQLITE_ROW) {
        QVariantList r;
        r.reserve(n);
        for (int i = 0; i < n; ++i) r << columnValue(p.stmt, i);
        // Each row is handed to the callback as the loop steps.
        row(r);
    }
    if (rc != SQLITE_DONE) {
        const QString msg = SqlSession::errorText(m_session->db());
        sqlite3_reset(p.stmt);
        throw EDBEngineError(QStringLiteral("Error SQL: %1").arg(msg));
    }
    sqlite3_reset(p.stmt);
}

void QueryBatch::runControl(const char* sql)
{
    char* err = nullptr;
    // sqlite3_exec's message is freed with sqlite3_free; without one the connection's last error
    // is used.
    if (sqlite3_exec(m_session->db(), sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(m_session->db()));
        sqlite3_free(err);
        throw EDBEngineError(QStringLiteral("Error SQL: %1").arg(msg));
    }
}

void QueryBatch::begin()
{
    // Transactions do not nest.
    if (m_inTransaction) throw EDBEngineError(QStringLiteral("Error SQL: ya hay una transacción en curso"));
    if (m_server) m_server->beginTransaction();
    else runControl("BEGIN");
    m_inTransaction = true;
}

void QueryBatch::commit()
{
    if (!m_inTransaction) throw EDBEngineError(QStringLiteral("Error SQL: no hay una transacción en curso"));
    for (auto& p : m_prepared)
        if (p->stmt) sqlite3_reset(p->stmt);
    if (m_server) {
        m_prepared.clear(); // a server's prepared statement belongs to its transaction (Firebird)
        m_server->commit();
    } else {
        runControl("COMMIT");
    }
    // Cleared only after a successful commit, so a failed commit leaves the transaction open for
    // rollback().
    m_inTransaction = false;
}

void QueryBatch::rollback()
{
    if (!m_inTransaction) return;
    // Cleared before anything can throw, so a failing rollback is not tried again by the
    // destructor.
    m_inTransaction = false;
    if (m_server) {
        // Firebird's prepared statements belong to the transaction and go first; PostgreSQL
        // frees them only once an aborted transaction (a cancelled statement) has ended.
        const bool afterEnd = m_server->kind() == AliasKind::PostgreSQL;
        // For aliases other than PostgreSQL the statements are freed before the rollback, for
        // PostgreSQL after it.
        if (!afterEnd) m_prepared.clear();
        m_server->rollback();
        m_prepared.clear();
        return;
    }
    for (auto& p : m_prepared)
        if (p->stmt) sqlite3_reset(p->stmt);
    if (sqlite3_get_autocommit(m_session->db())) return; // SQLite rolled it back already
    runControl("ROLLBACK");
}

} // namespace qb
