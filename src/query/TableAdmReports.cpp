// The query window's catalogue reports: "Crear o Modificar ...", "Predefinidos ..." and the
// report run once per shown record, on the result grid (section + "_rpt") and the totals grid
// (section + "_trpt") of the window's script file. The per-record loop stops between records
// on Esc or when the window is closed (it may be freed under the loop).
#include "query/DataProcsMenus.h"
#include "query/TableAdm.h"

#include "db/TQuery.h"
#include "dialogs/MultiInputBox.h"
#include "reportui/TfrmFReports.h"
#include "ui/DialogService.h"
#include "util/NumberText.h"
#include "util/TScripFile.h"

#include <QApplication>
#include <QKeyEvent>

namespace qb {

namespace {

const QString kNoReports = QStringLiteral("No existen reportes predefinidos");

// Notes an Esc pressed anywhere in the program while installed.
class EscapeWatch : public QObject {
public:
    bool pressed = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) pressed = true;
        return false;
    }
};

} // namespace

TfrmFReports& TfrmTableAdm::FReports()
{
    if (!m_fReports) {
        // Dialogs still open over the window, but the service is not one of its children:
        // the shared pointer alone decides when it goes.
        m_fReports = std::make_shared<TfrmFReports>(this);
        m_fReports->setParent(nullptr);
    }
    return *m_fReports;
}

void TfrmTableAdm::reportEntriesPopup()
{
    DataProcsMenus& m = *procs;
    const bool open = QryData->Active();
    const bool totals = QryTotals->Active();
    const bool script = m_scripFile != nullptr;
    m.mnuReports->setEnabled(open);
    m.mnuReportNew->setEnabled(open && script);
    m.mnuSelectReport->setVisible(script);
    m.mnuSelectReport->setEnabled(open && script);
    m.mnuReportIterate->setEnabled(open);
    m.Reportes1->setEnabled(totals);
    m.mnuTotReportNew->setEnabled(totals && script);
    m.mnuTotSelectReport->setVisible(script);
    m.mnuTotSelectReport->setEnabled(totals && script);
}

void TfrmTableAdm::mnuReportNewClick()
{
    if (!m_scripFile || !QryData->Active()) return;
    FReports().SetGlobalVariable(QStringLiteral("ReportNo"), 0);
    FReports().NewReport(QryData, *m_scripFile, m_sectionName + QStringLiteral("_rpt"), m_gridCaption);
}

void TfrmTableAdm::mnuSelectReportClick()
{
    if (!QryData->Active()) return;
    if (!m_scripFile) {
        dialogs().messageBox(this, QMessageBox::Critical, QStringLiteral("Error"), kNoReports, QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    QString fileName;
    FReports().SelectReport(QryData, *m_scripFile, m_sectionName + QStringLiteral("_rpt"), m_gridCaption, true, false,
                            fileName);
}

void TfrmTableAdm::mnuTotReportNewClick()
{
    if (!m_scripFile || !QryTotals->Active()) return;
    FReports().NewReport(QryTotals, *m_scripFile, m_sectionName + QStringLiteral("_trpt"), m_gridCaption);
}

void TfrmTableAdm::mnuTotSelectReportClick()
{
    if (!QryTotals->Active()) return;
    if (!m_scripFile) {
        dialogs().messageBox(this, QMessageBox::Critical, QStringLiteral("Error"), kNoReports, QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    QString fileName;
    FReports().SelectReport(QryTotals, *m_scripFile, m_sectionName + QStringLiteral("_trpt"), m_gridCaption, true, false,
                            fileName);
}

void TfrmTableAdm::mnuReportIterateClick()
{
    auto error = [this](const QString& text) {
        dialogs().messageBox(this, QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok, QMessageBox::Ok);
    };
    if (!QryData || !QryData->Active() || QryData->IsEmpty()) {
        error(QStringLiteral("No se dispone de registros para operar ..."));
        return;
    }
    if (!m_scripFile) {
        error(kNoReports);
        return;
    }
    QString fileName;
    FReports().SelectReport(QryData, *m_scripFile, m_sectionName + QStringLiteral("_rpt"), m_gridCaption, false, false,
                            fileName);
    if (fileName.isEmpty()) return;
    qint64 first = 0;
    bool preview = false;
    {
        // Scoped: a child of the window must be gone before the loop may free the window.
        TdlgInputBox box(this);
        if (!box.Execute(QStringLiteral("Opciones de reporte"),
                         {QStringLiteral("Valor inicial para contador|0||e||0"), QStringLiteral("Vista previa|False||b")}, {},
                         nullptr, 9))
            return;
        bool ok = false;
        first = box.GetInput(0).trimmed().toLongLong(&ok);
        if (!ok) first = 0;
        preview = IsTrueText(box.GetInput(1));
    }
    // From here on the window may be closed and freed while events run between records:
    // only locals are used after the loop.
    const std::shared_ptr<TfrmFReports> reports = m_fReports;
    const QPointer<TfrmTableAdm> self(this);
    const QString title = m_gridCaption;
    EscapeWatch escape;
    qApp->installEventFilter(&escape);
    reports->RunForEachRecord(fileName, title, preview, *QryData, first,
                              [&] { return escape.pressed || !self || !self->isVisible(); });
    qApp->removeEventFilter(&escape);
}

} // namespace qb
