// The text display window: building, showing, saving and printing its text.
#include "recordwindows/TfrmTextDisplay.h"

#include "dataops/DataSetText.h"
#include "printing/ProgramPrinter.h"
#include "recordwindows/DisplayTextFile.h"
#include "recordwindows/GradientBar.h"
#include "recordwindows/TextPrintout.h"
#include "ui/DialogService.h"
#include "util/QuillbrookError.h"
#include "util/TextEdit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// A function-local static gives instance() and freeWindow() one shared slot. Because it is a
// QPointer, it reads null again once the window is deleted, so the next instance() call builds a
// fresh window.
QPointer<TfrmTextDisplay>& theWindow()
{
    static QPointer<TfrmTextDisplay> window;
    return window;
}

// Runs as a Qt post routine when the application object is destroyed. If the window has already
// gone, data() is null and the delete does nothing.
void freeWindow()
{
    delete theWindow().data();
}

} // namespace

// The window is created without a parent, so closing or deleting whichever window asked for it
// first does not take it down. The post routine is registered each time a new window is made.
TfrmTextDisplay* TfrmTextDisplay::instance()
{
    if (!theWindow()) {
        theWindow() = new TfrmTextDisplay(nullptr);
        qAddPostRoutine(freeWindow);
    }
    return theWindow();
}

TfrmTextDisplay::TfrmTextDisplay(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTextDisplay"));
    setWindowTitle(QStringLiteral("Display Text Info"));
    // These flags make the dialog a top-level window with minimise, maximise and close buttons.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* bar = new GradientBar(this);
    bar->setObjectName(QStringLiteral("panTools"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 3, 4, 3);
    sbtnSaveFile = new QToolButton(bar);
    sbtnSaveFile->setObjectName(QStringLiteral("sbtnSaveFile"));
    sbtnSaveFile->setText(QStringLiteral("Grabar"));
    sbtnSaveFile->setAutoRaise(true);
    sbtnPrintFile = new QToolButton(bar);
    sbtnPrintFile->setObjectName(QStringLiteral("sbtnPrintFile"));
    sbtnPrintFile->setText(QStringLiteral("Imprimir"));
    sbtnPrintFile->setAutoRaise(true);
    BitBtn1 = new QPushButton(QStringLiteral("&Aceptar"), bar);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setToolTip(QStringLiteral("Cierra la ventana y guarda los cambios realizados al texto"));
    // Keeps the button from becoming the dialog's default button, so it is not tied to the Enter
    // key.
    BitBtn1->setAutoDefault(false);
    h->addWidget(sbtnSaveFile);
    h->addWidget(sbtnPrintFile);
    h->addStretch(1);
    h->addWidget(BitBtn1);
    v->addWidget(bar);

    redtTextView = new QPlainTextEdit(this);
    redtTextView->setObjectName(QStringLiteral("redtTextView"));
    // Fixed pitch, no wrapping and permanent scroll bars keep columns aligned, which tab expansion
    // in ShowLines relies on.
    redtTextView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    redtTextView->setLineWrapMode(QPlainTextEdit::NoWrap);
    redtTextView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    redtTextView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    v->addWidget(redtTextView, 1);

    connect(sbtnSaveFile, &QToolButton::clicked, this, [this] { sbtnSaveFileClick(); });
    connect(sbtnPrintFile, &QToolButton::clicked, this, [this] { sbtnPrintFileClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    // Starts at 544 by 368 centred on the primary screen's free area. Placement is skipped when
    // there is no screen.
    resize(544, 368);
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        QRect r = geometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

// Answers the editor's current contents, including anything the user typed.
QString TfrmTextDisplay::text() const { return redtTextView->toPlainText(); }

void TfrmTextDisplay::ShowText(const QString& caption, bool modal)
{
    setWindowTitle(caption);
    // Clears only the minimised bit, so a maximised window stays maximised.
    if (windowState() & Qt::WindowMinimized) setWindowState(windowState() & ~Qt::WindowMinimized);
    // exec() blocks until the window closes, which lets ShowLines read m_accepted afterwards.
    // Hiding first makes exec() show it again as modal. The non-modal path clears any modality
    // left over from an earlier exec().
    if (modal) {
        if (isVisible()) hide();
        exec();
    } else {
        setModal(false);
        show();
        raise();
        activateWindow();
    }
}

bool TfrmTextDisplay::ShowLines(const QString& caption, const QStringList& lines, bool editable, bool modal,
                                bool expandTabs, QChar tabChar)
{
    // m_accepted is reset before showing. After a non-modal show it is still false when returned,
    // because ShowText returns at once.
    redtTextView->setReadOnly(!editable);
    QStringList shown = lines;
    if (expandTabs)
        for (QString& line : shown) line = ExpandTabs(line, 10, tabChar);
    redtTextView->setPlainText(shown.join(QLatin1Char('\n')));
    m_accepted = false;
    ShowText(caption, modal);
    return m_accepted;
}

void TfrmTextDisplay::ShowRecordText(const QString& caption, TDataSet& dataSet)
{
    redtTextView->setReadOnly(true);
    // The record text is built with CR LF line breaks, and each pair is turned into a single
    // newline before it goes into the editor.
    redtTextView->setPlainText(
        RecordToText(dataSet, QStringLiteral("\r\n"), true, true, QStringLiteral(": "), false, {}, {})
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    ShowText(caption, false);
}

void TfrmTextDisplay::sbtnSaveFileClick()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Grabar texto");
    request.directory = DefaultSaveFolder();
    request.filter = QStringLiteral(
        "Archivo texto (*.txt)|*.txt|Archivo de texto enriquecido (*.rtf)|*.rtf|Todos los archivos|*.*");
    request.defaultSuffix = QStringLiteral("TXT");
    // A cancelled dialog or an empty file name ends here without saving.
    if (!dialogs().saveFile(this, request) || request.fileName.isEmpty()) return;
    // The saver reports failure as a message string; an empty string means the file was written.
    const QString error = SaveDisplayedText(request.fileName, text());
    if (!error.isEmpty()) dialogs().showError(this, error);
}

void TfrmTextDisplay::sbtnPrintFileClick()
{
    // The print job's name carries the current date and time in the locale's short format.
    const QString docName = QStringLiteral("Liquidación Detallada - %1")
                                .arg(QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    const QString error = PrintText(text(), programPrinter(), docName, this);
    if (!error.isEmpty()) dialogs().showError(this, error);
}

void TfrmTextDisplay::BitBtn1Click()
{
    // Set before closing, so a ShowLines call that is waiting in exec() reads true. accept() ends
    // a modal exec(); a non-modal window is simply closed.
    m_accepted = true;
    if (isModal()) accept();
    else close();
}

} // namespace qb
