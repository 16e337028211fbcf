// The item editor's behaviour: the field list refilled whenever the fields differ (the main
// window reuses one table object), formula mode, the font list with "< Bar Code >" first,
// the accept rule, and image items answered through the file dialog of the seam.
#include "userforms/TfrmUserFormGetItem.h"
#include "db/TDataSet.h"
#include "db/TField.h"
#include "ui/DialogService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// The first entry of the font list; fontChanged maps it to a fixed family for the preview.
const QString kBarCode = QStringLiteral("< Bar Code >");

} // namespace

// Arial when it is installed, otherwise the family Qt substitutes when asked for Arial.
QString TfrmUserFormGetItem::defaultFamily()
{
    const QString arial = QStringLiteral("Arial");
    if (QFontDatabase::families().contains(arial)) return arial;
    return QFontInfo(QFont(arial)).family();
}

TfrmUserFormGetItem::TfrmUserFormGetItem(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmUserFormGetItem"));
    setWindowTitle(QStringLiteral("Campo o Cadena a desplegar"));
    setModal(true);

    memText = new QPlainTextEdit(this);
    memText->setObjectName(QStringLiteral("memText"));
    auto* lblText = new QLabel(QStringLiteral("Texto :"), this);
    lblText->setBuddy(memText);

    panFields = new QWidget(this);
    panFields->setObjectName(QStringLiteral("panFields"));
    lboxTableFields = new QListWidget(panFields);
    lboxTableFields->setObjectName(QStringLiteral("lboxTableFields"));
    lboxTableFields->setToolTip(QStringLiteral("Doble click para añadir el campo al texto"));
    lboxTableFields->setSortingEnabled(true);
    chkExpression = new QCheckBox(QStringLiteral("Formula"), panFields);
    chkExpression->setObjectName(QStringLiteral("chkExpression"));
    chkExpression->setToolTip(QStringLiteral("Habilita la codificación de una expresiones matematicas"));
    auto* fieldsLayout = new QVBoxLayout(panFields);
    fieldsLayout->setContentsMargins(0, 0, 0, 0);
    fieldsLayout->addWidget(new QLabel(QStringLiteral("Campo de tabla :"), panFields));
    fieldsLayout->addWidget(lboxTableFields);
    fieldsLayout->addWidget(chkExpression);

    cboFontName = new QComboBox(this);
    cboFontName->setObjectName(QStringLiteral("cboFontName"));
    chkPrinterFonts = new QCheckBox(QStringLiteral("Printer Fonts"), this);
    chkPrinterFonts->setObjectName(QStringLiteral("chkPrinterFonts"));
    cboFontSize = new QComboBox(this);
    cboFontSize->setObjectName(QStringLiteral("cboFontSize"));
    // Sizes 4 to 72, so the index is the size minus 4; size 10 is index 6.
    for (int size = 4; size <= 72; ++size) cboFontSize->addItem(QString::number(size));
    cboTextAlignment = new QComboBox(this);
    cboTextAlignment->setObjectName(QStringLiteral("cboTextAlignment"));
    // The order matters: the index is what alignment() returns and fontChanged reads, with 0 left,
    // 1 right and 2 centred.
    cboTextAlignment->addItems({QStringLiteral("Izquierda"), QStringLiteral("Derecha"), QStringLiteral("Centrado")});
    chkFontBold = new QCheckBox(QStringLiteral("Negrilla"), this);
    chkFontBold->setObjectName(QStringLiteral("chkFontBold"));
    chkFontItalic = new QCheckBox(QStringLiteral("Cursiva"), this);
    chkFontItalic->setObjectName(QStringLiteral("chkFontItalic"));
    chkFontUnderline = new QCheckBox(QStringLiteral("Subrayado"), this);
    chkFontUnderline->setObjectName(QStringLiteral("chkFontUnderline"));
    btnOk = new QPushButton(QStringLiteral("Aceptar"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* form = new QGridLayout;
    form->addWidget(lblText, 0, 0);
    form->addWidget(memText, 1, 0, 1, 4);
    form->addWidget(new QLabel(QStringLiteral("Fuente :"), this), 2, 0);
    form->addWidget(cboFontName, 2, 1);
    form->addWidget(chkPrinterFonts, 2, 2);
    form->addWidget(new QLabel(QStringLiteral("Tamaño :"), this), 3, 0);
    form->addWidget(cboFontSize, 3, 1);
    form->addWidget(new QLabel(QStringLiteral("Alineación :"), this), 4, 0);
    form->addWidget(cboTextAlignment, 4, 1);
    form->addWidget(chkFontBold, 5, 0);
    form->addWidget(chkFontItalic, 5, 1);
    form->addWidget(chkFontUnderline, 5, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    form->addLayout(buttons, 6, 0, 1, 4);
    auto* top = new QHBoxLayout(this);
    top->addLayout(form, 1);
    top->addWidget(panFields);

    connect(btnOk, &QPushButton::clicked, this, &TfrmUserFormGetItem::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmUserFormGetItem::btnCancelClick);
    connect(lboxTableFields, &QListWidget::itemDoubleClicked, this, &TfrmUserFormGetItem::lboxTableFieldsDblClick);
    // clicked fires only on user action, so the setChecked(false) call in prepare does not run
    // chkExpressionClick or change the text.
    connect(chkExpression, &QCheckBox::clicked, this, &TfrmUserFormGetItem::chkExpressionClick);
    // toggled fires in both directions, and either way the list is rebuilt from the same families.
    connect(chkPrinterFonts, &QCheckBox::toggled, this, &TfrmUserFormGetItem::chkPrinterFontsClick);
    connect(cboFontName, &QComboBox::currentIndexChanged, this, &TfrmUserFormGetItem::fontChanged);
    connect(cboFontSize, &QComboBox::currentIndexChanged, this, &TfrmUserFormGetItem::fontChanged);
    connect(cboTextAlignment, &QComboBox::currentIndexChanged, this, &TfrmUserFormGetItem::fontChanged);
    for (QCheckBox* c : {chkFontBold, chkFontItalic, chkFontUnderline})
        connect(c, &QCheckBox::toggled, this, &TfrmUserFormGetItem::fontChanged);
    fillFontList();
}

void TfrmUserFormGetItem::fillFontList()
{
    // Screen and printer share one font system here: both lists hold the same families.
    const QSignalBlocker block(cboFontName);
    cboFontName->clear();
    // This still fires fontChanged; with the size text empty, fontSize() is 0, which the
    // std::max(1, …) in fontChanged catches.
    cboFontSize->setCurrentIndex(-1);
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    cboFontName->addItem(kBarCode);
    cboFontName->addItems(families);
    // When the default family is not in the list, findText gives -1 and std::max picks index 0,
    // the bar-code entry.
    cboFontName->setCurrentIndex(std::max(0, int(cboFontName->findText(defaultFamily()))));
    cboFontSize->setCurrentIndex(cboFontSize->findText(QStringLiteral("10")));
    // Needed because name changes were blocked, so otherwise the preview would keep the old font.
    fontChanged();
}

void TfrmUserFormGetItem::chkPrinterFontsClick() { fillFontList(); }

void TfrmUserFormGetItem::fontChanged()
{
    const QString name = cboFontName->currentText();
    // The bar-code entry is shown with a fixed family name; every other entry uses the family as
    // listed.
    QFont font(name == kBarCode ? QStringLiteral("C39HrP48DhTt") : name);
    font.setPointSize(std::max(1, fontSize()));
    font.setBold(bold());
    font.setItalic(italic());
    font.setUnderline(underline());
    memText->setFont(font);
    QTextOption option = memText->document()->defaultTextOption();
    const int a = alignment();
    // Index 1 is right, 2 is centred and anything else is left, matching the order of the
    // alignment combo's entries.
    option.setAlignment(a == 1 ? Qt::AlignRight : a == 2 ? Qt::AlignHCenter : Qt::AlignLeft);
    memText->document()->setDefaultTextOption(option);
}

void TfrmUserFormGetItem::refillFields(TDataSet* dataSet)
{
    QStringList labels;
    // A null or inactive data set gives an empty list, which clears the field list.
    if (dataSet && dataSet->Active())
        for (int i = 0; i < dataSet->FieldCount(); ++i)
            if (const TField* f = dataSet->Fields(i)) labels << f->DisplayLabel();
    // Skips the rebuild when the labels are unchanged; the count check still forces a rebuild if
    // the widget's contents drifted. The widget sorts its entries, so they show alphabetically,
    // not in field order.
    if (labels == m_fieldLabels && lboxTableFields->count() == labels.size()) return;
    m_fieldLabels = labels;
    lboxTableFields->clear();
    lboxTableFields->addItems(labels);
}

void TfrmUserFormGetItem::prepare(int kind, TDataSet* dataSet)
{
    refillFields(dataSet);
    chkExpression->setChecked(false);
    m_accepted = false;
    // Kind 1 is a field item; any other kind is edited as free text.
    const bool field = kind == 1;
    setWindowTitle(field ? QStringLiteral("Seleccione el campo a desplegar")
                         : QStringLiteral("Escriba el texto a desplegar"));
    panFields->setVisible(field);
    panFields->setEnabled(field);
    chkExpression->setEnabled(field);
    // In field mode the text is read-only, so a label enters only by double-click until Formula is
    // ticked.
    memText->setReadOnly(field);
    // Called after the field panel is shown or hidden, so the window takes the size of the new
    // layout.
    adjustSize();
    fontChanged();
    if (field) {
        memText->clear();
        lboxTableFields->setFocus();
    } else {
        // The previous text stays selected, so typing replaces it while it can still be reused.
        memText->selectAll();
        memText->setFocus();
    }
}

bool TfrmUserFormGetItem::EditItem(int kind, TDataSet* dataSet)
{
    // Kind 3 is an image item: no editor window opens, and the file dialog's answer becomes the
    // item's text.
    if (kind == 3) {
        refillFields(dataSet);
        FileDialogRequest request;
        request.filter = QStringLiteral("Gráficos|*.bmp;*.wmf;*.jpg;*.jpeg;*.png|Mapa de Bits|*.bmp|"
                                        "Imagen JPEG|*.jpg;*.jpeg|Imagen PNG|*.png|Todos los archivos|*.*");
        request.defaultSuffix = QStringLiteral("bmp");
        // A dialog that returns true with an empty name still counts as cancelled.
        m_accepted = dialogs().openFile(parentWidget(), request) && !request.fileName.isEmpty();
        m_text = m_accepted ? request.fileName : QString();
        return m_accepted;
    }
    prepare(kind, dataSet);
    // m_accepted is set only by the buttons; closing the window any other way leaves the false set
    // in prepare.
    exec();
    return m_accepted;
}

void TfrmUserFormGetItem::lboxTableFieldsDblClick(QListWidgetItem* item)
{
    if (!item) return;
    if (chkExpression->isChecked()) {
        // In formula mode labels are inserted at the caret, so a user can build "=Precio*Cantidad"
        // by double-clicking and typing.
        memText->insertPlainText(item->text());  // the caret ends after the label
    } else {
        // Outside formula mode each double-click replaces the text, so an item holds exactly one
        // field label.
        memText->setPlainText(item->text());
        memText->moveCursor(QTextCursor::End);
    }
}

void TfrmUserFormGetItem::chkExpressionClick(bool checked)
{
    if (checked) {
        memText->setReadOnly(false);
        // The current label is kept behind "=", so "Precio" becomes "=Precio".
        memText->setPlainText(QLatin1Char('=') + memText->toPlainText());
        memText->moveCursor(QTextCursor::End);
        memText->setFocus();
    } else {
        memText->setReadOnly(true);
        // Unchecking discards the formula, and the item goes back to waiting for a double-clicked
        // field.
        memText->clear();
    }
}

void TfrmUserFormGetItem::btnOkClick()
{
    QString text = memText->toPlainText().trimmed();
    // Puts back an "=" the user deleted, so a ticked formula is still stored as one.
    if (chkExpression->isChecked() && !text.isEmpty() && !text.startsWith(QLatin1Char('='))) text.prepend(QLatin1Char('='));
    m_text = text;
    // An empty text closes the window as rejected, so the caller adds no item.
    m_accepted = !text.isEmpty();
    if (m_accepted) accept();
    else reject();
}

void TfrmUserFormGetItem::btnCancelClick()
{
    m_accepted = false;
    reject();
}

QString TfrmUserFormGetItem::fontName() const { return cboFontName->currentText(); }
// Returns 0 when no size is selected, because empty text converts to 0.
int TfrmUserFormGetItem::fontSize() const { return cboFontSize->currentText().toInt(); }
bool TfrmUserFormGetItem::bold() const { return chkFontBold->isChecked(); }
bool TfrmUserFormGetItem::italic() const { return chkFontItalic->isChecked(); }
bool TfrmUserFormGetItem::underline() const { return chkFontUnderline->isChecked(); }
// Returns 0 (left) when nothing is selected.
int TfrmUserFormGetItem::alignment() const { return std::max(0, cboTextAlignment->currentIndex()); }

} // namespace qb
