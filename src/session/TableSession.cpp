// The table session; see the header. Questions and messages go through the dialog service
// parented on the window the session was given; the session never knows that window.
#include "session/TableSession.h"

#include "db/EDBEngineError.h"
#include "db/TDataSource.h"
#include "db/TQuery.h"
#include "db/TTable.h"
#include "ui/DialogService.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScopeGuard>

namespace qb {

namespace {

// Matched case-insensitively in hasUserSort, but set exactly as written when the sort is turned
// on.
const QString kUserSort = QStringLiteral("USER_SORT");

} // namespace

// The table and the query each get their own data source, and all four objects are children of the
// session.
TableSession::TableSession(QObject* parent)
    : QObject(parent)
    , TblTable(new TTable(this))
    , DSTable(new TDataSource(this))
    , QrySQLResult(new TQuery(this))
    , DSSQLResult(new TDataSource(this))
{
    TblTable->setObjectName(QStringLiteral("TblTable"));
    DSTable->setDataSet(TblTable);
    QrySQLResult->setObjectName(QStringLiteral("QrySQLResult"));
    DSSQLResult->setDataSet(QrySQLResult);
    m_openRequest.title = QStringLiteral("Abrir tabla");
    m_openRequest.filter = QStringLiteral(
        "Tabla DBase |*.DBF|Tabla Paradox|*.DB|Archivo Texto Plano|*.TXT|Todos los Archivos|*.*|"
        "Todas Tablas|*.DBF;*.DB;*.TXT");
    // The request object is kept between calls, so the file type chosen in the previous dialog is
    // proposed again.
    m_openRequest.filterIndex = 2;
    // Inserts, deletes, posts and cancels of the table are all passed on as tableChanged.
    for (auto signal : {&TDataSet::afterInsert, &TDataSet::afterDelete, &TDataSet::afterPost, &TDataSet::afterCancel})
        connect(TblTable, signal, this, &TableSession::tableChanged);
}

TableSession::~TableSession()
{
    // Disconnected first, so the cancel and close below do not emit tableChanged while the session
    // is being destroyed.
    disconnect(TblTable, nullptr, this, nullptr);
    if (TblTable->Active()) {
        try {
            // A pending edit is cancelled here, not posted; engine errors are swallowed so that
            // the destructor does not throw.
            if (TblTable->State() != dsBrowse) TblTable->Cancel();
            TblTable->Close();
        } catch (const EDBEngineError&) {
        }
    }
}

void TableSession::reportError(const QString& message) { dialogs().showError(m_dialogParent, message); }

bool TableSession::resolvePendingEdit()
{
    if (!TblTable->Active()) return true;
    // When a resolver is installed its answer decides, even when the table is in browse state.
    if (m_resolvePending) return m_resolvePending();
    if (TblTable->State() == dsBrowse) return true;
    try {
        TblTable->Post();
        return true;
    } catch (const EDBEngineError& e) {
        // The message is shown here; false tells the caller to keep the current table as it is.
        reportError(e.message());
        return false;
    }
}

bool TableSession::isOpen() const { return TblTable->Active(); }

qint64 TableSession::RecordCount() const { return TblTable->Active() ? TblTable->RecordCount() : 0; }

bool TableSession::hasUserSort() const
{
    // An error while reading the index names counts as no user sort.
    try {
        for (const QString& name : TblTable->GetIndexNames())
            if (name.compare(kUserSort, Qt::CaseInsensitive) == 0) return true;
    } catch (const EDBEngineError&) {
    }
    return false;
}

bool TableSession::OpenTable(const QString& nameIn, const QString& database)
{
    QString name = nameIn;
    if (name.isEmpty()) {
        // The file type chosen last time is proposed again.
        m_openRequest.directory = DataPath;
        m_openRequest.fileName.clear();
        if (!dialogs().openFile(m_dialogParent, m_openRequest)) return false;
        name = m_openRequest.fileName;
    }
    QString tableName;
    QString databaseName;
    // With an explicit database the name is used whole as the table name. Otherwise it is split at
    // the last '/': "/data/x.dbf" gives "/data" and "x.dbf", "x.dbf" gives an empty database, and
    // "/x.dbf" gives sep 0, where left(0) is empty and the root "/" is used instead.
    if (!database.isEmpty()) {
        tableName = name;
        databaseName = database;
    } else {
        const int sep = name.lastIndexOf(QLatin1Char('/'));
        tableName = name.mid(sep + 1);
        databaseName = sep < 0 ? QString() : name.left(sep);
        if (sep == 0) databaseName = QStringLiteral("/");
    }

    // Opening a server table reads it through: the wait cursor and a word in the status
    // line show that the program is busy until the table is back.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    emit busy(QStringLiteral("Abriendo tabla %1...").arg(tableName));
    // Clears the status line and restores the cursor on every return from here.
    const auto done = qScopeGuard([this] {
        emit busy(QString());
        QGuiApplication::restoreOverrideCursor();
    });

    // Reading runs under the window's guard (cancel button, Esc); a close asked meanwhile
    // ends the open without a message, the window closes afterwards.
    bool closing = false;
    const auto read = [&](const std::function<void()>& body) {
        // The guard answers whether a close was asked; the "|| closing" keeps a close seen in the
        // probe after the second read.
        if (m_readGuard) closing = m_readGuard(body) || closing;
        else body();
    };

    // Try the new table on its own first, so a table that cannot be opened leaves the
    // current one untouched.
    QString failure;
    read([&] {
        try {
            // A separate read-only table opened and closed, so a failure here happens before
            // TblTable is touched.
            TTable probe;
            probe.setDatabaseName(databaseName);
            probe.setTableName(tableName);
            probe.setReadOnly(true);
            probe.Open();
            probe.Close();
        } catch (const EDBEngineError& e) {
            failure = e.message();
        }
    });
    // A requested close wins over any failure: false without a message.
    if (closing) return false;
    if (!failure.isEmpty()) {
        reportError(failure);
        return false;
    }

    // A pending edit of the current table is written first; when it cannot be, the
    // current table stays as it is.
    if (!resolvePendingEdit()) return false;

    const QString oldDatabase = TblTable->DatabaseName();
    const QString oldTable = TblTable->TableName();
    const bool wasActive = TblTable->Active();
    try {
        TblTable->Close();
        TblTable->setDatabaseName(databaseName);
        TblTable->setTableName(tableName);
        // Filter and index belong to the previous table and are cleared before the new one opens.
        TblTable->setFiltered(false);
        TblTable->setFilter(QString());
        TblTable->setIndexName(QString());
    } catch (const EDBEngineError& e) {
        failure = e.message();
    }
    if (failure.isEmpty())
        read([&] {
            try {
                TblTable->Open();
            } catch (const EDBEngineError& e) {
                failure = e.message();
            }
        });
    if (!failure.isEmpty()) {
        // The table that was open comes back (outside the guard: a cancel must not stop it).
        bool restored = false;
        try {
            TblTable->Close();
            TblTable->setDatabaseName(oldDatabase);
            TblTable->setTableName(oldTable);
            // Reopened only when it was open before; a table that was closed before ends with its
            // names cleared by the block below.
            if (wasActive) TblTable->Open();
            restored = true;
        } catch (const EDBEngineError&) {
        }
        if (!restored || !wasActive) {
            TblTable->Close();
            TblTable->setDatabaseName(QString());
            TblTable->setTableName(QString());
            // tableClosed is emitted only when a table had been open, since only then did the
            // views have one.
            if (wasActive) emit tableClosed();
        }
        if (!closing) reportError(failure);
        return false;
    }

    // Session state is reset for the new table; the definition lists are pointers, and null ones
    // are skipped.
    SqlText.clear();
    QrySQLResult->Close();
    QrySQLResult->setDatabaseName(databaseName);
    SqlTableName = tableName;
    FilterText.clear();
    FilterOptions = {};
    for (auto* list : {&FilterDefList, &SearchDefList, &SortDefList, &FillDefList, &PrintDefList, &ReportDefList})
        if (*list) (*list)->clear();
    SearchExact = false;
    SortUnique = false;
    // The data folder follows the file's folder only when no database was given.
    if (database.isEmpty()) DataPath = databaseName;
    CurrentFile = name;
    emit tableOpened();

    const QStringList warnings = TblTable->Warnings();
    // Warnings are shown after tableOpened, and the open still succeeds.
    if (!warnings.isEmpty())
        dialogs().showWarning(m_dialogParent, QStringLiteral("La tabla %1 se abrió con advertencias:\n%2")
                                                  .arg(name, warnings.join(QLatin1Char('\n'))));
    return true;
}

bool TableSession::CloseTable()
{
    // A pending edit that cannot be resolved vetoes the close; closing when no table is open
    // returns true without a signal.
    if (!resolvePendingEdit()) return false;
    const bool wasActive = TblTable->Active();
    TblTable->Close();
    TblTable->setDatabaseName(QString());
    TblTable->setTableName(QString());
    if (wasActive) emit tableClosed();
    return true;
}

QString TableSession::setFilterActive(bool active)
{
    // Returns an empty message when no table is open and when the change succeeds.
    if (!TblTable->Active()) return {};
    QString failure;
    try {
        if (active) {
            // The stored text and options are applied only when turning the filter on; turning it
            // off leaves the table's filter text as it is.
            TblTable->setFilter(FilterText);
            TblTable->setFilterOptions(FilterOptions);
        }
        TblTable->setFiltered(active);
        TblTable->Refresh();
    } catch (const EDBEngineError& e) {
        failure = e.message();
        // After a failure the filter is switched off so the table stays readable; a second error
        // is ignored.
        try {
            TblTable->setFiltered(false);
            TblTable->Refresh();
        } catch (const EDBEngineError&) {
        }
    }
    // Emitted after failures as well, but not when no table is open.
    emit tableChanged();
    return failure;
}

QString TableSession::setUserSortActive(bool active)
{
    if (!TblTable->Active()) return {};
    try {
        TblTable->setIndexName(active ? kUserSort : QString());
        return {};
    } catch (const EDBEngineError& e) {
        // Falls back to no index; when that also fails both messages are returned, joined by a
        // newline. No signal is emitted here.
        try {
            TblTable->setIndexName(QString());
        } catch (const EDBEngineError& again) {
            return e.message() + QLatin1Char('\n') + again.message();
        }
        return e.message();
    }
}

bool TableSession::reopenAround(const std::function<void()>& change, QString* failure, PendingEdit pending)
{
    if (!TblTable->Active()) return false;
    // With Resolve, a pending edit that cannot be written ends the call before anything changes;
    // otherwise the edit is discarded.
    if (pending == PendingEdit::Resolve) {
        if (!resolvePendingEdit()) return false;
    } else if (TblTable->State() != dsBrowse) {
        TblTable->Cancel();
    }
    const qint64 recNo = TblTable->RecNo();
    const bool exclusive = TblTable->Exclusive();
    const QString filter = TblTable->Filter();
    const TFilterOptions options = TblTable->FilterOptions();
    const bool filtered = TblTable->Filtered();
    const QString index = TblTable->IndexName();
    // Emitted before the close, so listeners hear of it while the table is still open.
    emit tableReopening();

    QString message;
    const auto add = [&message](const QString& text) {
        if (!message.isEmpty()) message += QLatin1Char('\n');
        message += text;
    };
    // Engine and standard exceptions from the close or the change are collected as text instead of
    // leaving this method.
    try {
        TblTable->Close();
        change();
    } catch (const EDBEngineError& e) {
        add(e.message());
    } catch (const std::exception& e) {
        add(QString::fromLocal8Bit(e.what()));
    }
    // The table comes back in every case, changed or not.
    try {
        if (TblTable->Active()) TblTable->Close();
        TblTable->setExclusive(exclusive);
        TblTable->setFilter(filter);
        TblTable->setFilterOptions(options);
        TblTable->setFiltered(filtered);
        TblTable->setIndexName(index);
        TblTable->Open();
    } catch (const EDBEngineError& e) {
        // When the reopen fails, the table is left closed with its names cleared and tableClosed
        // emitted; the answer is false.
        add(e.message());
        TblTable->Close();
        TblTable->setExclusive(exclusive);
        TblTable->setDatabaseName(QString());
        TblTable->setTableName(QString());
        emit tableClosed();
        if (failure) *failure = message;
        return false;
    }
    try {
        const qint64 count = TblTable->RecordCount();
        // The position is clamped to the new count: record 50 of a table now holding 30 rows lands
        // on 30; record 1 stays at the first.
        if (recNo > 1 && count > 0) TblTable->setRecNo(qMin(recNo, count));
    } catch (const EDBEngineError&) {
        // The position is a convenience: the table is open at its first record.
    }
    emit tableChanged();
    if (failure) *failure = message;
    // True only when no message was collected; `failure` receives every message joined by
    // newlines.
    return message.isEmpty();
}

bool TableSession::isQueryText(const QString& statement)
{
    int i = 0;
    while (i < statement.size() && statement.at(i).isSpace()) ++i;
    return QStringView(statement).mid(i).startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
}

TableSession::SqlOutcome TableSession::RunSql(const QString& statement, const StatementGuard& guard)
{
    SqlOutcome outcome;
    outcome.query = isQueryText(statement);
    QElapsedTimer clock;
    const auto run = [&] {
        // The time covers the guard and the execution together; `ran` is set only after both.
        clock.start();
        const auto execute = [&] {
            try {
                QrySQLResult->Close();
                QrySQLResult->SQL() = QStringList{statement};
                if (outcome.query) QrySQLResult->Open();
                else QrySQLResult->ExecSQL();
            } catch (const EDBEngineError& e) {
                outcome.error = e.message();
            } catch (const std::exception& e) {
                outcome.error = QString::fromLocal8Bit(e.what());
            }
        };
        // The guard answers whether a close was asked while the statement was running.
        if (guard) outcome.closing = guard(execute);
        else execute();
        outcome.milliseconds = clock.elapsed();
        outcome.ran = true;
    };
    if (!outcome.query && TblTable->Active()) {
        QString reopenError;
        // A statement run while the table is open executes with the table closed and reopened
        // around it, so it can change that same table.
        reopenAround(run, &reopenError);
        // When the pending edit could not be resolved, `run` never started and the outcome comes
        // back with no error text.
        if (!outcome.ran) return outcome;   // the record in edit was kept
        // The statement's message first, then what the reopen added.
        if (!reopenError.isEmpty())
            outcome.error = outcome.error.isEmpty() ? reopenError : outcome.error + QLatin1Char('\n') + reopenError;
    } else {
        // Queries, and statements while no table is open, run directly without a reopen.
        run();
    }
    return outcome;
}

} // namespace qb
