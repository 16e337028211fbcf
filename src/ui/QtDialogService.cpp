// Qt implementation of the dialog service. Standard buttons read in the language of the
// installed Qt translation (Spanish, loaded at start-up).
#include "ui/QtDialogService.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QPrinter>

namespace qb {

// Shows a modal box and returns the button that was pressed; with standard buttons exec() returns
// that button's value, so the int converts straight back.
QMessageBox::StandardButton QtDialogService::messageBox(QWidget* parent, QMessageBox::Icon icon,
    const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    const int answer = box.exec();
    return QMessageBox::StandardButton(answer);
}

// The editor starts with `value`, and `value` is overwritten only on accept, so a cancel leaves
// the caller's text unchanged.
bool QtDialogService::inputQuery(QWidget* parent, const QString& title, const QString& prompt, QString& value)
{
    QInputDialog dlg(parent);
    dlg.setWindowTitle(title);
    dlg.setLabelText(prompt);
    dlg.setTextValue(value);
    dlg.setInputMode(QInputDialog::TextInput);
    if (dlg.exec() != QDialog::Accepted) return false;
    value = dlg.textValue();
    return true;
}

// Like inputQuery but with masked echo, and the editor is not seeded from `value`; a cancel leaves
// `value` as the caller passed it.
bool QtDialogService::passwordQuery(QWidget* parent, const QString& title, const QString& prompt, QString& value)
{
    QInputDialog dlg(parent);
    dlg.setWindowTitle(title);
    dlg.setLabelText(prompt);
    dlg.setInputMode(QInputDialog::TextInput);
    dlg.setTextEchoMode(QLineEdit::Password);
    if (dlg.exec() != QDialog::Accepted) return false;
    value = dlg.textValue();
    return true;
}

// The shared body of openFile and saveFile. request.filterIndex is 1-based. With filters {"Text
// (*.txt)", "All (*)"}, index 2 preselects "All (*)", and afterwards the chosen filter is written
// back as its position plus one. An index of 0, or one past the list, leaves Qt's default filter.
bool QtDialogService::runFileDialog(QWidget* parent, FileDialogRequest& request, bool save)
{
    QFileDialog dlg(parent, request.title, request.directory);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Open dialogs with promptCreate also accept names that do not exist yet, so the question
    // below can offer to create them; other open dialogs take only existing files.
    dlg.setFileMode(save || request.promptCreate ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setOption(QFileDialog::ReadOnly, false);
    const QStringList filters = qtNameFilters(request.filter);
    dlg.setNameFilters(filters);
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dlg.selectNameFilter(filters[request.filterIndex - 1]);
    if (!request.defaultSuffix.isEmpty()) dlg.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty()) dlg.selectFile(request.fileName);
    // The request changes only on success: a cancelled dialog or an empty selection leaves
    // fileName and filterIndex as the caller gave them.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    const QString chosen = dlg.selectedFiles().constFirst();
    // For open dialogs only, a missing file is confirmed through this service's own messageBox,
    // defaulting to Yes; any other answer abandons the dialog without touching the request.
    if (!save && request.promptCreate && !QFileInfo::exists(chosen)) {
        const auto answer = messageBox(parent, QMessageBox::Question, request.title,
            QStringLiteral("%1\nEl archivo no existe. ¿Crearlo?").arg(chosen),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer != QMessageBox::Yes) return false;
    }
    request.fileName = chosen;
    // indexOf gives -1 when the selected filter text is not in our list, and then the caller's
    // filterIndex stays.
    const int index = filters.indexOf(dlg.selectedNameFilter());
    if (index >= 0) request.filterIndex = index + 1;
    return true;
}

bool QtDialogService::openFile(QWidget* parent, FileDialogRequest& request)
{
    return runFileDialog(parent, request, false);
}

bool QtDialogService::saveFile(QWidget* parent, FileDialogRequest& request)
{
    return runFileDialog(parent, request, true);
}

bool QtDialogService::chooseColor(QWidget* parent, QColor& color)
{
    const QColor chosen = QColorDialog::getColor(color, parent);
    if (!chosen.isValid()) return false;
    color = chosen;
    return true;
}

bool QtDialogService::chooseFont(QWidget* parent, QFont& font)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent);
    if (ok) font = chosen;
    return ok;
}

bool QtDialogService::printerSetup(QWidget* parent, QPrinter& printer)
{
    // A set-up, not a print job: the accepting button says so, and nothing is printed.
    QPrintDialog dlg(&printer, parent);
    dlg.setWindowTitle(QStringLiteral("Configurar impresora"));
    // The OK label is changed by searching the dialog's children for button boxes; a box without
    // an Ok button is left as it is.
    for (QDialogButtonBox* box : dlg.findChildren<QDialogButtonBox*>())
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("Aceptar"));
    // Accepting stores the choices in `printer`; the result only says whether the user accepted.
    return dlg.exec() == QDialog::Accepted;
}

} // namespace qb
