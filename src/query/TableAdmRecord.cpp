// Editing the table record behind a result row (dbgrdResultDblClick): the record is found by
// the table's key field in the result, edited in the shared record edit window, posted when
// left in edit, and the result is read again.
#include "query/TableAdm.h"

#include "db/EDBEngineError.h"
#include "db/TField.h"
#include "db/TQuery.h"
#include "db/TTable.h"
#include "recordwindows/TfrmTableEdit.h"
#include "ui/DialogService.h"

namespace qb {

void TfrmTableAdm::dbgrdResultDblClick()
{
    if (m_run || !m_editRecords || !QryData->Active() || QryData->IsEmpty()) return;
    const QString notFound = QStringLiteral("No es posible localizar el registro para edición");
    try {
        if (!TblData->Active()) TblData->Open();
        const TField* key = TblData->Fields(0);
        const TField* inResult = key ? QryData->FindField(key->FieldName()) : nullptr;
        if (!inResult || !TblData->Locate(key->FieldName(), inResult->AsVariant())) {
            dialogs().showWarning(this, notFound);
            return;
        }
    } catch (const EDBEngineError& e) {
        dialogs().showError(this, e.message());
        return;
    }
    TfrmTableEdit::instance()->ShowRecord(TblData, QStringLiteral("Edición"), true);
    try {
        if (TblData->State() == dsEdit || TblData->State() == dsInsert) TblData->Post();
    } catch (const EDBEngineError& e) {
        TblData->Cancel();
        dialogs().showError(this, e.message());
    }
    TblData->Close();
    ReopenQuery();
}

} // namespace qb
