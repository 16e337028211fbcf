// The main window's text export and table moves on the open table: "Exportar a archivo
// texto...", "Exportar Tabla ...", "Exportar a Base de Datos ..." (a table of an alias chosen
// in the open-from-alias dialog), "Importar Tabla ..." (replace) and "Añadir Registros..."
// (append). Runs show their progress in lblStatus, Esc cancels, and the record count is
// refreshed after a move; a failure or cancel leaves the tables as they were.
#include "app/TfrmMain.h"
#include "app/TfrmOpenDBTable.h"

#include "db/TTable.h"
#include "transfer/TableMove.h"
#include "transfer/TransferError.h"
#include "transferui/TextExportDialog.h"
#include "transferui/WindowTransferObserver.h"
#include "ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>

namespace qb {

namespace {

FileDialogRequest tableFileRequest(const QString& title, const QString& folder)
{
    FileDialogRequest r;
    r.title = title;
    r.directory = folder;
    r.filter = QStringLiteral("Tabla DBase |*.DBF|Tabla Paradox|*.DB|Archivo Texto Plano|*.TXT");
    r.defaultSuffix = QStringLiteral("DBF");
    return r;
}

} // namespace

void TfrmMain::connectTransferCommands()
{
    connect(mnuTextExport, &QAction::triggered, this, [this] {
        guarded([this] {
            if (!TblTable->Active() || !postPendingEdit()) return;
            if (!m_textExport) m_textExport = new transferui::TextExportDialog(this);
            static_cast<transferui::TextExportDialog*>(m_textExport)->run(*TblTable, lblStatus);
        });
    });
    for (QAction* a : {mnuTableExport, mnuTableImport, mnuAppendData, mnuTableToDataBase})
        connect(a, &QAction::triggered, this, [this, a] { guarded([this, a] { tableMoveCommand(a); }); });
}

void TfrmMain::tableMoveCommand(QAction* command)
{
    if (!TblTable->Active() || !postPendingEdit()) return;
    const QString folder = QFileInfo(TblTable->FilePath()).absolutePath();
    FileDialogRequest request = tableFileRequest(command->text().remove(QStringLiteral("...")).trimmed(), folder);
    const bool toDatabase = command == mnuTableToDataBase;
    const bool saving = command == mnuTableExport || toDatabase;
    if (toDatabase) {
        if (!m_openDBTable) m_openDBTable = TfrmOpenDBTable::forSession(this);
        if (!m_openDBTable->Execute(QString(), TfrmOpenDBTable::Purpose::Export) ||
            m_openDBTable->TableName().trimmed().isEmpty())
            return;
    } else if (!(saving ? dialogs().saveFile(this, request) : dialogs().openFile(this, request))) {
        return;
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    transfer::TableMoveResult result;
    try {
        transferui::WindowTransferObserver observer(this, lblStatus);
        if (toDatabase)
            result = transfer::exportToTable(*TblTable, m_openDBTable->TableName().trimmed(), m_openDBTable->AliasName(), observer);
        else if (saving) result = transfer::exportToTable(*TblTable, request.fileName, QString(), observer);
        else if (command == mnuTableImport) result = transfer::replaceFromTable(*TblTable, request.fileName, observer);
        else result = transfer::appendFromTable(*TblTable, request.fileName, observer);
    } catch (const transfer::TransferError& e) {
        QApplication::restoreOverrideCursor();
        dialogs().messageBox(this, QMessageBox::Critical, QStringLiteral("Error"), e.message(), QMessageBox::Ok, QMessageBox::Ok);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    if (!saving) UpdateRecordCount();
}

} // namespace qb
