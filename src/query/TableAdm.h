// The query window TfrmTableAdm: shows the result of one SELECT statement in a striped grid,
// keeps named queries in a section of the script file, asks for the parameters of every
// query and lets the user run, edit and store them. Only SELECT statements run here; the
// caller opens it with ShowQueryWindow. A running statement can be cancelled with Esc or the
// "Cancelar consulta" button.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QToolButton;

namespace qb {

class CancellableRun;
struct DataProcsMenus;
class TDataSet;
class IniFile;
class TDataSource;
class TDBGridEasy;
class TDBNavigator;
class TdlgInputBox;
class TfrmFReports;
namespace charts {
class TfrmChartData;
}
class TQuery;
class TScripFile;
class TTable;
namespace transferui {
class TextExportDialog;
}

class TfrmTableAdm : public QMainWindow {
    Q_OBJECT
public:
    // Option bits of ShowQueryWindow.
    enum Option : quint8 {
        HideTools = 1, ShowReport = 2, ShowGraph = 4, EditRecordsOn = 8, ShowTotals = 16, FitWidth = 32
    };
    static constexpr quint8 kDefaultFlags = ShowReport | ShowGraph | EditRecordsOn;

    // `settings`: where the window layout is restored from at creation and saved to at
    // destruction (nullptr: not remembered).
    explicit TfrmTableAdm(QWidget* owner = nullptr, IniFile* settings = nullptr);
    ~TfrmTableAdm() override;

    // Opens and shows the window; false when nothing is shown: the start SQL's parameters
    // were cancelled (the window is left as it was) or the start SQL failed (its message
    // was shown).
    bool ShowQueryWindow(const QString& caption, const QString& tableName, const QString& databaseName,
                         const QString& sessionName, TScripFile* scripFile, const QString& section, quint8 flags,
                         QMenuBar* menu = nullptr, bool mdiChild = false, QWidget* toolControl = nullptr);
    // Runs a SELECT text in the result grid; any other text is refused with a message.
    // False when refused or when the engine could not open it.
    bool ExecuteSelect(const QString& sql, const QString& captionSuffix);
    void LoadStoredQueries(const QString& section, const QString& defaultLine);
    void FitWidthToColumns();
    void ReopenQuery();

    // Asks the statement running now (opening the query, counting its rows or fetching the
    // first grid rows) to stop; what the "Cancelar consulta" button and Esc do. Nothing
    // when no statement runs.
    void CancelQuery();
    // True while a statement of the window runs (Running() windows ignore new runs).
    bool Running() const { return m_run != nullptr; }

    // Event handlers (callable by tests as the user's actions run them).
    void sbtnExecSQLClick();
    void mnuEditNewSQLClick();
    void chkEditOnClick();
    void dbgrdResultCellClick(const QModelIndex& cell);
    void dbgrdResultDblClick();
    // The chart window on QryData, modal, kept once created (TableAdmChart.cpp).
    void sbtnGraphClick();
    charts::TfrmChartData* chartWindow() const { return m_chartWindow; }

    // Operations on the result: popups pmnuDataProcs (result grid) and pmnuTotalsProcs
    // (totals grid), btnSumInfo. Each statement and walk runs under the window's run.
    void pmnuDataProcsPopup();
    void btnSumInfoClick();
    void SortByField(const QString& direction);
    void CountRecords(const QString& expression, const QString& groupField);
    void mnuGroupRecordSumColsClick();
    void mnuQuickSearchClick();
    void mnuFieldFindDuplicateClick();
    void mnuRoundValuesClick();
    void mnuFieldSumClick();
    void mnuFieldAverageClick();
    void mnuCopyDataClick();
    void mnuDisplayRecordClick();
    void Verregistrocomotexto1Click();
    void mnuColorRecsClick();
    // Catalogue reports of the result grid ("_rpt") and the totals grid ("_trpt") in the
    // script file, on the window's own report service (TableAdmReports.cpp).
    void mnuReportNewClick();
    void mnuSelectReportClick();
    void mnuReportIterateClick();
    void mnuTotReportNewClick();
    void mnuTotSelectReportClick();
    void reportEntriesPopup();
    // Export entries of both popups: the result or the totals to a table file or a text file,
    // inside the window's run (TableAdmExport.cpp).
    void mnuDataProcsExportDataClick();
    void mnuDataProcsExportDataAsTextClick();
    void mnuTotalsProcsExportDataClick();
    void mnuTotalsProcsExportDataAsTextClick();
    void exportEntriesPopup();
    TfrmFReports& FReports();
    // Records of the grid's statement and the sum of a field (nulls add 0); false when it
    // failed or was cancelled (message shown).
    bool SumField(const QString& fieldName, qint64& count, double& sum);
    QString SelectedField() const { return m_selectedField; }
    TDataSet* ActiveDataSet() const;
    QMenu* pmnuDataProcs = nullptr;
    QMenu* pmnuTotalsProcs = nullptr;
    DataProcsMenus* procs = nullptr;

    // State.
    quint8 Flags() const { return m_flags; }
    bool EditRecords() const { return m_editRecords; }
    const QStringList& QueryList() const { return m_queryList; }
    QString CurrentSQL() const { return m_currentSQL; }
    QString SectionName() const { return m_sectionName; }
    QString GridCaption() const { return m_gridCaption; }
    void setGridCaption(const QString& caption);
    TScripFile* ScripFile() const { return m_scripFile; }
    // The dialog used to edit stored queries (created on first use).
    TdlgInputBox* inputBox();

    // Data components and controls (named as the form's).
    TTable* TblData = nullptr;
    TQuery* QryData = nullptr;
    TQuery* QryTotals = nullptr;
    TQuery* QryOperations = nullptr;
    TDataSource* DSQryData = nullptr;
    TDataSource* DSTotals = nullptr;
    QFrame *panSQLnav = nullptr, *panTools = nullptr, *panDBControls = nullptr, *panToolControl = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* cboSelection = nullptr;
    QToolButton* sbtnExecSQL = nullptr;
    QMenu* pmnuSQLSentences = nullptr;
    QAction* mnuEditNewSQL = nullptr;
    QAction* mnuPredefinedSQL = nullptr;   // "Predefinidos ...": the reports catalogue, not built yet
    TDBNavigator* DBNavigator2 = nullptr;
    QLabel* lblGridCaption = nullptr;
    QPushButton* btnCancelSQL = nullptr;   // "Cancelar consulta": enabled only while a statement runs
    QToolButton *sbtnReport = nullptr, *sbtnGraph = nullptr;
    QCheckBox* chkEditOn = nullptr;
    TDBGridEasy* dbgrdResult = nullptr;
    QFrame *panTotals = nullptr, *panTotalsInfo = nullptr, *panTotalsData = nullptr;
    QPushButton* btnSumInfo = nullptr;
    TDBGridEasy* dbGrdTotals = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class RunScope;
    void createControls();
    void createOperationMenus();
    bool folderDatabase() const;
    QString currentLine() const;
    QString tableNameForDefault() const;
    void syncGridToCursor();
    void reopen(const std::function<void()>& whileClosed);
    void syncCursorToGrid(const QModelIndex& cell);
    void exportDataToTable(TQuery* query);
    void exportDataToText(TQuery* query);

    IniFile* m_settings = nullptr;
    TScripFile* m_scripFile = nullptr;
    quint8 m_flags = kDefaultFlags;
    bool m_editRecords = false;
    QStringList m_queryList;
    QString m_currentSQL;
    QString m_sectionName;
    QString m_gridCaption;
    QString m_sessionName;
    bool m_syncing = false;
    CancellableRun* m_run = nullptr;  // the statement running now (inside a RunScope)
    QPointer<TdlgInputBox> m_inputBox;
    charts::TfrmChartData* m_chartWindow = nullptr; // created on first use, owned by the window
    QString m_selectedField;          // the column under the grid cursor when the popup opened
    bool m_totalsActive = false;      // dbgrdEnter: the totals grid was entered last
    int m_lastColumn = -1;            // the grid's last current column (an empty result has no cell)
    // Shared so a per-record run keeps it alive when the window is freed under the loop.
    std::shared_ptr<TfrmFReports> m_fReports;
    transferui::TextExportDialog* m_textExport = nullptr; // created on first use, owned by the window
};

} // namespace qb
