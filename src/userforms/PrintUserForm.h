// Printing a user form from a window: the options window, then the checks with their
// questions through the dialog seam (copies off the sheet, pictures that cannot be drawn),
// a PDF file asked for when there is no printer queue, the job, and its error shown.
#pragma once

#include "userforms/FormPrintOptions.h"

#include <QString>

class QPrinter;
class QWidget;

namespace qb {

class TDataSet;
class TfrmUserFormPrint;
class UserForm;

// Shows `dialog` and prints with its options. True when a job ended well.
bool PrintUserForm(QWidget* parent, TfrmUserFormPrint& dialog, const UserForm& form, TDataSet* dataSet,
                   QPrinter& printer, const QString& formFolder);

// The same once the options are known. Refusals and errors are shown as messages; a
// question answered No or a file dialog cancelled prints nothing. Ignored while running.
bool printUserFormWith(QWidget* parent, const UserForm& form, TDataSet* dataSet, QPrinter& printer,
                       const FormPrintOptions& options, const QString& formFolder);

} // namespace qb
