// The window-side letter commands: records gathered, destination chosen, errors shown.
#include "printing/LetterPrinting.h"
#include "printing/LetterJob.h"
#include "printing/LetterTemplate.h"
#include "printing/PrintDestination.h"
#include "printing/PrintError.h"
#include "printing/ProgramPrinter.h"
#include "printing/TemplateFieldText.h"
#include "util/QuillbrookError.h"
#include "db/TDataSet.h"
#include "ui/DialogService.h"

#include <QGuiApplication>
#include <QPrinter>

namespace qb {

namespace {

struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

bool runLetters(TDataSet& dataSet, const QString& templatePath, bool currentOnly, bool templateRule,
                QWidget* parent)
{
    // An inactive or empty data set counts as success: true is returned before the destination
    // dialog is shown, and nothing is printed.
    if (!dataSet.Active() || dataSet.IsEmpty()) return true;
    QPrinter& printer = programPrinter();
    PrintDestination ask(printer, parent);
    // When the destination is not ready, as after a cancelled file dialog, false is returned
    // without showing any message.
    if (!ask.ready()) return false;
    LetterDestination destination;
    // Only a native-format printer with a queue name prints to a queue; PDF output, or a printer
    // without a name, writes to the printer's output file name instead.
    if (printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty())
        destination.printer = printer.printerName();
    else
        destination.pdfFile = printer.outputFileName();
    try {
        // The guard sets the wait cursor and its destructor restores it, so the cursor comes back
        // even when loading or printing throws into a catch block.
        WaitCursor wait;
        const auto letter = LetterTemplate::load(templatePath, dataSet.FieldNames());
        QList<QStringList> records;
        if (currentOnly) {
            records.append(letterValues(dataSet, templateRule));
        } else {
            // Gathering every record moves the data set's cursor from First through to Eof, and it
            // is left there afterwards.
            for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) records.append(letterValues(dataSet, templateRule));
        }
        printLetters(*letter, records, destination);
        return true;
    } catch (const PrintError& e) {
        dialogs().showError(parent, e.message());
    } catch (const QuillbrookError& e) {
        dialogs().showError(parent, e.message());
    }
    return false;
}

} // namespace

bool PrintTemplate(TDataSet& dataSet, const QString& templatePath, bool currentOnly, QWidget* parent)
{
    return runLetters(dataSet, templatePath, currentOnly, true, parent);
}

bool MergeAllRecords(TDataSet& dataSet, const QString& templatePath, QWidget* parent)
{
    return runLetters(dataSet, templatePath, false, false, parent);
}

} // namespace qb
