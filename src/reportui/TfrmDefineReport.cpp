// The column report window: field list, column grid with its spinner and operation list,
// print options, and the checks of "&Vista Previa".
#include "reportui/TfrmDefineReport.h"
#include "printing/ProgramPrinter.h"
#include "reportui/ColumnReportPreview.h"
#include "db/TDataSet.h"
#include "ui/DialogService.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qb {

namespace {

// The one shared window. instance() creates it, and the destructor clears this pointer only if it
// points at itself.
TfrmDefineReport* g_instance = nullptr;

// Index 0 means no operation. The grid stores the others upper-cased ("SUMAR", "MINIMO"…), the
// same words aggregateFor accepts.
const QStringList Operations = {QStringLiteral("<Ninguno>"), QStringLiteral("Sumar"), QStringLiteral("Promediar"),
                                QStringLiteral("Contar"), QStringLiteral("Minimo"), QStringLiteral("Maximo")};

// Width cells take digits only.
class WidthDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only 0 to 3 digits pass, an empty cell included: "120" is accepted and "1a" is not.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* edit = new QLineEdit(parent);
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), edit));
        return edit;
    }
};

// Without ItemIsEditable, the label and operation cells change only through the buttons and the
// operation list.
QTableWidgetItem* fixedItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

double TfrmDefineReport::bandWidth(bool landscape)
{
    // Letter width, or height when landscape, less two 12.7 mm margins: 190.5 or 254 mm. This must
    // agree with ColumnReportBuilder::Margin.
    return (landscape ? 279.4 : 215.9) - 2 * 12.7;
}

TfrmDefineReport::TfrmDefineReport(QWidget* parent) : QDialog(parent)
{
    buildUi();
}

TfrmDefineReport::~TfrmDefineReport()
{
    if (g_instance == this) g_instance = nullptr;
}

TfrmDefineReport& TfrmDefineReport::instance()
{
    // Created without a parent, so it lives until releaseInstance.
    if (!g_instance) g_instance = new TfrmDefineReport;
    return *g_instance;
}

void TfrmDefineReport::releaseInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

void TfrmDefineReport::buildUi()
{
    setObjectName(QStringLiteral("frmDefineReport"));
    setWindowTitle(QStringLiteral("Generación de Reportes"));
    pages = new QTabWidget(this);

    auto* fieldsPage = new QWidget;
    auto* label1 = new QLabel(QStringLiteral("Seleccione los campos y el orden de impresión de los mismos :"), fieldsPage);
    label1->setObjectName(QStringLiteral("Label1"));
    lboxTableFields = new QListWidget(fieldsPage);
    lboxTableFields->setObjectName(QStringLiteral("lboxTableFields"));
    // Sorting puts labels returned to the list back in alphabetical order.
    lboxTableFields->setSortingEnabled(true);
    lboxTableFields->setToolTip(QStringLiteral("Columnas posibles de añadir al listado impreso"));
    auto button = [fieldsPage](const QString& text, const QString& name, const QString& hint) {
        auto* b = new QPushButton(text, fieldsPage);
        b->setObjectName(name);
        b->setToolTip(hint);
        // With auto-default off, Enter stays with the default "&Vista Previa" button.
        b->setAutoDefault(false);
        b->setFixedWidth(40);
        return b;
    };
    btnAddField = button(QStringLiteral(">"), QStringLiteral("btnAddField"), QStringLiteral("Añadir la columna seleccionada al listado"));
    btnRemoveField = button(QStringLiteral("<"), QStringLiteral("btnRemoveField"), QStringLiteral("Sacar la columna seleccionada del listado"));
    btnAddAllFields = button(QStringLiteral(">>"), QStringLiteral("btnAddAllFields"), QStringLiteral("Añadir todas las columnas al listado"));
    btnRemoveAllFields = button(QStringLiteral("<<"), QStringLiteral("btnRemoveAllFields"), QStringLiteral("Sacar todas las columnas del listado"));
    bbtnUpPosition = button(QStringLiteral("▲"), QStringLiteral("bbtnUpPosition"), QStringLiteral("Subir un nivel"));
    bbtnDownPosition = button(QStringLiteral("▼"), QStringLiteral("bbtnDownPosition"), QStringLiteral("Bajar un nivel"));

    // Columns are label, width in characters, and operation. Row contents are kept in gridEntries'
    // "label|width|operation" form.
    sgrdColSettings = new QTableWidget(0, 3, fieldsPage);
    sgrdColSettings->setObjectName(QStringLiteral("sgrdColSettings"));
    sgrdColSettings->setToolTip(QStringLiteral("Seleccione la operacion a aplicar sobre la columna"));
    sgrdColSettings->horizontalHeader()->hide();
    sgrdColSettings->verticalHeader()->hide();
    sgrdColSettings->setColumnWidth(0, 100);
    sgrdColSettings->setColumnWidth(1, 30);
    sgrdColSettings->setColumnWidth(2, 60);
    sgrdColSettings->setItemDelegateForColumn(1, new WidthDelegate(sgrdColSettings));
    sgrdColSettings->setSelectionMode(QAbstractItemView::SingleSelection);
    sgrdColSettings->setEditTriggers(QAbstractItemView::AllEditTriggers);
    auto* heading = new QLabel(QStringLiteral("Campo                      Ancho   Operación"), fieldsPage);
    // The spinner and operation list live on the grid's viewport. cellEntered places them over the
    // current cell.
    UpDown = new QSpinBox(sgrdColSettings->viewport());
    UpDown->setObjectName(QStringLiteral("UpDown"));
    UpDown->setRange(0, 100);
    UpDown->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    UpDown->hide();
    cboExpresion = new QComboBox(sgrdColSettings->viewport());
    cboExpresion->setObjectName(QStringLiteral("cboExpresion"));
    cboExpresion->addItems(Operations);
    cboExpresion->hide();

    auto* moveButtons = new QVBoxLayout;
    moveButtons->addStretch();
    for (QPushButton* b : {btnAddField, btnRemoveField, btnAddAllFields, btnRemoveAllFields}) moveButtons->addWidget(b);
    moveButtons->addStretch();
    auto* orderButtons = new QVBoxLayout;
    orderButtons->addStretch();
    orderButtons->addWidget(bbtnUpPosition);
    orderButtons->addWidget(bbtnDownPosition);
    orderButtons->addStretch();
    auto* gridBox = new QVBoxLayout;
    gridBox->addWidget(heading);
    gridBox->addWidget(sgrdColSettings);
    auto* lists = new QHBoxLayout;
    lists->addWidget(lboxTableFields, 1);
    lists->addLayout(moveButtons);
    lists->addLayout(gridBox, 2);
    lists->addLayout(orderButtons);
    auto* fieldsLayout = new QVBoxLayout(fieldsPage);
    fieldsLayout->addWidget(label1);
    fieldsLayout->addLayout(lists);
    pages->addTab(fieldsPage, QStringLiteral("Campos"));

    auto* optionsPage = new QWidget;
    memReportHeader = new QPlainTextEdit(optionsPage);
    memReportHeader->setObjectName(QStringLiteral("memReportHeader"));
    memReportFooter = new QPlainTextEdit(optionsPage);
    memReportFooter->setObjectName(QStringLiteral("memReportFooter"));
    chkDateTime = new QCheckBox(QStringLiteral("Incluir fecha y hora"), optionsPage);
    chkDateTime->setObjectName(QStringLiteral("chkDateTime"));
    chkDateTime->setChecked(true);
    cboFontName = new QComboBox(optionsPage);
    cboFontName->setObjectName(QStringLiteral("cboFontName"));
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    cboFontName->addItems(families);
    cboFontSize = new QComboBox(optionsPage);
    cboFontSize->setObjectName(QStringLiteral("cboFontSize"));
    cboFontSize->addItems({QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
                           QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("14"),
                           QStringLiteral("16"), QStringLiteral("18"), QStringLiteral("20"), QStringLiteral("22"),
                           QStringLiteral("24")});
    auto* orientation = new QGroupBox(QStringLiteral("Orientación"), optionsPage);
    orientation->setObjectName(QStringLiteral("rgrpPrnOrientation"));
    rbtnVertical = new QRadioButton(QStringLiteral("Vertical"), orientation);
    rbtnHorizontal = new QRadioButton(QStringLiteral("Horizontal"), orientation);
    rbtnVertical->setChecked(true);
    auto* orientationLayout = new QVBoxLayout(orientation);
    orientationLayout->addWidget(rbtnVertical);
    orientationLayout->addWidget(rbtnHorizontal);
    chkFieldWordWrap = new QCheckBox(QStringLiteral("Permitir campos con multiples líneas"), optionsPage);
    chkFieldWordWrap->setObjectName(QStringLiteral("chkFieldWordWrap"));
    chkFieldWordWrap->setChecked(true);
    auto* options = new QGridLayout(optionsPage);
    options->addWidget(new QLabel(QStringLiteral("Encabezamiento :")), 0, 0);
    options->addWidget(memReportHeader, 1, 0, 1, 2);
    options->addWidget(new QLabel(QStringLiteral("Pie de página :")), 2, 0);
    options->addWidget(memReportFooter, 3, 0, 1, 2);
    options->addWidget(chkDateTime, 4, 0);
    options->addWidget(chkFieldWordWrap, 4, 1);
    options->addWidget(new QLabel(QStringLiteral("Fuente Columnas :")), 5, 0);
    options->addWidget(cboFontName, 6, 0);
    options->addWidget(new QLabel(QStringLiteral("Tamaño :")), 5, 1);
    options->addWidget(cboFontSize, 6, 1);
    options->addWidget(orientation, 7, 0);
    pages->addTab(optionsPage, QStringLiteral("Opciones de Impresión"));

    btnPreviewReport = new QPushButton(QStringLiteral("&Vista Previa"), this);
    btnPreviewReport->setObjectName(QStringLiteral("btnPreviewReport"));
    btnPreviewReport->setToolTip(QStringLiteral("Imprimir listado"));
    btnPreviewReport->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("&Cerrar"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setToolTip(QStringLiteral("Cancelar operación"));
    btnClose->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnPreviewReport);
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(bottom);
    resize(620, 420);

    connect(btnAddField, &QPushButton::clicked, this, &TfrmDefineReport::btnAddFieldClick);
    // A double click on an available field adds the list's current item.
    connect(lboxTableFields, &QListWidget::itemDoubleClicked, this, &TfrmDefineReport::btnAddFieldClick);
    connect(btnRemoveField, &QPushButton::clicked, this, &TfrmDefineReport::btnRemoveFieldClick);
    // A double click on a label cell removes that row. Double clicks on other columns do nothing
    // here.
    connect(sgrdColSettings, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        if (column == 0) btnRemoveFieldClick();
    });
    connect(btnAddAllFields, &QPushButton::clicked, this, &TfrmDefineReport::btnAddAllFieldsClick);
    connect(btnRemoveAllFields, &QPushButton::clicked, this, &TfrmDefineReport::btnRemoveAllFieldsClick);
    connect(bbtnUpPosition, &QPushButton::clicked, this, [this] { moveRow(-1); });
    connect(bbtnDownPosition, &QPushButton::clicked, this, [this] { moveRow(1); });
    connect(sgrdColSettings, &QTableWidget::currentCellChanged, this, [this](int row, int column) { cellEntered(row, column); });
    // The spinner writes into the current row's width cell. It skips this while cells are being
    // filled programmatically, or when the grid shows only its blank row.
    connect(UpDown, &QSpinBox::valueChanged, this, [this](int value) {
        const int row = sgrdColSettings->currentRow();
        if (m_filling || row < 0 || m_empty) return;
        sgrdColSettings->item(row, 1)->setText(QString::number(value));
    });
    connect(sgrdColSettings, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // A typed width syncs the spinner only when it is shown on this row. m_filling stops the
        // spinner's valueChanged from writing the cell back.
        if (m_filling || item->column() != 1 || item->row() != sgrdColSettings->currentRow() || !UpDown->isVisible()) return;
        bool ok = false;
        const int value = item->text().toInt(&ok);
        m_filling = true;
        if (ok) UpDown->setValue(value);
        m_filling = false;
    });
    // activated fires only on a user choice, so setCurrentIndex in cellEntered never sets an
    // operation.
    connect(cboExpresion, &QComboBox::activated, this, [this](int index) { setOperation(sgrdColSettings->currentRow(), index); });
    connect(btnPreviewReport, &QPushButton::clicked, this, [this] { btnPreviewReportClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The spinner and the operation list hide when the grid loses the focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // A null "now" (focus left the application) keeps the editors shown.
        if (now && now != sgrdColSettings && !sgrdColSettings->isAncestorOf(now)) hideEditors();
    });
    setGridEmpty();
}

// Runs each time the window is shown. The font choices carry over between runs, because they are
// set only while nothing is selected.
void TfrmDefineReport::prepare(TDataSet& dataSet, const QStringList& list)
{
    m_dataSet = &dataSet;
    m_fields = ReportField::fieldsOf(dataSet);
    m_columnList = list;
    // The font of the column titles (Arial 10 at first), or the first font and "10".
    if (cboFontName->currentIndex() < 0) {
        const int arial = cboFontName->findText(QStringLiteral("Arial"));
        const int liberation = cboFontName->findText(QStringLiteral("Liberation Sans"));
        // The font falls back from Arial to Liberation Sans to the first family in the list.
        cboFontName->setCurrentIndex(arial >= 0 ? arial : liberation >= 0 ? liberation : 0);
    }
    if (cboFontSize->currentIndex() < 0) cboFontSize->setCurrentIndex(cboFontSize->findText(QStringLiteral("10")));
    pages->setCurrentIndex(0);
    lboxTableFields->clear();
    for (const ReportField& f : m_fields) lboxTableFields->addItem(f.label);
    for (const QString& entry : list) {
        // Labels already in the list leave the available fields. Entries with unknown labels still
        // go into the grid, and plan reports them later.
        const QList<QListWidgetItem*> found = lboxTableFields->findItems(columnEntryPart(entry, 0), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (!found.isEmpty()) delete found.first();
    }
    setGridEmpty();
    m_filling = true;
    for (const QString& entry : list) {
        // The first entry fills the blank row; the later ones append.
        const int row = appendRow();
        sgrdColSettings->item(row, 0)->setText(columnEntryPart(entry, 0));
        sgrdColSettings->item(row, 1)->setText(columnEntryPart(entry, 1));
        sgrdColSettings->item(row, 2)->setText(columnEntryPart(entry, 2));
    }
    m_filling = false;
}

// The grid always keeps at least one row. When m_empty is set, row 0 is a placeholder that
// gridEntries, remove, move and the editors all treat as absent.
void TfrmDefineReport::setGridEmpty()
{
    hideEditors();
    m_filling = true;
    sgrdColSettings->setRowCount(1);
    sgrdColSettings->setItem(0, 0, fixedItem(QString()));
    sgrdColSettings->setItem(0, 1, new QTableWidgetItem(QString()));
    sgrdColSettings->setItem(0, 2, fixedItem(QString()));
    m_filling = false;
    m_empty = true;
}

int TfrmDefineReport::appendRow()
{
    // The caller's m_filling is restored rather than cleared, so callers that set it keep their
    // guard.
    const bool was = m_filling;
    m_filling = true;
    int row = 0;
    if (!m_empty) {
        row = sgrdColSettings->rowCount();
        sgrdColSettings->setRowCount(row + 1);
        sgrdColSettings->setItem(row, 0, fixedItem(QString()));
        sgrdColSettings->setItem(row, 1, new QTableWidgetItem(QString()));
        sgrdColSettings->setItem(row, 2, fixedItem(QString()));
    }
    m_empty = false;
    m_filling = was;
    return row;
}

QStringList TfrmDefineReport::gridEntries() const
{
    QStringList entries;
    // The blank row yields no entries, so the preview warns that no fields were chosen.
    if (m_empty) return entries;
    for (int row = 0; row < sgrdColSettings->rowCount(); ++row)
        entries << sgrdColSettings->item(row, 0)->text() + u'|' + sgrdColSettings->item(row, 1)->text() + u'|' +
                       sgrdColSettings->item(row, 2)->text();
    return entries;
}

int TfrmDefineReport::fieldWidthOf(const QString& label) const
{
    for (const ReportField& f : m_fields)
        if (f.label == label) return f.displayWidth;
    // An unknown label takes the first field's display width, or 10 when there are no fields.
    return m_fields.isEmpty() ? 10 : m_fields.first().displayWidth;
}

void TfrmDefineReport::addField(const QString& label)
{
    // The cap counts only real rows, so the blank row never blocks the first field.
    if (!m_empty && sgrdColSettings->rowCount() >= MaxColumns) {
        dialogs().showWarning(this, QStringLiteral("No es posible incluir más campos en el reporte"));
        return;
    }
    m_filling = true;
    const int row = appendRow();
    sgrdColSettings->item(row, 0)->setText(label);
    sgrdColSettings->item(row, 1)->setText(QString::number(fieldWidthOf(label)));
    sgrdColSettings->item(row, 2)->setText(QString());
    m_filling = false;
    const QList<QListWidgetItem*> found = lboxTableFields->findItems(label, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // The field leaves the available list; only the first exact match is removed.
    if (!found.isEmpty()) delete found.first();
}

void TfrmDefineReport::btnAddFieldClick()
{
    if (QListWidgetItem* item = lboxTableFields->currentItem()) addField(item->text());
}

void TfrmDefineReport::btnRemoveFieldClick()
{
    const int row = sgrdColSettings->currentRow();
    if (m_empty || row < 0) return;
    hideEditors();
    lboxTableFields->addItem(sgrdColSettings->item(row, 0)->text());
    // Removing the last row restores the blank row instead of leaving zero rows.
    if (sgrdColSettings->rowCount() == 1) setGridEmpty();
    else sgrdColSettings->removeRow(row);
}

void TfrmDefineReport::btnAddAllFieldsClick()
{
    // addField deletes item 0 each time, so the loop moves fields in list order. At the cap it
    // warns and leaves the rest available.
    while (lboxTableFields->count() > 0) {
        if (!m_empty && sgrdColSettings->rowCount() >= MaxColumns) {
            dialogs().showWarning(this, QStringLiteral("No es posible incluir más campos en el reporte"));
            return;
        }
        addField(lboxTableFields->item(0)->text());
    }
}

void TfrmDefineReport::btnRemoveAllFieldsClick()
{
    if (m_empty) return;
    // Every label goes back before the grid is reset, so no field is lost from either list.
    for (int row = 0; row < sgrdColSettings->rowCount(); ++row) lboxTableFields->addItem(sgrdColSettings->item(row, 0)->text());
    setGridEmpty();
}

// The three cell texts are swapped rather than the rows moved, and the current cell follows the
// moved entry.
void TfrmDefineReport::moveRow(int delta)
{
    const int row = sgrdColSettings->currentRow(), other = row + delta;
    if (m_empty || row < 0 || other < 0 || other >= sgrdColSettings->rowCount()) return;
    hideEditors();
    m_filling = true;
    for (int c = 0; c < 3; ++c) {
        const QString text = sgrdColSettings->item(row, c)->text();
        sgrdColSettings->item(row, c)->setText(sgrdColSettings->item(other, c)->text());
        sgrdColSettings->item(other, c)->setText(text);
    }
    m_filling = false;
    sgrdColSettings->setCurrentCell(other, sgrdColSettings->currentColumn());
}

void TfrmDefineReport::hideEditors()
{
    UpDown->hide();
    cboExpresion->hide();
}

void TfrmDefineReport::cellEntered(int row, int column)
{
    hideEditors();
    if (m_empty || row < 0) return;
    // The cell's rectangle in viewport coordinates, the parent of the spinner and operation list.
    const QRect cell = sgrdColSettings->visualRect(sgrdColSettings->model()->index(row, column));
    if (column == 1) {
        bool ok = false;
        const int value = sgrdColSettings->item(row, 1)->text().toInt(&ok);
        m_filling = true;
        // A width that isn't a number shows 0. m_filling keeps this from writing back into the
        // cell.
        UpDown->setValue(ok ? value : 0);
        m_filling = false;
        // The 18-pixel spinner sits just left of the width cell, clamped at the viewport's left
        // edge.
        UpDown->setGeometry(qMax(0, cell.left() - 18), cell.top(), 18, cell.height());
        UpDown->show();
    } else if (column == 2) {
        const QString operation = sgrdColSettings->item(row, 2)->text();
        int index = 0;
        for (int i = 1; i < Operations.size(); ++i)
            if (Operations[i].toUpper() == operation) index = i;
        cboExpresion->setCurrentIndex(index);
        // The operation list is 30 pixels wider than its cell.
        cboExpresion->setGeometry(cell.adjusted(0, 0, 30, 0));
        cboExpresion->show();
    }
}

void TfrmDefineReport::setOperation(int row, int comboIndex)
{
    if (m_empty || row < 0 || row >= sgrdColSettings->rowCount() || comboIndex < 0 || comboIndex >= Operations.size()) return;
    // "<Ninguno>" clears the cell; the others store the upper-cased name.
    sgrdColSettings->item(row, 2)->setText(comboIndex == 0 ? QString() : Operations[comboIndex].toUpper());
    cboExpresion->hide();
}

ColumnReportSettings TfrmDefineReport::settings(const QStringList& entries) const
{
    ColumnReportSettings s;
    s.fontName = cboFontName->currentText();
    // Font size text that isn't a number becomes 1 rather than 0.
    s.fontSize = qMax(1, cboFontSize->currentText().toInt());
    s.landscape = rbtnHorizontal->isChecked();
    s.dateTime = chkDateTime->isChecked();
    s.wordWrap = chkFieldWordWrap->isChecked();
    const QString header = memReportHeader->toPlainText(), footer = memReportFooter->toPlainText();
    // An empty memo leaves the list empty, so build disables that header or footer. Otherwise each
    // text line becomes a memo line.
    if (!header.isEmpty()) s.header = header.split(u'\n');
    if (!footer.isEmpty()) s.footer = footer.split(u'\n');
    // Widths in characters are measured in the chosen column font and size, on the page width of
    // the chosen orientation.
    s.plan = ColumnReportLayout::plan(entries, m_fields, ColumnReportLayout::letterOWidth(s.fontName, s.fontSize),
                                      bandWidth(s.landscape));
    return s;
}

bool TfrmDefineReport::btnPreviewReportClick()
{
    hideEditors();
    const QStringList entries = gridEntries();
    if (entries.isEmpty()) {
        dialogs().showWarning(this, QStringLiteral("No se han seleccionado campos a procesar ..."));
        return false;
    }
    // The grid is saved before the later checks, so a failed preview still keeps the user's
    // columns for the caller.
    m_columnList = entries;
    if (!m_dataSet) return false;
    const ColumnReportSettings s = settings(entries);
    // Unknown labels only warn; the preview goes on with the columns that matched.
    if (!s.plan.unmatched.isEmpty())
        dialogs().showWarning(this, QStringLiteral("Las columnas siguientes no corresponden a campos de la tabla y se "
                                                   "omiten del reporte: %1").arg(s.plan.unmatched.join(QStringLiteral(", "))));
    if (s.plan.columns.isEmpty()) {
        dialogs().showWarning(this, QStringLiteral("No se han seleccionado campos a procesar ..."));
        return false;
    }
    // An inactive or empty data set stops the run before any design is built.
    if (!m_dataSet->Active() || m_dataSet->IsEmpty()) {
        dialogs().showInfo(this, QStringLiteral("La tabla no tiene registros para el reporte"));
        return false;
    }
    // The runner is set by ShowColumnReport; without one nothing runs.
    if (!m_runner) return false;
    return m_runner(*m_dataSet, s, this);
}

void ShowColumnReport(TDataSet& dataSet, QStringList& list, QWidget* parent)
{
    // The window is the parentless shared instance, so parent is not used.
    Q_UNUSED(parent);
    TfrmDefineReport& window = TfrmDefineReport::instance();
    // The runner is installed once, on the first call, and kept for later calls.
    if (!window.hasPreviewRunner())
        window.setPreviewRunner([](TDataSet& data, const ColumnReportSettings& settings, QWidget* owner) {
            return previewColumnReport(data, settings, programPrinter(), owner);
        });
    window.prepare(dataSet, list);
    window.exec();
    // list is in/out: after the dialog closes, it holds the window's column list.
    list = window.columnList();
}

} // namespace qb
