// The report preview window: pages appear while a run makes them (the window drives the
// run's slices between events and cancels it when closed early), with zoom, page navigation,
// find over the page texts, printing and exports (both wait for the last page), and saving
// and opening prepared pages. It reads pages from a live spool, one at a time.
#pragma once

#include "printing/PageExport.h"

#include <QDialog>
#include <QImage>
#include <memory>

class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QScrollArea;
class QTimer;

namespace qb {

class LiveSpool;
class PageProducer;
class PreviewPageView;

class TfrmReportPreview : public QDialog {
    Q_OBJECT
public:
    enum class Zoom { WholePage, PageWidth, Percent };
    enum class RunState { None, Running, Finished, Failed, Cancelled };

    TfrmReportPreview(QPrinter& printer, QWidget* parent = nullptr);
    ~TfrmReportPreview() override;

    // Starts `producer` on the window's spool (geometry from the printer's layout); its
    // slices then run between events while the window is open. False, after a message, when
    // the run cannot start.
    bool startRun(std::unique_ptr<PageProducer> producer);
    // Runs the remaining slices now; true when the run has ended with every page.
    bool waitForLastPage();
    RunState runState() const { return m_runState; }

    int currentPage() const { return m_page; }   // 0-based
    int pageCount() const;
    void showPage(int index);
    void setZoom(Zoom zoom, int percent = 100);
    Zoom zoom() const { return m_zoom; }
    qreal pixelsPerInch() const { return m_ppi; }
    QImage pageImage() const;                     // the page as shown

    // Shows the next page, after the current one and going round, whose texts hold `text`
    // (case ignored); false with a message when none does.
    bool find(const QString& text);
    // Commands; each answers true when done and says why through the seam otherwise.
    bool printJob();
    bool exportPages(ExportFormat format, const QString& fileName);
    bool savePages(const QString& fileName);
    bool loadPages(const QString& fileName);
    // The same, asking for the file through the seam.
    void btnExportClick();
    void btnSaveClick();
    void btnOpenClick();

    QPushButton *btnWholePage = nullptr, *btnPageWidth = nullptr, *btnActualSize = nullptr, *btnZoomIn = nullptr,
                *btnZoomOut = nullptr, *btnFirst = nullptr, *btnPrior = nullptr, *btnNext = nullptr,
                *btnLast = nullptr, *btnFind = nullptr, *btnOpen = nullptr, *btnSave = nullptr,
                *btnExport = nullptr, *btnPrint = nullptr, *btnClose = nullptr;
    QLineEdit* edtFind = nullptr;
    QLabel* lblPage = nullptr;

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runSlice();
    void stopRun(RunState state);
    void cancelRun();
    void pageAdded(int count);
    void updateLabel();
    void updateView();
    void setSpool(std::unique_ptr<LiveSpool> spool);

    QPrinter& m_printer;
    std::unique_ptr<LiveSpool> m_spool;
    std::unique_ptr<PageProducer> m_producer;
    RunState m_runState = RunState::None;
    QTimer* m_timer = nullptr;
    QScrollArea* m_scroll = nullptr;
    PreviewPageView* m_view = nullptr;
    int m_page = 0;
    bool m_shown = false;     // a page is on view
    QSize m_fittedTo;
    Zoom m_zoom = Zoom::WholePage;
    int m_percent = 100;
    qreal m_ppi = 96;
};

} // namespace qb
