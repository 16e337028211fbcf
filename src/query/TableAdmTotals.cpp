// The query window's statements over its result: the totals row, counts, grouped counts and
// sums, sorting, and sum and average. Each runs under the window's run (cancellable, input
// held back); the grid's statement is never rebuilt from a typed value.
#include "query/DataProcsMenus.h"
#include "query/QueryOperations.h"
#include "query/TableAdm.h"
#include "query/TableAdmRunScope.h"

#include "dataops/SqlRunners.h"
#include "db/EDBEngineError.h"
#include "db/TField.h"
#include "db/TQuery.h"
#include "query/TDBGridEasy.h"
#include "ui/DialogService.h"

#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>

namespace qb {

namespace {

// Names of the result's fields whose type IsFloatingField accepts, in field order. The totals and
// grouped-sum statements take this list, and an empty list is passed on as it is.
QStringList floatingFields(const TQuery& q)
{
    QStringList out;
    for (int i = 0; i < q.FieldCount(); ++i)
        if (IsFloatingField(q.Fields(i)->DataType())) out << q.Fields(i)->FieldName();
    return out;
}

// The statement as the runners would send it: double quotes become single quotes, and a
// live query's text is upper-cased outside literals.
QString asRunnersSend(const QString& sql, bool live)
{
    // The text is stored in SQL() in this form so that later statements built from QryData->SQL(),
    // as in SumField, start from the same text that was sent. For example, A = "x" becomes A =
    // 'x'.
    QString s = sql;
    s.replace(QLatin1Char('"'), QLatin1Char('\''));
    return live ? UpperCaseOutsideQuotes(s) : s;
}

// A sum or average with the field's decimals (money keeps its cents).
QString numberText(double value, const TField* field, int minDecimals = 0)
{
    // NaN or infinity prints as 0.
    if (qIsNaN(value) || qIsInf(value)) value = 0;
    // The decimals are the larger of minDecimals and the field's own. So an average, which passes
    // minDecimals 2, over a field with 0 decimals shows 2 decimals.
    int decimals = qMax(minDecimals, field ? field->Decimals() : 0);
    // A floating field without declared decimals is printed with 6 and then trimmed. For example,
    // 12.5 gives 12.500000 and then 12.5, and 3.0 gives 3.000000, loses its zeros and then the
    // separator, and becomes 3.
    if (decimals <= 0 && field && IsFloatingField(field->DataType())) {
        const QString g = QLocale().toString(value, 'f', 6);
        QString t = g;
        const QString dp = QLocale().decimalPoint();
        // Zeros are stripped only after a decimal separator, so the zeros of a whole number such
        // as 100 are kept.
        if (t.contains(dp)) {
            while (t.endsWith(QLatin1Char('0'))) t.chop(1);
            if (t.endsWith(dp)) t.chop(dp.size());
        }
        return t;
    }
    // A negative Decimals value is treated as 0.
    return QLocale().toString(value, 'f', qMax(0, decimals));
}

} // namespace

void TfrmTableAdm::btnSumInfoClick()
{
    // Refused while another run is active, since RunScope sets m_run for its lifetime; the other
    // operations here refuse in the same way.
    if (m_run || !QryData->Active()) return;
    const QString sql = TotalsStatement(m_currentSQL, floatingFields(*QryData), folderDatabase());
    QryTotals->Close();
    // QryTotals is pointed at the grid's session and database before its text is set, so the
    // totals read the same data as the grid.
    QryTotals->setSessionName(QryData->SessionName());
    QryTotals->setDatabaseName(QryData->DatabaseName());
    QryTotals->SQL() = QStringList{asRunnersSend(sql, false)};
    QString error;
    {
        // Only QryTotals is cancellable in this scope. An error is kept and shown after the scope
        // ends, so the buttons and caption are restored before the dialog opens.
        RunScope run(this, {QryTotals});
        try {
            // An empty statement is reported through the same catch as an engine error.
            if (sql.isEmpty()) throw EDBEngineError(QStringLiteral("La consulta no tiene FROM"));
            QryTotals->Open();
        } catch (const EDBEngineError& e) {
            QryTotals->Close();
            error = e.message();
        }
    }
    if (!error.isEmpty()) {
        dialogs().showError(this, error);
        return;
    }
    if (panTotalsData->isHidden()) panTotalsData->show();
    // The totals panel takes the info strip's height plus the data panel's minimum height, which
    // counts as at least 72.
    panTotals->setFixedHeight(panTotalsInfo->sizeHint().height() + qMax(panTotalsData->minimumHeight(), 72));
}

void TfrmTableAdm::CountRecords(const QString& expression, const QString& groupField)
{
    // With a group field, the grid itself is replaced by the grouped count. Without one, the count
    // runs on QryOperations and is shown in a message, and the grid is left as it was.
    if (m_run || expression.isEmpty()) return;
    const QString sql = CountStatement(m_currentSQL, expression, groupField, folderDatabase());
    if (sql.isEmpty()) return;
    if (!groupField.isEmpty()) {
        bool opened = false;
        {
            RunScope run(this);
            opened = OpenSQL(*QryData, sql, false);
        }
        if (!opened) ShowLastSQLError();
        // The caption and tooltip change whether or not the statement opened; the tooltip shows
        // the text that QryData now holds.
        setGridCaption(QStringLiteral("%1, agrupado por %2").arg(m_gridCaption, groupField));
        lblGridCaption->setToolTip(QryData->SQL().join(QLatin1Char('\n')));
        return;
    }
    QryOperations->Close();
    QryOperations->setSessionName(QryData->SessionName());
    QryOperations->setDatabaseName(QryData->DatabaseName());
    bool opened = false;
    QString count;
    {
        RunScope run(this, {QryOperations});
        opened = OpenSQL(*QryOperations, sql, false);
        if (opened) {
            try {
                // The count is read from the RecNo column while the scope is still active. If that
                // column is absent or reading it throws, count stays empty and the message reads
                // [] Registros.
                if (const TField* f = QryOperations->FindField(QStringLiteral("RecNo"))) count = f->AsString();
            } catch (const EDBEngineError&) {
            }
        }
    }
    if (!opened) {
        ShowLastSQLError();
        return;
    }
    QryOperations->Close();
    dialogs().showInfo(this, QStringLiteral("[%1] Registros").arg(count));
}

void TfrmTableAdm::mnuGroupRecordSumColsClick()
{
    if (m_run || !QryData->Active() || m_selectedField.isEmpty()) return;
    // The grid's query is replaced by sums of the floating fields grouped by the selected field;
    // m_currentSQL is left unchanged.
    const QString sql = GroupSumStatement(m_currentSQL, m_selectedField, floatingFields(*QryData), folderDatabase());
    bool opened = false;
    {
        RunScope run(this);
        opened = OpenSQL(*QryData, sql, false);
    }
    if (!opened) ShowLastSQLError();
}

void TfrmTableAdm::SortByField(const QString& direction)
{
    if (m_run || m_selectedField.isEmpty()) return;
    // The current column and the leftmost visible column are taken before reopening so the view
    // can be put back afterwards; with no current index, column 0 is used.
    const int column = qMax(0, dbgrdResult->currentIndex().column());
    const int leftColumn = dbgrdResult->columnAt(0);
    // m_currentSQL is rewritten before the open, so the sort stays in it even when opening fails.
    m_currentSQL = SortStatement(m_currentSQL, QualifiedFieldName(SqlName(m_selectedField, folderDatabase()), m_currentSQL),
                                 direction);
    QString error;
    {
        RunScope run(this);
        QryData->Close();
        QryData->SQL() = QStringList{asRunnersSend(m_currentSQL, QryData->RequestLive())};
        try {
            QryData->Open();
        } catch (const EDBEngineError& e) {
            QryData->Close();
            error = e.message();
        }
    }
    lblGridCaption->setToolTip(m_currentSQL);
    if (!error.isEmpty()) {
        dialogs().showError(this, error);
        return;
    }
    // The horizontal scroll is restored by that column's section position, and the first row is
    // selected in the same column.
    if (leftColumn >= 0) dbgrdResult->horizontalScrollBar()->setValue(dbgrdResult->horizontalHeader()->sectionPosition(leftColumn));
    if (dbgrdResult->model()) dbgrdResult->setCurrentIndex(dbgrdResult->model()->index(0, column));
}

bool TfrmTableAdm::SumField(const QString& fieldName, qint64& count, double& sum)
{
    // Both outputs are zeroed first, so every early false return leaves 0 and 0.
    count = 0;
    sum = 0;
    if (m_run || !QryData->Active() || fieldName.isEmpty()) return false;
    // The sum is built over the text QryData holds now, so a grouped or sorted grid is summed as
    // shown. Column 0 of the result is read as the count and column 1 as the sum.
    const QString sql = SumStatement(QryData->SQL().join(QLatin1Char('\n')), fieldName, folderDatabase());
    QryOperations->Close();
    QryOperations->setSessionName(QryData->SessionName());
    QryOperations->setDatabaseName(QryData->DatabaseName());
    bool opened = false;
    {
        RunScope run(this, {QryOperations});
        opened = OpenSQL(*QryOperations, sql, false);
        if (opened) {
            count = QryOperations->Fields(0)->AsLargeInt();
            sum = QryOperations->Fields(1)->AsFloat();
        }
    }
    QryOperations->Close();
    if (!opened) ShowLastSQLError();
    return opened;
}

void TfrmTableAdm::mnuFieldSumClick()
{
    qint64 count = 0;
    double sum = 0;
    if (!SumField(m_selectedField, count, sum)) return;
    // The count is right-aligned in five characters, so 42 prints as three spaces followed by 42.
    dialogs().showInfo(this, QStringLiteral("[%1] %2 Valores Sumados = %3")
                                 .arg(m_selectedField, QStringLiteral("%1").arg(count, 5),
                                      numberText(sum, QryData->FindField(m_selectedField))));
}

void TfrmTableAdm::mnuFieldAverageClick()
{
    qint64 count = 0;
    double sum = 0;
    if (!SumField(m_selectedField, count, sum)) return;
    // A zero count averages to 0. A sum of 10 over 4 values prints 2.50, because the two minimum
    // decimals apply.
    const double average = count > 0 ? sum / double(count) : 0.0;
    dialogs().showInfo(this, QStringLiteral("[%1] %2 Valores Promediados = %3")
                                 .arg(m_selectedField, QStringLiteral("%1").arg(count, 5),
                                      numberText(average, QryData->FindField(m_selectedField), 2)));
}

} // namespace qb
