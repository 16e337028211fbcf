// The preview window: tool row, page view in a scroll area, page reading from the spool.
#include "printing/TfrmPrintPreview.h"
#include "ui/DialogService.h"
#include "printing/PreviewPageView.h"
#include "printing/PrintDestination.h"
#include "printing/PrintError.h"
#include "printing/PrinterSink.h"
#include "printing/Spool.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace qb {

TfrmPrintPreview::TfrmPrintPreview(std::shared_ptr<Spool> spool, QPrinter& printer, QWidget* parent)
    : QDialog(parent), m_spool(std::move(spool)), m_printer(printer)
{
    setObjectName(QStringLiteral("frmPrintPreview"));
    setWindowTitle(QStringLiteral("Vista previa"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto make = [this](const QString& text, const QString& name, const QString& hint) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setAutoDefault(false);
        return b;
    };
    btnWholePage = make(QStringLiteral("Página completa"), QStringLiteral("btnWholePage"), QStringLiteral("Ver la página completa"));
    btnPageWidth = make(QStringLiteral("Ancho de página"), QStringLiteral("btnPageWidth"), QStringLiteral("Ajustar al ancho de la página"));
    btnActualSize = make(QStringLiteral("100 %"), QStringLiteral("btnActualSize"), QStringLiteral("Tamaño real"));
    btnFirst = make(QStringLiteral("|<"), QStringLiteral("btnFirst"), QStringLiteral("Primera página"));
    btnPrior = make(QStringLiteral("<"), QStringLiteral("btnPrior"), QStringLiteral("Página anterior"));
    btnNext = make(QStringLiteral(">"), QStringLiteral("btnNext"), QStringLiteral("Página siguiente"));
    btnLast = make(QStringLiteral(">|"), QStringLiteral("btnLast"), QStringLiteral("Última página"));
    btnPrint = make(QStringLiteral("&Imprimir"), QStringLiteral("btnPrint"), QStringLiteral("Imprimir el listado"));
    btnClose = make(QStringLiteral("&Cerrar"), QStringLiteral("btnClose"), QStringLiteral("Cerrar la vista previa"));
    for (QPushButton* b : {btnFirst, btnPrior, btnNext, btnLast}) b->setFixedWidth(34);
    lblPage = new QLabel(this);
    lblPage->setObjectName(QStringLiteral("lblPage"));
    lblPage->setMinimumWidth(130);
    lblPage->setAlignment(Qt::AlignCenter);

    auto* tools = new QHBoxLayout;
    for (QPushButton* b : {btnWholePage, btnPageWidth, btnActualSize}) tools->addWidget(b);
    tools->addSpacing(16);
    tools->addWidget(btnFirst);
    tools->addWidget(btnPrior);
    tools->addWidget(lblPage);
    tools->addWidget(btnNext);
    tools->addWidget(btnLast);
    tools->addStretch();
    tools->addWidget(btnPrint);
    tools->addWidget(btnClose);

    m_view = new PreviewPageView;
    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_view);
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(m_scroll, 1);

    connect(btnWholePage, &QPushButton::clicked, this, [this] { setZoom(Zoom::WholePage); });
    connect(btnPageWidth, &QPushButton::clicked, this, [this] { setZoom(Zoom::PageWidth); });
    connect(btnActualSize, &QPushButton::clicked, this, [this] { setZoom(Zoom::Actual); });
    connect(btnFirst, &QPushButton::clicked, this, [this] { showPage(0); });
    // Out-of-range indexes are clamped by showPage, so Prior on the first page asks for -1 and
    // stays on page 0.
    connect(btnPrior, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(btnNext, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    // With no pages this asks for -1, and showPage returns before clamping because pageCount() is
    // 0.
    connect(btnLast, &QPushButton::clicked, this, [this] { showPage(pageCount() - 1); });
    // The window closes as accepted only when printJob reports success; a cancelled printer dialog
    // or a print error leaves the preview open.
    connect(btnPrint, &QPushButton::clicked, this, [this] { if (printJob()) accept(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // Without a primary screen a 1024 x 768 area is assumed; the window takes at most 900 x 1000
    // and leaves 40 px free, e.g. an available 1366 x 728 gives 900 x 688.
    const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1024, 768);
    resize(qMin(900, screen.width() - 40), qMin(1000, screen.height() - 40));
    // The viewport has no final size yet, so this first fit is provisional; the viewport's resize
    // event later refits it through eventFilter.
    showPage(0);
}

TfrmPrintPreview::~TfrmPrintPreview() = default;

int TfrmPrintPreview::pageCount() const { return m_spool ? m_spool->pageCount() : 0; }

void TfrmPrintPreview::showPage(int index)
{
    // With an empty spool only the label changes; m_page stays as it is and no page is drawn.
    if (pageCount() == 0) {
        lblPage->setText(QStringLiteral("Página 0 de 0"));
        return;
    }
    // Clamped to the existing pages, e.g. with 5 pages an index of 7 shows index 4, which reads as
    // "Página 5 de 5".
    m_page = qBound(0, index, pageCount() - 1);
    updateView();
}

void TfrmPrintPreview::setZoom(Zoom zoom)
{
    m_zoom = zoom;
    updateView();
}

bool TfrmPrintPreview::eventFilter(QObject* watched, QEvent* event)
{
    // The fitting zooms follow the page area's size, known only once it is laid out.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_zoom != Zoom::Actual &&
        m_scroll->viewport()->size() != m_fittedTo)
        updateView();
    // The viewport's resize is never swallowed here; the filter only reacts to it and passes the
    // event on.
    return QDialog::eventFilter(watched, event);
}

void TfrmPrintPreview::updateView()
{
    lblPage->setText(QStringLiteral("Página %1 de %2").arg(m_page + 1).arg(pageCount()));
    btnFirst->setEnabled(m_page > 0);
    btnPrior->setEnabled(m_page > 0);
    // Next and Last are enabled only while a later page exists, e.g. on index 4 of 5 pages both
    // are disabled.
    btnNext->setEnabled(m_page + 1 < pageCount());
    btnLast->setEnabled(m_page + 1 < pageCount());
    if (pageCount() == 0) return;
    const PageSetup& setup = m_spool->setup();
    // Paper size is kept in PageSetup units; dividing by UnitsPerInch gives inches, so ppi below
    // is pixels per paper inch.
    const qreal inchesWide = qreal(setup.paper.width()) / PageSetup::UnitsPerInch;
    const qreal inchesHigh = qreal(setup.paper.height()) / PageSetup::UnitsPerInch;
    // The size fitted to is remembered so eventFilter skips resize events that leave the viewport
    // as it was.
    m_fittedTo = m_scroll->viewport()->size();
    // Room is the viewport less 32 px in each direction; e.g. an 800 x 600 viewport and a paper
    // 8.5 x 11 inches give min(768/8.5, 568/11) ≈ 51.6 ppi for the whole page.
    const QSize room = m_scroll->viewport()->size() - QSize(2 * 12 + 8, 2 * 12 + 8);
    // At 100 % one paper inch takes the screen's logical inch, which is also the starting value
    // the fitting zooms replace.
    qreal ppi = logicalDpiX();
    if (m_zoom == Zoom::WholePage) ppi = qMin(room.width() / inchesWide, room.height() / inchesHigh);
    else if (m_zoom == Zoom::PageWidth)
        ppi = (room.width() - (m_scroll->verticalScrollBar()->isVisible() ? 0 : m_scroll->verticalScrollBar()->sizeHint().width())) / inchesWide;
    // A viewport smaller than the 32 px margin gives a negative room; the 10 ppi floor keeps the
    // page drawable.
    ppi = qMax<qreal>(ppi, 10);
    try {
        // Reading the page from the spool can throw PrintError; it is reported in a message box
        // rather than leaving the constructor or slot.
        m_view->setPage(m_spool->page(m_page), setup, ppi);
    } catch (const PrintError& e) {
        dialogs().showError(this, e.message());
    }
}

QImage TfrmPrintPreview::renderPage(int index, qreal pixelsPerInch) const
{
    // Draws through the static paperImage, so the result does not depend on the page or zoom the
    // view shows now.
    return PreviewPageView::paperImage(m_spool->page(index), m_spool->setup(), pixelsPerInch);
}

bool TfrmPrintPreview::printJob()
{
    // Nothing is printed without a spool or when the printer dialog is cancelled.
    if (!m_spool || !dialogs().printerSetup(this, m_printer)) return false;
    PrintDestination destination(m_printer, this);
    if (!destination.ready()) return false;
    // The wait cursor is restored after the try block, so it is also restored when printing
    // throws, and the error is shown with the normal cursor back.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    try {
        printSpool(*m_spool, m_printer);
    } catch (const PrintError& e) {
        error = e.message();
    }
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty()) {
        dialogs().showError(this, error);
        return false;
    }
    return true;
}

} // namespace qb
