// The form designer window: controls, menus, the page at its zoom, undo steps and the
// commands that work on the selected item. Mouse, keys and drops: TfrmUserFormsPage.cpp;
// files, the new page and printing: TfrmUserFormsFiles.cpp.
#include "userformsui/TfrmUserForms.h"
// Before DataSetText.h, whose function FieldNameList would hide the list class of this header.
#include "ui/TfrmDataFieldsKv.h"
#include "dataops/DataSetText.h"
#include "db/TDataSet.h"
#include "db/TField.h"
#include "db/TTable.h"
#include "dialogs/MultiInputBox.h"
#include "printing/ProgramPrinter.h"
#include "session/TableSession.h"
#include "ui/DialogService.h"
#include "ui/Glyphs.h"
#include "ui/TColor.h"
#include "userforms/FieldItemText.h"
#include "userforms/Formula.h"
#include "userforms/PrintUserForm.h"
#include "userforms/TfrmUserFormGetItem.h"
#include "userforms/TfrmUserFormPrint.h"
#include "userformsui/FormItemGraphic.h"
#include "userformsui/FormItemsModel.h"
#include "userformsui/FormPageGraphic.h"
#include "userformsui/FormSelectionGraphic.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>
#include <exception>

namespace qb {

namespace {

// Base of the window title; updateStates appends the form file's name and an asterisk while the
// undo stack holds unsaved steps.
const QString kCaption = QStringLiteral("Diseñador de Formatos");

// Makes an auto-raised tool button owned by parent, with an object name, visible text and a
// tooltip; callers lay it out themselves.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

// A real of the grid dialog: "." or "," as separator, above 0.
bool gridValue(const QString& text, double& value)
{
    // Trims and turns a decimal comma into a point, so " 2,5 " parses as 2.5; "0", "-1", "10000"
    // and non-numbers all return false.
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    // value is written even when the text is rejected, so the caller must only use it after a true
    // result.
    value = t.toDouble(&ok);
    return ok && value > 0 && value < 10000;
}

} // namespace

// The order matters: the undo stack exists before createControls connects its cleanChanged signal,
// and createMenus runs after createControls because it uses pgPage, the tool buttons and
// sgrdPrnItems.
TfrmUserForms::TfrmUserForms(TableSession& session, IniFile* settings, QWidget* parent)
    : QMainWindow(parent), m_session(session), m_settings(settings)
{
    setObjectName(QStringLiteral("frmUserForms"));
    setWindowTitle(kCaption);
    m_undo = new QUndoStack(this);
    m_getItem = new TfrmUserFormGetItem(this);
    m_printOptions = new TfrmUserFormPrint(this);
    createControls();
    createMenus();
    connectSession();
    // Selecting "100 %" may fire currentIndexChanged; the explicit zoomChanged call below sets
    // m_kx and m_ky even if the index did not change.
    cboPreviewSize->setCurrentText(QStringLiteral("100 %"));
    zoomChanged();
    updateStates();
    resize(780, 560);
}

TfrmUserForms::~TfrmUserForms()
{
    // The undo stack goes with the window's children, after this object is no longer a
    // TfrmUserForms: its last signals must not reach it.
    m_undo->disconnect(this);
    // The field list is a child created with WA_DeleteOnClose off, so closing it here only hides
    // it before the children are destroyed.
    if (m_fieldList) m_fieldList->close();
}

// Builds the top tool row, the left palette and a vertical splitter holding the page view above
// the item table; the scene, the page graphic and the overlay are created here too.
void TfrmUserForms::createControls()
{
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* tools = new QWidget(central);
    auto* row = new QHBoxLayout(tools);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(1);
    sbtnNewForm = toolButton(tools, "sbtnNewForm", QStringLiteral("Nuevo"), QStringLiteral("Nuevo Formato"));
    sbtnLoadForm = toolButton(tools, "sbtnLoadForm", QStringLiteral("Cargar"), QStringLiteral("Cargar Formato"));
    sbtnSaveForm = toolButton(tools, "sbtnSaveForm", QStringLiteral("Grabar"), QStringLiteral("Grabar Formato"));
    sbtnPrintForm = toolButton(tools, "sbtnPrintForm", QString(), QStringLiteral("Imprimir Formato"));
    sbtnPrintForm->setIcon(glyphIcon(Glyph::Print));
    for (QToolButton* b : {sbtnNewForm, sbtnLoadForm, sbtnSaveForm, sbtnPrintForm}) row->addWidget(b);
    row->addSpacing(8);

    cboPreviewSize = new QComboBox(tools);
    cboPreviewSize->setObjectName(QStringLiteral("cboPreviewSize"));
    cboPreviewSize->setToolTip(QStringLiteral("Escala de visualización"));
    for (int p : {300, 250, 200, 150, 120, 100, 90, 80, 70, 60, 50, 40, 30, 20, 10})
        cboPreviewSize->addItem(QStringLiteral("%1 %").arg(p));
    cboShapeType = new QComboBox(tools);
    cboShapeType->setObjectName(QStringLiteral("cboShapeType"));
    cboShapeType->setToolTip(QStringLiteral("Tipo de Forma Geometrica"));
    cboShapeType->addItems({QStringLiteral("Rectangulo"), QStringLiteral("Borde"), QStringLiteral("Circulo")});
    cboPenWidth = new QComboBox(tools);
    cboPenWidth->setObjectName(QStringLiteral("cboPenWidth"));
    cboPenWidth->setToolTip(QStringLiteral("Ancho del trazo para las Formas Geometrica"));
    // Tenths of a millimetre written as whole and fraction parts: i = 15 gives "1.5 mm", i = 20
    // gives "2.0 mm".
    for (int i = 1; i <= 20; ++i) cboPenWidth->addItem(QStringLiteral("%1.%2 mm").arg(i / 10).arg(i % 10));
    for (QComboBox* c : {cboPreviewSize, cboShapeType, cboPenWidth}) row->addWidget(c);
    row->addSpacing(8);

    bbtnFirst = toolButton(tools, "bbtnFirst", QString(), QStringLiteral("Primer registro"));
    bbtnPrior = toolButton(tools, "bbtnPrior", QString(), QStringLiteral("Anterior registro"));
    bbtnNext = toolButton(tools, "bbtnNext", QString(), QStringLiteral("Siguiente registro"));
    bbtnLast = toolButton(tools, "bbtnLast", QString(), QStringLiteral("Ultimo registro"));
    bbtnFirst->setIcon(glyphIcon(Glyph::First));
    bbtnPrior->setIcon(glyphIcon(Glyph::Prior));
    bbtnNext->setIcon(glyphIcon(Glyph::Next));
    bbtnLast->setIcon(glyphIcon(Glyph::Last));
    auto* records = new QWidget(tools);
    records->setToolTip(QStringLiteral("Selecciona registro para vista previa"));
    auto* recordRow = new QHBoxLayout(records);
    recordRow->setContentsMargins(0, 0, 0, 0);
    recordRow->setSpacing(0);
    // how is captured by value per button, so the buttons pass 0 First, 1 Prior, 2 Next and 3 Last
    // to moveRecord, matching its switch.
    int how = 0;
    for (QToolButton* b : {bbtnFirst, bbtnPrior, bbtnNext, bbtnLast}) {
        recordRow->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, how] { moveRecord(how); });
        ++how;
    }
    row->addWidget(records);
    row->addStretch(1);
    column->addWidget(tools);

    auto* body = new QWidget(central);
    auto* bodyRow = new QHBoxLayout(body);
    bodyRow->setContentsMargins(0, 0, 0, 0);
    bodyRow->setSpacing(0);
    auto* palette = new QWidget(body);
    auto* paletteColumn = new QVBoxLayout(palette);
    paletteColumn->setContentsMargins(2, 2, 2, 2);
    paletteColumn->setSpacing(1);
    sbtnPointer = toolButton(palette, "sbtnPointer", QStringLiteral("↖"), QStringLiteral("Señalador"));
    sbtnDBTable = toolButton(palette, "sbtnDBTable", QStringLiteral("Tabla"), QStringLiteral("Tabla de datos"));
    sbtnDBField = toolButton(palette, "sbtnDBField", QStringLiteral("Campo"), QStringLiteral("Campo de Base de Datos"));
    sbtnLabel = toolButton(palette, "sbtnLabel", QStringLiteral("Texto"), QStringLiteral("Texto literal"));
    sbtnBitMap = toolButton(palette, "sbtnBitMap", QStringLiteral("Imagen"), QStringLiteral("Imagen"));
    sbtnShape = toolButton(palette, "sbtnShape", QStringLiteral("Forma"), QStringLiteral("Forma Geometrica"));
    sbtnShapeStyle = toolButton(palette, "sbtnShapeStyle", QStringLiteral("Relleno"),
                                QStringLiteral("Tipo de Forma. Hueca o Rellena"));
    imgFillColor = toolButton(palette, "imgFillColor", QString(),
                              QStringLiteral("Color de Relleno y Texto, Click para nuevo color"));
    sbtnDBTable->hide();  // no detail table in this program
    // Each palette button maps to a Tool; setTool re-checks only the matching one, so they act as
    // a radio group even though clicking a checked button would otherwise uncheck it.
    const std::pair<QToolButton*, Tool> tools2[] = {{sbtnPointer, Tool::Pointer}, {sbtnDBField, Tool::Field},
                                                    {sbtnLabel, Tool::Text}, {sbtnBitMap, Tool::Image},
                                                    {sbtnShape, Tool::Shape}};
    for (const auto& [b, t] : tools2) {
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumWidth(56);
        // The init-capture copies the structured binding, which a lambda cannot capture directly
        // before C++20.
        connect(b, &QToolButton::clicked, this, [this, t = t] { setTool(t); });
        paletteColumn->addWidget(b);
    }
    // The fill style button toggles on its own and is not part of the tool group.
    sbtnShapeStyle->setCheckable(true);
    sbtnShapeStyle->setMinimumWidth(56);
    paletteColumn->addWidget(sbtnShapeStyle);
    imgFillColor->setMinimumSize(56, 22);
    paletteColumn->addWidget(imgFillColor);
    // The dialog edits a copy of the current color; the swatch and m_color change only when
    // chooseColor returns true.
    connect(imgFillColor, &QToolButton::clicked, this, [this] {
        QColor c = m_color;
        if (dialogs().chooseColor(this, c)) setCurrentColor(c);
    });
    paletteColumn->addStretch(1);
    bodyRow->addWidget(palette);

    auto* split = new QSplitter(Qt::Vertical, body);
    // The page graphic is added first and the selection overlay second; item graphics are added
    // later by redraw.
    m_scene = new QGraphicsScene(this);
    m_scene->setBackgroundBrush(QColor(0x80, 0x80, 0x80));
    m_page = new FormPageGraphic;
    m_scene->addItem(m_page);
    m_overlay = new FormSelectionGraphic;
    m_scene->addItem(m_overlay);
    pgPage = new QGraphicsView(m_scene, split);
    pgPage->setObjectName(QStringLiteral("pgPage"));
    pgPage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pgPage->setFocusPolicy(Qt::StrongFocus);
    pgPage->setAcceptDrops(true);
    pgPage->viewport()->setAcceptDrops(true);
    pgPage->viewport()->setMouseTracking(true);
    // Mouse moves and drops arrive at the viewport while keys arrive at the view that holds focus,
    // so both get the window as event filter.
    pgPage->viewport()->installEventFilter(this);
    pgPage->installEventFilter(this);
    pgPage->setRenderHint(QPainter::TextAntialiasing);

    // The model reads m_form directly; an edit typed into a cell goes through editCell, so it is
    // checked, redrawn and recorded as an undo step.
    m_model = new FormItemsModel(m_form, [this](int item, int cell, const QString& text) { editCell(item, cell, text); },
                                 this);
    sgrdPrnItems = new QTableView(split);
    sgrdPrnItems->setObjectName(QStringLiteral("sgrdPrnItems"));
    sgrdPrnItems->setModel(m_model);
    const QFontMetrics fm(sgrdPrnItems->font());
    // Sample texts that size the columns; the array holds 11 entries, so kItemCellCount must not
    // be larger.
    const char* widths[] = {"Imagen  ", "LARGE UPPER TEST STRING ...", "8888.88", "8888.88", "8888.88",
                            "8888.88", "Courier New ", "8888.88", "8888.88", "88888888", "88"};
    for (int i = 0; i < kItemCellCount; ++i)
        sgrdPrnItems->setColumnWidth(i, fm.horizontalAdvance(QLatin1String(widths[i])) + 12);
    sgrdPrnItems->verticalHeader()->setDefaultSectionSize(fm.height() + 6);
    // The item table stays hidden until "Ver formato texto" is checked.
    sgrdPrnItems->hide();
    split->addWidget(pgPage);
    split->addWidget(sgrdPrnItems);
    bodyRow->addWidget(split, 1);
    column->addWidget(body, 1);
    setCentralWidget(central);

    StatusBar = new QLabel(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->addWidget(StatusBar, 1);

    // Any new zoom entry recomputes the scale and rebuilds the page.
    connect(cboPreviewSize, &QComboBox::currentIndexChanged, this, [this] { zoomChanged(); });
    connect(m_undo, &QUndoStack::cleanChanged, this, [this] { updateStates(); });
    // Black is the starting color and the pointer the starting tool.
    setCurrentColor(Qt::black);
    setTool(Tool::Pointer);
}

void TfrmUserForms::createMenus()
{
    // Adds a named action to a menu and sets a shortcut only when one is given.
    auto add = [this](QMenu* menu, QAction*& action, const char* name, const QString& text,
                      const QKeySequence& keys = {}) {
        action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        if (!keys.isEmpty()) action->setShortcut(keys);
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Formato"));
    add(file, mnuNew, "mnuNew", QStringLiteral("&Nuevo"));
    add(file, mnuLoad, "mnuLoad", QStringLiteral("&Cargar"));
    add(file, mnuSave, "mnuSave", QStringLiteral("&Grabar"));
    add(file, mnuPrint, "mnuPrint", QStringLiteral("&Imprimir"));
    file->addSeparator();
    add(file, mnuExit, "mnuExit", QStringLiteral("&Salir"), QKeySequence(Qt::CTRL | Qt::Key_X));
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Editar"));
    add(edit, mnuUndo, "mnuUndo", QStringLiteral("Deshacer"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    add(edit, mnuRedo, "mnuRedo", QStringLiteral("Rehacer"), QKeySequence(Qt::CTRL | Qt::Key_Y));
    edit->addSeparator();
    add(edit, mnuDelete, "mnuDelete", QStringLiteral("Borrar"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // Deleting by key belongs to the page: a cell being edited keeps its own keys.
    mnuDelete->setShortcutContext(Qt::WidgetShortcut);
    // A WidgetShortcut fires only for a widget the action is added to, so without this Ctrl+Del
    // would never delete.
    pgPage->addAction(mnuDelete);
    add(edit, mnuEditItem, "mnuEditItem", QStringLiteral("Editar objeto"), QKeySequence(Qt::CTRL | Qt::Key_E));
    add(edit, mnuAlign, "mnuAlign", QStringLiteral("Alinear objeto a la grilla"), QKeySequence(Qt::CTRL | Qt::Key_A));
    add(edit, mnuResize, "mnuResize", QStringLiteral("Tamaño del formato..."));
    QMenu* view = menuBar()->addMenu(QStringLiteral("&Ver"));
    add(view, mnuTextView, "mnuTextView", QStringLiteral("Ver formato texto"));
    add(view, mnuSnap, "mnuSnap", QStringLiteral("&Activar Grilla"), QKeySequence(Qt::CTRL | Qt::Key_G));
    add(view, mnuShowGrid, "mnuShowGrid", QStringLiteral("&Ver Grilla"), QKeySequence(Qt::CTRL | Qt::Key_V));
    add(view, mnuGridSize, "mnuGridSize", QStringLiteral("&Fijar Tamaño de Grilla"));
    view->addSeparator();
    add(view, mnuFieldSelector, "mnuFieldSelector", QStringLiteral("Selector de Campos"));
    add(view, mnuFieldNames, "mnuFieldNames", QStringLiteral("Desplegar Nombre de Campos"));
    add(view, mnuItemAreas, "mnuItemAreas", QStringLiteral("Ver Area de Objetos"));
    for (QAction* a : {mnuTextView, mnuSnap, mnuShowGrid, mnuFieldNames, mnuItemAreas}) a->setCheckable(true);
    // This is set before the toggled connection below is made, so m_snapOn keeps its initial value
    // until the user toggles the item.
    mnuSnap->setChecked(true);

    connect(sbtnNewForm, &QToolButton::clicked, this, &TfrmUserForms::NewFormClick);
    connect(mnuNew, &QAction::triggered, this, &TfrmUserForms::NewFormClick);
    connect(sbtnLoadForm, &QToolButton::clicked, this, &TfrmUserForms::LoadFormClick);
    connect(mnuLoad, &QAction::triggered, this, &TfrmUserForms::LoadFormClick);
    // Called with no arguments, so the signal's checked flag is not passed on to SaveFormClick.
    connect(sbtnSaveForm, &QToolButton::clicked, this, [this] { SaveFormClick(); });
    connect(mnuSave, &QAction::triggered, this, [this] { SaveFormClick(); });
    connect(sbtnPrintForm, &QToolButton::clicked, this, &TfrmUserForms::PrintFormClick);
    connect(mnuPrint, &QAction::triggered, this, &TfrmUserForms::PrintFormClick);
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);
    connect(mnuUndo, &QAction::triggered, m_undo, &QUndoStack::undo);
    connect(mnuRedo, &QAction::triggered, m_undo, &QUndoStack::redo);
    // Undo and redo follow the stack; they start disabled because an empty stack emits no change
    // at first.
    connect(m_undo, &QUndoStack::canUndoChanged, mnuUndo, &QAction::setEnabled);
    connect(m_undo, &QUndoStack::canRedoChanged, mnuRedo, &QAction::setEnabled);
    mnuUndo->setEnabled(false);
    mnuRedo->setEnabled(false);
    connect(mnuDelete, &QAction::triggered, this, &TfrmUserForms::DeleteItemClick);
    connect(mnuEditItem, &QAction::triggered, this, &TfrmUserForms::EditItemClick);
    connect(mnuAlign, &QAction::triggered, this, &TfrmUserForms::AlignItemClick);
    connect(mnuResize, &QAction::triggered, this, &TfrmUserForms::ResizeFormClick);
    // Showing the text view only shows or hides the item table.
    connect(mnuTextView, &QAction::toggled, sgrdPrnItems, &QWidget::setVisible);
    connect(mnuSnap, &QAction::toggled, this, [this](bool on) { m_snapOn = on; });
    // The grid is drawn by the page graphic, so it needs rebuildPage; field names and item areas
    // only change item graphics, so redraw is enough.
    connect(mnuShowGrid, &QAction::toggled, this, [this] { rebuildPage(); });
    connect(mnuGridSize, &QAction::triggered, this, &TfrmUserForms::GridSizeClick);
    connect(mnuFieldSelector, &QAction::triggered, this, &TfrmUserForms::FieldSelectorClick);
    connect(mnuFieldNames, &QAction::toggled, this, [this] { redraw(); });
    connect(mnuItemAreas, &QAction::toggled, this, [this] { redraw(); });
}

void TfrmUserForms::connectSession()
{
    // The page follows the main table: a scroll, an open, a close or a change of its rows.
    auto later = [this] {
        if (m_redrawQueued) return;
        m_redrawQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_redrawQueued = false;
            redraw();
            updateStates();
        });
    };
    connect(&m_session, &TableSession::tableOpened, this, later);
    connect(&m_session, &TableSession::tableClosed, this, later);
    connect(&m_session, &TableSession::tableChanged, this, later);
    // Connections are made to the table object held by the session at this moment.
    TDataSet* table = m_session.TblTable;
    connect(table, &TDataSet::afterScroll, this, later);
    connect(table, &TDataSet::afterPost, this, later);
    connect(table, &TDataSet::dataChanged, this, later);
    connect(table, &TDataSet::afterOpen, this, later);
    connect(table, &TDataSet::beforeClose, this, later);
}

TDataSet* TfrmUserForms::dataSet() const
{
    return m_session.TblTable;
}

void TfrmUserForms::ShowDesigner(const QStringList& variables)
{
    // Variables go into the form before redraw, because field texts are built from
    // m_form.variables().
    m_form.SetVariables(variables);
    updateStates();
    redraw();
    show();
    raise();
    activateWindow();
}

void TfrmUserForms::updateStates()
{
    // Save, print, resize, align, edit and delete all need a page; the record buttons need an open
    // table.
    const bool page = m_form.hasPage();
    for (QToolButton* b : {sbtnSaveForm, sbtnPrintForm}) b->setEnabled(page);
    for (QAction* a : {mnuSave, mnuPrint, mnuResize, mnuAlign, mnuEditItem, mnuDelete}) a->setEnabled(page);
    bool open = false;
    // An exception while asking whether the table is open is treated as a closed table.
    try {
        open = dataSet() && dataSet()->Active();
    } catch (const std::exception&) {
    }
    for (QToolButton* b : {bbtnFirst, bbtnPrior, bbtnNext, bbtnLast}) b->setEnabled(open);
    // For example "Diseñador de Formatos - ventas.frm*" while a loaded file has changes not yet
    // saved.
    QString title = kCaption;
    if (!m_fileName.isEmpty()) title += QStringLiteral(" - ") + QFileInfo(m_fileName).fileName();
    if (!m_undo->isClean()) title += QLatin1Char('*');
    setWindowTitle(title);
}

void TfrmUserForms::setCurrentColor(const QColor& color)
{
    m_color = color;
    // A 40 x 14 pixel solid swatch shows the current color on the button.
    QPixmap swatch(40, 14);
    swatch.fill(color);
    imgFillColor->setIcon(QIcon(swatch));
    imgFillColor->setIconSize(swatch.size());
}

void TfrmUserForms::setTool(Tool tool)
{
    m_tool = tool;
    sbtnPointer->setChecked(tool == Tool::Pointer);
    sbtnDBField->setChecked(tool == Tool::Field);
    sbtnLabel->setChecked(tool == Tool::Text);
    sbtnBitMap->setChecked(tool == Tool::Image);
    sbtnShape->setChecked(tool == Tool::Shape);
}

QString TfrmUserForms::statusText() const
{
    return StatusBar->text();
}

void TfrmUserForms::zoomChanged()
{
    // Pixels per scene unit: 254 tenths of a millimetre per inch, so at 96 dpi and a zoom of 1
    // m_kx is 96 / 254 ≈ 0.378.
    m_zoom = zoomOfText(cboPreviewSize->currentText());
    m_kx = pgPage->logicalDpiX() / 254.0 * m_zoom;
    m_ky = pgPage->logicalDpiY() / 254.0 * m_zoom;
    // reset clears m_selected, so the selection is kept here and restored if the item still
    // exists.
    const int keep = m_selected;
    rebuildPage();
    reset();
    if (keep > 0 && keep <= m_form.itemCount()) select(keep);
}

void TfrmUserForms::rebuildPage()
{
    // m_steps is recomputed at every rebuild because the grid spacing in pixels depends on the
    // scale.
    m_steps = gridSteps(m_kx, m_kx, m_form.gridX(), m_form.gridY());
    pgPage->setTransform(QTransform::fromScale(m_kx, m_ky));
    // Without a page the scene is reduced to a 1 x 1 rect and the page graphic draws nothing.
    if (!m_form.hasPage()) {
        m_page->setPage(0, 0, m_kx, m_steps, false);
        m_scene->setSceneRect(QRectF(0, 0, 1, 1));
        return;
    }
    m_page->setPage(m_form.width(), m_form.height(), m_kx, m_steps, mnuShowGrid->isChecked());
    // The page 8 pixels from the panel's top-left corner, as it always was.
    const double mx = 8 / m_kx, my = 8 / m_ky;
    m_scene->setSceneRect(QRectF(-mx, -my, m_form.width() * 10.0 + 2 * mx, m_form.height() * 10.0 + 2 * my));
    // Repaints the frame over the new page; callers that change scale then call select to
    // recompute m_selRect.
    if (m_selected > 0) showFrame();
}

// Deletes every item graphic and builds one per form item, numbered from 1, from a display copy of
// the item.
void TfrmUserForms::redraw()
{
    for (FormItemGraphic* g : std::as_const(m_graphics)) {
        m_scene->removeItem(g);
        delete g;
    }
    m_graphics.clear();
    if (!m_form.hasPage()) return;
    // Texts are worked out here, once; painting the items reads no table.
    FieldItemText fields(dataSet(), m_form.variables());
    const bool names = mnuFieldNames->isChecked();
    for (int n = 1; n <= m_form.itemCount(); ++n) {
        FormItem shown = m_form.item(n);
        const int kind = cellInteger(shown[cellKind]).value_or(0);
        if (kind == ikField) {
            // With names shown, a bar code font would make the field name unreadable, so the copy
            // uses Courier New.
            if (names && shown[cellFont].trimmed() == QLatin1String("< Bar Code >"))
                shown[cellFont] = QStringLiteral("Courier New");
            // The untouched form item is passed, not the copy whose font may have changed; the
            // copy then becomes a plain text item carrying the resolved text.
            shown[cellContent] = fields.text(m_form.item(n), true, names);
            shown[cellKind] = QString::number(ikText);
        } else if (kind == ikImage) {
            // m_pictures is asked for the picture before the graphic that shares it is built.
            m_pictures.picture(shown[cellContent]);
        }
        auto* g = new FormItemGraphic(shown, &m_pictures, mnuItemAreas->isChecked(), m_kx, m_ky);
        // Z follows item order, so later items paint over earlier ones.
        g->setZValue(n);
        m_scene->addItem(g);
        m_graphics << g;
    }
}

// Back to the pointer tool with no selection and no drag; it also calls redraw, so every caller
// gets rebuilt item graphics.
void TfrmUserForms::reset()
{
    setTool(Tool::Pointer);
    m_selected = 0;
    m_selRect = {};
    m_drag = Drag::None;
    m_overlay->hideOverlay();
    redraw();
    pgPage->viewport()->unsetCursor();
}

void TfrmUserForms::select(int item)
{
    // Out-of-range numbers, including 0, are ignored, so select(0) leaves nothing selected.
    if (item < 1 || item > m_form.itemCount()) return;
    m_selected = item;
    m_selRect = itemPixelRect(m_form.item(item), m_kx, m_ky);
    showFrame();
    // Form items are numbered from 1, table rows from 0.
    const QModelIndex row = m_model->index(item - 1, 0);
    if (row.isValid()) sgrdPrnItems->setCurrentIndex(row);
}

void TfrmUserForms::showFrame()
{
    m_overlay->show(FormSelectionGraphic::Mode::Frame, m_selRect, m_kx);
}

FormSnapshot TfrmUserForms::snapshot() const
{
    return {m_form.width(), m_form.height(), m_form.items(), m_selected};
}

// The form is rebuilt from scratch and the items re-added in their stored order; the model reloads
// before the page is rebuilt and the stored selection is restored.
void TfrmUserForms::applySnapshot(const FormSnapshot& s)
{
    m_form.NewForm(s.width, s.height);
    for (const FormItem& item : s.items) m_form.AddItem(item);
    m_model->reload();
    rebuildPage();
    reset();
    select(s.selected);
    updateStates();
}

void TfrmUserForms::pushChange(const QString& text, const FormSnapshot& before)
{
    FormSnapshot after = snapshot();
    // Only page size and items are compared, so a change of selection alone makes no undo step.
    if (after.width == before.width && after.height == before.height && after.items == before.items) return;
    // push calls redo at once; the command skips that first redo because the change is already in
    // the form.
    m_undo->push(new FormSnapshotCommand(text, before, std::move(after),
                                         [this](const FormSnapshot& s) { applySnapshot(s); }));
    m_model->reload();
    updateStates();
}

void TfrmUserForms::ResizeFormClick()
{
    if (!m_form.hasPage()) return;
    int width = m_form.width(), height = m_form.height();
    // Cancelling the size dialog leaves the form and the undo stack untouched.
    if (!askFormSize(QStringLiteral("Tamaño del formato"), width, height)) return;
    const FormSnapshot before = snapshot();
    const int keep = m_selected;
    m_form.ResizeForm(width, height);
    rebuildPage();
    reset();
    // keep may be 0 or beyond the new item count; select ignores both.
    if (keep <= m_form.itemCount()) select(keep);
    pushChange(QStringLiteral("Tamaño del formato"), before);
}

void TfrmUserForms::GridSizeClick()
{
    double x = m_form.gridX(), y = m_form.gridY();
    QStringList previous;
    QString typedX = QString::number(x, 'f', 2), typedY = QString::number(y, 'f', 2);
    // Asks again, with what was typed, until both values are valid or the dialog is cancelled.
    for (;;) {
        TdlgInputBox box(this);
        const QStringList lines = {QStringLiteral("&Ancho (mm)|%1").arg(typedX),
                                   QStringLiteral("A&lto (mm)|%1|4.25 mm para lineas solo texto").arg(typedY)};
        if (!box.Execute(QStringLiteral("Dimensiones de la Grilla"), lines, {}, nullptr, ioLabelsAbove)) break;
        typedX = box.GetInput(0);
        typedY = box.GetInput(1);
        // Both must pass; if only the width passes, the grid stays unchanged and the box reopens.
        if (gridValue(typedX, x) && gridValue(typedY, y)) {
            m_form.setGrid(x, y);
            break;
        }
        dialogs().showError(this, QStringLiteral("Las dimensiones de la grilla deben ser números mayores que 0."));
    }
    // Runs on cancel too, which just redraws with the current grid.
    rebuildPage();
}

void TfrmUserForms::moveRecord(int how)
{
    TDataSet* table = dataSet();
    try {
        // Nothing moves without an open table; errors from the table are shown and the page is
        // still redrawn.
        if (!table || !table->Active()) return;
        switch (how) {
        case 0: table->First(); break;
        case 1: table->Prior(); break;
        case 2: table->Next(); break;
        default: table->Last(); break;
        }
    } catch (const std::exception& e) {
        dialogs().showError(this, QString::fromUtf8(e.what()));
    }
    redraw();
}

void TfrmUserForms::DeleteItemClick()
{
    // Blocked while a new item is being drawn, so the half-drawn item is not lost.
    if (m_selected < 1 || m_drag == Drag::Drawing) return;
    const FormSnapshot before = snapshot();
    m_form.DeleteItem(m_selected);
    m_selected = 0;
    reset();
    pushChange(QStringLiteral("Borrar"), before);
}

void TfrmUserForms::selectNextItem()
{
    if (m_form.itemCount() == 0 || m_drag == Drag::Drawing) return;
    // Wraps around: with three items, 3 goes to 1 and no selection (0) goes to 1.
    const int next = m_selected >= m_form.itemCount() ? 1 : m_selected + 1;
    reset();
    select(next);
}

void TfrmUserForms::AlignItemClick()
{
    if (m_selected < 1) return;
    const int item = m_selected;
    // Both corners of the current pixel frame are snapped to the grid steps, then converted back
    // into the item's position and size cells.
    const QPoint a = snapPoint({m_selRect.x1, m_selRect.y1}, m_steps, m_snapOn, false);
    const QPoint b = snapPoint({m_selRect.x2, m_selRect.y2}, m_steps, m_snapOn, false);
    const FormSnapshot before = snapshot();
    FormItem cells = m_form.item(item);
    storeRect(cells, {a.x(), a.y(), b.x(), b.y()}, false, m_steps, m_kx, m_ky);
    // Only the four geometry cells are copied back; the other cells of the item keep their text.
    for (int c : {cellLeft, cellTop, cellWidth, cellHeight}) m_form.setCell(item, c, cells[c]);
    reset();
    select(item);
    pushChange(QStringLiteral("Alinear"), before);
}

void TfrmUserForms::editCell(int item, int cell, const QString& text)
{
    const FormSnapshot before = snapshot();
    const int keep = m_selected;
    m_form.setCell(item, cell, text);
    // A content check may show a warning or an error, but the edit stays and is still recorded.
    if (cell == cellContent) checkItemContent(m_form.item(item));
    redraw();
    if (keep > 0) select(keep);
    pushChange(QStringLiteral("Editar celda"), before);
}

void TfrmUserForms::checkItemContent(const FormItem& item)
{
    if (cellInteger(item[cellKind]) == int(ikImage)) {
        // Image paths are tried relative to the folder of the form file, or with an empty base
        // while the form has no file name.
        FormPictures probe(m_fileName.isEmpty() ? QString() : QFileInfo(m_fileName).absolutePath());
        const FormPictures::Result r = probe.picture(item[cellContent]);
        if (!r.image) dialogs().showWarning(this, QStringLiteral("%1: %2").arg(item[cellContent], r.reason));
        return;
    }
    if (cellInteger(item[cellKind]) != int(ikField) || !item[cellContent].startsWith(QLatin1Char('='))) return;
    // The text after '=' up to the first ';': "=Precio*Cant;0.00" checks "Precio*Cant".
    QString formula = item[cellContent].mid(1);
    if (const qsizetype semicolon = formula.indexOf(QLatin1Char(';')); semicolon >= 0) formula.truncate(semicolon);
    QStringList numeric;
    try {
        TDataSet* table = dataSet();
        // Only numeric fields of an open table are offered to the formula; a table error leaves
        // the list empty.
        if (table && table->Active())
            for (int i = 0; i < table->FieldCount(); ++i)
                if (const TField* f = table->Fields(i); f && isNumericType(f->DataType())) numeric << f->FieldName();
    } catch (const std::exception&) {
    }
    const Formula parsed(formula, numeric);
    if (!parsed.isValid())
        dialogs().showError(this, QStringLiteral("Error en la fórmula \"%1\": %2").arg(item[cellContent], parsed.problem()));
}

bool TfrmUserForms::fieldContent(const QString& name, QString& content)
{
    const QString text = name.trimmed();
    // Variables and formulas pass through as typed without a table lookup.
    if (text.startsWith(QLatin1Char('&')) || text.startsWith(QLatin1Char('='))) {
        content = text;
        return true;
    }
    TDataSet* table = dataSet();
    try {
        // Without an open table there is nothing to check the name against: kept as typed.
        if (!table || !table->Active()) {
            content = text;
            return true;
        }
        // The typed text is matched first as a field label, then as a field name; the stored
        // content is the field's name.
        content = FieldNameByLabel(text, *table);
        if (content.isEmpty()) {
            if (const TField* f = table->FindField(text)) content = f->FieldName();
        }
    } catch (const std::exception& e) {
        dialogs().showError(this, QString::fromUtf8(e.what()));
        return false;
    }
    // No match refuses the item and tells the user why.
    if (content.isEmpty()) {
        dialogs().showWarning(this, QStringLiteral("\"%1\" no es un campo de la tabla: no se agrega el objeto.").arg(text));
        return false;
    }
    return true;
}

void TfrmUserForms::FieldSelectorClick()
{
    // Created once and kept after closing, so the pointer stays valid for fieldList and the
    // destructor.
    if (!m_fieldList) {
        m_fieldList = new TfrmDataFieldsKv(m_settings, this);
        m_fieldList->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    m_fieldList->ShowFieldList(dataSet(), nullptr, true, false);
}

TfrmDataFieldsKv* TfrmUserForms::fieldList() const
{
    return m_fieldList;
}

void TfrmUserForms::closeEvent(QCloseEvent* event)
{
    // Closing keeps the form, its options and the undo steps for the next time.
    if (m_fieldList) m_fieldList->close();
    event->accept();
}

void TfrmUserForms::changeEvent(QEvent* event)
{
    // Coming back to the window redraws to pick up table changes made elsewhere; the selection is
    // restored only when no drag is in progress.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        const int keep = m_selected;
        redraw();
        if (keep > 0 && m_drag == Drag::None) select(keep);
    }
    QMainWindow::changeEvent(event);
}

} // namespace qb
