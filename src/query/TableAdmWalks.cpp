// The query window's operations that walk the result in code or write the table: quick
// search, duplicate search and rounding. Walks read rows through the data set's row access,
// poll the window's run every few thousand rows and move the cursor once, at the end; a
// cancelled walk leaves grid and cursor as they were. Rounding is one UPDATE of the table
// with the value rounded by the engine, then the result is read again.
#include "query/DataProcsMenus.h"
#include "query/QueryOperations.h"
#include "query/QuickSearchMatch.h"
#include "query/TableAdm.h"
#include "query/TableAdmRunScope.h"

#include "dataops/SqlRunners.h"
#include "db/EDBEngineError.h"
#include "db/GridText.h"
#include "db/TField.h"
#include "db/TQuery.h"
#include "db/TSession.h"
#include "db/TTable.h"
#include "ui/DialogService.h"

namespace qb {

namespace {

// Walks poll the run on rows 4095, 8191 and so on, counted from the walk's start, so a cancel is
// noticed within 4096 rows.
constexpr int kPollRows = 4096;

// A value as text for comparing: empty when null.
QString valueText(const QVariant& v, const FieldDef& def)
{
    // Invalid and null values both become empty text, so a null compares equal to any value whose
    // grid text is empty.
    return v.isValid() && !v.isNull() ? gridText(v, def) : QString();
}

} // namespace

// The search always scans from the first row, whatever the cursor position, and stops at the first
// match.
void TfrmTableAdm::mnuQuickSearchClick()
{
    if (m_run || !QryData->Active() || m_selectedField.isEmpty()) return;
    QString value;
    if (!dialogs().inputQuery(this, QStringLiteral("Busqueda rápida [%1]").arg(m_selectedField),
                              QStringLiteral("Valor a buscar"), value)
        || value.isEmpty())
        return;
    const TField* field = QryData->FindField(m_selectedField);
    if (!field) return;
    const int index = field->Index();
    const FieldDef def = field->Def();
    // The matcher is built once, from the trimmed value and the field's definition, and is applied
    // to each non-null row.
    const QuickSearchMatch matches(value.trimmed(), def);
    qint64 found = -1;
    bool cancelled = false;
    QString error;
    {
        RunScope run(this);
        try {
            const qint64 rows = QryData->rowCount();
            for (qint64 r = 0; r < rows; ++r) {
                if (r % kPollRows == kPollRows - 1 && run.run().poll()) {
                    cancelled = true;
                    break;
                }
                const QVariant v = QryData->rowValue(r, index);
                if (!v.isValid() || v.isNull()) continue;
                if (matches(v)) {
                    found = r;
                    break;
                }
            }
            // Rows are 0-based and RecNo is 1-based, so a match on row 0 moves to record 1. The
            // cursor moves only once, after the loop.
            if (!cancelled && found >= 0) QryData->setRecNo(found + 1);
        } catch (const EDBEngineError& e) {
            error = e.message();
            // An engine error raised after the user cancelled is not reported.
            cancelled = run.run().cancelRequested();
        }
    }
    if (cancelled) return;
    if (!error.isEmpty()) dialogs().showError(this, error);
    else if (found < 0) dialogs().showInfo(this, QStringLiteral("Valor no encontrado para [%1]").arg(m_selectedField));
}

void TfrmTableAdm::mnuFieldFindDuplicateClick()
{
    if (m_run || !QryData->Active() || QryData->IsEmpty() || m_selectedField.isEmpty()) return;
    const TField* field = QryData->FindField(m_selectedField);
    if (!field) return;
    const int index = field->Index();
    const FieldDef def = field->Def();
    qint64 found = -1;
    bool cancelled = false;
    QString error;
    {
        RunScope run(this);
        try {
            const qint64 rows = QryData->rowCount();
            // The walk starts at the current row (0 when there is none) and compares each row only
            // with the one before it. Only adjacent equal values count: A, A finds the second A,
            // while A, B, A finds nothing.
            const qint64 start = qMax<qint64>(0, QryData->currentRow());
            bool havePrevious = false;   // the first record has no previous value
            QString previous;
            for (qint64 r = start; r < rows; ++r) {
                if ((r - start) % kPollRows == kPollRows - 1 && run.run().poll()) {
                    cancelled = true;
                    break;
                }
                const QString text = valueText(QryData->rowValue(r, index), def);
                if (havePrevious && text == previous) {
                    found = r;
                    break;
                }
                previous = text;
                havePrevious = true;
            }
            // The cursor lands on the second row of the pair.
            if (!cancelled && found >= 0) QryData->setRecNo(found + 1);
        } catch (const EDBEngineError& e) {
            error = e.message();
            cancelled = run.run().cancelRequested();
        }
    }
    if (cancelled) return;
    if (!error.isEmpty()) dialogs().showError(this, error);
    else if (found < 0)
        dialogs().showInfo(this, QStringLiteral("No se encontro valores duplicados para [%1]").arg(m_selectedField));
}

void TfrmTableAdm::mnuRoundValuesClick()
{
    if (m_run || !QryData->Active() || m_selectedField.isEmpty() || QryData->FieldCount() == 0) return;
    // Only the number of decimals is taken from the mask; a negative MaskDecimals result means the
    // mask gives none.
    QString mask = QStringLiteral("#0.#####");
    if (!dialogs().inputQuery(this, QStringLiteral("Formato de valores"), QStringLiteral("Mascara"), mask)) return;
    const int decimals = MaskDecimals(mask.trimmed());
    if (decimals < 0) {
        dialogs().showWarning(this, QStringLiteral("La máscara \"%1\" no indica posiciones decimales (por ejemplo #0.00)")
                                        .arg(mask));
        return;
    }
    // Rounding writes to the table, so it is refused unless the statement reads TblData's table
    // alone.
    if (!ReadsTableAlone(m_currentSQL, TblData->TableName())) {
        dialogs().showWarning(this, QStringLiteral("Solo se redondean los valores de una consulta sobre la tabla %1 sola")
                                        .arg(TblData->TableName()));
        return;
    }
    const std::optional<AliasDef> alias = Session().findAlias(QryData->DatabaseName());
    // A database with no alias counts as a folder database, and the PostgreSQL kind asks
    // RoundStatement for a cast.
    const bool folder = !alias || alias->kind == AliasKind::Folder;
    const bool cast = alias && alias->kind == AliasKind::PostgreSQL;
    // The result's first field is passed as the key field, together with m_currentSQL.
    const QString keyField = QryData->Fields(0)->FieldName();
    const QString sql = RoundStatement(TblData->TableName(), m_selectedField, keyField, decimals, m_currentSQL,
                                       folder, cast);
    QryTotals->Close();
    QryTotals->setSessionName(QryData->SessionName());
    QryTotals->setDatabaseName(QryData->DatabaseName());
    bool done = false;
    bool closing = false;
    {
        RunScope run(this, {QryTotals});
        done = ExecSQL(*QryTotals, sql, false);
        // closeRequested is read while the run is still alive; a failure caused by closing the
        // window shows no error.
        closing = run.run().closeRequested();
    }
    if (!done) {
        if (!closing) ShowLastSQLError();
        return;
    }
    // The result is read again so the grid shows the rounded values.
    ReopenQuery();
}

} // namespace qb
