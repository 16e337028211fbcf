// The column printing window: its controls, list moves, the width grid and the print runs.
#include "printing/TfrmDefinePrintTable.h"
#include "ui/DialogService.h"
#include "db/EDBEngineError.h"
#include "printing/FormatPrinter.h"
#include "ui/Glyphs.h"
#include "printing/PrintDestination.h"
#include "printing/PrintError.h"
#include "printing/PrinterSink.h"
#include "printing/ProgramPrinter.h"
#include "printing/SpoolSink.h"
#include "db/TDataSet.h"
#include "db/TField.h"
#include "printing/TfrmPrintPreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qb {

namespace {

// The single window shared by all calls to ShowColumnPrinting; instance() sets it, and
// releaseInstance() and the destructor clear it.
TfrmDefinePrintTable* g_instance = nullptr;

// Width cells take the digits 0 to 9 only, three at most.
class WidthDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The editor also accepts empty text; options() reads an empty cell as width 0.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* edit = new QLineEdit(parent);
        // The validator is parented to the editor, so it is deleted along with it.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), edit));
        return edit;
    }
};

// List items as tall as the width grid's rows, so each width sits beside its column.
class RowHeightDelegate : public QStyledItemDelegate {
public:
    RowHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), m_height(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Only the height is forced; the width stays the one the style asks for.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_height);
    }

private:
    int m_height;
};

// Builds a button with its object name and tooltip; the caller handles layout and signals.
QPushButton* button(const QString& text, const QString& name, const QString& hint)
{
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setToolTip(hint);
    return b;
}

} // namespace

TfrmDefinePrintTable::TfrmDefinePrintTable(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDefinePrintTable"));
    setWindowTitle(QStringLiteral("Impresión de Datos"));
    buildUi();
    fillFonts();
    cboFontSize->setCurrentText(QStringLiteral("10"));
    // Fixed to the size the finished layout asks for, so the window cannot be resized and the
    // lists stay lined up with the width grid.
    setFixedSize(sizeHint());
}

TfrmDefinePrintTable::~TfrmDefinePrintTable()
{
    // The global is cleared only when this is the shared window, so deleting another instance
    // leaves it alone.
    if (g_instance == this) g_instance = nullptr;
}

TfrmDefinePrintTable& TfrmDefinePrintTable::instance()
{
    // Created lazily and without a parent; it lives until releaseInstance() and keeps its settings
    // between calls.
    if (!g_instance) g_instance = new TfrmDefinePrintTable();
    return *g_instance;
}

void TfrmDefinePrintTable::releaseInstance()
{
    // Deleting a null pointer does nothing, so calling this twice is harmless.
    delete g_instance;
    g_instance = nullptr;
}

void TfrmDefinePrintTable::buildUi()
{
    pages = new QTabWidget;

    // "Campos"
    auto* fieldsPage = new QWidget;
    auto* label1 = new QLabel(QStringLiteral("Seleccione los campos y el orden de impresión de los mismos :"));
    label1->setObjectName(QStringLiteral("Label1"));
    lboxTableFields = new QListWidget;
    lboxTableFields->setObjectName(QStringLiteral("lboxTableFields"));
    lboxTableFields->setToolTip(QStringLiteral("Columnas posibles de añadir al listado impreso"));
    // The available list keeps itself sorted, so columns sent back land in alphabetical order; the
    // print list is unsorted because its order is the print order.
    lboxTableFields->setSortingEnabled(true);
    lboxPrintFields = new QListWidget;
    lboxPrintFields->setObjectName(QStringLiteral("lboxPrintFields"));
    lboxPrintFields->setToolTip(QStringLiteral("Columnas a imprimir"));
    lboxPrintFields->setUniformItemSizes(true);
    btnAddField = button(QStringLiteral(">"), QStringLiteral("btnAddField"), QStringLiteral("Añadir la columna seleccionada al listado"));
    btnRemoveField = button(QStringLiteral("<"), QStringLiteral("btnRemoveField"), QStringLiteral("Sacar la columna seleccionada del listado"));
    btnAddAllFields = button(QStringLiteral(">>"), QStringLiteral("btnAddAllFields"), QStringLiteral("Añadir todas las columnas al listado"));
    btnRemoveAllFields = button(QStringLiteral("<<"), QStringLiteral("btnRemoveAllFields"), QStringLiteral("Sacar todas las columnas del listado"));
    bbtnUpPosition = button(QString(), QStringLiteral("bbtnUpPosition"), QStringLiteral("Subir un nivel"));
    bbtnDownPosition = button(QString(), QStringLiteral("bbtnDownPosition"), QStringLiteral("Bajar un nivel"));
    bbtnUpPosition->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    bbtnDownPosition->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    // With autoDefault off, Enter goes to the default button Imprimir instead of whichever arrow
    // button has focus.
    for (QPushButton* b : {btnAddField, btnRemoveField, btnAddAllFields, btnRemoveAllFields, bbtnUpPosition, bbtnDownPosition}) {
        b->setFixedWidth(36);
        b->setAutoDefault(false);
    }

    // Row r holds the width of the r-th print column; options() pairs them by position, so widths
    // stay in their rows when columns are moved.
    sgrdColWidth = new QTableWidget(WidthRows, 1);
    sgrdColWidth->setObjectName(QStringLiteral("sgrdColWidth"));
    sgrdColWidth->horizontalHeader()->hide();
    sgrdColWidth->verticalHeader()->hide();
    sgrdColWidth->setItemDelegate(new WidthDelegate(sgrdColWidth));
    sgrdColWidth->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgrdColWidth->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgrdColWidth->setFixedWidth(44);
    sgrdColWidth->setColumnWidth(0, 40);
    // Any click or key starts editing a cell.
    sgrdColWidth->setEditTriggers(QAbstractItemView::AllEditTriggers);
    sgrdColWidth->setToolTip(QStringLiteral("Ancho en caracteres de cada columna"));
    // Each width row sits beside its column: the rows take the print list's item height.
    const int rowHeight = QFontMetrics(lboxPrintFields->font()).height() + 4;
    // Lowering the minimum section size lets the rows be exactly rowHeight; otherwise the header
    // would raise them to its default minimum.
    sgrdColWidth->verticalHeader()->setMinimumSectionSize(rowHeight);
    for (int r = 0; r < WidthRows; ++r) {
        sgrdColWidth->setRowHeight(r, rowHeight);
        // Every row gets an item, so options() finds a cell in each row and typing edits it in
        // place.
        sgrdColWidth->setItem(r, 0, new QTableWidgetItem);
    }
    // The grid is exactly WidthRows rows plus its frame, with no scrollbars, so it never scrolls
    // out of line with the lists.
    sgrdColWidth->setFixedHeight(rowHeight * WidthRows + 2 * sgrdColWidth->frameWidth());
    // Both lists use the grid's row height, so list row r sits level with grid row r.
    lboxPrintFields->setItemDelegate(new RowHeightDelegate(rowHeight, lboxPrintFields));
    lboxTableFields->setItemDelegate(new RowHeightDelegate(rowHeight, lboxTableFields));

    auto* moveButtons = new QVBoxLayout;
    moveButtons->addStretch();
    for (QPushButton* b : {btnAddField, btnRemoveField, btnAddAllFields, btnRemoveAllFields}) moveButtons->addWidget(b);
    moveButtons->addStretch();
    auto* orderButtons = new QVBoxLayout;
    orderButtons->addStretch();
    orderButtons->addWidget(bbtnUpPosition);
    orderButtons->addWidget(bbtnDownPosition);
    orderButtons->addStretch();
    auto* widthColumn = new QVBoxLayout;
    widthColumn->addWidget(sgrdColWidth);
    widthColumn->addStretch();

    // The lists take the grid's fixed height, so their rows and the grid's rows end together.
    lboxTableFields->setFixedHeight(sgrdColWidth->height());
    lboxPrintFields->setFixedHeight(sgrdColWidth->height());
    lboxTableFields->setMinimumWidth(170);
    lboxPrintFields->setMinimumWidth(170);

    auto* lists = new QHBoxLayout;
    lists->addWidget(lboxTableFields);
    lists->addLayout(moveButtons);
    lists->addWidget(lboxPrintFields);
    // Negative spacing pulls the width grid right up against the print list.
    lists->addSpacing(-4);
    lists->addLayout(widthColumn);
    lists->addLayout(orderButtons);
    auto* fieldsLayout = new QVBoxLayout(fieldsPage);
    fieldsLayout->addWidget(label1);
    fieldsLayout->addLayout(lists);
    fieldsLayout->addStretch();
    pages->addTab(fieldsPage, QStringLiteral("Campos"));

    // "Opciones de Impresión"
    auto* optionsPage = new QWidget;
    memReportHeader = new QPlainTextEdit;
    memReportHeader->setObjectName(QStringLiteral("memReportHeader"));
    memReportFooter = new QPlainTextEdit;
    memReportFooter->setObjectName(QStringLiteral("memReportFooter"));
    for (QPlainTextEdit* m : {memReportHeader, memReportFooter}) {
        // No wrapping, so each line the user types is one header or footer line, since options()
        // splits the text on '\n'.
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
        m->setFixedHeight(72);
    }
    chkDateTime = new QCheckBox(QStringLiteral("Incluir fecha y hora"));
    chkDateTime->setObjectName(QStringLiteral("chkDateTime"));
    // Date and time are included unless the user unchecks the box.
    chkDateTime->setChecked(true);
    cboFontName = new QComboBox;
    cboFontName->setObjectName(QStringLiteral("cboFontName"));
    // Not editable, so the font is always one of the families listed by fillFonts().
    cboFontName->setEditable(false);
    cboFontSize = new QComboBox;
    cboFontSize->setObjectName(QStringLiteral("cboFontSize"));
    // Not editable, so options() always reads one of the listed sizes as an integer.
    cboFontSize->setEditable(false);
    cboFontSize->addItems({QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
                           QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("14"),
                           QStringLiteral("16"), QStringLiteral("18"), QStringLiteral("20"), QStringLiteral("22"),
                           QStringLiteral("24")});
    auto* orientation = new QGroupBox(QStringLiteral("Orientación"));
    orientation->setObjectName(QStringLiteral("rgrpPrnOrientation"));
    rbtnVertical = new QRadioButton(QStringLiteral("Vertical"));
    rbtnHorizontal = new QRadioButton(QStringLiteral("Horizontal"));
    // Portrait by default; options() reads only the Horizontal button.
    rbtnVertical->setChecked(true);
    auto* orientationLayout = new QVBoxLayout(orientation);
    orientationLayout->addWidget(rbtnVertical);
    orientationLayout->addWidget(rbtnHorizontal);

    auto* optionsLayout = new QGridLayout(optionsPage);
    optionsLayout->addWidget(new QLabel(QStringLiteral("Encabezamiento :")), 0, 0, 1, 2);
    optionsLayout->addWidget(memReportHeader, 1, 0, 1, 2);
    optionsLayout->addWidget(new QLabel(QStringLiteral("Pie de página :")), 2, 0, 1, 2);
    optionsLayout->addWidget(memReportFooter, 3, 0, 1, 2);
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(new QLabel(QStringLiteral("Fuente Columnas :")));
    fontRow->addWidget(cboFontName, 1);
    fontRow->addWidget(new QLabel(QStringLiteral("Tamaño :")));
    fontRow->addWidget(cboFontSize);
    auto* leftColumn = new QVBoxLayout;
    leftColumn->addWidget(chkDateTime);
    leftColumn->addLayout(fontRow);
    leftColumn->addStretch();
    optionsLayout->addLayout(leftColumn, 4, 0);
    optionsLayout->addWidget(orientation, 4, 1);
    optionsLayout->setColumnStretch(0, 1);
    pages->addTab(optionsPage, QStringLiteral("Opciones de Impresión"));

    btnPreview = button(QStringLiteral("Vista previa"), QStringLiteral("btnPreview"), QStringLiteral("Ver el listado antes de imprimirlo"));
    btnPrintOk = button(QStringLiteral("&Imprimir"), QStringLiteral("btnPrintOk"), QStringLiteral("Imprimir listado"));
    btnCancel = button(QStringLiteral("&Cancelar"), QStringLiteral("btnCancel"), QStringLiteral("Cancelar operación"));
    // Imprimir is the default button, so Enter prints.
    btnPrintOk->setDefault(true);
    btnPreview->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnPreview);
    buttons->addWidget(btnPrintOk);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);

    // Double-clicking an item moves it the same way the arrow buttons do.
    connect(btnAddField, &QPushButton::clicked, this, [this] { moveSelected(lboxTableFields, lboxPrintFields); });
    connect(btnRemoveField, &QPushButton::clicked, this, [this] { moveSelected(lboxPrintFields, lboxTableFields); });
    connect(btnAddAllFields, &QPushButton::clicked, this, [this] { moveAll(lboxTableFields, lboxPrintFields); });
    connect(btnRemoveAllFields, &QPushButton::clicked, this, [this] { moveAll(lboxPrintFields, lboxTableFields); });
    connect(lboxTableFields, &QListWidget::itemDoubleClicked, this, [this] { moveSelected(lboxTableFields, lboxPrintFields); });
    connect(lboxPrintFields, &QListWidget::itemDoubleClicked, this, [this] { moveSelected(lboxPrintFields, lboxTableFields); });
    // -1 moves the current print column up one row, +1 moves it down.
    connect(bbtnUpPosition, &QPushButton::clicked, this, [this] { moveVertically(-1); });
    connect(bbtnDownPosition, &QPushButton::clicked, this, [this] { moveVertically(1); });
    connect(btnPrintOk, &QPushButton::clicked, this, &TfrmDefinePrintTable::btnPrintOkClick);
    connect(btnPreview, &QPushButton::clicked, this, &TfrmDefinePrintTable::btnPreviewClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmDefinePrintTable::btnCancelClick);
}

// Courier New is used when the font Qt resolves for that name has a fixed pitch; otherwise the
// system's fixed-width family is used.
QString TfrmDefinePrintTable::defaultFontFamily()
{
    const QString courier = QStringLiteral("Courier New");
    QFont probe(courier);
    if (QFontInfo(probe).fixedPitch()) return courier;
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

void TfrmDefinePrintTable::fillFonts()
{
    QStringList families = QFontDatabase::families();
    const QString chosen = defaultFontFamily();
    // The chosen family is added when the database does not list it, so setCurrentText can select
    // it.
    if (!families.contains(chosen)) families << chosen;
    // Duplicates are removed before the list is sorted, ignoring case.
    families.removeDuplicates();
    families.sort(Qt::CaseInsensitive);
    cboFontName->addItems(families);
    cboFontName->setCurrentText(chosen);
}

// Only the current item moves, and only when it is selected; its text goes into a new item in the
// target list and the taken item is deleted.
void TfrmDefinePrintTable::moveSelected(QListWidget* from, QListWidget* to)
{
    QListWidgetItem* item = from->currentItem();
    if (!item || !item->isSelected()) return;
    to->addItem(from->takeItem(from->row(item))->text());
    delete item;
}

// The texts are collected first because clear() deletes the items; the target list appends them,
// and the sorted available list re-sorts them.
void TfrmDefinePrintTable::moveAll(QListWidget* from, QListWidget* to)
{
    QStringList texts;
    for (int i = 0; i < from->count(); ++i) texts << from->item(i)->text();
    from->clear();
    to->addItems(texts);
}

// The current item moves one row and stays current, so repeated clicks keep moving it; at the top
// or bottom nothing happens. The widths in the grid stay in their rows.
void TfrmDefinePrintTable::moveVertically(int delta)
{
    const int row = lboxPrintFields->currentRow();
    if (row < 0 || !lboxPrintFields->currentItem()->isSelected()) return;
    const int target = row + delta;
    if (target < 0 || target >= lboxPrintFields->count()) return;
    QListWidgetItem* item = lboxPrintFields->takeItem(row);
    lboxPrintFields->insertItem(target, item);
    lboxPrintFields->setCurrentRow(target);
}

void TfrmDefinePrintTable::prepare(TDataSet& dataSet, const QStringList* list)
{
    m_dataSet = &dataSet;
    // A null list keeps the columns from the previous call, since the shared window is reused.
    if (list) m_columnList = *list;
    pages->setCurrentIndex(0);
    QStringList labels;
    for (int i = 0; i < dataSet.FieldCount(); ++i) labels << dataSet.Fields(i)->DisplayLabel();
    QStringList kept;
    // Remembered columns whose label no longer exists in the data set are dropped; the rest keep
    // their order.
    for (const QString& label : std::as_const(m_columnList))
        if (labels.contains(label)) kept << label;
    m_columnList = kept;
    QStringList remaining = labels;
    // removeOne takes out only one occurrence, so when two fields share a label, the other one
    // stays available.
    for (const QString& label : std::as_const(m_columnList)) remaining.removeOne(label);
    lboxTableFields->clear();
    lboxTableFields->addItems(remaining);
    lboxPrintFields->clear();
    lboxPrintFields->addItems(m_columnList);
}

ColumnListingOptions TfrmDefinePrintTable::options() const
{
    ColumnListingOptions o;
    // Labels come in print-list order; the widths list always has WidthRows entries, and a blank
    // or non-numeric cell gives 0.
    for (int i = 0; i < lboxPrintFields->count(); ++i) o.labels << lboxPrintFields->item(i)->text();
    for (int r = 0; r < WidthRows; ++r) {
        const QTableWidgetItem* cell = sgrdColWidth->item(r, 0);
        o.widths << (cell ? cell->text().trimmed().toInt() : 0);
    }
    const QString header = memReportHeader->toPlainText();
    const QString footer = memReportFooter->toPlainText();
    // An empty box gives no lines rather than one empty line; otherwise each '\n' starts a new
    // line.
    if (!header.isEmpty()) o.headerLines = header.split(QLatin1Char('\n'));
    if (!footer.isEmpty()) o.footerLines = footer.split(QLatin1Char('\n'));
    o.dateTime = chkDateTime->isChecked();
    // The time is taken once, when the options are built.
    o.now = QDateTime::currentDateTime();
    o.fontName = cboFontName->currentText();
    o.fontSize = cboFontSize->currentText().toInt();
    o.landscape = rbtnHorizontal->isChecked();
    return o;
}

bool TfrmDefinePrintTable::takeColumnList()
{
    // With nothing to print, the user is warned and the run does not start.
    if (lboxPrintFields->count() == 0) {
        dialogs().showWarning(this, QStringLiteral("No se han seleccionado campos a imprimir ..."));
        return false;
    }
    m_columnList.clear();
    // The current print order is stored, and ShowColumnPrinting hands it back to the caller.
    for (int i = 0; i < lboxPrintFields->count(); ++i) m_columnList << lboxPrintFields->item(i)->text();
    return true;
}

void TfrmDefinePrintTable::setRunning(bool running)
{
    m_running = running;
    // The cancel flag is cleared both when a run starts and when it ends, so an old request never
    // stops the next run; Cancel stays enabled so a stop can be asked for during the run.
    m_cancelRequested = false;
    pages->setEnabled(!running);
    btnPrintOk->setEnabled(!running);
    btnPreview->setEnabled(!running);
}

bool TfrmDefinePrintTable::runListing(PageSink& sink)
{
    if (!m_dataSet) return false;
    // The window's own engine is used when one is set, otherwise the program's.
    FormatPrinter& engine = m_engine ? *m_engine : programFormatPrinter();
    engine.setSink(&sink);
    ColumnListing listing(*m_dataSet, engine);
    // The listing calls this as it goes: pumping events lets a Cancel click, Escape or a close set
    // m_cancelRequested, and the callback returns false once a stop has been asked for.
    listing.setProgress([this](qint64) {
        QApplication::processEvents();
        return !m_cancelRequested;
    });
    QString error;
    bool done = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setRunning(true);
    try {
        listing.run(options());
        // done stays false on any exception; a cancel produces no message.
        done = true;
    } catch (const PrintCancelled&) {
    } catch (const PrintError& e) {
        error = e.message();
    } catch (const EDBEngineError& e) {
        error = e.message();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    // The sink is detached and the controls restored whatever the outcome, because the sink lives
    // only for this call.
    engine.setSink(nullptr);
    setRunning(false);
    QApplication::restoreOverrideCursor();
    // The error is shown only after the cursor and the controls are back.
    if (!error.isEmpty()) dialogs().showError(this, error);
    return done;
}

void TfrmDefinePrintTable::btnPrintOkClick()
{
    // Ignored while a run is going; an empty column list stops here with a warning.
    if (m_running || !takeColumnList()) return;
    QPrinter& printer = m_printer ? *m_printer : programPrinter();
    PrintDestination destination(printer, this);
    // When the destination is not ready, nothing is printed and the window stays open.
    if (!destination.ready()) return;
    PrinterSink sink(printer);
    // Only a completed run closes the window; a cancel or an error leaves it open.
    if (runListing(sink)) accept();
}

void TfrmDefinePrintTable::btnPreviewClick()
{
    if (m_running || !takeColumnList()) return;
    QPrinter& printer = m_printer ? *m_printer : programPrinter();
    // The preview uses the printer's page layout, so its pages match what printing would give.
    SpoolSink sink(printer.pageLayout());
    // A failed or cancelled run shows no preview.
    if (!runListing(sink)) return;
    TfrmPrintPreview preview(sink.takeSpool(), printer, this);
    preview.exec();
}

void TfrmDefinePrintTable::btnCancelClick()
{
    // During a run, Cancel only asks for a stop; the window closes only when no run is going.
    if (m_running) m_cancelRequested = true;
    else reject();
}

void TfrmDefinePrintTable::reject()
{
    // Escape also ends up here, so during a run it too only asks for a stop.
    if (m_running) {
        m_cancelRequested = true;
        return;
    }
    QDialog::reject();
}

void TfrmDefinePrintTable::closeEvent(QCloseEvent* event)
{
    // Closing the window during a run asks for a stop and keeps the window open.
    if (m_running) {
        m_cancelRequested = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ShowColumnPrinting(TDataSet& dataSet, QStringList* list, QPrinter& printer, QWidget* parent)
{
    Q_UNUSED(parent);
    // The shared window keeps fonts, widths and options from earlier calls; the printer is set
    // again on each call.
    TfrmDefinePrintTable& window = TfrmDefinePrintTable::instance();
    window.setPrinter(&printer);
    window.prepare(dataSet, list);
    window.exec();
    // The list is written back however the window was closed, so the caller keeps the latest
    // column choice.
    if (list) *list = window.columnList();
}

} // namespace qb
