// The main window's letter commands: "Imprimir Formato MS-Word" (current record),
// "Impresión de Reportes Personalizados" (every record, the current report template) and
// "Diseñar formato MS-Word" (a template created when missing and opened on the desktop).
#include "app/TfrmMain.h"
#include "db/TTable.h"
#include "printing/BlankLetter.h"
#include "printing/LetterPrinting.h"
#include "printing/PrintError.h"
#include "util/DateText.h"

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QToolButton>
#include <QUrl>

namespace qb {

// The two menu actions and the tool button each call their own handler, using this as the
// connection context.
void TfrmMain::connectLetterCommands()
{
    connect(ImprimirFormatoMSWord1, &QAction::triggered, this, [this] { ImprimirFormatoMSWord1Click(); });
    connect(sbtnPrintForm, &QToolButton::clicked, this, [this] { sbtnPrintFormClick(); });
    connect(mnuToolsDesignWordReport, &QAction::triggered, this, [this] { mnuToolsDesignWordReportClick(); });
}

void TfrmMain::ImprimirFormatoMSWord1Click()
{
    // Both checks run before guarded, so a closed table or a cancelled file dialog ends the
    // command at once.
    if (!TblTable->Active() || !dialogs().openFile(this, OpenDlgReportTemplate)) return;
    guarded([this] {
        if (!postPendingEdit()) return;
        const QDateTime start = QDateTime::currentDateTime();
        PrintTemplate(*TblTable, OpenDlgReportTemplate.fileName, true, this);
        // The start time is taken before printing, so panel 2 shows how long PrintTemplate took.
        m_panels[2]->setText(Elapsed(QDateTime::currentDateTime(), start));
    });
}

void TfrmMain::sbtnPrintFormClick()
{
    if (!TblTable->Active()) return;
    // The user is asked for a template only when ReportTemplate is empty; once one is set, later
    // clicks print with it directly.
    if (ReportTemplate.isEmpty() && !SelectReportTemplate(QString(), true)) {
        dialogs().showWarning(this, QStringLiteral("No se ha especificado formato de reporte !"));
        return;
    }
    guarded([this] {
        if (!postPendingEdit()) return;
        // Unlike the single-record print, this merges every record of the table into the template.
        MergeAllRecords(*TblTable, ReportTemplate, this);
    });
}

void TfrmMain::mnuToolsDesignWordReportClick()
{
    if (!TblTable->Active() || !dialogs().openFile(this, OpenDlgReportTemplate)) return;
    const QString path = OpenDlgReportTemplate.fileName;
    // A missing file is first created as a blank letter; if creation throws PrintError, its
    // message is shown and nothing is opened.
    if (!QFileInfo::exists(path)) {
        try {
            createBlankLetter(path);
        } catch (const PrintError& e) {
            dialogs().showError(this, e.message());
            return;
        }
    }
    // The document is opened through m_openUrl, and a false result shows the path that could not
    // be opened.
    if (!m_openUrl(QUrl::fromLocalFile(path))) {
        dialogs().showError(this, QStringLiteral("No es posible abrir %1 con el procesador de textos.").arg(path));
    }
}

} // namespace qb
