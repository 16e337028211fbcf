// The table session: the one current table (TblTable with DSTable), the work query
// (QrySQLResult with DSSQLResult), the data folder, the filter/sort/search/fill/print/report
// definition lists and the steps every command on the table shares: open, close, run a typed
// statement, and close the table around a change and reopen it as it was.
#pragma once

#include "db/FilterExpression.h"
#include "ui/DialogService.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>


namespace qb {

class TDataSource;
class TQuery;
class TTable;

class TableSession : public QObject {
    Q_OBJECT
public:
    explicit TableSession(QObject* parent = nullptr);
    ~TableSession() override;

    // Where the session's questions and messages are parented (dialog service); may be nullptr.
    void setDialogParent(QWidget* parent) { m_dialogParent = parent; }
    QWidget* dialogParent() const { return m_dialogParent; }
    // Resolves a record left in edit before the table closes (the grid asks the user); true
    // when the caller may go on. Without a resolver a record in edit is posted.
    void setPendingEditResolver(std::function<bool()> resolver) { m_resolvePending = std::move(resolver); }
    bool resolvePendingEdit();

    // Opens a table. name empty: asks with the table dialog (start folder DataPath).
    // database empty: name is a file path, split into folder (database) and file name.
    // True when the table is open; false on cancel or failure, the session as it was
    // (the engine's message is shown through the dialog service). A table opened from a
    // folder moves DataPath there; an alias name does not.
    bool OpenTable(const QString& name, const QString& database);
    // Closes the table (a record in edit is resolved first); false when the user keeps it.
    bool CloseTable();
    bool isOpen() const;
    // Records of the open table as the grid shows them (filter applied); 0 when closed.
    qint64 RecordCount() const;
    // The table has the order "USER_SORT".
    bool hasUserSort() const;

    // Switches the user filter (FilterText with FilterOptions) on or off. An expression the
    // engine refuses leaves the table unfiltered and answers the engine's message.
    QString setFilterActive(bool active);
    // Switches the order "USER_SORT" on or off; a refusal leaves the table in its natural
    // order and answers the engine's message.
    QString setUserSortActive(bool active);

    enum class PendingEdit { Resolve, Discard };
    // Closes the table, runs `change` on the closed table and opens it again with its filter,
    // order, exclusive mode and the current position by record number (the last record when
    // fewer remain). An engine error of `change` is answered; a table that cannot be opened
    // again is closed (tableClosed) and its message added. False without running `change`
    // when the record in edit is kept (Resolve) or the table is not open.
    bool reopenAround(const std::function<void()>& change, QString* failure,
                      PendingEdit pending = PendingEdit::Resolve);

    // What RunSql wraps around the statement itself (wait cursor, cancel button): it calls
    // `statement` once and answers whether the window was asked to close meanwhile.
    using StatementGuard = std::function<bool(const std::function<void()>& statement)>;
    // What OpenTable wraps around reading the table (a server table reads its keys, a filter
    // or an order reads every record): the same kind of guard, so the read can be cancelled.
    void setReadGuard(StatementGuard guard) { m_readGuard = std::move(guard); }
    struct SqlOutcome {
        bool ran = false;       // false: the record in edit was kept, nothing was done
        bool query = false;     // a SELECT: QrySQLResult is open on its result
        bool closing = false;   // the guard reports a close asked during the statement
        QString error;          // the statement's and the reopen's messages, empty when none
        qint64 milliseconds = 0;
    };
    // Runs one typed statement on QrySQLResult: a query is opened, anything else executed
    // with the table closed around it (reopenAround). Shows no message itself.
    SqlOutcome RunSql(const QString& statement, const StatementGuard& guard = {});
    // A statement starting with SELECT (leading blanks skipped, any case).
    static bool isQueryText(const QString& statement);

    QString DataPath;
    QString CurrentFile;
    QString SqlText;
    QString SqlTableName;
    QString FilterText;
    TFilterOptions FilterOptions;
    std::unique_ptr<QStringList> FilterDefList, SearchDefList, SortDefList, FillDefList, PrintDefList, ReportDefList;
    bool SearchExact = false;
    bool SortUnique = false;

    TTable* const TblTable;
    TDataSource* const DSTable;
    TQuery* const QrySQLResult;
    TDataSource* const DSSQLResult;

signals:
    // A table became the current one (replacing any other).
    void tableOpened();
    // The session has no table any more.
    void tableClosed();
    // reopenAround is about to close the table (tableChanged or tableClosed follows).
    void tableReopening();
    // The open table's records, filter or order changed (the record count may differ).
    void tableChanged();
    // A long step began (text shown while it runs) or ended (empty text).
    void busy(const QString& text);

private:
    void reportError(const QString& message);

    FileDialogRequest m_openRequest;
    QPointer<QWidget> m_dialogParent;
    std::function<bool()> m_resolvePending;
    StatementGuard m_readGuard;
};

} // namespace qb
