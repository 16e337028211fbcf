// The print preview window: shows a spooled job one page at a time (read from the spool
// when shown), at whole page, page width or 100 %, with page navigation, "Página n de m"
// and printing of the whole job on the printer chosen through the dialog seam.
#pragma once

#include <QDialog>
#include <QImage>
#include <memory>

class QLabel;
class QPrinter;
class QPushButton;
class QScrollArea;

namespace qb {

class Spool;
class PreviewPageView;

class TfrmPrintPreview : public QDialog {
    Q_OBJECT
public:
    enum class Zoom { WholePage, PageWidth, Actual };

    TfrmPrintPreview(std::shared_ptr<Spool> spool, QPrinter& printer, QWidget* parent = nullptr);
    ~TfrmPrintPreview() override;

    int currentPage() const { return m_page; }   // 0-based
    int pageCount() const;
    void showPage(int index);
    void setZoom(Zoom zoom);
    Zoom zoom() const { return m_zoom; }
    // The page as the view paints it, `pixelsPerInch` on paper (what the view shows at that scale).
    QImage renderPage(int index, qreal pixelsPerInch) const;
    // Prints the job: printer dialog through the seam, then every page. True when printed.
    bool printJob();

    QPushButton *btnWholePage = nullptr, *btnPageWidth = nullptr, *btnActualSize = nullptr,
                *btnFirst = nullptr, *btnPrior = nullptr, *btnNext = nullptr, *btnLast = nullptr,
                *btnPrint = nullptr, *btnClose = nullptr;
    QLabel* lblPage = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateView();

    std::shared_ptr<Spool> m_spool;
    QPrinter& m_printer;
    QScrollArea* m_scroll = nullptr;
    PreviewPageView* m_view = nullptr;
    int m_page = 0;
    QSize m_fittedTo;
    Zoom m_zoom = Zoom::WholePage;
};

} // namespace qb
