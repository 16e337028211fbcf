// The report preview: tool row, page view, the run driven by a zero-interval timer.
#include "printing/TfrmReportPreview.h"
#include "ui/DialogService.h"
#include "printing/LiveSpool.h"
#include "printing/PageProducer.h"
#include "printing/PreparedPagesFile.h"
#include "printing/PreviewPageView.h"
#include "printing/PrintDestination.h"
#include "printing/PrintError.h"
#include "printing/PrinterSink.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace qb {

namespace {
// One filter in "description|pattern" form, shared by the open and save dialogs so both offer the
// same file type.
const QString PagesFilter = QStringLiteral("Páginas preparadas|*.qbp");
}

// The printer is held by reference and must outlive the window; an empty LiveSpool built from its
// page layout is installed so every method has a spool before any run starts.
TfrmReportPreview::TfrmReportPreview(QPrinter& printer, QWidget* parent) : QDialog(parent), m_printer(printer)
{
    setObjectName(QStringLiteral("frmReportPreview"));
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
    btnZoomOut = make(QStringLiteral("-"), QStringLiteral("btnZoomOut"), QStringLiteral("Reducir"));
    btnZoomIn = make(QStringLiteral("+"), QStringLiteral("btnZoomIn"), QStringLiteral("Ampliar"));
    btnFirst = make(QStringLiteral("|<"), QStringLiteral("btnFirst"), QStringLiteral("Primera página"));
    btnPrior = make(QStringLiteral("<"), QStringLiteral("btnPrior"), QStringLiteral("Página anterior"));
    btnNext = make(QStringLiteral(">"), QStringLiteral("btnNext"), QStringLiteral("Página siguiente"));
    btnLast = make(QStringLiteral(">|"), QStringLiteral("btnLast"), QStringLiteral("Última página"));
    btnFind = make(QStringLiteral("&Buscar"), QStringLiteral("btnFind"), QStringLiteral("Buscar el texto en las páginas siguientes"));
    btnOpen = make(QStringLiteral("&Abrir..."), QStringLiteral("btnOpen"), QStringLiteral("Abrir páginas preparadas"));
    btnSave = make(QStringLiteral("&Guardar..."), QStringLiteral("btnSave"), QStringLiteral("Guardar las páginas preparadas"));
    btnExport = make(QStringLiteral("&Exportar..."), QStringLiteral("btnExport"), QStringLiteral("Exportar a PDF, imágenes, texto, CSV o HTML"));
    btnPrint = make(QStringLiteral("&Imprimir"), QStringLiteral("btnPrint"), QStringLiteral("Imprimir el reporte"));
    btnClose = make(QStringLiteral("&Cerrar"), QStringLiteral("btnClose"), QStringLiteral("Cerrar la vista previa"));
    for (QPushButton* b : {btnFirst, btnPrior, btnNext, btnLast, btnZoomIn, btnZoomOut}) b->setFixedWidth(34);
    edtFind = new QLineEdit(this);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    edtFind->setToolTip(QStringLiteral("Texto a buscar"));
    edtFind->setMinimumWidth(120);
    edtFind->setMaximumWidth(200);
    lblPage = new QLabel(this);
    lblPage->setObjectName(QStringLiteral("lblPage"));
    lblPage->setMinimumWidth(150);
    lblPage->setAlignment(Qt::AlignCenter);

    auto* tools = new QHBoxLayout;
    for (QPushButton* b : {btnWholePage, btnPageWidth, btnActualSize, btnZoomOut, btnZoomIn}) tools->addWidget(b);
    tools->addSpacing(12);
    tools->addWidget(btnFirst);
    tools->addWidget(btnPrior);
    tools->addWidget(lblPage);
    tools->addWidget(btnNext);
    tools->addWidget(btnLast);
    tools->addSpacing(12);
    tools->addWidget(edtFind);
    tools->addWidget(btnFind);
    tools->addStretch();
    for (QPushButton* b : {btnOpen, btnSave, btnExport, btnPrint, btnClose}) tools->addWidget(b);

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

    // A zero-interval timer fires whenever the event loop is idle, so runSlice advances the
    // producer one step at a time while the window keeps painting and takes clicks.
    m_timer = new QTimer(this);
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &TfrmReportPreview::runSlice);

    connect(btnWholePage, &QPushButton::clicked, this, [this] { setZoom(Zoom::WholePage); });
    connect(btnPageWidth, &QPushButton::clicked, this, [this] { setZoom(Zoom::PageWidth); });
    connect(btnActualSize, &QPushButton::clicked, this, [this] { setZoom(Zoom::Percent, 100); });
    // The current pixels per inch is turned back into a percent of the logical DPI and scaled by
    // 1.25; e.g. a page-width fit at 120 ppi on a 96 dpi screen gives 156 %, and zoom out (0.8)
    // gives 100 %.
    connect(btnZoomIn, &QPushButton::clicked, this, [this] { setZoom(Zoom::Percent, qRound(m_ppi / logicalDpiX() * 125)); });
    connect(btnZoomOut, &QPushButton::clicked, this, [this] { setZoom(Zoom::Percent, qRound(m_ppi / logicalDpiX() * 80)); });
    connect(btnFirst, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(btnPrior, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(btnNext, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(btnLast, &QPushButton::clicked, this, [this] { showPage(pageCount() - 1); });
    connect(btnFind, &QPushButton::clicked, this, [this] { find(edtFind->text()); });
    connect(edtFind, &QLineEdit::returnPressed, this, [this] { find(edtFind->text()); });
    connect(btnOpen, &QPushButton::clicked, this, &TfrmReportPreview::btnOpenClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmReportPreview::btnSaveClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmReportPreview::btnExportClick);
    // Unlike the spool preview, printing leaves this window open.
    connect(btnPrint, &QPushButton::clicked, this, [this] { printJob(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1024, 768);
    resize(qMin(1000, screen.width() - 40), qMin(1000, screen.height() - 40));
    setSpool(std::make_unique<LiveSpool>(m_printer.pageLayout()));
}

// A run still in progress is cancelled so the producer is told to stop before the spool and timer
// are destroyed.
TfrmReportPreview::~TfrmReportPreview() { cancelRun(); }

void TfrmReportPreview::setSpool(std::unique_ptr<LiveSpool> spool)
{
    // The previous spool is destroyed here and its pageAdded connection goes with it; m_shown is
    // reset so the first page of the new spool is shown when it arrives.
    m_spool = std::move(spool);
    m_page = 0;
    m_shown = false;
    connect(m_spool.get(), &LiveSpool::pageAdded, this, &TfrmReportPreview::pageAdded);
    // A spool loaded from file already has pages and is shown at once; a fresh one only updates
    // the label.
    if (pageCount() > 0) showPage(0);
    else updateLabel();
}

int TfrmReportPreview::pageCount() const { return m_spool ? m_spool->pageCount() : 0; }

bool TfrmReportPreview::startRun(std::unique_ptr<PageProducer> producer)
{
    // Any earlier run is cancelled and the spool replaced before the new producer writes into it.
    cancelRun();
    setSpool(std::make_unique<LiveSpool>(m_printer.pageLayout()));
    m_producer = std::move(producer);
    try {
        // If start throws, the run ends as Failed before the timer starts and the error is shown;
        // the fresh, empty spool stays installed.
        m_producer->start(*m_spool);
    } catch (const PrintError& e) {
        m_producer.reset();
        m_runState = RunState::Failed;
        updateLabel();
        dialogs().showError(this, e.message());
        return false;
    }
    m_runState = RunState::Running;
    updateLabel();
    m_timer->start();
    return true;
}

void TfrmReportPreview::runSlice()
{
    // A tick after the state left Running (e.g. after a cancel) only stops the timer.
    if (m_runState != RunState::Running) {
        m_timer->stop();
        return;
    }
    try {
        // One producer step per tick; Done ends the run as Finished, and a PrintError ends it as
        // Failed with a message.
        if (m_producer->step() == PageProducer::Step::Done) stopRun(RunState::Finished);
    } catch (const PrintError& e) {
        stopRun(RunState::Failed);
        dialogs().showError(this, e.message());
    }
}

void TfrmReportPreview::stopRun(RunState state)
{
    // Timer stopped, state set and producer dropped before updateLabel, so the label loses " ..."
    // and the file buttons follow the final state.
    m_timer->stop();
    m_runState = state;
    m_producer.reset();
    updateLabel();
    // The total page count is known now: pages that show it are drawn again.
    if (state == RunState::Finished && m_shown) updateView();
}

// Does nothing unless a run is going; otherwise the producer is told to cancel before stopRun
// releases it.
void TfrmReportPreview::cancelRun()
{
    if (m_runState != RunState::Running) return;
    m_producer->cancel();
    stopRun(RunState::Cancelled);
}

// Runs the remaining steps directly in this call instead of through the timer; true for a finished
// run or when none was started, false after Failed or Cancelled.
bool TfrmReportPreview::waitForLastPage()
{
    if (m_runState == RunState::Running) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        while (m_runState == RunState::Running) runSlice();
        QApplication::restoreOverrideCursor();
    }
    return m_runState == RunState::Finished || m_runState == RunState::None;
}

// accept, reject and closing the window all end up here, so each cancels a running run.
void TfrmReportPreview::done(int result)
{
    cancelRun();
    QDialog::done(result);
}

void TfrmReportPreview::pageAdded(int count)
{
    // The first page is shown as soon as it exists; later pages only update the count and the
    // buttons.
    if (!m_shown && count > 0) showPage(0);
    else updateLabel();
}

void TfrmReportPreview::updateLabel()
{
    // With no pages the label reads "Página 0 de 0"; " ..." marks a run still producing pages.
    QString text = QStringLiteral("Página %1 de %2").arg(pageCount() ? m_page + 1 : 0).arg(pageCount());
    if (m_runState == RunState::Running) text += QStringLiteral(" ...");
    lblPage->setText(text);
    btnFirst->setEnabled(m_page > 0);
    btnPrior->setEnabled(m_page > 0);
    btnNext->setEnabled(m_page + 1 < pageCount());
    btnLast->setEnabled(m_page + 1 < pageCount());
    // Print, export and save are enabled during a run even with no pages yet, because they wait
    // for the last page first; Failed and Cancelled runs disable them.
    const bool complete = m_runState == RunState::Running || m_runState == RunState::Finished || m_runState == RunState::None;
    for (QPushButton* b : {btnPrint, btnExport, btnSave}) b->setEnabled(complete && (pageCount() > 0 || m_runState == RunState::Running));
}

void TfrmReportPreview::showPage(int index)
{
    if (pageCount() == 0) {
        updateLabel();
        return;
    }
    m_page = qBound(0, index, pageCount() - 1);
    updateView();
}

void TfrmReportPreview::setZoom(Zoom zoom, int percent)
{
    m_zoom = zoom;
    // The percent is clamped to 10..800, e.g. 8 becomes 10, and is kept even while a fitting zoom
    // ignores it.
    m_percent = qBound(10, percent, 800);
    updateView();
}

// Unlike the spool preview, no refit happens before a first page has been shown.
bool TfrmReportPreview::eventFilter(QObject* watched, QEvent* event)
{
    // The fitting zooms follow the page area's size, known only once it is laid out.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_zoom != Zoom::Percent &&
        m_scroll->viewport()->size() != m_fittedTo && m_shown)
        updateView();
    return QDialog::eventFilter(watched, event);
}

void TfrmReportPreview::updateView()
{
    updateLabel();
    if (pageCount() == 0) return;
    const PageSetup& setup = m_spool->setup();
    const qreal inchesWide = qreal(setup.paper.width()) / PageSetup::UnitsPerInch;
    const qreal inchesHigh = qreal(setup.paper.height()) / PageSetup::UnitsPerInch;
    m_fittedTo = m_scroll->viewport()->size();
    const QSize room = m_scroll->viewport()->size() - QSize(2 * 12 + 8, 2 * 12 + 8);
    // Percent zoom scales the logical DPI, e.g. 150 % at 96 dpi gives 144 ppi; the fitting zooms
    // below replace it.
    qreal ppi = logicalDpiX() * m_percent / 100.0;
    if (m_zoom == Zoom::WholePage) ppi = qMin(room.width() / inchesWide, room.height() / inchesHigh);
    else if (m_zoom == Zoom::PageWidth)
        ppi = (room.width() - (m_scroll->verticalScrollBar()->isVisible() ? 0 : m_scroll->verticalScrollBar()->sizeHint().width())) / inchesWide;
    // Stored so the zoom buttons can step from the scale actually in use.
    m_ppi = qMax<qreal>(ppi, 10);
    try {
        m_view->setPage(m_spool->page(m_page), setup, m_ppi);
        // m_shown is set only after a successful draw, so after a failed read the next pageAdded
        // tries page 0 again.
        m_shown = true;
    } catch (const PrintError& e) {
        dialogs().showError(this, e.message());
    }
}

QImage TfrmReportPreview::pageImage() const { return m_view->image(); }

// Searches forward from the page after the current one and wraps, the current page last; e.g. on
// index 3 of 5 the order is 4, 0, 1, 2, 3. A match must lie within one text item, ignoring case.
bool TfrmReportPreview::find(const QString& text)
{
    const int count = pageCount();
    // Empty text or zero pages skip the loop, which also avoids the modulo by zero, and lead to
    // the "not found" message.
    if (!text.isEmpty()) {
        try {
            for (int n = 1; n <= count; ++n) {
                const int index = (m_page + n) % count;
                for (const QString& t : m_spool->page(index).texts())
                    if (t.contains(text, Qt::CaseInsensitive)) {
                        showPage(index);
                        return true;
                    }
            }
        } catch (const PrintError& e) {
            dialogs().showError(this, e.message());
            return false;
        }
    }
    dialogs().showInfo(this, QStringLiteral("No se encontró el texto \"%1\"").arg(text));
    return false;
}

bool TfrmReportPreview::printJob()
{
    // The run is completed first so every page is printed; a failed or cancelled run or an empty
    // spool returns false before the printer dialog.
    if (!waitForLastPage() || pageCount() == 0) return false;
    if (!dialogs().printerSetup(this, m_printer)) return false;
    PrintDestination destination(m_printer, this);
    if (!destination.ready()) return false;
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

bool TfrmReportPreview::exportPages(ExportFormat format, const QString& fileName)
{
    // Same precondition as printing: all pages produced and at least one present.
    if (!waitForLastPage() || pageCount() == 0) return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    try {
        PageExport::exportPages(*m_spool, format, fileName);
    } catch (const PrintError& e) {
        error = e.message();
    }
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty()) dialogs().showError(this, error);
    return error.isEmpty();
}

bool TfrmReportPreview::savePages(const QString& fileName)
{
    // Saves only a complete, non-empty job; a failed write is reported and returns false.
    if (!waitForLastPage() || pageCount() == 0) return false;
    try {
        PreparedPagesFile::save(*m_spool, fileName);
    } catch (const PrintError& e) {
        dialogs().showError(this, e.message());
        return false;
    }
    return true;
}

bool TfrmReportPreview::loadPages(const QString& fileName)
{
    // The file is read before touching the current run, so a failed load leaves the shown job and
    // any run as they were.
    std::unique_ptr<LiveSpool> spool;
    try {
        spool = PreparedPagesFile::load(fileName);
    } catch (const PrintError& e) {
        dialogs().showError(this, e.message());
        return false;
    }
    cancelRun();
    // Set before setSpool so its label update already sees Finished and enables print, export and
    // save.
    m_runState = RunState::Finished;
    setSpool(std::move(spool));
    return true;
}

void TfrmReportPreview::btnExportClick()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Exportar");
    request.filter = PageExport::dialogFilter();
    request.defaultSuffix = QStringLiteral("pdf");
    if (!dialogs().saveFile(this, request)) return;
    // A format recognised from the file name's suffix wins; the filter chosen in the dialog is
    // used only when the name gives none.
    const ExportFormat format =
        PageExport::formatForFile(request.fileName).value_or(PageExport::formatForFilterIndex(request.filterIndex));
    exportPages(format, request.fileName);
}

void TfrmReportPreview::btnSaveClick()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Guardar páginas");
    request.filter = PagesFilter;
    request.defaultSuffix = QStringLiteral("qbp");
    if (dialogs().saveFile(this, request)) savePages(request.fileName);
}

void TfrmReportPreview::btnOpenClick()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Abrir páginas");
    request.filter = PagesFilter;
    if (dialogs().openFile(this, request)) loadPages(request.fileName);
}

} // namespace qb
