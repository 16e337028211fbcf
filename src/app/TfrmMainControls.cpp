// The main window's controls: the tool bar of table commands, the navigator row, the grid
// over the desktop tile, the status bar and the menus, with their texts, hints and shortcuts,
// and which commands are enabled. Commands of later subsystems stay disabled until built.
#include "app/TfrmMain.h"

#include "db/DataSetModel.h"
#include "db/TDataSource.h"
#include "db/TTable.h"
#include "ui/Glyphs.h"
#include "ui/GridEditSession.h"
#include "ui/TDBNavigator.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// The client area below the tool bars: the desktop tile repeated row by row from its top
// edge down, each row from x = 0 across; the grid covers it while a table is open.
class DesktopArea : public QWidget {
public:
    // Keeps a pointer to the window's DesktopTile, not a copy, so a tile set after start-up is
    // painted on the next repaint. The window owns both, so the pixmap outlives this widget.
    DesktopArea(const QPixmap* tile, QWidget* parent) : QWidget(parent), m_tile(tile) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // A null tile has zero width and height, which would never advance the loops below.
        // Example: a 64×48 tile on a 200×100 area is drawn at x 0, 64, 128, 192 and y 0, 48, 96,
        // twelve times in all, with the last column and row clipped.
        if (m_tile->isNull()) return;
        for (int y = 0; y < height(); y += m_tile->height())
            for (int x = 0; x < width(); x += m_tile->width()) p.drawPixmap(x, y, *m_tile);
    }

private:
    const QPixmap* m_tile;
};


} // namespace

// Builds one column, top to bottom: the tool panel, the navigator row and the desktop area holding
// the grid, then the status bar. DSTable must already exist, because the navigator, the grid's
// model and its edit session are all bound to it.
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
    // The object name set above is what this style sheet's #PanDBTools selector matches, so
    // changing one means changing the other.
    PanDBTools->setStyleSheet(QStringLiteral(
        "#PanDBTools { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #e8eef6, stop:1 #c2d3e9); }"));
    auto* tools = new QHBoxLayout(PanDBTools);
    tools->setContentsMargins(4, 3, 4, 3);
    tools->setSpacing(1);
    // Each entry holds the address of the member to fill, so one loop creates every button and
    // stores it in its field.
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
        // A fixed 25×25 size around the 18-pixel glyph keeps all twelve buttons the same size.
        b->setFixedSize(25, 25);
        b->setAutoRaise(true);
        tools->addWidget(b);
        *d.button = b;
    }
    tools->addSpacing(6);
    // The two check boxes are stacked in one column to the right of the buttons.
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
    // With stretch 1, the filter label takes whatever width the buttons and check boxes leave.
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
    // Hidden until a statement runs. Clicking it goes to CancelSql, which does nothing when no
    // statement runs.
    btnCancelSQL->hide();
    nav->addSpacing(8);
    nav->addWidget(btnCancelSQL);
    connect(btnCancelSQL, &QPushButton::clicked, this, [this] { CancelSql(); });
    lblStatus = new QLabel(navRow);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    nav->addSpacing(8);
    // lblStatus stretches over the rest of the row; a run under underCancellableRun writes its
    // status text here.
    nav->addWidget(lblStatus, 1);
    column->addWidget(navRow);

    // At this point the grid is the only widget in the desktop's layout; setUpCatalogueCommands
    // later adds the memo row below it.
    m_desktop = new DesktopArea(&DesktopTile, central);
    m_desktop->setObjectName(QStringLiteral("imgDesktopArea"));
    auto* area = new QVBoxLayout(m_desktop);
    area->setContentsMargins(0, 0, 0, 0);
    dGrdTable = new QTableView(m_desktop);
    dGrdTable->setObjectName(QStringLiteral("dGrdTable"));
    // The model reads through DSTable and is owned by the grid.
    m_model = new DataSetModel(DSTable, dGrdTable);
    dGrdTable->setModel(m_model);
    // Rows the grid could not read (a server's connection lost): said once, after the paint.
    connect(m_model, &DataSetModel::readFailed, this, [this](const QString& message) { dialogs().showError(this, message); },
            Qt::QueuedConnection);
    m_gridEdit = new GridEditSession(dGrdTable, m_model, DSTable);
    m_gridEdit->attachNavigator(dbnavTable);
    // The view starts no editor from its own triggers. Single-cell selection keeps one current
    // cell, whose row the handler below follows.
    dGrdTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dGrdTable->setSelectionBehavior(QAbstractItemView::SelectItems);
    dGrdTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are fixed at the font's height plus 6 pixels and cannot be resized by the user.
    dGrdTable->verticalHeader()->setDefaultSectionSize(dGrdTable->fontMetrics().height() + 6);
    dGrdTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    dGrdTable->horizontalHeader()->setHighlightSections(false);
    dGrdTable->setAlternatingRowColors(false);
    // Hidden at start, so the desktop tile shows while no table is open.
    dGrdTable->hide();
    area->addWidget(dGrdTable);
    column->addWidget(m_desktop, 1);
    setCentralWidget(central);

    connect(dGrdTable->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Moving the grid's current cell moves the table's cursor, except while m_syncing
                // is set, on an invalid index or when the table is closed. It acts only in browse
                // state, so a click does not leave a record in edit or insert behind.
                if (m_syncing || !current.isValid() || !TblTable->Active()) return;
                if (TblTable->State() != dsBrowse) return;
                guarded([&] {
                    // Grid rows count from 0 and RecNo from 1, so a click on row 4 sets RecNo 5.
                    // The cursor is moved only when it is on another row, and an engine error is
                    // shown by guarded.
                    if (TblTable->currentRow() != current.row()) TblTable->setRecNo(current.row() + 1);
                });
            });
    connect(dGrdTable, &QTableView::doubleClicked, this, [this] { dGrdTableDblClick(); });
    // After every reset of the model, syncGridToCursor brings the grid back to the table's current
    // record.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfrmMain::syncGridToCursor);

    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    // Panels 0 and 1 keep fixed widths of 150 and 200 pixels. Panel 2 is at least 50 wide and,
    // with stretch 1, takes the rest of the bar. Panel 1 is where RunSql writes the time a
    // statement took.
    const int widths[3] = {150, 200, 50};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(bar);
        m_panels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (i < 2) m_panels[i]->setFixedWidth(widths[i]);
        else m_panels[i]->setMinimumWidth(widths[i]);
        bar->addWidget(m_panels[i], i == 2 ? 1 : 0);
    }
    setStatusBar(bar);

    // With no table open, the check boxes are off and the navigator shows only the moving and
    // refresh buttons; the add, delete and edit buttons are not shown.
    chkSetUserSort->setEnabled(false);
    chkSetFilter->setEnabled(false);
    chkEditData->setEnabled(false);
    dbnavTable->setVisibleButtons({TDBNavigator::nbFirst, TDBNavigator::nbPrior, TDBNavigator::nbNext,
                                   TDBNavigator::nbLast, TDBNavigator::nbRefresh});
}

void TfrmMain::createMenus()
{
    // Adds an entry with its UTF-8 text and object name to the menu and stores it in the member
    // passed by reference. An empty key sequence leaves the entry without a shortcut.
    auto add = [this](QMenu* menu, QAction*& action, const char* name, const char* text,
                      const QKeySequence& key = QKeySequence()) {
        action = menu->addAction(QString::fromUtf8(text));
        action->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) action->setShortcut(key);
    };
    QMenu* mTable = menuBar()->addMenu(QStringLiteral("&Tabla"));
    // Ctrl+D and Ctrl+T are the only shortcuts set; every other entry is left without one.
    add(mTable, mnuTableFromDataBase, "mnuTableFromDataBase", "Cargar Tabla (DataDase)...", QKeySequence(QStringLiteral("Ctrl+D")));
    add(mTable, mnuTableFromDirectory, "mnuTableFromDirectory", "Cargar Tabla (Directorio)...", QKeySequence(QStringLiteral("Ctrl+T")));
    add(mTable, mnuTableClose, "mnuTableClose", "Cerrar");
    add(mTable, mnuAutoLoad, "mnuAutoLoad", "Autocarga ...");
    // Checkable so the entry shows whether the autoload timer runs; mnuAutoLoadClick sets or
    // clears the mark on each start and stop.
    mnuAutoLoad->setCheckable(true);
    mTable->addSeparator();
    // The four Firebird entries, like the import and export entries below, are enabled by
    // updateCommandStates only while a table is open.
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
}

// The twelve tool buttons, in the order createControls lays them out.
QList<QToolButton*> TfrmMain::toolButtons() const
{
    return {sbtnLoadTableFromDataBase, sbtnLoadTableFromDirectory, sbtnGraphData, sbtnDesignUserForm,
            sbtnSQLQuery, sbtnFillData, sbtnSort, sbtnSearch, sbtnDefineFilter, sbtnPrint,
            sbtnPrintForm, sbtnReport};
}

// Sets every listed command from whether TblTable is open, so calling it again after an open or
// close brings all of them in line. Entries not named here keep the state they were created with:
// Salir, Impresora..., Seleccionar Formato ..., the help entries and Autocarga ....
void TfrmMain::updateCommandStates()
{
    const bool open = TblTable->Active();
    // Commands of windows not built yet stay disabled until their windows exist. One
    // command a line: the subsystem that builds a window moves its commands below.
    const QList<QWidget*> notBuiltButtons = {
    };
    // The button list is empty, so mnuSQLBrowser is the only command these loops hold disabled.
    const QList<QAction*> notBuiltActions = {
        mnuSQLBrowser,
    };
    for (QWidget* b : notBuiltButtons) b->setEnabled(false);
    for (QAction* a : notBuiltActions) a->setEnabled(false);

    // Always available.
    sbtnLoadTableFromDirectory->setEnabled(true);
    mnuTableFromDirectory->setEnabled(true);
    sbtnLoadTableFromDataBase->setEnabled(true);
    mnuTableFromDataBase->setEnabled(true);
    sbtnSQLQuery->setEnabled(true);
    Acercade1->setEnabled(true);
    // The report catalogue entries and the form designer do not depend on an open table.
    mnuReportSelect->setEnabled(true);
    mnuReportNew->setEnabled(true);
    sbtnDesignUserForm->setEnabled(true);
    // While a table is open.
    mnuTableClose->setEnabled(open);
    mnuEditEmptyTable->setEnabled(open);
    sbtnPrint->setEnabled(open);
    sbtnGraphData->setEnabled(open);
    FiltrodeUsuario1->setEnabled(open);
    sbtnFillData->setEnabled(open);
    sbtnSort->setEnabled(open);
    sbtnSearch->setEnabled(open);
    sbtnDefineFilter->setEnabled(open);
    sbtnPrintForm->setEnabled(open);
    sbtnReport->setEnabled(open);
    ImprimirFormatoMSWord1->setEnabled(open);
    mnuToolsDesignWordReport->setEnabled(open);
    Buildtablegenerator1->setEnabled(open);
    Setupgenerators1->setEnabled(open);
    BuildgeneratorsandIdtriggers1->setEnabled(open);
    Dropgeneratorsandtriggers1->setEnabled(open);
    CIE101->setEnabled(open);
    Actividades1->setEnabled(open);
    mnuTextExport->setEnabled(open);
    mnuTableExport->setEnabled(open);
    mnuTableImport->setEnabled(open);
    mnuAppendData->setEnabled(open);
    mnuTableToDataBase->setEnabled(open);
    mnuTextImport->setEnabled(open);
    mnuUpdateImport->setEnabled(open);
    mnuParamSQLScrip->setEnabled(open);
}

} // namespace qb
