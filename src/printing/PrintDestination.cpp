// Asking for a PDF file when no printer queue exists.
#include "printing/PrintDestination.h"
#include "ui/DialogService.h"

#include <QDir>
#include <QPrinter>

namespace qb {

PrintDestination::PrintDestination(QPrinter& printer, QWidget* parent) : m_printer(printer)
{
    // A native printer with a name is a queue. Any printer that already has an output file prints
    // to it. Neither case needs the dialog.
    const bool toQueue = printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty();
    if (toQueue || !printer.outputFileName().isEmpty()) {
        m_ready = true;
        return;
    }
    FileDialogRequest request;
    request.title = QStringLiteral("Guardar listado como PDF");
    request.directory = QDir::homePath();
    request.filter = QStringLiteral("Documento PDF|*.PDF");
    request.defaultSuffix = QStringLiteral("pdf");
    // Cancelling, or an empty name, leaves m_ready false and the printer untouched.
    if (!dialogs().saveFile(parent, request) || request.fileName.isEmpty()) return;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(request.fileName);
    // m_asked marks the file as chosen here, so only that file is cleared by the destructor; a
    // file set before stays.
    m_asked = true;
    m_ready = true;
}

PrintDestination::~PrintDestination()
{
    if (m_asked) m_printer.setOutputFileName(QString());
}

} // namespace qb
