// The query window: opening with option flags, stored queries of a script-file section,
// parameters asked on every run, the SELECT-only rule, the editable result and the grid's
// memo hint, and the cancelling of a running statement. The operations of the grid popups
// live in TableAdmMenus/Totals/Walks.cpp, record editing in TableAdmRecord.cpp.
#include "query/TableAdm.h"
#include "printing/ProgramPrinter.h"
#include "printing/TfrmDefinePrintTable.h"

#include "dataops/CancellableRun.h"
#include "db/DataSetModel.h"
#include "query/ElidedLabel.h"
#include "query/TableAdmRunScope.h"
#include "ui/DialogService.h"
#include "db/EDBEngineError.h"
#include "util/IniFile.h"
#include "dialogs/MultiInputBox.h"
#include "dataops/SqlDialect.h"
#include "dataops/SqlRunners.h"
#include "query/TDBGridEasy.h"
#include "ui/TDBNavigator.h"
#include "db/TDataSource.h"
#include "db/TField.h"
#include "db/TQuery.h"
#include "util/TScripFile.h"
#include "db/TTable.h"
#include "util/UtilErrors.h"
#include "ui/WindowLayout.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace qb {

namespace {

// A stored query line is "name=SQL"; %1 is the table name. The default line is used when a section
// is missing or holds no queries, and whenever there is no script file.
const QString kDefaultQuery = QStringLiteral("Todos los registros=SELECT * FROM %1");

// QryData's class. Opening also counts the rows and fetches those of the grid's first
// chunk, so that this stepping runs while the window waits for the query (where the user
// can cancel it and an error reaches OpenSQL) instead of later inside the grid's model
// reset or painting, where an interrupted statement could not be reported. A failure
// there leaves the query closed, as any failed Open does.
class TWindowQuery final : public TQuery {
public:
    using TQuery::TQuery;

protected:
    // The rows stepped are min(rows, kChunkRows): 3 rows give internalRowExists(2). An empty
    // result steps nothing. Any failure closes the query and is rethrown, so the caller sees the
    // error with the query closed.
    void internalOpen(QVector<FieldDef>& fields) override
    {
        TQuery::internalOpen(fields);
        try {
            const qint64 rows = internalRowCount();
            if (rows > 0) internalRowExists(std::min<qint64>(rows, DataSetModel::kChunkRows) - 1);
        } catch (...) {
            internalClose();
            throw;
        }
    }
};

QString nameOf(const QString& line)
{
    // Only the first "=" separates: "Activos=SELECT * FROM T WHERE A=1" gives the name "Activos"
    // and the SQL "SELECT * FROM T WHERE A=1". A line without "=" is both its own name and its own
    // SQL.
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

QString sqlOf(const QString& line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.mid(eq + 1);
}

// An SQL text on one line: every line break (CR LF, CR or LF) becomes one blank.
QString flattened(QString sql)
{
    // CR LF is replaced first, so it becomes one blank rather than two.
    sql.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    sql.replace(QLatin1Char('\r'), QLatin1Char(' '));
    sql.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return sql;
}

// A raised, framed panel with a tight horizontal layout; callers add their widgets through
// layout().
QFrame* band(QWidget* parent, const char* name)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    auto* l = new QHBoxLayout(f);
    l->setContentsMargins(3, 2, 3, 2);
    l->setSpacing(3);
    return f;
}

} // namespace

TfrmTableAdm::TfrmTableAdm(QWidget* owner, IniFile* settings)
    : QMainWindow(owner, Qt::Window), m_settings(settings)
{
    setObjectName(QStringLiteral("frmTableAdm"));
    setWindowTitle(QStringLiteral("Administración de tablas"));
    TblData = new TTable(this);
    TblData->setObjectName(QStringLiteral("TblData"));
    // QryData is the stepping query class above, so opening it already counts and fetches the
    // grid's first rows.
    QryData = new TWindowQuery(this);
    QryData->setObjectName(QStringLiteral("QryData"));
    QryTotals = new TQuery(this);
    QryTotals->setObjectName(QStringLiteral("QryTotals"));
    QryOperations = new TQuery(this);
    QryOperations->setObjectName(QStringLiteral("QryOperations"));
    DSQryData = new TDataSource(this);
    DSQryData->setDataSet(QryData);
    // The report and graph buttons are enabled only while QryData is open, following each state
    // change.
    connect(QryData, &TDataSet::stateChanged, this, [this] { sbtnReport->setEnabled(QryData->Active()); });
    connect(QryData, &TDataSet::stateChanged, this, [this] { sbtnGraph->setEnabled(QryData->Active()); });
    DSTotals = new TDataSource(this);
    DSTotals->setDataSet(QryTotals);
    createControls();
    createOperationMenus();

    // FormCreate.
    lblGridCaption->clear();
    dbgrdResult->hide();
    panTotals->hide();
    panTotalsInfo->setMinimumHeight(panTotalsInfo->sizeHint().height());
    panTotalsData->setMinimumHeight(60);
    resize(640, 420);
    if (m_settings) {
        try {
            // Unreadable layout settings are ignored, and the window keeps the size set above.
            RestoreLayout(this, m_settings, 40, 40);
        } catch (const EUtilError&) {
        }
    }
}

TfrmTableAdm::~TfrmTableAdm()
{
    if (m_settings) {
        try {
            SaveLayout(this, m_settings);
        } catch (const EUtilError&) {
        }
    }
}

void TfrmTableAdm::createControls()
{
    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);

    auto* row1 = new QHBoxLayout;
    row1->setSpacing(2);
    panSQLnav = band(central, "panSQLnav");
    Label2 = new QLabel(QStringLiteral("&Ver : "), panSQLnav);
    cboSelection = new QComboBox(panSQLnav);
    cboSelection->setObjectName(QStringLiteral("cboSelection"));
    cboSelection->setMinimumWidth(220);
    cboSelection->setToolTip(QStringLiteral("Consultas disponibles"));
    cboSelection->setStatusTip(
        QStringLiteral("Botón derecho para generar nuevas consultas o modificar las consultas existentes"));
    cboSelection->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter turns Enter into a run of the selected query and Ctrl+R into a reload of the
    // stored queries (see eventFilter).
    cboSelection->installEventFilter(this);
    Label2->setBuddy(cboSelection);
    sbtnExecSQL = new QToolButton(panSQLnav);
    sbtnExecSQL->setObjectName(QStringLiteral("sbtnExecSQL"));
    sbtnExecSQL->setText(QStringLiteral("▶"));
    sbtnExecSQL->setToolTip(QStringLiteral("Ejecutar consulta"));
    panSQLnav->layout()->addWidget(Label2);
    panSQLnav->layout()->addWidget(cboSelection);
    panSQLnav->layout()->addWidget(sbtnExecSQL);
    pmnuSQLSentences = new QMenu(this);
    mnuEditNewSQL = pmnuSQLSentences->addAction(QStringLiteral("Modificar o crear nueva consulta ..."));
    mnuEditNewSQL->setObjectName(QStringLiteral("mnuEditNewSQL"));
    mnuPredefinedSQL = pmnuSQLSentences->addAction(QStringLiteral("Predefinidos ..."));
    // The predefined entry appears only once a script file is given (see ShowQueryWindow).
    mnuPredefinedSQL->setVisible(false);
    mnuPredefinedSQL->setEnabled(false);
    connect(cboSelection, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { pmnuSQLSentences->popup(cboSelection->mapToGlobal(p)); });
    connect(mnuEditNewSQL, &QAction::triggered, this, [this] { mnuEditNewSQLClick(); });
    connect(sbtnExecSQL, &QToolButton::clicked, this, [this] { sbtnExecSQLClick(); });

    panTools = band(central, "panTools");
    sbtnReport = new QToolButton(panTools);
    sbtnReport->setObjectName(QStringLiteral("sbtnReport"));
    sbtnReport->setText(QStringLiteral("Reporte"));
    sbtnReport->setToolTip(QStringLiteral("Generar reporte de columnas"));
    sbtnReport->setEnabled(false);
    connect(sbtnReport, &QToolButton::clicked, this, [this] {
        if (QryData->Active()) ShowColumnPrinting(*QryData, nullptr, programPrinter(), this);
    });
    sbtnGraph = new QToolButton(panTools);
    sbtnGraph->setObjectName(QStringLiteral("sbtnGraph"));
    sbtnGraph->setText(QStringLiteral("Gráfico"));
    sbtnGraph->setToolTip(QStringLiteral("Graficar datos !"));
    sbtnGraph->setEnabled(false);
    connect(sbtnGraph, &QToolButton::clicked, this, [this] { sbtnGraphClick(); });
    chkEditOn = new QCheckBox(QStringLiteral("Editar datos"), panTools);
    chkEditOn->setObjectName(QStringLiteral("chkEditOn"));
    chkEditOn->hide();
    connect(chkEditOn, &QCheckBox::clicked, this, [this] { chkEditOnClick(); });
    panTools->layout()->addWidget(sbtnReport);
    panTools->layout()->addWidget(sbtnGraph);
    panTools->layout()->addWidget(chkEditOn);
    row1->addWidget(panSQLnav);
    row1->addWidget(panTools);
    row1->addStretch(1);
    v->addLayout(row1);

    auto* row2 = new QHBoxLayout;
    row2->setSpacing(2);
    panDBControls = band(central, "panDBControls");
    DBNavigator2 = new TDBNavigator(panDBControls);
    DBNavigator2->setObjectName(QStringLiteral("DBNavigator2"));
    DBNavigator2->setVisibleButtons({TDBNavigator::nbFirst, TDBNavigator::nbPrior, TDBNavigator::nbNext,
                                     TDBNavigator::nbLast, TDBNavigator::nbRefresh});
    DBNavigator2->setDataSource(DSQryData);
    lblGridCaption = new ElidedLabel(panDBControls);
    lblGridCaption->setObjectName(QStringLiteral("lblGridCaption"));
    btnCancelSQL = new QPushButton(QStringLiteral("Cancelar consulta"), panDBControls);
    btnCancelSQL->setObjectName(QStringLiteral("btnCancelSQL"));
    btnCancelSQL->setToolTip(QStringLiteral("Detener la consulta en ejecución (Esc)"));
    btnCancelSQL->setEnabled(false);
    btnCancelSQL->setAutoDefault(false);
    connect(btnCancelSQL, &QPushButton::clicked, this, [this] { CancelQuery(); });
    panDBControls->layout()->addWidget(DBNavigator2);
    panDBControls->layout()->addWidget(btnCancelSQL);
    // The caption takes the width left over by the navigator and the cancel button.
    static_cast<QHBoxLayout*>(panDBControls->layout())->addWidget(lblGridCaption, 1);
    panToolControl = band(central, "panToolControl");
    panToolControl->hide();
    row2->addWidget(panDBControls, 1);
    row2->addWidget(panToolControl);
    v->addLayout(row2);

    dbgrdResult = new TDBGridEasy(central);
    dbgrdResult->setObjectName(QStringLiteral("dbgrdResult"));
    dbgrdResult->setAltColor(TColor(0xDEFED3));
    dbgrdResult->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dbgrdResult->setDataSource(DSQryData);
    v->addWidget(dbgrdResult, 1);
    connect(dbgrdResult, &QAbstractItemView::clicked, this, [this](const QModelIndex& c) { dbgrdResultCellClick(c); });
    connect(dbgrdResult, &QAbstractItemView::doubleClicked, this, [this] { dbgrdResultDblClick(); });
    connect(dbgrdResult->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& c) { syncCursorToGrid(c); });
    // The data set's cursor moving (navigator, Locate, reopen) moves the grid's current cell to
    // the same row.
    connect(DSQryData, &TDataSource::recordChanged, this, &TfrmTableAdm::syncGridToCursor);

    panTotals = new QFrame(central);
    panTotals->setObjectName(QStringLiteral("panTotals"));
    auto* tv = new QVBoxLayout(panTotals);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(0);
    panTotalsInfo = band(panTotals, "panTotalsInfo");
    btnSumInfo = new QPushButton(QStringLiteral("Totalizar"), panTotalsInfo);
    btnSumInfo->setObjectName(QStringLiteral("btnSumInfo"));
    btnSumInfo->setToolTip(QStringLiteral("Totalizar los valores de los registros activos"));
    btnSumInfo->setEnabled(false);
    panTotalsInfo->layout()->addWidget(btnSumInfo);
    static_cast<QHBoxLayout*>(panTotalsInfo->layout())->addStretch(1);
    panTotalsData = new QFrame(panTotals);
    panTotalsData->setObjectName(QStringLiteral("panTotalsData"));
    auto* dv = new QVBoxLayout(panTotalsData);
    dv->setContentsMargins(0, 0, 0, 0);
    dbGrdTotals = new TDBGridEasy(panTotalsData);
    dbGrdTotals->setObjectName(QStringLiteral("dbGrdTotals"));
    dbGrdTotals->setDataSource(DSTotals);
    dv->addWidget(dbGrdTotals);
    tv->addWidget(panTotalsInfo);
    tv->addWidget(panTotalsData);
    v->addWidget(panTotals);
    setCentralWidget(central);
}

TdlgInputBox* TfrmTableAdm::inputBox()
{
    // One dialog is created on first use and reused for the window's lifetime.
    if (!m_inputBox) m_inputBox = new TdlgInputBox(this);
    return m_inputBox;
}

void TfrmTableAdm::setGridCaption(const QString& caption)
{
    m_gridCaption = caption;
    lblGridCaption->setText(caption);
}

QString TfrmTableAdm::tableNameForDefault() const { return TblData->TableName(); }

bool TfrmTableAdm::ShowQueryWindow(const QString& caption, const QString& tableName, const QString& databaseName,
                                   const QString& sessionName, TScripFile* scripFile, const QString& section,
                                   quint8 flags, QMenuBar* menu, bool mdiChild, QWidget* toolControl)
{
    // 0. Not while a statement of the window runs (only reachable from events let through
    //    by the progress handler): the query is in use.
    if (m_run) return false;
    // The start SQL's parameters are asked first: cancelling them leaves the window as it was.
    const QString sessionForLookups = sessionName.isEmpty() ? m_sessionName : sessionName;
    TParametersAnswer startAnswer;
    if (!scripFile) {
        QryOperations->Close();
        QryOperations->setSessionName(sessionForLookups);
        QryOperations->setDatabaseName(databaseName);
        // QryOperations is closed and pointed at this call's session and database before the
        // parameter dialog gets it.
        startAnswer = AskParameters(section, QStringLiteral("Parametros"), {}, QryOperations, this);
        if (startAnswer.cancelled) return false;
    }
    // 1. Set up hidden (there are no MDI children here: mdiChild only decides whether the
    //    window is shown by this call).
    QApplication::processEvents();
    const bool wasVisible = isVisible();
    if (!mdiChild) hide();

    // 2. Caption and flags.
    setWindowTitle(caption);
    // Flags of 0 mean kDefaultFlags; any other value replaces the defaults entirely.
    m_flags = flags == 0 ? kDefaultFlags : flags;
    sbtnReport->setVisible(m_flags & ShowReport);
    sbtnGraph->setVisible(m_flags & ShowGraph);
    m_editRecords = m_flags & EditRecordsOn;
    panTools->setVisible(!(m_flags & HideTools));

    // 3. Data components.
    QryData->Close();
    TblData->Close();
    m_sessionName = sessionForLookups;
    TblData->setDatabaseName(databaseName);
    // The table name is upper-cased only when the dialect's driver is INTRBASE. TblData's name is
    // also what later reloads of the stored queries put into the default line.
    TblData->setTableName(SqlDialect().driverName == QLatin1String("INTRBASE") ? tableName.toUpper() : tableName);
    QryOperations->Close();
    QryOperations->setSessionName(m_sessionName);
    QryOperations->setDatabaseName(databaseName);

    // 4-6. Stored queries or the start SQL (no SQL given: every record of the table). A
    //      start SQL that fails leaves no window behind: it is not shown.
    m_scripFile = scripFile;
    m_sectionName = section;
    if (m_scripFile) {
        LoadStoredQueries(m_sectionName, kDefaultQuery.arg(tableName));
        mnuPredefinedSQL->setVisible(true);
        panSQLnav->show();
    } else {
        // Without a script file m_sectionName holds the start SQL only for this run and is cleared
        // right after, so such a window has no section.
        m_sectionName = startAnswer.text.trimmed().isEmpty() ? QStringLiteral("SELECT * FROM %1").arg(tableName)
                                                             : startAnswer.text;
        // Shown while it runs, so that "Cancelar consulta" and Esc can reach it.
        panSQLnav->hide();
        if (!mdiChild) show();
        const bool opened = ExecuteSelect(m_sectionName, startAnswer.summary);
        m_sectionName.clear();
        if (!opened) {
            // A failed start hides the window only if it was hidden before the call; a window
            // already on screen stays as it was.
            if (!wasVisible) hide();
            return false;
        }
    }

    // 7. Menu and the caller's tool control.
    if (menu) setMenuBar(menu);
    if (toolControl) {
        // The caller's control is moved into panToolControl, and the panel is kept at least as
        // wide as the control is now.
        toolControl->setParent(panToolControl);
        panToolControl->layout()->addWidget(toolControl);
        panToolControl->setMinimumWidth(toolControl->width());
        panToolControl->show();
    } else {
        panToolControl->hide();
    }

    // 8. Show.
    if (!mdiChild || wasVisible) show();
    // With stored queries the grid stays hidden until the first run (it is shown only by
    // ExecuteSelect), so the width is fitted only when a result is already visible.
    if ((m_flags & FitWidth) && dbgrdResult->isVisibleTo(this)) FitWidthToColumns();
    if (windowState() & Qt::WindowMinimized) setWindowState(windowState() & ~Qt::WindowMinimized);
    if (!isActiveWindow()) {
        raise();
        activateWindow();
        if (dbgrdResult->isVisibleTo(this)) dbgrdResult->setFocus();
    }
    return true;
}

void TfrmTableAdm::LoadStoredQueries(const QString& section, const QString& defaultLine)
{
    if (m_scripFile) {
        try {
            // The section's lines become the stored queries; a missing section gets the default
            // query written into it. A script file error leaves the selector empty and the list
            // untouched.
            if (m_scripFile->SectionExists(section))
                m_scripFile->ReadSectionLines(section, m_queryList);
            else
                m_scripFile->WriteValue(section, nameOf(defaultLine), sqlOf(defaultLine));
        } catch (const EUtilError&) {
            cboSelection->clear();
            cboSelection->setCurrentText(QString());
            return;
        }
    }
    cboSelection->clear();
    // Combo item i is the name of m_queryList entry i; currentLine relies on this order. Without a
    // script file the default line is always added, with one only when the section gave no lines.
    if (m_queryList.isEmpty() || !m_scripFile) m_queryList.append(defaultLine);
    for (const QString& line : std::as_const(m_queryList))
        cboSelection->addItem(nameOf(line));
    cboSelection->setCurrentIndex(0);
}

QString TfrmTableAdm::currentLine() const
{
    // The current text is matched exactly, case included, and the first item with that name wins.
    // Text typed in the combo that names no item gives an empty line.
    const int i = cboSelection->findText(cboSelection->currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (i < 0 || i >= m_queryList.size()) return QString();
    return m_queryList.at(i);
}

void TfrmTableAdm::sbtnExecSQLClick()
{
    if (m_run) return;
    const QString sql = sqlOf(currentLine());
    const TParametersAnswer answer = AskParameters(sql, cboSelection->currentText(), {}, QryOperations, this);
    // A cancelled parameter dialog or an empty statement runs nothing and keeps the current
    // result.
    if (answer.cancelled || answer.text.isEmpty()) return;
    ExecuteSelect(answer.text, answer.summary);
    if (dbgrdResult->isVisible()) dbgrdResult->setFocus();
}

bool TfrmTableAdm::ExecuteSelect(const QString& sql, const QString& captionSuffix)
{
    // 0. One statement at a time: a run asked for while one runs (events let through by the
    //    progress handler) is ignored.
    if (m_run) return false;
    // 1. Only SELECT statements run here.
    if (!sql.trimmed().toUpper().startsWith(QLatin1String("SELECT "))) {
        dialogs().showWarning(this, QStringLiteral("NO se ejecuta. No es un comando SELECT, otros comandos se "
                                                   "desabilitan por razones de seguridad"));
        return false;
    }
    // 2. Run it; errors are shown by OpenSQL and the steps below run in any case. A
    //    cancelled run is one of those errors ("Consulta cancelada por el usuario"): the
    //    previous result was closed before the run, so the grid is left empty and the
    //    window ready for the next query.
    m_currentSQL = sql;
    m_gridCaption = captionSuffix;
    // The previous result is closed before the run, so a failed or cancelled run leaves the grid
    // empty rather than showing stale rows.
    QryData->Close();
    QryData->setSessionName(m_sessionName);
    QryData->setDatabaseName(TblData->DatabaseName());
    bool opened = false;
    bool closing = false;
    {
        RunScope run(this);
        opened = OpenSQL(*QryData, sql, false);
        // closeRequested is read while the scope still holds the run; after the block the run is
        // gone.
        closing = run.run().closeRequested();
    }
    // A run cancelled by closing the window ends quietly: the window closes.
    if (!opened && !closing) ShowLastSQLError();
    // The grid is shown even after a failure, so the window is ready for the next query.
    dbgrdResult->show();
    // 3. Caption and hint.
    const QString name = cboSelection->currentText();
    setGridCaption(!name.isEmpty() && !captionSuffix.isEmpty() ? name + QStringLiteral(": ") + captionSuffix
                                                                : name + QLatin1Char(' ') + captionSuffix);
    lblGridCaption->setToolTip(m_currentSQL);
    // 4. Totals row and the fit.
    if (m_flags & ShowTotals) {
        QryTotals->Close();
        panTotalsData->hide();
        // The totals panel is cut down to its button band, with the totals grid hidden and
        // QryTotals closed, so totals of an earlier result never show beside a new one. The edit
        // check box appears only with ShowTotals.
        panTotals->setFixedHeight(panTotalsInfo->sizeHint().height());
        panTotals->show();
        chkEditOn->show();
    }
    if (m_flags & FitWidth) FitWidthToColumns();
    return opened;
}

void TfrmTableAdm::mnuEditNewSQLClick()
{
    if (m_run) return;
    const QString selector = cboSelection->currentText();
    const QString sql = sqlOf(currentLine());
    TdlgInputBox* box = inputBox();
    const QStringList lines{
        QStringLiteral("Nombre de la sentencia|%1|Descripción de la sentencia, cambiar para generar nueva "
                       "sentencia, en blanco para solo ejecutar|e").arg(selector),
        QStringLiteral("SQL|[%1]|Sentencia a ejecutar|m").arg(sql)};
    // The dialog offers the current name and SQL; a changed name stores a new query, a blank name
    // only runs the SQL once.
    if (!box->Execute(QStringLiteral("Consulta SQL [%1]").arg(m_sectionName), lines, {}, nullptr, ioLabelsAbove))
        return;
    const QString name = box->GetInput(0).trimmed();
    const QString newSql = box->GetInput(1);
    if (newSql.trimmed().isEmpty()) return;
    if (!name.isEmpty()) {
        // Storing needs a script file; without one a named statement is dropped.
        if (!m_scripFile) return;
        // Reusing the current name, ignoring case, overwrites it only after a Yes; the question
        // defaults to No.
        if (name.compare(selector, Qt::CaseInsensitive) == 0
            && dialogs().messageBox(this, QMessageBox::Question, windowTitle(),
                                    QStringLiteral("Sobreescribir la definición de \"%1\" ?").arg(selector),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
        try {
            // Each stored query is one "name=SQL" line of the section, so the SQL is put on one
            // line first.
            m_scripFile->WriteValue(m_sectionName, name, flattened(newSql));
        } catch (const EUtilError& e) {
            dialogs().showError(this, e.message());
            return;
        }
        LoadStoredQueries(m_sectionName, kDefaultQuery.arg(tableNameForDefault()));
        return;
    }
    const TParametersAnswer answer = AskParameters(newSql, QStringLiteral("Consulta SQL"), {}, QryOperations, this);
    if (answer.cancelled || answer.text.isEmpty()) return;
    ExecuteSelect(answer.text, answer.summary);
    // The caption is set after the run whatever its outcome, replacing the one ExecuteSelect set.
    setGridCaption(QStringLiteral("Consulta SQL. %1").arg(answer.summary));
}

void TfrmTableAdm::FitWidthToColumns()
{
    int sum = 0;
    for (int c = 0; c < dbgrdResult->horizontalHeader()->count(); ++c)
        sum += dbgrdResult->columnWidth(c);
    // The vertical header's width counts only while it is shown. Columns of 300 and 200 with a
    // 40-pixel header give 540; with a scroll bar extent of 16 the window becomes 588 wide. A
    // total as wide as the available screen or wider leaves the size unchanged.
    sum += dbgrdResult->verticalHeader()->isVisible() ? dbgrdResult->verticalHeader()->width() : 0;
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const int screenWidth = s ? s->availableGeometry().width() : 1024;
    if (sum < screenWidth)
        resize(sum + 3 * style()->pixelMetric(QStyle::PM_ScrollBarExtent), height());
}

void TfrmTableAdm::chkEditOnClick()
{
    if (m_run || !QryData->Active()) return;
    // The live request can change only while the query is closed, so the result is reopened around
    // it.
    reopen([this] { QryData->setRequestLive(chkEditOn->isChecked()); });
}

void TfrmTableAdm::ReopenQuery() { reopen({}); }

void TfrmTableAdm::reopen(const std::function<void()>& whileClosed)
{
    if (m_run) return;
    RunScope run(this);
    try {
        // The key is the first field's text on the current record; an empty result or an empty
        // value gives no key, and the reopened query then stays where Open puts it.
        const QString key = QryData->Active() && !QryData->IsEmpty() && QryData->Fields(0)
                                ? QryData->Fields(0)->AsString() : QString();
        QryData->Close();
        if (whileClosed) whileClosed();
        QryData->Open();
        if (QryData->Fields(0) && !key.isEmpty()) QryData->Locate(QryData->Fields(0)->FieldName(), key);
    } catch (const EDBEngineError& e) {
        // Cancelled while locating the record: the result read so far is cut short, so it
        // is closed rather than shown incomplete.
        if (run.run().cancelRequested()) QryData->Close();
        dialogs().showError(this, e.message());
    }
}

void TfrmTableAdm::dbgrdResultCellClick(const QModelIndex& cell)
{
    QString hint;
    if (cell.isValid() && QryData->Active()) {
        const TField* f = QryData->Fields(cell.column());
        // Only memo columns get a hint: their full text as the grid's tooltip. Any other cell
        // clears it, so an old hint never shows over a different column.
        if (f && (f->DataType() == ftMemo || f->DataType() == ftFmtMemo)) {
            const QVariant v = QryData->rowValue(cell.row(), cell.column());
            hint = v.isNull() ? QString() : v.toString();
        }
    }
    dbgrdResult->setToolTip(hint);
}


void TfrmTableAdm::syncCursorToGrid(const QModelIndex& cell)
{
    if (m_syncing || !cell.isValid() || !QryData->Active()) return;
    m_syncing = true;
    try {
        // Grid row r is record number r + 1. The m_syncing guard keeps syncGridToCursor from
        // moving the grid back while this move is made, and an engine error leaves the cursor to
        // the data set.
        QryData->setRecNo(cell.row() + 1);
    } catch (const EDBEngineError&) {
    }
    m_syncing = false;
}

void TfrmTableAdm::syncGridToCursor()
{
    if (m_syncing || !QryData->Active() || !dbgrdResult->model()) return;
    m_syncing = true;
    const QModelIndex cur = dbgrdResult->currentIndex();
    // currentRow() is the 0-based model row; the current column is kept, column 0 when there is
    // none. A row the model lacks gives an invalid index and no change.
    const QModelIndex target = dbgrdResult->model()->index(int(QryData->currentRow()), cur.isValid() ? cur.column() : 0);
    if (target.isValid()) dbgrdResult->setCurrentIndex(target);
    m_syncing = false;
}

void TfrmTableAdm::CancelQuery()
{
    // Only a running statement can be cancelled; with none this does nothing.
    if (m_run) m_run->cancel();
}

bool TfrmTableAdm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cboSelection && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter is consumed so that the combo does not handle it as well, and the selected query
        // runs with its parameters asked.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            sbtnExecSQLClick();
            return true;
        }
        if (key->key() == Qt::Key_R && (key->modifiers() & Qt::ControlModifier)) {
            // Ctrl+R reads the stored queries of the section again, with the default line built
            // from TblData's table name.
            LoadStoredQueries(m_sectionName, kDefaultQuery.arg(tableNameForDefault()));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace qb
