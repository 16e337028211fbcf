// The printing flow of the designer. Every question comes before the job, so nothing is
// printed until the user has agreed to what will come out.
#include "userforms/PrintUserForm.h"
#include "printing/PrintDestination.h"
#include "printing/PrintError.h"
#include "ui/DialogService.h"
#include "userforms/FormPictures.h"
#include "userforms/FormPrinting.h"
#include "userforms/TfrmUserFormPrint.h"
#include "userforms/UserForm.h"

#include <QApplication>
#include <QCursor>

namespace qb {

namespace {

// Shared by both entry points, so a second print started from either one while a job runs returns
// false at once.
bool s_running = false;

bool askNo(QWidget* parent, const QString& text)
{
    // The default button is No, so Enter or Escape cancels; the result is true only on Yes.
    return dialogs().messageBox(parent, QMessageBox::Question, QStringLiteral("Confirmación"), text,
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

} // namespace

bool PrintUserForm(QWidget* parent, TfrmUserFormPrint& dialog, const UserForm& form, TDataSet* dataSet,
                   QPrinter& printer, const QString& formFolder)
{
    // The flag is checked before the options window opens, so the window never appears during a
    // running job.
    if (s_running || !dialog.Execute()) return false;
    return printUserFormWith(parent, form, dataSet, printer, dialog.options(), formFolder);
}

bool printUserFormWith(QWidget* parent, const UserForm& form, TDataSet* dataSet, QPrinter& printer,
                       const FormPrintOptions& options, const QString& formFolder)
{
    if (s_running) return false;
    s_running = true;
    // The destructor clears the flag on every return and on any exception leaving this function.
    struct Reset { ~Reset() { s_running = false; } } reset;

    // Refusals come first, so the user is never asked questions about a job that cannot run.
    if (const QString refusal = formPrintRefusal(form, dataSet, options); !refusal.isEmpty()) {
        dialogs().showWarning(parent, refusal);
        return false;
    }
    const FormSheetFit fit = formSheetFit(form, printer, options);
    // A sheet that does not fit only asks the user; answering Yes prints anyway.
    if (!fit.fits && !askNo(parent, formSheetFitQuestion(fit))) return false;
    // The same pictures object that was checked is the one handed to the job.
    FormPictures pictures(formFolder);
    if (const QStringList problems = formPictureProblems(form, pictures); !problems.isEmpty()) {
        const QString text = QStringLiteral("No se pueden dibujar estas imágenes del formato:\n%1\n\n"
                                            "¿Imprimir con un recuadro en su lugar?").arg(problems.join(QLatin1Char('\n')));
        if (!askNo(parent, text)) return false;
    }
    PrintDestination destination(printer, parent);
    if (!destination.ready()) return false;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The page count returned is not used; success is simply reaching the end without a
        // PrintError.
        printFormCopies(form, dataSet, printer, options, pictures);
    } catch (const PrintError& e) {
        // The wait cursor is restored before the error message, so the message box does not show a
        // busy cursor.
        QApplication::restoreOverrideCursor();
        dialogs().showError(parent, e.message());
        return false;
    }
    QApplication::restoreOverrideCursor();
    return true;
}

} // namespace qb
