// The main window's SQL commands: "Consulta SQL" (a statement typed in the input dialog goes
// to a query window or to RunSql) and RunSql, which runs it through the table session under a
// CancellableRun ("Cancelar consulta", Esc) and shows the result or the message.
#include "app/TfrmMain.h"

#include "app/SharedIni.h"
#include "dataops/CancellableRun.h"
#include "db/DataSetModel.h"
#include "db/TQuery.h"
#include "db/TTable.h"
#include "dialogs/MultiInputBox.h"
#include "query/SQLView.h"
#include "query/TableAdm.h"
#include "util/DateText.h"
#include "util/NumberText.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>

namespace qb {

TfrmSQLView* TfrmMain::sqlView() const { return m_sqlView; }

TfrmTableAdm* TfrmMain::lastQueryWindow() const { return m_lastQueryWindow; }

TdlgInputBox* TfrmMain::sqlInputBox()
{
    if (!m_sqlInputBox) m_sqlInputBox = new TdlgInputBox(this);
    return m_sqlInputBox;
}

void TfrmMain::sbtnSQLQueryClick()
{
    if (CancellableRun::anyRunning()) return;
    if (SqlText.isEmpty()) SqlText = QStringLiteral("SELECT * FROM ") + SqlTableName;
    // The statement is put into the memo after the dialog is built, so that it comes back
    // whole whatever it holds ("|", "]", line breaks).
    TdlgInputBox* box = sqlInputBox();
    box->Build(BaseCaption, {QStringLiteral("SQL Sentence|||m"), QStringLiteral("Simple data view|False||b")}, {}, nullptr,
               ioLabelsAbove);
    if (auto* memo = qobject_cast<QPlainTextEdit*>(box->control(0))) memo->setPlainText(SqlText);
    if (!box->ShowBuilt()) return;
    SqlText = box->GetInput(0);
    if (!TableSession::isQueryText(SqlText) || IsTrueText(box->GetInput(1))) {
        RunSql(SqlText);
        return;
    }
    const QString database = TblTable->DatabaseName().isEmpty() ? QrySQLResult->DatabaseName()
                                                                : TblTable->DatabaseName();
    QPointer<TfrmTableAdm> window = new TfrmTableAdm(nullptr, SharedIni());
    window->setAttribute(Qt::WA_DeleteOnClose);
    bool shown = false;
    guarded([&] {
        shown = window->ShowQueryWindow(QStringLiteral("Consulta SQL"), TblTable->TableName(), database, QString(),
                                        nullptr, SqlText, 0);
        if (shown && window) window->setGridCaption(SqlText);
    });
    // Parameters cancelled or a statement that failed: no window is left behind.
    if (!shown || !window) {
        delete window.data();
        return;
    }
    m_lastQueryWindow = window;
}

void TfrmMain::CancelSql()
{
    if (m_run) m_run->cancel();
}

bool TfrmMain::sqlRunning() const { return m_run != nullptr; }

bool TfrmMain::underCancellableRun(const QString& status, std::vector<TQuery*> queries, const std::function<void()>& body)
{
    CancellableRun guard(this, btnCancelSQL, std::move(queries));
    m_run = &guard;
    const auto done = qScopeGuard([this, status] {
        m_run = nullptr;
        btnCancelSQL->hide();
        if (!status.isEmpty()) lblStatus->clear();
    });
    btnCancelSQL->show();
    if (!status.isEmpty()) lblStatus->setText(status);
    body();
    return guard.closeRequested();
}

void TfrmMain::RunSql(const QString& statement)
{
    if (CancellableRun::anyRunning()) return;
    // The statement runs under the progress handler: the window repaints, "Cancelar
    // consulta" and Esc stop it, other input waits, closing the window cancels it and
    // closes afterwards.
    const TableSession::SqlOutcome outcome = m_session->RunSql(statement, [this](const std::function<void()>& run) {
        return underCancellableRun(QStringLiteral("Ejecutando consulta..."), {QrySQLResult}, run);
    });
    if (!outcome.ran) return;
    if (outcome.query && outcome.error.isEmpty() && !outcome.closing) {
        if (!m_sqlView) m_sqlView = new TfrmSQLView(DSSQLResult, this);
        QString oneLine = statement;
        oneLine.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        oneLine.replace(QLatin1Char('\r'), QLatin1Char(' '));
        oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
        m_sqlView->setWindowTitle(QStringLiteral("Consulta SQL : ") + oneLine);
        m_sqlView->show();
        m_sqlView->raise();
    }
    m_panels[1]->setText(QStringLiteral("Last SQL time : ") + Elapsed(outcome.milliseconds) + QStringLiteral(" Seconds"));
    guarded([this] { UpdateRecordCount(); });
    // Cancelled by closing the window: it closes now, without a message.
    if (!outcome.error.isEmpty() && !outcome.closing) dialogs().showError(this, outcome.error);
}

} // namespace qb
