// The sink that prints: each finished page is painted on the QPrinter (a CUPS queue, or a
// PDF file when the printer's output file is set) and dropped. A PDF is written to a
// temporary file beside the chosen one and renamed over it only when the job ends well, so
// a failed or cancelled job leaves the user's file as it was.
#pragma once

#include "printing/PageSink.h"

#include <QPainter>
#include <QString>
#include <memory>

class QPrinter;

namespace qb {

class PageSource;

class PrinterSink : public PageSink {
public:
    explicit PrinterSink(QPrinter& printer);
    ~PrinterSink() override;

    PageSetup pageSetup(bool landscape) const override;
    void beginDocument(const PageSetup& setup) override;
    void addPage(Page&& page) override;
    void endDocument() override;
    void abortDocument() override;

    int pagesPrinted() const { return m_pages; }

private:
    void finish();

    QPrinter& m_printer;
    std::unique_ptr<QPainter> m_painter;
    QString m_finalFile;   // the user's PDF file while a PDF job runs
    QString m_tempFile;
    int m_pages = 0;
    qreal m_dpi = 300;
};

// Prints every page of a spool on `printer` (the preview's print command). PrintError when
// the printer or file fails; the job is then aborted.
void printSpool(const PageSource& spool, QPrinter& printer);

} // namespace qb
