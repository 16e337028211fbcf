// Making sure a printer has somewhere to print: with no printer queue at all (Qt then gives
// an empty printer name and PDF output without a file), the user is asked for a PDF file
// through the dialog seam. The file chosen holds for one job only.
#pragma once

#include <QString>

class QPrinter;
class QWidget;

namespace qb {

class PrintDestination {
public:
    // True when the printer can print: a queue, a PDF file set up before, or a PDF file the
    // user chose now. False when the user cancelled the file dialog.
    PrintDestination(QPrinter& printer, QWidget* parent);
    // Forgets a file asked for here, so the next job asks again.
    ~PrintDestination();

    bool ready() const { return m_ready; }

private:
    QPrinter& m_printer;
    bool m_ready = false;
    bool m_asked = false;
};

} // namespace qb
