// The column printing window through the dialog seam: list buttons and widths staying with
// rows, labels of another table leaving the list, Cancel keeping the caller's list, the
// empty-list message, listings to PDF (pages, page numbers, orientation, the narrow title),
// no printer at all, failures keeping the user's PDF, the preview and its print command.
// With QB_KEEP_PICTURES set to a folder, screenshots of the window and the preview go there.
#include "ListingTable.h"
#include "PdfProbe.h"
#include "ui/ScriptedDialogService.h"
#include "printing/TfrmDefinePrintTable.h"
#include "printing/TfrmPrintPreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

QStringList items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

void select(QListWidget* list, const QString& text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    list->setCurrentItem(found.first());
}

void keepPicture(const QPixmap& picture, const QString& name)
{
    if (qEnvironmentVariableIsSet("QB_KEEP_PICTURES"))
        picture.save(QDir(qEnvironmentVariable("QB_KEEP_PICTURES")).filePath(name));
}

int pagesWithNumber(const QString& pdf)
{
    int n = 0;
    const QList<PdfWord> words = pdfWords(pdf);
    for (int p = 1; p <= pdfPageCount(pdf); ++p) {
        bool pag = false, number = false;
        for (const PdfWord& w : words)
            if (w.page == p) {
                pag = pag || w.text == "Pag.";
                number = number || w.text == QString::number(p);
            }
        if (pag && number) ++n;
    }
    return n;
}

} // namespace

class TestColumnPrintingWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listButtonsAndWidths();
    void widthCellsTakeThreeDigits();
    void startingChoices();
    void cancelKeepsTheCallersList();
    void emptyListIsRefused();
    void printsToPdf_data();
    void printsToPdf();
    void noPrinterAsksForAPdfFile();
    void failuresKeepTheUserFile_data();
    void failuresKeepTheUserFile();
    void cancelStopsARunningJob();
    void previewOfARealListing();

private:
    std::unique_ptr<ScriptedDialogService> m_dialogs;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TTable> m_table;
};

void TestColumnPrintingWindow::init()
{
    m_dialogs = std::make_unique<ScriptedDialogService>();
    m_dir = std::make_unique<QTemporaryDir>();
    m_table = listingTable(m_dir->path(), 150);
    TfrmDefinePrintTable::releaseInstance();
}

void TestColumnPrintingWindow::cleanup()
{
    TfrmDefinePrintTable::releaseInstance();
    m_table.reset();
    m_dialogs.reset();
}

// Checks the two list boxes and their buttons. It also checks that the width grid keeps each width
// on its row while fields move between positions.
void TestColumnPrintingWindow::listButtonsAndWidths()
{
    TfrmDefinePrintTable& w = TfrmDefinePrintTable::instance();
    const QStringList remembered{"CIUDAD", "OTRA"};
    w.prepare(*m_table, &remembered);
    QCOMPARE(w.columnList(), QStringList{"CIUDAD"});  // a label of another table leaves the list
    QCOMPARE(items(w.lboxPrintFields), QStringList{"CIUDAD"});
    // The fields that are not in the print list stay on the table side in name order. After Remove
    // All, every field comes back in that same order.
    QCOMPARE(items(w.lboxTableFields), (QStringList{"NOMBRE", "NOTAS", "SALDO"}));

    // The print list keeps CIUDAD, the one remembered label that the table has.
    w.btnAddField->click();  // nothing selected: nothing moves
    QCOMPARE(items(w.lboxPrintFields), QStringList{"CIUDAD"});
    select(w.lboxTableFields, "SALDO");
    w.btnAddField->click();
    QCOMPARE(items(w.lboxPrintFields), (QStringList{"CIUDAD", "SALDO"}));
    // Add All appends the remaining table fields in their listed order, after the fields already
    // chosen.
    w.btnAddAllFields->click();
    QCOMPARE(items(w.lboxPrintFields), (QStringList{"CIUDAD", "SALDO", "NOMBRE", "NOTAS"}));
    QVERIFY(items(w.lboxTableFields).isEmpty());
    select(w.lboxPrintFields, "NOMBRE");
    w.btnRemoveField->click();
    // Removing a field sends it back to the table list, so NOMBRE is the only entry there.
    QCOMPARE(items(w.lboxTableFields), QStringList{"NOMBRE"});

    // Widths belong to rows: moving a column leaves them where they are.
    w.sgrdColWidth->item(0, 0)->setText("5");
    // Rows 0 and 1 get 5 and 7 while the list reads CIUDAD, SALDO, NOTAS. The widths are checked
    // again once the list has been reordered.
    w.sgrdColWidth->item(1, 0)->setText("7");
    select(w.lboxPrintFields, "SALDO");
    w.bbtnUpPosition->click();
    // Moving an item up keeps it as the current item, so a second click would move the same field
    // again.
    QCOMPARE(items(w.lboxPrintFields), (QStringList{"SALDO", "CIUDAD", "NOTAS"}));
    QCOMPARE(w.lboxPrintFields->currentItem()->text(), QStringLiteral("SALDO"));
    w.bbtnUpPosition->click();  // already first
    QCOMPARE(items(w.lboxPrintFields), (QStringList{"SALDO", "CIUDAD", "NOTAS"}));
    select(w.lboxPrintFields, "CIUDAD");
    w.bbtnDownPosition->click();
    w.bbtnDownPosition->click();  // already last
    QCOMPARE(items(w.lboxPrintFields), (QStringList{"SALDO", "NOTAS", "CIUDAD"}));
    const ColumnListingOptions o = w.options();
    QCOMPARE(o.labels, (QStringList{"SALDO", "NOTAS", "CIUDAD"}));
    // After the moves the labels read SALDO, NOTAS, CIUDAD, but the widths still read 5, 7, 0 by
    // row. Row 0's width of 5 now goes with SALDO, and the empty third row gives 0.
    QCOMPARE(o.widths.mid(0, 3), (QList<int>{5, 7, 0}));

    w.btnRemoveAllFields->click();
    QCOMPARE(items(w.lboxTableFields), (QStringList{"CIUDAD", "NOMBRE", "NOTAS", "SALDO"}));
}

// Typing "1a2-34" into a width cell leaves "123". Letters and the minus sign are refused, and the
// fourth digit does not fit the three-digit limit.
void TestColumnPrintingWindow::widthCellsTakeThreeDigits()
{
    TfrmDefinePrintTable& w = TfrmDefinePrintTable::instance();
    w.show();
    w.sgrdColWidth->setCurrentCell(2, 0);  // entering a cell opens its editor
    // The cell editor is a child of the grid, so findChild reaches it once the current cell has
    // opened it.
    auto* editor = w.sgrdColWidth->findChild<QLineEdit*>();
    QVERIFY(editor);
    QTest::keyClicks(editor, "1a2-34");
    QCOMPARE(editor->text(), QStringLiteral("123"));
    w.hide();
}

// Checks the defaults of a freshly created window. This holds because init releases the singleton
// before each test.
void TestColumnPrintingWindow::startingChoices()
{
    TfrmDefinePrintTable& w = TfrmDefinePrintTable::instance();
    QCOMPARE(w.windowTitle(), QStringLiteral("Impresión de Datos"));
    QCOMPARE(w.cboFontName->currentText(), QStringLiteral("Courier New"));
    QCOMPARE(w.cboFontSize->currentText(), QStringLiteral("10"));
    QVERIFY(w.chkDateTime->isChecked());
    QVERIFY(w.rbtnVertical->isChecked());
    QVERIFY(!w.cboFontName->isEditable() && !w.cboFontSize->isEditable());
    QCOMPARE(w.pages->tabText(0), QStringLiteral("Campos"));
    QCOMPARE(w.pages->tabText(1), QStringLiteral("Opciones de Impresión"));
    QCOMPARE(w.sgrdColWidth->rowCount(), 10);
}

// ShowColumnPrinting runs the window modally. Each zero-delay timer therefore fires inside that
// modal loop and drives the window as a user would.
void TestColumnPrintingWindow::cancelKeepsTheCallersList()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = m_dir->filePath("lista.pdf");
    printer.setOutputFileName(pdf);
    QStringList list{"NOMBRE"};
    // The first showing switches to the options tab, adds every field and cancels. The caller's
    // list and the disk must both stay untouched.
    QTimer::singleShot(0, [] {
        TfrmDefinePrintTable& w = TfrmDefinePrintTable::instance();
        w.pages->setCurrentIndex(1);
        w.btnAddAllFields->click();
        w.btnCancel->click();
    });
    ShowColumnPrinting(*m_table, &list, printer);
    QCOMPARE(list, QStringList{"NOMBRE"});
    QVERIFY(!QFile::exists(pdf));

    // The second showing starts again from the caller's one-field list. Adding CIUDAD and printing
    // writes the new order back into the list.
    QTimer::singleShot(0, [] {
        TfrmDefinePrintTable& w = TfrmDefinePrintTable::instance();
        QCOMPARE(w.pages->currentIndex(), 0);  // every showing starts on "Campos"
        select(w.lboxTableFields, "CIUDAD");
        w.btnAddField->click();
        w.btnPrintOk->click();
    });
    ShowColumnPrinting(*m_table, &list, printer);
    QCOMPARE(list, (QStringList{"NOMBRE", "CIUDAD"}));
    QVERIFY(pdfPageCount(pdf) >= 1);
    // A PDF printer that already has an output file name needs no dialog at all.
    QVERIFY(m_dialogs->requests().isEmpty());
}

// With a null list the print list starts empty. Pressing print then shows the message and keeps
// the window open without accepting it.
void TestColumnPrintingWindow::emptyListIsRefused()
{
    TfrmDefinePrintTable& w = TfrmDefinePrintTable::instance();
    w.prepare(*m_table, nullptr);
    w.show();
    // The answer is queued before the click because the message box is requested from inside the
    // click handler.
    m_dialogs->answerButton(QMessageBox::Ok);
    w.btnPrintOk->click();
    QCOMPARE(m_dialogs->lastRequest().text, QStringLiteral("No se han seleccionado campos a imprimir ..."));
    QVERIFY(w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Rejected));
    w.hide();
}

// Each listing is printed once in portrait and once in landscape.
void TestColumnPrintingWindow::printsToPdf_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::newRow("Vertical") << false;
    QTest::newRow("Horizontal") << true;
}

// Prints the 150-row table with a header and footer and a width of 3 on the first row. The test
// then reads the PDF back word by word.
void TestColumnPrintingWindow::printsToPdf()
{
    QFETCH(bool, landscape);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = m_dir->filePath("lista.pdf");
    printer.setOutputFileName(pdf);
    TfrmDefinePrintTable& w = TfrmDefinePrintTable::instance();
    w.setPrinter(&printer);
    const QStringList list{"NOMBRE", "CIUDAD"};
    w.prepare(*m_table, &list);
    w.sgrdColWidth->item(0, 0)->setText("3");
    (landscape ? w.rbtnHorizontal : w.rbtnVertical)->setChecked(true);
    w.memReportHeader->setPlainText("Clientes");
    w.memReportFooter->setPlainText("Fin de pagina");
    w.btnPrintOk->click();
    QCOMPARE(w.result(), int(QDialog::Accepted));

    // With 150 rows the listing must run past one page.
    const int pages = pdfPageCount(pdf);
    QVERIFY(pages >= 2);
    // Every page must carry "Pag." together with its own number.
    QCOMPARE(pagesWithNumber(pdf), pages);
    QProcess info;
    // pdfinfo reports the page size in points. 595 x 842 is A4 portrait, and the swapped pair is
    // A4 landscape.
    info.start("pdfinfo", {pdf});
    info.waitForFinished();
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    QVERIFY2(text.contains(landscape ? "842 x 595 pts" : "595 x 842 pts"), qPrintable(text));
    // The test expects the heading as the word "NOM" and the footer word "Fin" exactly once per
    // page. The last page must hold at least one data row.
    int noms = 0, footers = 0, lastRows = 0;
    for (const PdfWord& word : pdfWords(pdf)) {
        if (word.text == "NOM") ++noms;
        if (word.text == "Fin") ++footers;
        if (word.page == pages && word.text.startsWith("Cliente")) ++lastRows;
    }
    QCOMPARE(noms, pages);
    QCOMPARE(footers, pages);
    QVERIFY(lastRows > 0);  // no trailing page without rows
}

// A PDF printer with no output file name makes the window ask for a file through the dialog
// service's save dialog. It asks once per print.
void TestColumnPrintingWindow::noPrinterAsksForAPdfFile()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);  // what Qt gives without any printer queue
    printer.setOutputFileName(QString());
    TfrmDefinePrintTable& w = TfrmDefinePrintTable::instance();
    w.setPrinter(&printer);
    const QStringList list{"NOMBRE"};
    w.prepare(*m_table, &list);

    // The first save dialog is cancelled. No PDF may appear, and the window stays rejected.
    m_dialogs->cancelFile(ScriptedDialogService::Kind::SaveFile);
    w.btnPrintOk->click();
    QCOMPARE(m_dialogs->countOf(ScriptedDialogService::Kind::SaveFile), 1);
    QCOMPARE(w.result(), int(QDialog::Rejected));
    // The folder also holds the listing table's files, so only *.pdf names are checked.
    QCOMPARE(QDir(m_dir->path()).entryList({"*.pdf"}), QStringList());

    const QString pdf = m_dir->filePath("elegido.pdf");
    m_dialogs->answerSaveFile(pdf);
    w.btnPrintOk->click();
    QCOMPARE(m_dialogs->countOf(ScriptedDialogService::Kind::SaveFile), 2);
    QVERIFY(pdfPageCount(pdf) >= 1);
    // The chosen name was used for this one job only, and the printer's own file name is left
    // empty.
    QVERIFY(printer.outputFileName().isEmpty());  // the next job asks again
    QVERIFY(m_dialogs->problems().isEmpty());
}

// Each row makes printing fail a different way. One fails on a header whose size code is not a
// number. The other fails on an output folder that cannot be written.
void TestColumnPrintingWindow::failuresKeepTheUserFile_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("lockedFolder");
    QTest::addColumn<QString>("message");
    QTest::newRow("bad size code") << "~FBFSdoce~FE" << false << "'doce' no es un tamaño de letra válido";
    QTest::newRow("folder not writable") << "" << true << "No se puede escribir el archivo";
}

// After a failure the test checks several things. The error is shown as Critical and the window is
// rejected with its controls re-enabled and no busy cursor left. The table's current record and
// its controls are unchanged. An existing file of the same name still holds its old bytes.
void TestColumnPrintingWindow::failuresKeepTheUserFile()
{
    QFETCH(QString, header);
    QFETCH(bool, lockedFolder);
    QFETCH(QString, message);
    QString folder = m_dir->path();
    if (lockedFolder) {
        // A "folder" that is a file cannot be written whatever the user's rights.
        QFile plain(m_dir->filePath("plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        folder = plain.fileName();
    }
    // In the locked case this path lies inside a plain file, so it can never be created.
    const QString pdf = folder + "/lista.pdf";
    if (!lockedFolder) {
        QFile old(pdf);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    TfrmDefinePrintTable& w = TfrmDefinePrintTable::instance();
    w.setPrinter(&printer);
    const QStringList list{"NOMBRE"};
    w.prepare(*m_table, &list);
    w.memReportHeader->setPlainText(header);
    // From the first record, MoveBy(4) lands on "Cliente 5". The job must return the table to that
    // record after it fails.
    m_table->MoveBy(4);
    m_dialogs->answerButton(QMessageBox::Ok);
    w.btnPrintOk->click();
    QVERIFY2(m_dialogs->lastRequest().text.startsWith(message), qPrintable(m_dialogs->lastRequest().text));
    QCOMPARE(m_dialogs->lastRequest().icon, QMessageBox::Critical);
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QVERIFY(w.btnPrintOk->isEnabled() && w.pages->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(m_table->FieldByName("NOMBRE")->AsString(), QStringLiteral("Cliente 5"));
    QVERIFY(!m_table->ControlsDisabled());
    if (!lockedFolder) {
        QFile kept(pdf);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old"));
    }
    // Hidden files are listed too, so any leftover file whose name contains "lista" would make the
    // lists differ.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).filter("lista"),
             lockedFolder ? QStringList() : QStringList{"lista.pdf"});
}

// A 2500-row table makes the job long enough for the cancel button to be clicked while it runs.
void TestColumnPrintingWindow::cancelStopsARunningJob()
{
    auto big = listingTable(m_dir->path(), 2500, "GRANDE.DBF");
    const QString pdf = m_dir->filePath("grande.pdf");
    {
        QFile old(pdf);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    TfrmDefinePrintTable& w = TfrmDefinePrintTable::instance();
    w.setPrinter(&printer);
    const QStringList list{"NOMBRE"};
    w.prepare(*big, &list);
    w.show();
    bool wasRunning = false;
    // Runs when the job lets pending events through (every 1000 records).
    QTimer::singleShot(0, [&] {
        // running() is sampled before the cancel, to prove the click arrived mid-job and not after
        // it.
        wasRunning = w.running();
        w.btnCancel->click();
    });
    w.btnPrintOk->click();
    QVERIFY(wasRunning);
    // A cancelled job keeps the window open and shows no message. The earlier file keeps its "old"
    // contents.
    QVERIFY(w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QVERIFY(m_dialogs->requests().isEmpty());
    QFile kept(pdf);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("old"));
    w.hide();
}

// Opens a sample table from copies in a temporary folder, lists every field and opens the preview.
// The preview's page label is read on the first and last pages, and printing from the preview is
// checked.
void TestColumnPrintingWindow::previewOfARealListing()
{
    QTemporaryDir dir;
    for (const char* name : {"CLIENTES.DBF", "CLIENTES.DBT"})
        QVERIFY(QFile::copy(QStringLiteral(QB_TEST_SOURCE_DIR "/../samples/") + name, dir.filePath(name)));
    TTable clientes;
    clientes.setDatabaseName(dir.path());
    clientes.setTableName("CLIENTES.DBF");
    clientes.Open();
    // The sample table must have at least three fields for the listing to have several columns.
    QVERIFY(clientes.FieldCount() >= 3);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.filePath("desde-vista.pdf");
    printer.setOutputFileName(pdf);
    TfrmDefinePrintTable& w = TfrmDefinePrintTable::instance();
    w.setPrinter(&printer);
    w.prepare(clientes, nullptr);
    w.btnAddAllFields->click();
    w.memReportHeader->setPlainText("Listado de clientes");
    w.memReportFooter->setPlainText("Quillbrook");
    w.show();
    // The window must be exposed before grab() so the kept pictures show its painted contents.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    keepPicture(w.grab(), "column-printing-fields.png");
    w.pages->setCurrentIndex(1);
    keepPicture(w.grab(), "column-printing-options.png");
    w.pages->setCurrentIndex(0);

    int pageCount = 0;
    QString firstLabel, nextLabel;
    QTimer::singleShot(0, [&] {
        // The preview is the active modal widget while btnPreview's click is still running, so the
        // timer can reach it from there.
        auto* preview = qobject_cast<TfrmPrintPreview*>(QApplication::activeModalWidget());
        QVERIFY(preview);
        pageCount = preview->pageCount();
        firstLabel = preview->lblPage->text();
        keepPicture(preview->grab(), "preview-whole-page.png");
        preview->btnPageWidth->click();
        keepPicture(preview->grab(), "preview-page-width.png");
        preview->btnActualSize->click();
        preview->btnLast->click();
        nextLabel = preview->lblPage->text();
        keepPicture(preview->grab(), "preview-actual-last.png");
        // The printer dialog is answered as accepted before the print button asks for it.
        m_dialogs->answerPrinter(true);
        preview->btnPrint->click();
    });
    w.btnPreview->click();
    QVERIFY(pageCount >= 1);
    QCOMPARE(firstLabel, QStringLiteral("Página 1 de %1").arg(pageCount));
    QCOMPARE(nextLabel, QStringLiteral("Página %1 de %1").arg(pageCount));
    QCOMPARE(m_dialogs->countOf(ScriptedDialogService::Kind::Printer), 1);
    QCOMPARE(pdfPageCount(pdf), pageCount);  // the preview printed the spooled pages
    QVERIFY(w.isVisible());                  // the window stays open after a preview
    w.hide();
}

QTEST_MAIN(TestColumnPrintingWindow)
#include "tst_column_printing_window.moc"
