// The printing options window. Number boxes take up to six digits; a count below 1 is
// refused when "&Imprimir" is pressed (0 copies would never move through the records).
#include "userforms/TfrmUserFormPrint.h"
#include "ui/DialogService.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace qb {

namespace {

// Builds one number box holding at most six characters. The validator accepts only digits and
// spaces and also lets the box be empty, so the text read back is not always a number; options()
// passes fallbacks of 0 for margins and 1 for counts.
QLineEdit* numberBox(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(6);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[ 0-9]{0,6}")), edit));
    // The width fits seven zeros, one more than the six allowed, plus 12 pixels for the frame.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    return edit;
}

} // namespace

TfrmUserFormPrint::TfrmUserFormPrint(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUserFormPrint"));
    setWindowTitle(QStringLiteral("Opciones de Impresión"));
    auto* layout = new QVBoxLayout(this);
    // With SetFixedSize the window always takes its layout's size hint, so hiding panCounts
    // shrinks the window rather than leaving a gap.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* margins = new QFormLayout;
    medLeftMargin = numberBox(this, QStringLiteral("medLeftMargin"));
    medTopMargin = numberBox(this, QStringLiteral("medTopMargin"));
    margins->addRow(QStringLiteral("Margen Izquierdo (mm)"), medLeftMargin);
    margins->addRow(QStringLiteral("Margen Superior (mm)"), medTopMargin);
    layout->addLayout(margins);

    chkBorderLines = new QCheckBox(QStringLiteral("Incluir lineas de Corte"), this);
    chkBorderLines->setObjectName(QStringLiteral("chkBorderLines"));
    chkTestPrint = new QCheckBox(QStringLiteral("Imprimir Solo Formato de Prueba"), this);
    chkTestPrint->setObjectName(QStringLiteral("chkTestPrint"));
    layout->addWidget(chkBorderLines);
    layout->addWidget(chkTestPrint);

    auto* buttons = new QHBoxLayout;
    btnPrint = new QPushButton(QStringLiteral("&Imprimir"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrint->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch();
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    // Below the buttons, so hiding it shortens the window to end above it.
    panCounts = new QWidget(this);
    panCounts->setObjectName(QStringLiteral("panCounts"));
    auto* counts = new QFormLayout(panCounts);
    counts->setContentsMargins(0, 0, 0, 0);
    // The count boxes and their form labels are children of panCounts, so disabling or hiding the
    // panel covers both rows at once.
    medWidthCount = numberBox(panCounts, QStringLiteral("medWidthCount"));
    medHeightCount = numberBox(panCounts, QStringLiteral("medHeightCount"));
    counts->addRow(QStringLiteral("Número de formatos a lo ancho de la pagina"), medWidthCount);
    counts->addRow(QStringLiteral("Número de formatos a lo alto de la pagina"), medHeightCount);
    layout->addWidget(panCounts);

    // toggled also fires when setOptions changes the box from code, so the panel follows the
    // checkbox either way.
    connect(chkTestPrint, &QCheckBox::toggled, this, &TfrmUserFormPrint::chkTestPrintClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmUserFormPrint::btnPrintClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Every control must exist before this call, since setOptions writes into each one and then
    // sets the panel's visibility.
    setOptions(FormPrintOptions());
}

bool TfrmUserFormPrint::Execute()
{
    // Brings the counts panel into line with the test checkbox before the modal loop starts.
    showCountsPanel();
    return exec() == QDialog::Accepted;
}

FormPrintOptions TfrmUserFormPrint::options() const
{
    FormPrintOptions o;
    // An unreadable margin counts as 0 and an unreadable count as 1, so an empty width box reads
    // as one copy across.
    o.leftMargin = formPrintNumber(medLeftMargin->text(), 0);
    o.topMargin = formPrintNumber(medTopMargin->text(), 0);
    o.cutLines = chkBorderLines->isChecked();
    o.testOnly = chkTestPrint->isChecked();
    o.across = formPrintNumber(medWidthCount->text(), 1);
    o.down = formPrintNumber(medHeightCount->text(), 1);
    return o;
}

void TfrmUserFormPrint::setOptions(const FormPrintOptions& o)
{
    medLeftMargin->setText(QString::number(o.leftMargin));
    medTopMargin->setText(QString::number(o.topMargin));
    chkBorderLines->setChecked(o.cutLines);
    chkTestPrint->setChecked(o.testOnly);
    medWidthCount->setText(QString::number(o.across));
    medHeightCount->setText(QString::number(o.down));
    showCountsPanel();
}

void TfrmUserFormPrint::chkTestPrintClick()
{
    showCountsPanel();
}

void TfrmUserFormPrint::showCountsPanel()
{
    // A test print needs no layout of copies, so the counts are hidden and disabled together.
    const bool full = !chkTestPrint->isChecked();
    panCounts->setEnabled(full);
    panCounts->setVisible(full);
}

void TfrmUserFormPrint::btnPrintClick()
{
    const FormPrintOptions o = options();
    // Counts are checked only for a full printout; a test print ignores them even if they read
    // below 1. Example: across "0" and down "2" gives the warning and keeps the window open.
    if (!o.testOnly && (o.across < 1 || o.down < 1)) {
        dialogs().showWarning(this, QStringLiteral("El número de formatos a lo ancho y a lo alto debe ser mayor que 0."));
        (o.across < 1 ? medWidthCount : medHeightCount)->setFocus();
        return;
    }
    // Only a printout that passes the check accepts the window, so Execute returns true only for a
    // test print or counts of at least 1.
    accept();
}

} // namespace qb
