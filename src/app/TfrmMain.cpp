// The main window: its settings, what its controls show of the table session, and the
// commands on the table; see the header. Controls and menus are built in TfrmMainControls.cpp,
// the SQL commands in TfrmMainSql.cpp, the autoload in TfrmMainAutoLoad.cpp.
#include "app/TfrmMain.h"

#include "app/SharedIni.h"
#include "app/SplashPicture.h"
#include "app/TfrmHelp.h"
#include "app/TfrmOpenDBTable.h"
#include "app/TfrmSplashWindow.h"
#include "dataops/CancellableRun.h"
#include "db/DataSetModel.h"
#include "db/EDBEngineError.h"
#include "db/TDataSource.h"
#include "db/TSession.h"
#include "db/TTable.h"
#include "printing/TfrmDefinePrintTable.h"
#include "ui/GridEditSession.h"
#include "ui/TDBNavigator.h"
#include "ui/WindowLayout.h"
#include "util/TScripFile.h"
#include "util/UtilErrors.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <cstdio>

namespace qb {

namespace {

// Settings section for the data path and report template, read in the constructor and written in
// the destructor.
const QString kSection = QStringLiteral("Quillbrook");
// Data path used when there is no settings object or reading it throws EUtilError.
const QString kDefaultDataPath = QStringLiteral("./");
// Section of the window's own size and position.
const QString kLayoutSection = QStringLiteral("frmMain");

} // namespace

// The public references below alias the session's own fields, so the window and the session share
// one copy; they need m_session built before them, which follows from member declaration order.
TfrmMain::TfrmMain(QWidget* parent)
    : QMainWindow(parent)
    , m_session(new TableSession(this))
    , CurrentFile(m_session->CurrentFile)
    , DataPath(m_session->DataPath)
    , SqlText(m_session->SqlText)
    , SqlTableName(m_session->SqlTableName)
    , FilterText(m_session->FilterText)
    , FilterOptions(m_session->FilterOptions)
    , FilterDefList(m_session->FilterDefList)
    , SearchDefList(m_session->SearchDefList)
    , SortDefList(m_session->SortDefList)
    , PrintDefList(m_session->PrintDefList)
    , ReportDefList(m_session->ReportDefList)
    , SearchExact(m_session->SearchExact)
    , SortUnique(m_session->SortUnique)
    , TblTable(m_session->TblTable)
    , DSTable(m_session->DSTable)
    , QrySQLResult(m_session->QrySQLResult)
    , DSSQLResult(m_session->DSSQLResult)
{
    setObjectName(QStringLiteral("frmMain"));
    // Without saved settings: about three quarters of the screen's work area, centred.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Example: a 1920 x 1040 work area gives a 1440 x 780 window, moved so its centre sits on
        // the area's centre.
        resize(area.width() * 3 / 4, area.height() * 3 / 4);
        move(area.center() - QPoint(width() / 2, height() / 2));
    } else {
        // Without a primary screen a fixed size is used and the position is left to the system.
        resize(800, 560);
    }
    DesktopTile = desktopTilePicture();

    OpenDlgReportTemplate.title = QStringLiteral("Formato de reporte");
    OpenDlgReportTemplate.filter = QStringLiteral(
        "Texto Enriquecido|*.rtf|Documentos Word|*.doc;*.docx|Texto Plano|*.txt|Documentos OpenDocument|*.odt");
    OpenDlgReportTemplate.defaultSuffix = QStringLiteral("dot");
    OpenDlgReportTemplate.promptCreate = true;

    tmrAutoLoad = new QTimer(this);
    tmrAutoLoad->setObjectName(QStringLiteral("tmrAutoLoad"));
    // A one-second timer for the autoload; it is only created and connected here, not started.
    tmrAutoLoad->setInterval(1000);
    connect(tmrAutoLoad, &QTimer::timeout, this, &TfrmMain::tmrAutoLoadTimer);

    // Order matters: the commands and session connections refer to widgets and actions that
    // createControls and createMenus make.
    createControls();
    createMenus();
    connectCommands();
    connectSession();
    setWindowTitle(BaseCaption);

    // The template is taken without asking, and the saved layout is applied only when a Width
    // value exists, so a first start keeps the screen-based size above.
    if (IniFile* ini = SharedIni()) {
        try {
            SelectReportTemplate(ini->readString(kSection, QStringLiteral("CurrReportTemplate"), QString()), false);
            DataPath = ini->readString(kSection, QStringLiteral("CurrDataPath"), kDefaultDataPath);
            if (ini->valueExists(kLayoutSection, QStringLiteral("Width"))) RestoreLayout(this, ini, x(), y(), kLayoutSection);
        } catch (const EUtilError& e) {
            // A settings read error goes to stderr only and leaves the default data path.
            std::fprintf(stderr, "quillbrook: %s\n", qPrintable(e.message()));
            DataPath = kDefaultDataPath;
        }
    } else {
        DataPath = kDefaultDataPath;
    }
    // The report script file lives in the program folder, named after the executable with ".rpt".
    m_scriptFile = std::make_unique<TScripFile>(programFile(QStringLiteral(".rpt")));
    // The help window calls this member through a lambda, so replacing m_openUrl later also
    // changes what the help window opens.
    m_openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    updateCommandStates();
}

// The destructor writes the data path, template and normal geometry back to the shared settings,
// then detaches from the session and closes the table.
TfrmMain::~TfrmMain()
{
    if (IniFile* ini = SharedIni()) {
        try {
            ini->writeString(kSection, QStringLiteral("CurrDataPath"), DataPath);
            ini->writeString(kSection, QStringLiteral("CurrReportTemplate"), ReportTemplate);
            // The normal (not maximised) geometry is what comes back at the next start.
            const QRect normal = (isMaximized() || isFullScreen()) && normalGeometry().isValid() ? normalGeometry() : geometry();
            // Left and Top store the frame position: the frame offset geometry().x() - x() is
            // taken off; e.g. frame at 100 and client at 108 make an offset of 8, so a normal x of
            // 308 is saved as 300.
            ini->writeInteger(kLayoutSection, QStringLiteral("Left"), normal.x() - (geometry().x() - x()));
            ini->writeInteger(kLayoutSection, QStringLiteral("Top"), normal.y() - (geometry().y() - y()));
            ini->writeInteger(kLayoutSection, QStringLiteral("Width"), normal.width());
            ini->writeInteger(kLayoutSection, QStringLiteral("Height"), normal.height());
        } catch (const EUtilError& e) {
            std::fprintf(stderr, "quillbrook: %s\n", qPrintable(e.message()));
        }
    }
    delete m_notice.data();
    // The children (table, data source, grid) outlive this body: nothing they signal may
    // reach this window any more.
    disconnect(m_session, nullptr, this, nullptr);
    disconnect(TblTable, nullptr, this, nullptr);
    disconnect(DSTable, nullptr, this, nullptr);
    disconnect(m_model, nullptr, this, nullptr);
    disconnect(dGrdTable->selectionModel(), nullptr, this, nullptr);
    disconnect(dGrdTable, nullptr, this, nullptr);
    // An active table still in edit or insert is cancelled, dropping that record, before it is
    // closed.
    if (TblTable->Active()) {
        if (TblTable->State() != dsBrowse) TblTable->Cancel();
        TblTable->Close();
    }
}

// Runs a command and turns an engine, settings or standard exception into an error dialog, after
// popping one wait-cursor level the command may have set; other exceptions leave this method.
void TfrmMain::guarded(const std::function<void()>& command)
{
    try {
        command();
    } catch (const EDBEngineError& e) {
        QApplication::restoreOverrideCursor();
        dialogs().showError(this, e.message());
    } catch (const EUtilError& e) {
        QApplication::restoreOverrideCursor();
        dialogs().showError(this, e.message());
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        dialogs().showError(this, QString::fromLocal8Bit(e.what()));
    }
}

// Blocks the box's signals so the toggled handlers do not run when the code, not the user, changes
// the check.
void TfrmMain::setCheckedQuietly(QCheckBox* box, bool checked)
{
    const QSignalBlocker block(box);
    box->setChecked(checked);
}

// The session calls the resolver installed in connectSession, i.e. the grid edit session; false
// means the user cancelled and the caller must stop.
bool TfrmMain::postPendingEdit() { return m_session->resolvePendingEdit(); }

void TfrmMain::connectCommands()
{
    // Toolbar buttons and menu items call the same handlers, so each command behaves alike from
    // both.
    connect(sbtnLoadTableFromDataBase, &QToolButton::clicked, this, [this] { sbtnLoadTableFromDataBaseClick(); });
    connect(sbtnLoadTableFromDirectory, &QToolButton::clicked, this, [this] { sbtnLoadTableFromDirectoryClick(); });
    connect(sbtnSQLQuery, &QToolButton::clicked, this, [this] { sbtnSQLQueryClick(); });
    connect(sbtnGraphData, &QToolButton::clicked, this, [this] { sbtnGraphDataClick(); });
    // Printing first settles a record in edit, creates the print definition list on first use and
    // keeps it in the session for the next time.
    connect(sbtnPrint, &QToolButton::clicked, this, [this] {
        guarded([this] {
            if (!postPendingEdit()) return;
            if (!PrintDefList) PrintDefList = std::make_unique<QStringList>();
            ShowColumnPrinting(*TblTable, PrintDefList.get(), programPrinter(), this);
        });
    });
    // toggled also fires on changes made by code, which is why those go through setCheckedQuietly.
    connect(chkSetFilter, &QCheckBox::toggled, this, [this] { chkSetFilterClick(); });
    connect(chkSetUserSort, &QCheckBox::toggled, this, [this] { chkSetUserSortClick(); });
    connect(chkEditData, &QCheckBox::toggled, this, [this] { chkEditDataClick(); });
    connect(mnuTableFromDataBase, &QAction::triggered, this, [this] { sbtnLoadTableFromDataBaseClick(); });
    connect(mnuTableFromDirectory, &QAction::triggered, this, [this] { sbtnLoadTableFromDirectoryClick(); });
    connect(mnuTableClose, &QAction::triggered, this, [this] { mnuTableCloseClick(); });
    connect(mnuAutoLoad, &QAction::triggered, this, [this] { mnuAutoLoadClick(); });
    connect(mnuPrinter, &QAction::triggered, this, [this] { mnuPrinterClick(); });
    connect(mnuTableExit, &QAction::triggered, this, &QWidget::close);
    connect(mnuSetReportTemplate, &QAction::triggered, this, [this] { mnuSetReportTemplateClick(); });
    connect(mnuEditEmptyTable, &QAction::triggered, this, [this] { mnuEditEmptyTableClick(); });
    connect(FiltrodeUsuario1, &QAction::triggered, this, [this] { FiltrodeUsuario1Click(); });
    connect(mnuSQLHelp, &QAction::triggered, this, [this] { mnuSQLHelpClick(); });
    connect(LocalSQL1, &QAction::triggered, this, [this] { LocalSQL1Click(); });
    // The remaining command groups are connected by methods defined outside this file.
    connectReportCommands();
    connectLetterCommands();
    connectFormCommands();
    connectDataOpsCommands();
    connectFirebirdCommands();
    connectTransferCommands();
    connectTextImportCommands();
    setUpCatalogueCommands();
    connect(Acercade1, &QAction::triggered, this, [this] { Acercade1Click(); });
}

void TfrmMain::connectSession()
{
    m_session->setDialogParent(this);
    m_session->setPendingEditResolver([this] { return m_gridEdit->resolvePendingEdit(this); });
    // Every read the session guards runs as a cancellable run with no caption.
    m_session->setReadGuard([this](const std::function<void()>& read) {
        return underCancellableRun(QString(), {}, read);
    });
    connect(m_session, &TableSession::tableOpened, this, &TfrmMain::tableOpened);
    connect(m_session, &TableSession::tableClosed, this, &TfrmMain::tableClosed);
    connect(m_session, &TableSession::tableChanged, this, &TfrmMain::tableChanged);
    // The grid's column widths survive the table being closed around a change.
    connect(m_session, &TableSession::tableReopening, this, [this] {
        // These widths are put back by tableChanged once the reopened table reports in.
        m_widthsBeforeReopen.clear();
        for (int c = 0; c < m_model->columnCount(); ++c) m_widthsBeforeReopen << dGrdTable->columnWidth(c);
    });
    connect(m_session, &TableSession::busy, this, [this](const QString& text) {
        lblStatus->setText(text);
        // An immediate repaint makes the busy text show while the work holds the event loop;
        // clearing it waits for a normal paint.
        if (!text.isEmpty()) lblStatus->repaint();
    });
    // A cursor move or a data change in the table moves the grid's current cell to the table's
    // current row.
    connect(DSTable, &TDataSource::recordChanged, this, &TfrmMain::syncGridToCursor);
    connect(DSTable, &TDataSource::dataChanged, this, &TfrmMain::syncGridToCursor);
}

void TfrmMain::tableOpened()
{
    // The grid is shown first because syncGridToCursor does nothing while the grid is not visible.
    dGrdTable->show();
    setWindowTitle(BaseCaption + QStringLiteral("   [ ") + CurrentFile + QStringLiteral(" ]"));
    chkSetUserSort->setEnabled(m_session->hasUserSort());
    // Sort, filter and edit boxes are reset quietly; a new table always starts unfiltered,
    // unsorted and read-only.
    setCheckedQuietly(chkSetUserSort, false);
    chkSetFilter->setEnabled(false);
    setCheckedQuietly(chkSetFilter, false);
    lblFilterInfo->clear();
    chkEditData->setEnabled(true);
    setCheckedQuietly(chkEditData, false);
    // Called directly because the quiet reset above did not fire toggled, and the grid and
    // navigator must switch to read-only mode.
    chkEditDataClick();
    guarded([this] { UpdateRecordCount(); });
    updateCommandStates();
    sizeGridColumns();
    syncGridToCursor();
}

void TfrmMain::tableClosed()
{
    m_widthsBeforeReopen.clear();
    dGrdTable->hide();
    setWindowTitle(BaseCaption);
    chkEditData->setEnabled(false);
    // Panel 0 holds the record count; it is emptied when no table is open.
    m_panels[0]->clear();
    updateCommandStates();
}

void TfrmMain::tableChanged()
{
    // Only as many widths as both sides have are restored; e.g. five saved widths and four columns
    // now set the first four.
    if (!m_widthsBeforeReopen.isEmpty()) {
        for (int c = 0; c < m_widthsBeforeReopen.size() && c < m_model->columnCount(); ++c)
            dGrdTable->setColumnWidth(c, m_widthsBeforeReopen[c]);
        m_widthsBeforeReopen.clear();
        syncGridToCursor();
    }
    guarded([this] { UpdateRecordCount(); });
}

void TfrmMain::UpdateRecordCount()
{
    if (!m_session->isOpen()) {
        m_panels[0]->clear();
        return;
    }
    // Example text: "120 Registros"; callers wrap this in guarded because the count comes from the
    // session.
    m_panels[0]->setText(QStringLiteral("%1 Registros").arg(m_session->RecordCount()));
}

// Without asking, the name is stored as given; with asking, a file dialog opens in the name's
// folder and Cancel keeps the old template.
bool TfrmMain::SelectReportTemplate(const QString& name, bool ask)
{
    if (!ask) {
        ReportTemplate = name;
        return true;
    }
    const int sep = name.lastIndexOf(QLatin1Char('/'));
    // Example: "/data/rep/a.rtf" opens in "/data/rep/"; a name without a slash opens in "./".
    OpenDlgReportTemplate.directory = sep < 0 ? QStringLiteral("./") : name.left(sep + 1);
    OpenDlgReportTemplate.fileName = name;
    OpenDlgReportTemplate.filterIndex = 2;
    if (!dialogs().openFile(this, OpenDlgReportTemplate)) return false;
    ReportTemplate = OpenDlgReportTemplate.fileName;
    return true;
}

bool TfrmMain::OpenTable(const QString& name, const QString& database)
{
    // No table is opened while any cancellable run is in progress; the caller just gets false.
    if (CancellableRun::anyRunning()) return false;
    return m_session->OpenTable(name, database);
}

void TfrmMain::sbtnLoadTableFromDirectoryClick() { OpenTable(QString(), QString()); }

void TfrmMain::sbtnLoadTableFromDataBaseClick()
{
    // The dialog is created on first use and reused afterwards.
    if (!m_openDBTable) m_openDBTable = TfrmOpenDBTable::forSession(this);
    if (m_openDBTable->Execute(QString()))
        OpenTable(m_openDBTable->TableName(), m_openDBTable->AliasName());
}

void TfrmMain::mnuTableCloseClick() { CloseTable(); }

void TfrmMain::FiltrodeUsuario1Click()
{
    // Accepting stores the expression, clears the filter options, and checks and applies the
    // filter box; cancelling switches the filter off and disables the box.
    if (!TblTable->Active()) return;
    QString answer = FilterText;
    if (dialogs().inputQuery(this, QStringLiteral("Definición de Filtro :"), QStringLiteral("Expresión : "), answer)) {
        FilterText = answer;
        FilterOptions = {};
        lblFilterInfo->setText(FilterText);
        chkSetFilter->setEnabled(true);
        setCheckedQuietly(chkSetFilter, true);
        chkSetFilterClick();
    } else {
        const QString failure = m_session->setFilterActive(false);
        if (!failure.isEmpty()) dialogs().showError(this, failure);
        setCheckedQuietly(chkSetFilter, false);
        chkSetFilter->setEnabled(false);
    }
}

void TfrmMain::chkSetFilterClick()
{
    // With no table open the box change does nothing.
    if (!m_session->isOpen()) return;
    // An expression the engine refuses leaves the table unfiltered; the text is kept so the
    // user can correct it.
    const QString failure = m_session->setFilterActive(chkSetFilter->isChecked());
    if (failure.isEmpty()) return;
    setCheckedQuietly(chkSetFilter, false);
    dialogs().showError(this, failure);
}

void TfrmMain::chkSetUserSortClick()
{
    // Same pattern as the filter: a refused sort unchecks the box quietly and shows the session's
    // message.
    const QString failure = m_session->setUserSortActive(chkSetUserSort->isChecked());
    if (failure.isEmpty()) return;
    setCheckedQuietly(chkSetUserSort, false);
    dialogs().showError(this, failure);
}

void TfrmMain::chkEditDataClick()
{
    const bool edit = chkEditData->isChecked();
    // Leaving edit mode posts a record still in edit or insert; a post error is shown by guarded
    // and the mode still changes.
    if (!edit && TblTable->Active() && TblTable->State() != dsBrowse) guarded([this] { TblTable->Post(); });
    dGrdTable->setEditTriggers(edit ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                                          | QAbstractItemView::AnyKeyPressed
                                    : QAbstractItemView::NoEditTriggers);
    // In edit mode the navigator also offers insert, delete, edit, post and cancel; read-only mode
    // keeps moving and refreshing only.
    if (edit)
        dbnavTable->setVisibleButtons({TDBNavigator::nbFirst, TDBNavigator::nbPrior, TDBNavigator::nbNext,
                                       TDBNavigator::nbLast, TDBNavigator::nbInsert, TDBNavigator::nbDelete,
                                       TDBNavigator::nbEdit, TDBNavigator::nbPost, TDBNavigator::nbCancel,
                                       TDBNavigator::nbRefresh});
    else
        dbnavTable->setVisibleButtons({TDBNavigator::nbFirst, TDBNavigator::nbPrior, TDBNavigator::nbNext,
                                       TDBNavigator::nbLast, TDBNavigator::nbRefresh});
}

void TfrmMain::mnuEditEmptyTableClick()
{
    if (!TblTable->Active()) return;
    // Cancel is the default button, so Enter does not empty the table.
    if (dialogs().messageBox(this, QMessageBox::Warning, windowTitle(), QStringLiteral("Eliminar todos los registros ?"),
                             QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    // A record in edit is dropped; the table comes back in every case, emptied or not.
    QString failure;
    m_session->reopenAround([this] {
        // The exclusive flag is set inside the reopen, before EmptyTable runs.
        TblTable->setExclusive(true);
        TblTable->EmptyTable();
    }, &failure, TableSession::PendingEdit::Discard);
    if (!failure.isEmpty()) dialogs().showError(this, failure);
}

void TfrmMain::mnuSetReportTemplateClick() { SelectReportTemplate(ReportTemplate, true); }

void TfrmMain::mnuPrinterClick() { dialogs().printerSetup(this, programPrinter()); }

QString TfrmMain::helpFolder()
{
    // Example: an executable in /opt/qb/bin reads help from /opt/qb/bin/help.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/help");
}

void TfrmMain::openHelp(const char* file)
{
    const QString path = helpFolder() + QLatin1Char('/') + QLatin1String(file);
    // A missing help file is reported and no window is created.
    if (!QFileInfo::exists(path)) {
        dialogs().showError(this, QStringLiteral("No se encuentra el archivo de ayuda %1").arg(path));
        return;
    }
    // One help window per main window, created on first use and parented to it.
    if (!m_help) m_help = new TfrmHelp([this](const QUrl& url) { return m_openUrl(url); }, this);
    m_help->showDocument(path);
}

TfrmHelp* TfrmMain::helpWindow() const { return m_help; }

void TfrmMain::mnuSQLHelpClick() { openHelp(kSqlTutorialFile); }

void TfrmMain::LocalSQL1Click() { openHelp(kSqlReferenceFile); }

void TfrmMain::sizeGridColumns()
{
    // Column widths from the fields' display widths (in characters), within bounds.
    const QFontMetrics fm = dGrdTable->fontMetrics();
    const int charWidth = fm.horizontalAdvance(QLatin1Char('0'));
    for (int i = 0; i < TblTable->FieldCount(); ++i) {
        const TField* f = TblTable->Fields(i);
        // Example: with a '0' 8 px wide, display width 10 and a 6-character label give 10 chars,
        // 92 px; width 50 is capped at 30 chars, 252 px; width 2 is raised to 4 chars, 44 px.
        const int chars = qBound(4, qMax(f->DisplayWidth(), int(f->DisplayLabel().size())), 30);
        dGrdTable->setColumnWidth(i, chars * charWidth + 12);
    }
}

void TfrmMain::syncGridToCursor()
{
    // m_syncing stops re-entry when setCurrentIndex leads back here through grid or table signals.
    if (m_syncing || !TblTable->Active() || !dGrdTable->isVisible()) return;
    const qint64 row = TblTable->currentRow();
    // A row the model does not have, or none (-1), leaves the grid as it is.
    if (row < 0 || row >= m_model->rowCount()) return;
    m_syncing = true;
    // The current column is kept; with no current cell the column is -1 and becomes 0.
    const int column = qMax(0, dGrdTable->currentIndex().column());
    const QModelIndex target = m_model->index(int(row), column);
    if (dGrdTable->currentIndex() != target) dGrdTable->setCurrentIndex(target);
    m_syncing = false;
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce) return;
    m_shownOnce = true;
    // The report-only mode runs once, after the first show, queued with a zero timer so the window
    // is on screen first.
    if (ReportOnly) {
        ReportOnly = false;
        QTimer::singleShot(0, this, [this] {
            // The program closes after the selection in every case and exits non-zero
            // unless a report ran (the exit code set last wins over the close's quit).
            const bool ran = RunReportSelectionOnly();
            close();
            QCoreApplication::exit(ran ? 0 : 1);
        });
    }
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // A record in edit is written or dropped as the user answers (Cancelar keeps the window).
    if (!postPendingEdit() || !formDesignerMayClose()) {
        // Ignoring the event keeps the window open after a cancelled edit or a designer that
        // refuses to close.
        event->ignore();
        return;
    }
    // The program ends with this window: a statement running in another window (a query
    // window) is cancelled, and that window closes once it has stopped.
    CancellableRun::cancelAll();
    // The notice window goes with the main window before the close is accepted.
    delete m_notice.data();
    event->accept();
    // closed is emitted only when the close was accepted.
    emit closed();
}

} // namespace qb
