// The main window and its table session; see the header. Commands of later subsystems are
// created with their texts, hints and shortcuts and left disabled until they are built.
#include "app/TfrmMain.h"

#include "dataops/CancellableRun.h"
#include "db/DataSetModel.h"
#include "ui/GridEditSession.h"
#include "util/DateText.h"
#include "dialogs/MultiInputBox.h"
#include "util/NumberText.h"
#include "query/SQLView.h"
#include "query/TableAdm.h"
#include "db/EDBEngineError.h"
#include "ui/Glyphs.h"
#include "app/SharedIni.h"
#include "app/SplashPicture.h"
#include "ui/TDBNavigator.h"
#include "db/TDataSource.h"
#include "db/TQuery.h"
#include "util/TScripFile.h"
#include "db/TTable.h"
#include "app/TfrmHelp.h"
#include "printing/TfrmDefinePrintTable.h"
#include "app/TfrmOpenDBTable.h"
#include "db/TSession.h"
#include "app/TfrmSplashWindow.h"
#include "util/UtilErrors.h"
#include "util/Windows1252.h"
#include "ui/WindowLayout.h"
#include "dataops/SqlRunners.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStringDecoder>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>

namespace qb {

namespace {

const QString kSection = QStringLiteral("Quillbrook");
const QString kDefaultDataPath = QStringLiteral("./");
// Section of the window's own size and position.
const QString kLayoutSection = QStringLiteral("frmMain");

// The client area below the tool bars: the desktop tile repeated row by row from its top
// edge down, each row from x = 0 across; the grid covers it while a table is open.
class DesktopArea : public QWidget {
public:
    DesktopArea(const QPixmap* tile, QWidget* parent) : QWidget(parent), m_tile(tile) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (m_tile->isNull()) return;
        for (int y = 0; y < height(); y += m_tile->height())
            for (int x = 0; x < width(); x += m_tile->width()) p.drawPixmap(x, y, *m_tile);
    }

private:
    const QPixmap* m_tile;
};

// The first line of an autoload file: UTF-8 when it is valid UTF-8, else Windows-1252.
QString firstLineOf(const QByteArray& bytes)
{
    QByteArray line = bytes;
    const int end = line.indexOf('\n');
    if (end >= 0) line.truncate(end);
    if (line.endsWith('\r')) line.chop(1);
    if (line.startsWith("\xEF\xBB\xBF")) line.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(line);
    if (utf8.hasError()) text = cp1252::decode(line);
    return text.trimmed();
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    // Without saved settings: about three quarters of the screen's work area, centred.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        resize(area.width() * 3 / 4, area.height() * 3 / 4);
        move(area.center() - QPoint(width() / 2, height() / 2));
    } else {
        resize(800, 560);
    }
    DesktopTile = desktopTilePicture();

    TblTable = new TTable(this);
    TblTable->setObjectName(QStringLiteral("TblTable"));
    DSTable = new TDataSource(this);
    DSTable->setDataSet(TblTable);
    QrySQLResult = new TQuery(this);
    QrySQLResult->setObjectName(QStringLiteral("QrySQLResult"));
    DSSQLResult = new TDataSource(this);
    DSSQLResult->setDataSet(QrySQLResult);

    dlgOpenTable.title = QStringLiteral("Abrir tabla");
    dlgOpenTable.filter = QStringLiteral(
        "Tabla DBase |*.DBF|Tabla Paradox|*.DB|Archivo Texto Plano|*.TXT|Todos los Archivos|*.*|"
        "Todas Tablas|*.DBF;*.DB;*.TXT");
    dlgOpenTable.filterIndex = 2;
    OpenDlgReportTemplate.title = QStringLiteral("Formato de reporte");
    OpenDlgReportTemplate.filter = QStringLiteral("Texto Enriquecido|*.rtf|Documentos Word|*.doc|Texto Plano|*.txt");
    OpenDlgReportTemplate.defaultSuffix = QStringLiteral("dot");
    OpenDlgReportTemplate.promptCreate = true;

    tmrAutoLoad = new QTimer(this);
    tmrAutoLoad->setObjectName(QStringLiteral("tmrAutoLoad"));
    tmrAutoLoad->setInterval(1000);
    connect(tmrAutoLoad, &QTimer::timeout, this, &TfrmMain::tmrAutoLoadTimer);

    createControls();
    createMenus();
    setWindowTitle(BaseCaption);

    for (auto signal : {&TDataSet::afterInsert, &TDataSet::afterDelete, &TDataSet::afterPost, &TDataSet::afterCancel})
        connect(TblTable, signal, this, [this] { guarded([this] { UpdateRecordCount(); }); });
    connect(DSTable, &TDataSource::recordChanged, this, &TfrmMain::syncGridToCursor);
    connect(DSTable, &TDataSource::dataChanged, this, &TfrmMain::syncGridToCursor);

    if (IniFile* ini = SharedIni()) {
        try {
            SelectReportTemplate(ini->readString(kSection, QStringLiteral("CurrReportTemplate"), QString()), false);
            DataPath = ini->readString(kSection, QStringLiteral("CurrDataPath"), kDefaultDataPath);
            if (ini->valueExists(kLayoutSection, QStringLiteral("Width"))) RestoreLayout(this, ini, x(), y(), kLayoutSection);
        } catch (const EUtilError& e) {
            std::fprintf(stderr, "quillbrook: %s\n", qPrintable(e.message()));
            DataPath = kDefaultDataPath;
        }
    } else {
        DataPath = kDefaultDataPath;
    }
    m_scriptFile = std::make_unique<TScripFile>(programFile(QStringLiteral(".rpt")));
    m_openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    updateCommandStates();
}

TfrmMain::~TfrmMain()
{
    if (IniFile* ini = SharedIni()) {
        try {
            ini->writeString(kSection, QStringLiteral("CurrDataPath"), DataPath);
            ini->writeString(kSection, QStringLiteral("CurrReportTemplate"), ReportTemplate);
            // The normal (not maximised) geometry is what comes back at the next start.
            const QRect normal = (isMaximized() || isFullScreen()) && normalGeometry().isValid() ? normalGeometry() : geometry();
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
    disconnect(TblTable, nullptr, this, nullptr);
    disconnect(DSTable, nullptr, this, nullptr);
    disconnect(m_model, nullptr, this, nullptr);
    disconnect(dGrdTable->selectionModel(), nullptr, this, nullptr);
    disconnect(dGrdTable, nullptr, this, nullptr);
    if (TblTable->Active()) {
        if (TblTable->State() != dsBrowse) TblTable->Cancel();
        TblTable->Close();
    }
}

void TfrmMain::createControls()
{
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    PanDBTools = new QFrame(central);
    PanDBTools->setObjectName(QStringLiteral("PanDBTools"));
    PanDBTools->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PanDBTools->setAutoFillBackground(true);
    PanDBTools->setStyleSheet(QStringLiteral(
        "#PanDBTools { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #e8eef6, stop:1 #c2d3e9); }"));
    auto* tools = new QHBoxLayout(PanDBTools);
    tools->setContentsMargins(4, 3, 4, 3);
    tools->setSpacing(1);
    struct ToolDef { QToolButton** button; const char* name; const char* hint; Glyph glyph; };
    const ToolDef defs[] = {
        {&sbtnLoadTableFromDataBase, "sbtnLoadTableFromDataBase", "Cargar Tabla desde Base de Datos", Glyph::Database},
        {&sbtnLoadTableFromDirectory, "sbtnLoadTableFromDirectory", "Cargar Tabla desde directorio", Glyph::Folder},
        {&sbtnGraphData, "sbtnGraphData", "Graficar datos !", Glyph::Chart},
        {&sbtnDesignUserForm, "sbtnDesignUserForm", "Diseñador de Formas", Glyph::Form},
        {&sbtnSQLQuery, "sbtnSQLQuery", "Consulta SQL", Glyph::Sql},
        {&sbtnFillData, "sbtnFillData", "Llenar Datos en Campos", Glyph::Fill},
        {&sbtnSort, "sbtnSort", "Ordenar Registros", Glyph::Sort},
        {&sbtnSearch, "sbtnSearch", "Buscar Registro", Glyph::Search},
        {&sbtnDefineFilter, "sbtnDefineFilter", "Definir Filtro de Datos", Glyph::Filter},
        {&sbtnPrint, "sbtnPrint", "Imprimir Columnas", Glyph::Print},
        {&sbtnPrintForm, "sbtnPrintForm", "Impresión de Reportes Personalizados", Glyph::PrintForm},
        {&sbtnReport, "sbtnReport", "Reporte", Glyph::Report},
    };
    for (const ToolDef& d : defs) {
        auto* b = new QToolButton(PanDBTools);
        b->setObjectName(QLatin1String(d.name));
        b->setToolTip(QString::fromUtf8(d.hint));
        b->setIcon(glyphIcon(d.glyph, 18));
        b->setIconSize(QSize(18, 18));
        b->setFixedSize(25, 25);
        b->setAutoRaise(true);
        tools->addWidget(b);
        *d.button = b;
    }
    tools->addSpacing(6);
    auto* boxes = new QVBoxLayout;
    boxes->setSpacing(0);
    chkSetUserSort = new QCheckBox(QStringLiteral("Usar Indice"), PanDBTools);
    chkSetUserSort->setObjectName(QStringLiteral("chkSetUserSort"));
    chkSetUserSort->setToolTip(QStringLiteral("Activa/Desactiva Indice"));
    chkSetFilter = new QCheckBox(QStringLiteral("Usar Filtro :"), PanDBTools);
    chkSetFilter->setObjectName(QStringLiteral("chkSetFilter"));
    chkSetFilter->setToolTip(QStringLiteral("Activa/Desactiva Filtro"));
    boxes->addWidget(chkSetUserSort);
    boxes->addWidget(chkSetFilter);
    tools->addLayout(boxes);
    lblFilterInfo = new QLabel(PanDBTools);
    lblFilterInfo->setObjectName(QStringLiteral("lblFilterInfo"));
    lblFilterInfo->setMinimumWidth(40);
    lblFilterInfo->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    lblFilterInfo->setTextFormat(Qt::PlainText);
    tools->addWidget(lblFilterInfo, 1);
    column->addWidget(PanDBTools);

    auto* navRow = new QWidget(central);
    auto* nav = new QHBoxLayout(navRow);
    nav->setContentsMargins(4, 2, 4, 2);
    dbnavTable = new TDBNavigator(navRow);
    dbnavTable->setObjectName(QStringLiteral("dbnavTable"));
    dbnavTable->setDataSource(DSTable);
    dbnavTable->setHints({QStringLiteral("Primer registro"), QStringLiteral("Anterior registro"),
                          QStringLiteral("Siguiente registro"), QStringLiteral("Ultimo registro"),
                          QStringLiteral("Adicionar registro"), QStringLiteral("Eliminar registro"),
                          QStringLiteral("Editar registro"), QStringLiteral("Aceptar cambios"),
                          QStringLiteral("Deshacer cambios"), QStringLiteral("Refrescar datos")});
    nav->addWidget(dbnavTable);
    chkEditData = new QCheckBox(QStringLiteral("&Editar datos"), navRow);
    chkEditData->setObjectName(QStringLiteral("chkEditData"));
    nav->addSpacing(8);
    nav->addWidget(chkEditData);
    btnCancelSQL = new QPushButton(QStringLiteral("Cancelar consulta"), navRow);
    btnCancelSQL->setObjectName(QStringLiteral("btnCancelSQL"));
    btnCancelSQL->setToolTip(QStringLiteral("Detener la consulta en ejecución (Esc)"));
    btnCancelSQL->setAutoDefault(false);
    btnCancelSQL->hide();
    nav->addSpacing(8);
    nav->addWidget(btnCancelSQL);
    connect(btnCancelSQL, &QPushButton::clicked, this, [this] { CancelSql(); });
    lblStatus = new QLabel(navRow);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    nav->addSpacing(8);
    nav->addWidget(lblStatus, 1);
    column->addWidget(navRow);

    m_desktop = new DesktopArea(&DesktopTile, central);
    m_desktop->setObjectName(QStringLiteral("imgDesktopArea"));
    auto* area = new QVBoxLayout(m_desktop);
    area->setContentsMargins(0, 0, 0, 0);
    dGrdTable = new QTableView(m_desktop);
    dGrdTable->setObjectName(QStringLiteral("dGrdTable"));
    m_model = new DataSetModel(DSTable, dGrdTable);
    dGrdTable->setModel(m_model);
    m_gridEdit = new GridEditSession(dGrdTable, m_model, DSTable);
    m_gridEdit->attachNavigator(dbnavTable);
    dGrdTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dGrdTable->setSelectionBehavior(QAbstractItemView::SelectItems);
    dGrdTable->setSelectionMode(QAbstractItemView::SingleSelection);
    dGrdTable->verticalHeader()->setDefaultSectionSize(dGrdTable->fontMetrics().height() + 6);
    dGrdTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    dGrdTable->horizontalHeader()->setHighlightSections(false);
    dGrdTable->setAlternatingRowColors(false);
    dGrdTable->hide();
    area->addWidget(dGrdTable);
    column->addWidget(m_desktop, 1);
    setCentralWidget(central);

    connect(dGrdTable->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (m_syncing || !current.isValid() || !TblTable->Active()) return;
                if (TblTable->State() != dsBrowse) return;
                guarded([&] {
                    if (TblTable->currentRow() != current.row()) TblTable->setRecNo(current.row() + 1);
                });
            });
    connect(dGrdTable, &QTableView::doubleClicked, this, [this] { dGrdTableDblClick(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfrmMain::syncGridToCursor);

    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    const int widths[3] = {150, 200, 50};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(bar);
        m_panels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (i < 2) m_panels[i]->setFixedWidth(widths[i]);
        else m_panels[i]->setMinimumWidth(widths[i]);
        bar->addWidget(m_panels[i], i == 2 ? 1 : 0);
    }
    setStatusBar(bar);

    connect(sbtnLoadTableFromDataBase, &QToolButton::clicked, this, [this] { sbtnLoadTableFromDataBaseClick(); });
    connect(sbtnLoadTableFromDirectory, &QToolButton::clicked, this, [this] { sbtnLoadTableFromDirectoryClick(); });
    connect(sbtnSQLQuery, &QToolButton::clicked, this, [this] { sbtnSQLQueryClick(); });
    connect(sbtnPrint, &QToolButton::clicked, this, [this] {
        guarded([this] {
            if (!postPendingEdit()) return;
            if (!PrintDefList) PrintDefList = std::make_unique<QStringList>();
            ShowColumnPrinting(*TblTable, PrintDefList.get(), programPrinter(), this);
        });
    });
    connect(chkSetFilter, &QCheckBox::toggled, this, [this] { chkSetFilterClick(); });
    connect(chkSetUserSort, &QCheckBox::toggled, this, [this] { chkSetUserSortClick(); });
    connect(chkEditData, &QCheckBox::toggled, this, [this] { chkEditDataClick(); });
    chkSetUserSort->setEnabled(false);
    chkSetFilter->setEnabled(false);
    chkEditData->setEnabled(false);
    dbnavTable->setVisibleButtons({TDBNavigator::nbFirst, TDBNavigator::nbPrior, TDBNavigator::nbNext,
                                   TDBNavigator::nbLast, TDBNavigator::nbRefresh});
}

void TfrmMain::createMenus()
{
    auto add = [this](QMenu* menu, QAction*& action, const char* name, const char* text,
                      const QKeySequence& key = QKeySequence()) {
        action = menu->addAction(QString::fromUtf8(text));
        action->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) action->setShortcut(key);
    };
    QMenu* mTable = menuBar()->addMenu(QStringLiteral("&Tabla"));
    add(mTable, mnuTableFromDataBase, "mnuTableFromDataBase", "Cargar Tabla (DataDase)...", QKeySequence(QStringLiteral("Ctrl+D")));
    add(mTable, mnuTableFromDirectory, "mnuTableFromDirectory", "Cargar Tabla (Directorio)...", QKeySequence(QStringLiteral("Ctrl+T")));
    add(mTable, mnuTableClose, "mnuTableClose", "Cerrar");
    add(mTable, mnuAutoLoad, "mnuAutoLoad", "Autocarga ...");
    mnuAutoLoad->setCheckable(true);
    mTable->addSeparator();
    QMenu* firebird = mTable->addMenu(QStringLiteral("Firebird DataBase"));
    add(firebird, Buildtablegenerator1, "Buildtablegenerator1", "Build table generator");
    add(firebird, Setupgenerators1, "Setupgenerators1", "Setup generators");
    add(firebird, BuildgeneratorsandIdtriggers1, "BuildgeneratorsandIdtriggers1", "Build generators and Id triggers");
    add(firebird, Dropgeneratorsandtriggers1, "Dropgeneratorsandtriggers1", "Drop generators and triggers");
    mTable->addSeparator();
    add(mTable, mnuTableImport, "mnuTableImport", "Importar Tabla ...");
    add(mTable, mnuTableExport, "mnuTableExport", "Exportar Tabla ...");
    add(mTable, mnuTableToDataBase, "mnuTableToDataBase", "Exportar a Base de Datos ...");
    mTable->addSeparator();
    add(mTable, mnuTextImport, "mnuTextImport", "Importar archivo texto...");
    add(mTable, mnuTextExport, "mnuTextExport", "Exportar a archivo texto...");
    add(mTable, mnuUpdateImport, "mnuUpdateImport", "Actualizar registros desde archivo texto...");
    add(mTable, mnuAppendData, "mnuAppendData", "Añadir Registros...");
    add(mTable, mnuParamSQLScrip, "mnuParamSQLScrip", "Ejecutar SQL parametrizado desde archivo texto...");
    mTable->addSeparator();
    add(mTable, mnuPrinter, "mnuPrinter", "Impresora...");
    mTable->addSeparator();
    add(mTable, mnuTableExit, "mnuTableExit", "Salir");

    QMenu* mReports = menuBar()->addMenu(QStringLiteral("&Reportes"));
    QMenu* vok = mReports->addMenu(QStringLiteral("VOK - Fast Reports"));
    add(vok, mnuReportSelect, "mnuReportSelect", "Predefinidos ...");
    add(vok, mnuReportNew, "mnuReportNew", "Crear o modificar ...");
    mReports->addSeparator();
    add(mReports, mnuSetReportTemplate, "mnuSetReportTemplate", "Seleccionar Formato ...");
    add(mReports, ImprimirFormatoMSWord1, "ImprimirFormatoMSWord1", "Imprimir Formato MS-Word");

    QMenu* mEdit = menuBar()->addMenu(QStringLiteral("&Editar"));
    add(mEdit, mnuEditEmptyTable, "mnuEditEmptyTable", "Clarear");
    add(mEdit, FiltrodeUsuario1, "FiltrodeUsuario1", "Filtro de Usuario");

    QMenu* mTools = menuBar()->addMenu(QStringLiteral("&Herramientas"));
    add(mTools, mnuSQLBrowser, "mnuSQLBrowser", "SQL Browser");
    add(mTools, mnuToolsDesignWordReport, "mnuToolsDesignWordReport", "Diseñar formato MS-Word");

    QMenu* mHelp = menuBar()->addMenu(QStringLiteral("A&yuda"));
    add(mHelp, mnuSQLHelp, "mnuSQLHelp", "Tutorial SQL ...");
    add(mHelp, LocalSQL1, "LocalSQL1", "Local SQL ...");
    mHelp->addSeparator();
    add(mHelp, Acercade1, "Acercade1", "Acerca de ...");

    QMenu* mVuv = menuBar()->addMenu(QStringLiteral("&VUV"));
    add(mVuv, CIE101, "CIE101", "CIE 10");
    add(mVuv, Actividades1, "Actividades1", "Actividades");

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
}

QList<QToolButton*> TfrmMain::toolButtons() const
{
    return {sbtnLoadTableFromDataBase, sbtnLoadTableFromDirectory, sbtnGraphData, sbtnDesignUserForm,
            sbtnSQLQuery, sbtnFillData, sbtnSort, sbtnSearch, sbtnDefineFilter, sbtnPrint,
            sbtnPrintForm, sbtnReport};
}

void TfrmMain::updateCommandStates()
{
    const bool open = TblTable->Active();
    // Commands of windows not built yet (search, filter and sort definitions, fill,
    // printing, reports, charts, user forms, import/export, Firebird tools, code
    // catalogues, about box) stay disabled until their windows exist.
    for (QToolButton* b : {sbtnGraphData, sbtnDesignUserForm,
                           sbtnFillData, sbtnSort, sbtnSearch, sbtnDefineFilter, sbtnPrint, sbtnPrintForm, sbtnReport})
        b->setEnabled(false);
    for (QAction* a : {Buildtablegenerator1, Setupgenerators1, BuildgeneratorsandIdtriggers1,
                       Dropgeneratorsandtriggers1, mnuTableImport, mnuTableExport, mnuTableToDataBase,
                       mnuTextImport, mnuTextExport, mnuUpdateImport, mnuAppendData, mnuParamSQLScrip,
                       mnuReportSelect, mnuReportNew, mnuSQLBrowser, mnuToolsDesignWordReport,
                       ImprimirFormatoMSWord1, Acercade1, CIE101, Actividades1})
        a->setEnabled(false);
    sbtnLoadTableFromDirectory->setEnabled(true);
    mnuTableFromDirectory->setEnabled(true);
    sbtnLoadTableFromDataBase->setEnabled(true);
    mnuTableFromDataBase->setEnabled(true);
    sbtnSQLQuery->setEnabled(true);
    mnuTableClose->setEnabled(open);
    mnuEditEmptyTable->setEnabled(open);
    sbtnPrint->setEnabled(open);
    FiltrodeUsuario1->setEnabled(open);
}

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

void TfrmMain::setCheckedQuietly(QCheckBox* box, bool checked)
{
    const QSignalBlocker block(box);
    box->setChecked(checked);
}

bool TfrmMain::OpenTable(const QString& nameIn, const QString& database)
{
    QString name = nameIn;
    if (name.isEmpty()) {
        dlgOpenTable.directory = DataPath;
        dlgOpenTable.fileName.clear();
        if (!dialogs().openFile(this, dlgOpenTable)) return false;
        name = dlgOpenTable.fileName;
    }
    QString tableName;
    QString databaseName;
    if (!database.isEmpty()) {
        tableName = name;
        databaseName = database;
    } else {
        const int sep = name.lastIndexOf(QLatin1Char('/'));
        tableName = name.mid(sep + 1);
        databaseName = sep < 0 ? QString() : name.left(sep);
        if (sep == 0) databaseName = QStringLiteral("/");
    }

    // Opening a server table reads it through: the wait cursor and a word in the status
    // line show that the program is busy until the grid is back.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    lblStatus->setText(QStringLiteral("Abriendo tabla %1...").arg(tableName));
    lblStatus->repaint();
    const auto busy = qScopeGuard([this] {
        lblStatus->clear();
        QApplication::restoreOverrideCursor();
    });

    // Try the new table on its own first, so a table that cannot be opened leaves the
    // current one, the grid and the caption untouched.
    try {
        TTable probe;
        probe.setDatabaseName(databaseName);
        probe.setTableName(tableName);
        probe.setReadOnly(true);
        probe.Open();
        probe.Close();
    } catch (const EDBEngineError& e) {
        dialogs().showError(this, e.message());
        return false;
    }

    // A pending edit of the current table is written first; when it cannot be, the
    // current table stays as it is.
    if (!postPendingEdit()) return false;

    const QString oldDatabase = TblTable->DatabaseName();
    const QString oldTable = TblTable->TableName();
    const bool wasActive = TblTable->Active();
    try {
        TblTable->Close();
        TblTable->setDatabaseName(databaseName);
        TblTable->setTableName(tableName);
        TblTable->setFiltered(false);
        TblTable->setFilter(QString());
        TblTable->setIndexName(QString());
        TblTable->Open();
    } catch (const EDBEngineError& e) {
        const QString message = e.message();
        try {
            TblTable->Close();
            TblTable->setDatabaseName(oldDatabase);
            TblTable->setTableName(oldTable);
            if (wasActive) TblTable->Open();
        } catch (const EDBEngineError&) {
            CloseTable();
        }
        updateCommandStates();
        dialogs().showError(this, message);
        return false;
    }

    SqlText.clear();
    QrySQLResult->Close();
    QrySQLResult->setDatabaseName(databaseName);
    SqlTableName = tableName;
    dGrdTable->show();
    setWindowTitle(BaseCaption + QStringLiteral("   [ ") + name + QStringLiteral(" ]"));
    FilterText.clear();
    FilterOptions = {};
    for (auto* list : {&FilterDefList, &SearchDefList, &SortDefList, &PrintDefList, &ReportDefList})
        if (*list) (*list)->clear();
    SearchExact = false;
    SortUnique = false;
    chkSetUserSort->setEnabled(hasUserSort());
    setCheckedQuietly(chkSetUserSort, false);
    chkSetFilter->setEnabled(false);
    setCheckedQuietly(chkSetFilter, false);
    lblFilterInfo->clear();
    chkEditData->setEnabled(true);
    setCheckedQuietly(chkEditData, false);
    chkEditDataClick();
    guarded([this] { UpdateRecordCount(); });
    // Only a file opened from a folder moves the folder the table dialog starts in; an
    // alias name is no folder.
    if (database.isEmpty()) DataPath = databaseName;
    CurrentFile = name;
    updateCommandStates();
    sizeGridColumns();
    syncGridToCursor();

    const QStringList warnings = TblTable->Warnings();
    if (!warnings.isEmpty())
        dialogs().showWarning(this, QStringLiteral("La tabla %1 se abrió con advertencias:\n%2")
                                        .arg(name, warnings.join(QLatin1Char('\n'))));
    return true;
}

bool TfrmMain::hasUserSort() const
{
    try {
        for (const QString& name : TblTable->GetIndexNames())
            if (name.compare(QLatin1String("USER_SORT"), Qt::CaseInsensitive) == 0) return true;
    } catch (const EDBEngineError&) {
    }
    return false;
}

bool TfrmMain::postPendingEdit()
{
    return !TblTable->Active() || m_gridEdit->resolvePendingEdit(this);
}

void TfrmMain::CloseTable()
{
    if (!postPendingEdit()) return;
    TblTable->Close();
    TblTable->setDatabaseName(QString());
    TblTable->setTableName(QString());
    dGrdTable->hide();
    setWindowTitle(BaseCaption);
    chkEditData->setEnabled(false);
    m_panels[0]->clear();
    updateCommandStates();
}

void TfrmMain::UpdateRecordCount()
{
    if (!TblTable->Active()) {
        m_panels[0]->clear();
        return;
    }
    m_panels[0]->setText(QStringLiteral("%1 Registros").arg(TblTable->RecordCount()));
}

bool TfrmMain::SelectReportTemplate(const QString& name, bool ask)
{
    if (!ask) {
        ReportTemplate = name;
        return true;
    }
    const int sep = name.lastIndexOf(QLatin1Char('/'));
    OpenDlgReportTemplate.directory = sep < 0 ? QStringLiteral("./") : name.left(sep + 1);
    OpenDlgReportTemplate.fileName = name;
    OpenDlgReportTemplate.filterIndex = 2;
    if (!dialogs().openFile(this, OpenDlgReportTemplate)) return false;
    ReportTemplate = OpenDlgReportTemplate.fileName;
    return true;
}

void TfrmMain::sbtnLoadTableFromDirectoryClick() { OpenTable(QString(), QString()); }

void TfrmMain::sbtnLoadTableFromDataBaseClick()
{
    if (!m_openDBTable)
        m_openDBTable = new TfrmOpenDBTable(
            [] { QStringList names; Session().GetAliasNames(names); return names; },
            [](const QString& alias) {
                QStringList names;
                if (Session().isServerDatabase(alias)) {
                    Session().GetTableNames(alias, QString(), false, false, names);
                    return names;
                }
                // Folder tables: by base name, with the extension where the base name is
                // shared (CLIENTES.DBF, CLIENTES.DB), so each entry opens its own file.
                Session().GetTableNames(alias, QString(), true, false, names);
                return TfrmOpenDBTable::ListedTableNames(names);
            },
            this);
    if (m_openDBTable->Execute(QString()))
        OpenTable(m_openDBTable->TableName(), m_openDBTable->AliasName());
}

namespace {

QString withoutLeadingBlanks(const QString& text)
{
    int i = 0;
    while (i < text.size() && text.at(i).isSpace()) ++i;
    return text.mid(i);
}

bool isQueryText(const QString& statement)
{
    return withoutLeadingBlanks(statement).toUpper().startsWith(QLatin1String("SELECT"));
}

} // namespace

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
    if (!isQueryText(SqlText) || IsTrueText(box->GetInput(1))) {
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

void TfrmMain::RunSql(const QString& statement)
{
    if (CancellableRun::anyRunning()) return;
    const bool query = isQueryText(statement);
    bool reopen = false;
    // The grid's column widths survive the table being closed around the statement.
    QList<int> widths;
    for (int c = 0; c < m_model->columnCount(); ++c) widths << dGrdTable->columnWidth(c);
    if (!query && TblTable->Active()) {
        if (!postPendingEdit()) return;
        TblTable->Close();
        reopen = true;
    }
    QString error;
    bool closing = false;
    const QDateTime start = QDateTime::currentDateTime();
    {
        // The statement runs under the progress handler: the window repaints, "Cancelar
        // consulta" and Esc stop it, other input waits, closing the window cancels it and
        // closes afterwards.
        CancellableRun run(this, btnCancelSQL, {QrySQLResult});
        m_run = &run;
        const auto done = qScopeGuard([this] {
            m_run = nullptr;
            btnCancelSQL->hide();
            lblStatus->clear();
        });
        btnCancelSQL->show();
        lblStatus->setText(QStringLiteral("Ejecutando consulta..."));
        try {
            QrySQLResult->Close();
            QrySQLResult->SQL() = QStringList{statement};
            if (query) QrySQLResult->Open();
            else QrySQLResult->ExecSQL();
        } catch (const EDBEngineError& e) {
            error = e.message();
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        closing = run.closeRequested();
    }
    if (query && error.isEmpty() && !closing) {
        if (!m_sqlView) m_sqlView = new TfrmSQLView(DSSQLResult, this);
        QString oneLine = statement;
        oneLine.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        oneLine.replace(QLatin1Char('\r'), QLatin1Char(' '));
        oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
        m_sqlView->setWindowTitle(QStringLiteral("Consulta SQL : ") + oneLine);
        m_sqlView->show();
        m_sqlView->raise();
    }
    m_panels[1]->setText(QStringLiteral("Last SQL time : ") + Elapsed(QDateTime::currentDateTime(), start)
                         + QStringLiteral(" Seconds"));
    if (reopen) {
        try {
            TblTable->Open();
            for (int c = 0; c < widths.size() && c < m_model->columnCount(); ++c) dGrdTable->setColumnWidth(c, widths[c]);
        } catch (const EDBEngineError& e) {
            if (!error.isEmpty()) error += QLatin1Char('\n');
            error += e.message();
            CloseTable();
        }
        syncGridToCursor();
    }
    guarded([this] { UpdateRecordCount(); });
    // Cancelled by closing the window: it closes now, without a message.
    if (!error.isEmpty() && !closing) dialogs().showError(this, error);
}

void TfrmMain::mnuTableCloseClick() { CloseTable(); }

void TfrmMain::mnuAutoLoadClick()
{
    if (tmrAutoLoad->isActive()) {
        mnuAutoLoad->setChecked(false);
        tmrAutoLoad->stop();
        return;
    }
    QString answer;
    if (!dialogs().inputQuery(this, windowTitle(), QStringLiteral("Archivo de Autocarga "), answer)
        || answer.isEmpty()) {
        mnuAutoLoad->setChecked(false);
        return;
    }
    AutoLoadFile = answer;
    mnuAutoLoad->setChecked(true);
    tmrAutoLoad->start();
}

void TfrmMain::tmrAutoLoadTimer()
{
    // Ticks keep coming while a message of this tick is open: they wait for it to end.
    // Nor while a statement runs: the file waits for the next tick.
    if (m_inAutoLoad || CancellableRun::anyRunning() || AutoLoadFile.isEmpty() || !QFileInfo::exists(AutoLoadFile))
        return;
    m_inAutoLoad = true;
    const auto done = qScopeGuard([this] { m_inAutoLoad = false; });
    QFile file(AutoLoadFile);
    if (!file.open(QIODevice::ReadOnly)) {
        // Left in place for a later tick; the same failure is reported once.
        const QString message = QStringLiteral("No se puede leer el archivo de autocarga %1: %2")
                                    .arg(AutoLoadFile, file.errorString());
        if (message != m_lastAutoLoadError) {
            m_lastAutoLoadError = message;
            dialogs().showError(this, message);
        }
        return;
    }
    m_lastAutoLoadError.clear();
    const QString path = firstLineOf(file.read(64 * 1024));
    file.close();
    if (!file.remove()) {
        // A file that stays would be consumed again on every tick.
        tmrAutoLoad->stop();
        mnuAutoLoad->setChecked(false);
        dialogs().showError(this, QStringLiteral("No se puede eliminar el archivo de autocarga %1: %2. "
                                                 "Se desactiva la autocarga.")
                                      .arg(AutoLoadFile, file.errorString()));
        return;
    }
    if (path.isEmpty())
        dialogs().showError(this, QStringLiteral("El archivo de autocarga %1 no contiene la ruta de una tabla")
                                      .arg(AutoLoadFile));
    else
        OpenTable(path, QString());
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    showNotice();
}

void TfrmMain::showNotice()
{
    delete m_notice.data();
    m_notice = new TfrmSplashWindow(this);
    m_notice->setAttribute(Qt::WA_DeleteOnClose);
    m_notice->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    m_notice->btnProcess->show();
    m_notice->pbarLoading->hide();
    m_notice->show();
}

void TfrmMain::FiltrodeUsuario1Click()
{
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
        guarded([this] {
            TblTable->setFiltered(false);
            TblTable->Refresh();
        });
        setCheckedQuietly(chkSetFilter, false);
        chkSetFilter->setEnabled(false);
    }
}

void TfrmMain::chkSetFilterClick()
{
    if (!TblTable->Active()) return;
    try {
        if (chkSetFilter->isChecked()) {
            TblTable->setFilter(FilterText);
            TblTable->setFilterOptions(FilterOptions);
        }
        TblTable->setFiltered(chkSetFilter->isChecked());
        TblTable->Refresh();
    } catch (const EDBEngineError& e) {
        // An expression the engine refuses leaves the table unfiltered; the text is kept
        // so the user can correct it.
        try {
            TblTable->setFiltered(false);
            TblTable->Refresh();
        } catch (const EDBEngineError&) {
        }
        setCheckedQuietly(chkSetFilter, false);
        dialogs().showError(this, e.message());
    }
    guarded([this] { UpdateRecordCount(); });
}

void TfrmMain::chkSetUserSortClick()
{
    if (!TblTable->Active()) return;
    try {
        TblTable->setIndexName(chkSetUserSort->isChecked() ? QStringLiteral("USER_SORT") : QString());
    } catch (const EDBEngineError& e) {
        setCheckedQuietly(chkSetUserSort, false);
        guarded([this] { TblTable->setIndexName(QString()); });
        dialogs().showError(this, e.message());
    }
}

void TfrmMain::chkEditDataClick()
{
    const bool edit = chkEditData->isChecked();
    if (!edit && TblTable->Active() && TblTable->State() != dsBrowse) guarded([this] { TblTable->Post(); });
    dGrdTable->setEditTriggers(edit ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                                          | QAbstractItemView::AnyKeyPressed
                                    : QAbstractItemView::NoEditTriggers);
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
    if (dialogs().messageBox(this, QMessageBox::Warning, windowTitle(), QStringLiteral("Eliminar todos los registros ?"),
                             QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    QString failure;
    try {
        if (TblTable->State() != dsBrowse) TblTable->Cancel();
        TblTable->Close();
        TblTable->setExclusive(true);
        TblTable->EmptyTable();
    } catch (const EDBEngineError& e) {
        failure = e.message();
    }
    // The table comes back in every case, emptied or not.
    TblTable->setExclusive(false);
    try {
        TblTable->Open();
    } catch (const EDBEngineError& e) {
        if (failure.isEmpty()) failure = e.message();
        CloseTable();
    }
    guarded([this] { UpdateRecordCount(); });
    if (!failure.isEmpty()) dialogs().showError(this, failure);
}

void TfrmMain::mnuSetReportTemplateClick() { SelectReportTemplate(ReportTemplate, true); }

void TfrmMain::mnuPrinterClick() { dialogs().printerSetup(this, programPrinter()); }

QString TfrmMain::helpFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/help");
}

void TfrmMain::openHelp(const char* file)
{
    const QString path = helpFolder() + QLatin1Char('/') + QLatin1String(file);
    if (!QFileInfo::exists(path)) {
        dialogs().showError(this, QStringLiteral("No se encuentra el archivo de ayuda %1").arg(path));
        return;
    }
    if (!m_help) m_help = new TfrmHelp([this](const QUrl& url) { return m_openUrl(url); }, this);
    m_help->showDocument(path);
}

TfrmHelp* TfrmMain::helpWindow() const { return m_help; }

void TfrmMain::mnuSQLHelpClick() { openHelp(kSqlTutorialFile); }

void TfrmMain::LocalSQL1Click() { openHelp(kSqlReferenceFile); }

void TfrmMain::dGrdTableDblClick()
{
    // Edit mode only: the record edit window opens here once it is built.
    if (!chkEditData->isChecked()) return;
}

void TfrmMain::sizeGridColumns()
{
    // Column widths from the fields' display widths (in characters), within bounds.
    const QFontMetrics fm = dGrdTable->fontMetrics();
    const int charWidth = fm.horizontalAdvance(QLatin1Char('0'));
    for (int i = 0; i < TblTable->FieldCount(); ++i) {
        const TField* f = TblTable->Fields(i);
        const int chars = qBound(4, qMax(f->DisplayWidth(), int(f->DisplayLabel().size())), 30);
        dGrdTable->setColumnWidth(i, chars * charWidth + 12);
    }
}

void TfrmMain::syncGridToCursor()
{
    if (m_syncing || !TblTable->Active() || !dGrdTable->isVisible()) return;
    const qint64 row = TblTable->currentRow();
    if (row < 0 || row >= m_model->rowCount()) return;
    m_syncing = true;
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
    if (ReportOnly) {
        ReportOnly = false;
        QTimer::singleShot(0, this, [this] {
            dialogs().showInfo(this, QStringLiteral("La selección de reportes predefinidos (/REP) no está "
                                                    "disponible en esta versión."));
            close();
        });
    }
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // A record in edit is written or dropped as the user answers (Cancelar keeps the window).
    if (!postPendingEdit()) {
        event->ignore();
        return;
    }
    // The program ends with this window: a statement running in another window (a query
    // window) is cancelled, and that window closes once it has stopped.
    CancellableRun::cancelAll();
    delete m_notice.data();
    event->accept();
    emit closed();
}

} // namespace qb
