// The main window's runs from text files on the open table: "Importar archivo texto...",
// "Actualizar registros desde archivo texto..." and "Ejecutar SQL parametrizado desde archivo
// texto...". Each asks through its dialog, then runs with the table closed around it and
// reopened with its filter and order: "%d líneas procesadas" in lblStatus, the cancel button
// beside it and Esc stop the run (an import or update is then undone), closing the window
// asks first. Errors and notices are listed in the text display window.
#include "app/TfrmMain.h"

#include "dataops/CancellableRun.h"
#include "db/TTable.h"
#include "recordwindows/TfrmTextDisplay.h"
#include "transfer/ParamSqlScript.h"
#include "transfer/TransferError.h"
#include "transfer/UpdateFromText.h"
#include "transferui/ParamSqlDialog.h"
#include "transferui/TextImportDialog.h"
#include "transferui/TextRunReport.h"
#include "transferui/WindowTransferObserver.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace qb {

namespace {

// A relative file name is taken from the table's folder (an alias table: the data folder).
QString resolvedFile(const QString& name, const QString& folder)
{
    if (name.isEmpty() || QFileInfo(name).isAbsolute() || folder.isEmpty()) return name;
    return QDir(folder).filePath(name);
}

} // namespace

void TfrmMain::connectTextImportCommands()
{
    connect(mnuTextImport, &QAction::triggered, this,
            [this] { guarded([this] { textRunCommand(int(transferui::TextRunKind::Import)); }); });
    connect(mnuUpdateImport, &QAction::triggered, this,
            [this] { guarded([this] { textRunCommand(int(transferui::TextRunKind::Update)); }); });
    connect(mnuParamSQLScrip, &QAction::triggered, this,
            [this] { guarded([this] { textRunCommand(int(transferui::TextRunKind::ParamSql)); }); });
}

void TfrmMain::textRunCommand(int kindValue)
{
    using transferui::TextRunKind;
    const auto kind = TextRunKind(kindValue);
    if (!TblTable->Active() || CancellableRun::anyRunning() || !postPendingEdit()) return;
    const QString database = TblTable->DatabaseName();
    const QString folder = QFileInfo(database).isDir() ? database : DataPath;

    transfer::TextImportOptions options;
    transferui::ParamSqlAnswers statements;
    if (kind == TextRunKind::ParamSql) {
        if (!m_paramSqlDialog) m_paramSqlDialog = new transferui::ParamSqlDialog(this);
        if (!static_cast<transferui::ParamSqlDialog*>(m_paramSqlDialog)->ask(&statements)) return;
        options.fileName = statements.fileName;
    } else {
        if (!m_textImportDialog) m_textImportDialog = new transferui::TextImportDialog(this);
        const auto dialogKind = kind == TextRunKind::Import ? transferui::TextImportDialog::Kind::Import
                                                            : transferui::TextImportDialog::Kind::Update;
        if (!static_cast<transferui::TextImportDialog*>(m_textImportDialog)
                 ->ask(dialogKind, database, TblTable->TableName(), TblTable->FieldNames().join(QLatin1Char(',')),
                       QLatin1Char('|'), &options))
            return;
    }
    options.fileName = resolvedFile(options.fileName, folder);
    if (!QFileInfo(options.fileName).isFile()) {
        dialogs().showError(this, QStringLiteral("El archivo [%1] no existe").arg(options.fileName));
        return;
    }

    const QString closeQuestion = kind == TextRunKind::ParamSql
        ? QStringLiteral("Se están ejecutando las sentencias del archivo. ¿Detener el proceso y cerrar la ventana?")
        : QStringLiteral("La importación no ha terminado. ¿Cancelarla (la tabla queda como estaba) y cerrar la ventana?");
    transfer::TextRunResult result;
    QString failure;          // a refused run (bad column list, unknown field ...)
    QString reopenFailure;    // the table could not be opened again
    const QString cancelCaption = btnCancelSQL->text();
    btnCancelSQL->setText(QStringLiteral("Cancelar proceso"));
    const bool closing = underCancellableRun(QStringLiteral("0 líneas procesadas"), {}, [&] {
        m_session->reopenAround(
            [&] {
                transferui::WindowTransferObserver observer(this, lblStatus, m_run, closeQuestion);
                try {
                    if (kind == TextRunKind::Import) result = transfer::TextImport::run(options, observer);
                    else if (kind == TextRunKind::Update) result = transfer::UpdateFromText::run(options, observer);
                    else result = transfer::ParamSqlScript::run(database, statements.mask, options.fileName,
                                                                 statements.separator, transfer::TextEncoding::Auto,
                                                                 observer);
                } catch (const transfer::TransferError& e) {
                    failure = e.message();
                }
            },
            &reopenFailure);
    });
    btnCancelSQL->setText(cancelCaption);
    if (closing) return;   // the window closes now that the run has ended

    UpdateRecordCount();
    const QString message = failure.isEmpty() ? reopenFailure
                                              : reopenFailure.isEmpty() ? failure : failure + QLatin1Char('\n') + reopenFailure;
    if (!failure.isEmpty()) {
        lblStatus->clear();
        dialogs().showError(this, message);
        return;
    }
    const transferui::TextRunReport report = transferui::textRunReport(kind, result);
    lblStatus->setText(report.status);
    if (!report.caption.isEmpty()) TfrmTextDisplay::instance()->ShowLines(report.caption, report.lines, false, false);
    if (!reopenFailure.isEmpty()) dialogs().showError(this, reopenFailure);
}

} // namespace qb
