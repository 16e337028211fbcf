// The form designer's files and page commands: "Nuevo formato" with its size check, loading
// and saving .duf files through the dialog seam, the unsaved-changes question and printing
// the form through the printing options window.
#include "userformsui/TfrmUserForms.h"
#include "dialogs/MultiInputBox.h"
#include "printing/ProgramPrinter.h"
#include "ui/DialogService.h"
#include "userforms/PrintUserForm.h"
#include "userformsui/FormItemsModel.h"
#include "userformsui/FormSelectionGraphic.h"

#include <QFileInfo>
#include <QUndoStack>

namespace qb {

namespace {

// The filter is written as name|pattern pairs joined by "|"; it is passed to the dialog seam for
// both opening and saving, with "duf" as the default suffix.
const QString kFilter = QStringLiteral("Forma de Usuario|*.duf|Todos los archivos|*.*");
const QString kCaption = QStringLiteral("Diseñador de Formatos");

} // namespace

// Loops until the user enters a valid size or cancels. On true, width and height hold the accepted
// millimetres. On false (cancel), they are left as the caller passed them.
bool TfrmUserForms::askFormSize(const QString& caption, int& width, int& height)
{
    int w = width, h = height;
    for (;;) {
        TdlgInputBox box(this);
        const QStringList lines = {QStringLiteral("Ancho (milimetros)|%1|215 mm. Para tamaño carta").arg(w),
                                   QStringLiteral("Alto (milimetros)|%1|279 mm. Para tamaño carta").arg(h)};
        if (!box.Execute(caption, lines, {}, nullptr, ioLabelsAbove)) return false;
        w = box.GetInput(0).trimmed().toInt();
        h = box.GetInput(1).trimmed().toInt();
        // Accepted range is width 30 to kMaxFormSize and height 15 to kMaxFormSize, in
        // millimetres. Text that is not a number reads as 0 through toInt and fails, so 20 x 100
        // fails on the width.
        if (w > 29 && h > 14 && w <= kMaxFormSize && h <= kMaxFormSize) {
            width = w;
            height = h;
            return true;
        }
        dialogs().showError(this, QStringLiteral("Tamaño Invalido ..."));
        // After a rejected entry the box opens again proposing the smallest valid size, 30 x 15,
        // instead of the rejected values.
        w = 30;
        h = 15;
    }
}

void TfrmUserForms::NewFormClick()
{
    // Asked before anything else, so a cancel leaves the current form, its file name and its
    // history untouched.
    if (!confirmDiscard()) return;
    int width = 90, height = 60;
    if (!askFormSize(QStringLiteral("Nuevo formato"), width, height)) return;
    m_form.NewForm(width, height);
    m_fileName.clear();
    // A new form has no file, so its pictures get a default FormPictures with no folder.
    m_pictures = FormPictures();
    clearForNewPage();
}

void TfrmUserForms::LoadFormClick()
{
    if (!confirmDiscard()) return;
    FileDialogRequest request;
    request.title = QStringLiteral("Cargar Formato");
    request.filter = kFilter;
    request.defaultSuffix = QStringLiteral("duf");
    // The dialog opens in the folder of the current file when there is one.
    if (!m_fileName.isEmpty()) request.directory = QFileInfo(m_fileName).absolutePath();
    if (!dialogs().openFile(this, request) || request.fileName.isEmpty()) return;
    loadFile(request.fileName);
}

bool TfrmUserForms::loadFile(const QString& path)
{
    QString error;
    // On failure the error text is shown, and the file name, pictures and undo history are not
    // touched.
    if (!m_form.LoadForm(path, &error)) {
        dialogs().showError(this, error);
        return false;
    }
    m_fileName = path;
    // Pictures of a loaded form are looked up in the folder of the form file.
    m_pictures = FormPictures(QFileInfo(path).absolutePath());
    clearForNewPage();
    return true;
}

bool TfrmUserForms::SaveFormClick()
{
    if (!m_form.hasPage()) return false;
    FileDialogRequest request;
    request.title = QStringLiteral("Grabar Formato");
    request.filter = kFilter;
    request.defaultSuffix = QStringLiteral("duf");
    // The current name is proposed; it is empty for a form never saved.
    request.fileName = m_fileName;
    if (!dialogs().saveFile(this, request) || request.fileName.isEmpty()) return false;
    return saveFile(request.fileName);
}

bool TfrmUserForms::saveFile(const QString& path)
{
    QString error;
    if (!m_form.SaveForm(path, &error)) {
        dialogs().showError(this, error);
        return false;
    }
    // Pictures are reloaded only when the folder changes, so a save under a new name in the same
    // folder keeps the loaded ones.
    if (QFileInfo(path).absolutePath() != QFileInfo(m_fileName).absolutePath())
        m_pictures = FormPictures(QFileInfo(path).absolutePath());
    m_fileName = path;
    // Marks the present undo index as saved, so confirmDiscard stops asking until the next change.
    m_undo->setClean();
    updateStates();
    return true;
}

bool TfrmUserForms::confirmDiscard()
{
    // Nothing can be lost when the undo stack stands at its clean index or when there is no page.
    if (m_undo->isClean() || !m_form.hasPage()) return true;
    switch (dialogs().messageBox(this, QMessageBox::Question, kCaption,
                                 QStringLiteral("¿Grabar los cambios del formato?"),
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
    // Yes lets the caller go on only when the save really wrote the file; a cancelled save dialog
    // or a write error stops it.
    case QMessageBox::Yes: return SaveFormClick();
    case QMessageBox::No: return true;
    // Cancel, or closing the box, stops the caller.
    default: return false;
    }
}

void TfrmUserForms::PrintFormClick()
{
    if (!m_form.hasPage()) return;
    // The form's folder is passed to printing; it is empty for a form that has no file yet.
    const QString folder = m_fileName.isEmpty() ? QString() : QFileInfo(m_fileName).absolutePath();
    PrintUserForm(this, *m_printOptions, m_form, dataSet(), programPrinter(), folder);
    redraw();
}

void TfrmUserForms::clearForNewPage()
{
    // A new or loaded form starts with an empty history whose clean index is the start, so undo
    // cannot step back into the previous form.
    m_undo->clear();
    m_undo->setClean();
    // Items are numbered from 1; 0 means nothing is selected.
    m_selected = 0;
    m_model->reload();
    rebuildPage();
    reset();
    updateStates();
}

} // namespace qb
