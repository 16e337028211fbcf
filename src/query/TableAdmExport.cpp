// The query window's export entries: "Exportar datos a tabla ..." and "Exportar datos a archivo
// texto ..." on the result (QryData), "Exportar Datos ..." and "Exportar Archivo Texto ..." on
// the totals (QryTotals). Each runs the transfer core inside the window's run (input held
// back, Esc and "Cancelar consulta" cancel, progress in lblGridCaption); grid and cursor are
// left as they were.
#include "query/DataProcsMenus.h"
#include "query/TableAdm.h"
#include "query/TableAdmRunScope.h"

#include "db/Database.h"
#include "db/TQuery.h"
#include "transfer/TableMove.h"
#include "transfer/TransferError.h"
#include "transferui/TextExportDialog.h"
#include "ui/DialogService.h"

namespace qb {

namespace {

// A transfer watched by the query window's run.
class QueryRunObserver : public transfer::TransferObserver {
public:
    QueryRunObserver(QWidget* window, QLabel* label, CancellableRun& run) : m_window(window), m_label(label), m_run(run) {}
    void progress(qint64 lines) override
    {
        m_label->setText(QStringLiteral("%1 líneas procesadas").arg(lines));
        if (m_run.poll()) m_stop = true;
    }
    bool cancelled() override { return m_stop || m_run.cancelRequested(); }
    bool ask(const transfer::TransferQuestion& q) override
    {
        return dialogs().messageBox(m_window, QMessageBox::Question, q.caption, q.text, QMessageBox::Yes | QMessageBox::No,
                                    q.defaultAnswer ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
    }
    void notice(const QString& text) override
    {
        dialogs().messageBox(m_window, QMessageBox::Information, QStringLiteral("Información"), text, QMessageBox::Ok,
                             QMessageBox::Ok);
    }

private:
    QWidget* m_window;
    QLabel* m_label;
    CancellableRun& m_run;
    bool m_stop = false;
};

// The cursor of a data set put back where it was, and its controls attached again, when a
// run ends.
struct KeepCursor {
    TDataSet& d;
    TBookmark mark;
    explicit KeepCursor(TDataSet& ds) : d(ds), mark(ds.GetBookmark()) { d.DisableControls(); }
    ~KeepCursor()
    {
        if (d.Active() && mark != kNoBookmark && d.BookmarkValid(mark)) d.GotoBookmark(mark);
        d.EnableControls();
    }
};

} // namespace

void TfrmTableAdm::exportEntriesPopup()
{
    DataProcsMenus& m = *procs;
    m.mnuDataProcsExportData->setEnabled(QryData->Active());
    m.mnuDataProcsExportDataAsText->setEnabled(QryData->Active());
    m.mnuTotalsProcsExportData->setEnabled(QryTotals->Active());
    m.mnuTotalsProcsExportDataAsText->setEnabled(QryTotals->Active());
}

void TfrmTableAdm::mnuDataProcsExportDataClick() { exportDataToTable(QryData); }
void TfrmTableAdm::mnuDataProcsExportDataAsTextClick() { exportDataToText(QryData); }
void TfrmTableAdm::mnuTotalsProcsExportDataClick() { exportDataToTable(QryTotals); }
void TfrmTableAdm::mnuTotalsProcsExportDataAsTextClick() { exportDataToText(QryTotals); }

void TfrmTableAdm::exportDataToTable(TQuery* query)
{
    if (m_run || !query->Active()) return;
    FileDialogRequest request;
    request.title = QStringLiteral("Exportar datos a tabla");
    if (folderDatabase()) request.directory = Database::forName(QryData->DatabaseName())->folder();
    request.filter = QStringLiteral("Tabla DBase |*.DBF|Tabla Paradox|*.DB|Archivo Texto Plano|*.TXT");
    request.defaultSuffix = QStringLiteral("DBF");
    if (!dialogs().saveFile(this, request)) return;
    QString error;
    {
        RunScope run(this, {query});
        KeepCursor keep(*query);
        QueryRunObserver observer(this, lblGridCaption, run.run());
        try {
            transfer::exportToTable(*query, request.fileName, QString(), observer);
        } catch (const transfer::TransferError& e) {
            error = e.message();
        }
    }
    if (!error.isEmpty())
        dialogs().messageBox(this, QMessageBox::Critical, QStringLiteral("Error"), error, QMessageBox::Ok, QMessageBox::Ok);
}

void TfrmTableAdm::exportDataToText(TQuery* query)
{
    if (m_run || !query->Active()) return;
    if (!m_textExport) m_textExport = new transferui::TextExportDialog(this);
    transfer::TextExportOptions options;
    if (!m_textExport->askOptions(*query, QLatin1Char('|'), options)) return;
    // A relative file name lives in the query's folder, as the main window's lives in the table's.
    if (folderDatabase()) options.baseFolder = Database::forName(QryData->DatabaseName())->folder();
    RunScope run(this, {query});
    KeepCursor keep(*query);
    QueryRunObserver observer(this, lblGridCaption, run.run());
    m_textExport->exportWith(*query, options, observer);
}

} // namespace qb
