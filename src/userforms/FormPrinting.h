// Printing user forms on a QPrinter: one test copy at the margins, or one copy per record of
// the data set, placed row by row across and down each sheet, each copy painted by DrawForm at
// its origin. The checks a caller makes before a job (counts, sheet fit, pictures, data) are
// separate so the dialog can ask the user and the command line can refuse.
#pragma once

#include "userforms/FormPrintOptions.h"

#include <QString>
#include <QStringList>

class QPrinter;

namespace qb {

class FormPictures;
class TDataSet;
class UserForm;

// How many copies of the form fit on the printer's printable area after the margins.
struct FormSheetFit {
    int across = 0;
    int down = 0;
    bool fits = false;  // the copies asked for (one for a test copy) all fit
};
FormSheetFit formSheetFit(const UserForm& form, const QPrinter& printer, const FormPrintOptions& options);

// What is wrong when copies do not fit ("Los formatos no caben en la hoja ..." with how
// many fit), and the question the dialog asks about it.
QString formSheetFitProblem(const FormSheetFit& fit);
QString formSheetFitQuestion(const FormSheetFit& fit);

// Why this job cannot run at all, in Spanish; empty when it can. Refuses a form without a
// page, counts below 1, and a full run over a closed or empty data set.
QString formPrintRefusal(const UserForm& form, TDataSet* dataSet, const FormPrintOptions& options);

// One line per picture item that cannot be drawn ("<file>: <reason>"), each file once.
QStringList formPictureProblems(const UserForm& form, FormPictures& pictures);

// Runs the job on `printer` (its current page, orientation and resolution). A PDF output is
// written to a temporary file beside the chosen one and renamed over it only at the end, so
// a failed job leaves no half PDF and the user's old file as it was. Throws PrintError: an
// error while a record prints names that record. The data set ends where printing stopped
// (at its end after a full run, unmoved after a test copy); its controls are disabled
// meanwhile. Returns the pages printed. Not re-entrant: a second call while one runs throws.
int printFormCopies(const UserForm& form, TDataSet* dataSet, QPrinter& printer,
                    const FormPrintOptions& options, FormPictures& pictures);

} // namespace qb
