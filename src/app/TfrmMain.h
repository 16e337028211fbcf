// The main window: the controls over the table session (grid, navigator, tool bar, menus,
// status bar), the script file and the report template. Its commands hand the session to the
// subsystem that does the work; a command whose window is not built yet is shown disabled.
// The session's members keep their names here (TblTable, DataPath, OpenTable, RunSql ...).
#pragma once

#include "ui/DialogService.h"
#include "db/FilterExpression.h"
#include "printing/ProgramPrinter.h"
#include "app/TfrmSplashWindow.h"
#include "session/TableSession.h"

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QTableView;
class QTimer;
class QToolButton;
class QUrl;

namespace qb {

class DataSetModel;
class GridEditSession;
class TDataSource;
class TDBNavigator;
class TQuery;
class TScripFile;
class TfrmFReports;
class TTable;
class TfrmSplashWindow;
class TfrmOpenDBTable;
class TfrmHelp;
class CancellableRun;
class TfrmSQLView;
class TfrmTableAdm;
class TfrmUserForms;
class TdlgInputBox;
namespace charts {
class TfrmChartData;
}
class TfrmDefineSearch;
class TfrmDefineFilter;
class TfrmDefineSortTable;
class TfrmDefineFillData;

class TfrmMain : public QMainWindow {
    Q_OBJECT
    TableSession* const m_session;   // first: the names below refer into it

public:
    // Reads "CurrReportTemplate" and "CurrDataPath" from SharedIni (when it exists) and
    // creates the script file beside the settings file.
    explicit TfrmMain(QWidget* parent = nullptr);
    // Writes "CurrDataPath" and "CurrReportTemplate" to SharedIni (when it exists).
    ~TfrmMain() override;

    // Opens a table. name empty: asks with the table dialog (start folder DataPath).
    // database empty: name is a file path, split into folder (database) and file name.
    // True when the table is open; false on cancel or failure, the window as it was
    // (the engine's message is shown through the dialog service).
    // Not while a statement or another open runs (its events reach the window meanwhile).
    bool OpenTable(const QString& name, const QString& database);
    void CloseTable() { m_session->CloseTable(); }
    TableSession& session() const { return *m_session; }
    void UpdateRecordCount();
    bool SelectReportTemplate(const QString& name, bool ask);

    // Caption without the open table; set by start-up.
    QString BaseCaption = QStringLiteral("Quillbrook");
    QString ReportTemplate;
    // The session's state under the names the window has always given it.
    QString& CurrentFile;
    QString& DataPath;
    QString& SqlText;
    QString& SqlTableName;
    QString& FilterText;
    TFilterOptions& FilterOptions;
    std::unique_ptr<QStringList> &FilterDefList, &SearchDefList, &SortDefList, &PrintDefList, &ReportDefList;
    bool& SearchExact;
    bool& SortUnique;
    QString AutoLoadFile;
    bool ReportOnly = false;
    QPixmap DesktopTile;
    TScripFile* ScriptFile() const { return m_scriptFile.get(); }

    // Non-visual members (the first four are the session's).
    TTable* const TblTable;
    TDataSource* const DSTable;
    TQuery* const QrySQLResult;
    TDataSource* const DSSQLResult;
    QTimer* tmrAutoLoad = nullptr;
    QPrinter* printer() const { return &programPrinter(); }
    FileDialogRequest OpenDlgReportTemplate;

    // Controls.
    QFrame* PanDBTools = nullptr;
    QToolButton *sbtnLoadTableFromDataBase = nullptr, *sbtnLoadTableFromDirectory = nullptr,
                *sbtnGraphData = nullptr, *sbtnDesignUserForm = nullptr, *sbtnSQLQuery = nullptr,
                *sbtnFillData = nullptr, *sbtnSort = nullptr, *sbtnSearch = nullptr,
                *sbtnDefineFilter = nullptr, *sbtnPrint = nullptr, *sbtnPrintForm = nullptr,
                *sbtnReport = nullptr;
    QCheckBox* chkSetUserSort = nullptr;
    QCheckBox* chkSetFilter = nullptr;
    QLabel* lblFilterInfo = nullptr;
    TDBNavigator* dbnavTable = nullptr;
    QCheckBox* chkEditData = nullptr;
    QPushButton* btnCancelSQL = nullptr;   // "Cancelar consulta": shown while RunSql runs
    QLabel* lblStatus = nullptr;
    QTableView* dGrdTable = nullptr;
    DataSetModel* gridModel() const { return m_model; }
    GridEditSession* gridEdit() const { return m_gridEdit; }
    QLabel* statusPanel(int index) const { return m_panels[index]; }
    QList<QToolButton*> toolButtons() const;

    // Menu entries (object names as the control names).
    QAction *mnuTableFromDataBase = nullptr, *mnuTableFromDirectory = nullptr, *mnuTableClose = nullptr,
            *mnuAutoLoad = nullptr, *Buildtablegenerator1 = nullptr, *Setupgenerators1 = nullptr,
            *BuildgeneratorsandIdtriggers1 = nullptr, *Dropgeneratorsandtriggers1 = nullptr,
            *mnuTableImport = nullptr, *mnuTableExport = nullptr, *mnuTableToDataBase = nullptr,
            *mnuTextImport = nullptr, *mnuTextExport = nullptr, *mnuUpdateImport = nullptr,
            *mnuAppendData = nullptr, *mnuParamSQLScrip = nullptr, *mnuPrinter = nullptr,
            *mnuTableExit = nullptr, *mnuReportSelect = nullptr, *mnuReportNew = nullptr,
            *mnuSetReportTemplate = nullptr, *mnuEditEmptyTable = nullptr, *FiltrodeUsuario1 = nullptr,
            *mnuSQLBrowser = nullptr, *mnuToolsDesignWordReport = nullptr, *ImprimirFormatoMSWord1 = nullptr,
            *mnuSQLHelp = nullptr, *LocalSQL1 = nullptr, *Acercade1 = nullptr, *CIE101 = nullptr,
            *Actividades1 = nullptr;

    // Event handlers (callable by tests as the user's actions would run them).
    void sbtnLoadTableFromDirectoryClick();
    void sbtnLoadTableFromDataBaseClick();
    void mnuTableCloseClick();
    void mnuAutoLoadClick();
    void tmrAutoLoadTimer();
    void FiltrodeUsuario1Click();
    // Search, filter, sort and fill windows (created on first use, kept): TfrmMainDataOps.cpp.
    void sbtnSearchClick();
    void sbtnDefineFilterClick();
    void sbtnSortClick();
    void sbtnFillDataClick();
    TfrmDefineSearch* defineSearchWindow() const { return m_defineSearch; }
    TfrmDefineFilter* defineFilterWindow() const { return m_defineFilter; }
    TfrmDefineSortTable* defineSortWindow() const { return m_defineSort; }
    TfrmDefineFillData* defineFillWindow() const { return m_defineFill; }
    void chkSetFilterClick();
    void chkSetUserSortClick();
    void chkEditDataClick();
    void mnuEditEmptyTableClick();
    void mnuSetReportTemplateClick();
    void mnuPrinterClick();
    void mnuSQLHelpClick();
    void LocalSQL1Click();
    void dGrdTableDblClick();
    // "Graficar datos": the chart window on TblTable, kept once created (TfrmMainChart.cpp).
    void sbtnGraphDataClick();
    charts::TfrmChartData* chartWindow() const { return m_chartWindow; }
    // "Diseñador de Formas" (TfrmMainForms.cpp): the designer, created on first use.
    void sbtnDesignUserFormClick();
    TfrmUserForms* formDesigner() const { return m_formDesigner; }
    // Letters: the current record with a template asked for; every record with the report
    // template; a template created when missing and opened on the desktop.
    void ImprimirFormatoMSWord1Click();
    void sbtnPrintFormClick();
    void mnuToolsDesignWordReportClick();
    void Acercade1Click();
    // "Firebird DataBase" (TfrmMainFirebird.cpp) and the code catalogues of "VUV"
    // (TfrmMainCatalogues.cpp); the memos are hidden until "CIE 10" fills them.
    void Buildtablegenerator1Click();
    void Setupgenerators1Click();
    void BuildgeneratorsandIdtriggers1Click();
    void Dropgeneratorsandtriggers1Click();
    void CIE101Click();
    void Actividades1Click();
    QPlainTextEdit *memHrc = nullptr, *memHrcItems = nullptr;
    // "Reporte": the column report window on the table and ReportDefList.
    void sbtnReportClick();
    void connectReportCommands();
    // "Predefinidos ..." and "Crear o modificar ...": the catalogue "VOK_Reports" of the
    // script file on the current table (TfrmMainReportCatalogue.cpp).
    void mnuReportSelectClick();
    void mnuReportNewClick();
    // "/REP": the selection with no table open; true when a report ran.
    bool RunReportSelectionOnly();
    TfrmFReports& FReports();
    // "Consulta SQL": asks for a statement; a non-query or a simple view goes to RunSql,
    // any other SELECT opens a new query window that frees itself when closed.
    void sbtnSQLQueryClick();
    // Runs one typed statement on QrySQLResult: a query is shown in the SQL view window;
    // anything else is executed with TblTable closed around it. Status panel 1 gets the
    // time taken; an engine error is shown after the table is back.
    // While it runs, the window repaints and "Cancelar consulta" or Esc stops it; closing
    // the window cancels it and the window closes when it has stopped.
    void RunSql(const QString& statement);
    // Stops the statement RunSql is running (nothing when none runs).
    void CancelSql();
    bool sqlRunning() const;
    // Runs `body` under a CancellableRun of this window ("Cancelar consulta", Esc, input held
    // back, `status` in the status label) and answers whether the window was asked to close.
    bool underCancellableRun(const QString& status, std::vector<TQuery*> queries, const std::function<void()>& body);
    // The help window (nullptr until a help entry was chosen).
    TfrmHelp* helpWindow() const;
    // The input dialog of "Consulta SQL" (created on first use) and the windows it opened.
    TdlgInputBox* sqlInputBox();
    TfrmSQLView* sqlView() const;
    TfrmTableAdm* lastQueryWindow() const;

    // The notice window of the last autoload (nullptr when none is shown).
    TfrmSplashWindow* noticeWindow() const { return m_notice; }
    // How documents are handed to the desktop (QDesktopServices by default; tests replace it).
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { m_openUrl = std::move(opener); }
    // Folder of the help documents: "help" beside the executable. The help entries show
    // them in the program's own help window; the desktop's browser is optional.
    static QString helpFolder();
    // Shown by the help entries: the SQL tutorial and the reference of the SQL accepted.
    static constexpr const char* kSqlTutorialFile = "sql-tutorial.html";
    static constexpr const char* kSqlReferenceFile = "sql-reference.html";

signals:
    // The window was closed (the program ends with it).
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void createMenus();
    void connectCommands();
    void connectLetterCommands();
    void connectFormCommands();
    bool formDesignerMayClose();  // false when the user keeps a changed form open
    void connectSession();
    void updateCommandStates();
    // What the controls show of the session when a table opens, closes or changes.
    void tableOpened();
    void tableClosed();
    void tableChanged();
    void syncGridToCursor();
    void sizeGridColumns();
    // A record in edit asks whether to write it (Sí/No/Cancelar); false when the user
    // cancels or the engine refuses it (message shown).
    bool postPendingEdit();
    void openHelp(const char* file);
    void showNotice();
    // Runs a command; an engine or settings error shows the message and ends the command.
    void guarded(const std::function<void()>& command);
    void setCheckedQuietly(QCheckBox* box, bool checked);

    std::unique_ptr<TScripFile> m_scriptFile;
    TfrmFReports* m_fReports = nullptr;   // created on first use, owned by this window
    DataSetModel* m_model = nullptr;
    GridEditSession* m_gridEdit = nullptr;
    QWidget* m_desktop = nullptr;
    QLabel* m_panels[3] = {};
    QPointer<TfrmSplashWindow> m_notice;
    QPointer<TdlgInputBox> m_sqlInputBox;
    QPointer<TfrmSQLView> m_sqlView;
    QPointer<TfrmTableAdm> m_lastQueryWindow;
    QPointer<TfrmHelp> m_help;
    CancellableRun* m_run = nullptr;   // the statement or table read running
    std::function<bool(const QUrl&)> m_openUrl;
    QList<int> m_widthsBeforeReopen;   // the grid's column widths while the table reopens
    bool m_syncing = false;
    bool m_shownOnce = false;
    bool m_inAutoLoad = false;
    QString m_lastAutoLoadError;
    TfrmOpenDBTable* m_openDBTable = nullptr; // created on first use, owned by the window
    charts::TfrmChartData* m_chartWindow = nullptr; // created on first use, owned by the window
    TfrmUserForms* m_formDesigner = nullptr;        // the same
    void connectDataOpsCommands();
    void connectFirebirdCommands();
    void connectTransferCommands();   // text export and table moves (TfrmMainTransfer.cpp)
    void tableMoveCommand(QAction* command);
    QObject* m_textExport = nullptr;  // transferui::TextExportDialog, made on first use
    void connectTextImportCommands();  // import, update and statements from text (TfrmMainTextImport.cpp)
    void textRunCommand(int kind);     // kind: transferui::TextRunKind
    QObject* m_textImportDialog = nullptr;  // transferui::TextImportDialog, made on first use
    QObject* m_paramSqlDialog = nullptr;    // transferui::ParamSqlDialog, made on first use
    bool firebirdTableReady();
    void runFirebirdDdl(const std::function<void()>& statements);
    void setUpCatalogueCommands();
    TfrmDefineSearch* m_defineSearch = nullptr;   // these four: created on first use, children
    TfrmDefineFilter* m_defineFilter = nullptr;
    TfrmDefineSortTable* m_defineSort = nullptr;
    TfrmDefineFillData* m_defineFill = nullptr;
};

} // namespace qb
