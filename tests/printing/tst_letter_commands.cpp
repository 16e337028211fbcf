// The main window's letter commands through the dialog seam: every record of a table merged
// into an RTF letter and printed to one PDF in record order (rendered by the real
// LibreOffice), the current record with a template edited between runs, the missing-template
// message, and new templates of each kind created and handed to the desktop.
#include "OutsideTool.h"
#include "ListingTable.h"
#include "PdfProbe.h"
#include "app/SharedIni.h"
#include "app/TfrmMain.h"
#include "printing/LibreOffice.h"
#include "printing/OfficePackage.h"
#include "printing/ProgramPrinter.h"
#include "ui/ScriptedDialogService.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// Opening WriteOnly truncates, so every call replaces the whole file. A failed open only returns
// from this helper, but QtTest still records the failure against the running test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The file must be open before setFileTime can change its time. The tests move the time 60 seconds
// back, so a later rewrite gets a clearly newer modification time.
void setModified(const QString& path, const QDateTime& time)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
}

// A missing or unreadable file gives an empty array, so a comparison against expected bytes fails
// instead of crashing.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Words of each page joined by blanks.
QStringList pageTexts(const QString& pdf)
{
    // The list is sized by the page count, so a page without words still gets its own empty entry.
    // PdfWord::page counts from 1, hence the -1. Every word gets a trailing blank, which is why an
    // expected text such as "Primera Ñandú " ends in a space.
    QStringList pages(pdfPageCount(pdf));
    for (const PdfWord& w : pdfWords(pdf)) pages[w.page - 1] += w.text + u' ';
    return pages;
}

} // namespace

// init builds fresh folders, dialog answers and a main window for each test, and cleanup tears
// them down. Dialog answers are given before the command that asks for them.
class TestLetterCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyRecordToOnePdf();
    void currentRecordWithEditedTemplate();
    void noTemplateChosen();
    void designCreatesMissingTemplate_data();
    void designCreatesMissingTemplate();

private:
    // m_home is the settings folder, m_data holds the table and the output PDFs, and m_templates
    // holds the templates. Because they are separate, the templates folder can be checked for
    // stray files.
    std::unique_ptr<QTemporaryDir> m_home, m_data, m_templates;
    std::unique_ptr<ScriptedDialogService> m_dialogs;
    std::unique_ptr<TfrmMain> m_main;
};

void TestLetterCommands::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_data = std::make_unique<QTemporaryDir>();
    m_templates = std::make_unique<QTemporaryDir>();
    // Pointing QUILLBROOK_HOME at the temporary folder makes it the settings folder, where
    // RptOutput.RTF would land.
    qputenv("QUILLBROOK_HOME", m_home->path().toLocal8Bit());
    CreateSharedIni(m_home->filePath("quillbrook.INI"));
    // The records come in the order Peña, Quito; Ñandú, Lima; Françoise, Cusco. The returned
    // handle is released at once, and OpenTable below opens LISTA.DBF from disk.
    listingTableOf(m_data->path(), {{"Peña", "Quito", ""}, {"Ñandú", "Lima", ""}, {"Françoise", "Cusco", ""}}).reset();
    m_dialogs = std::make_unique<ScriptedDialogService>();
    // The printer is set before the window is built, and every test prints to a PDF file chosen
    // through the save dialog.
    programPrinter().setOutputFormat(QPrinter::PdfFormat);
    programPrinter().setOutputFileName(QString());   // no queue: a PDF file is asked for
    m_main = std::make_unique<TfrmMain>();
    // The letter commands must be disabled with no table open and enabled after OpenTable, so the
    // table's state drives them.
    QVERIFY(!m_main->sbtnPrintForm->isEnabled());
    QVERIFY(m_main->OpenTable(m_data->filePath("LISTA.DBF"), QString()));
    QVERIFY(m_main->sbtnPrintForm->isEnabled());
    QVERIFY(m_main->ImprimirFormatoMSWord1->isEnabled());
    QVERIFY(m_main->mnuToolsDesignWordReport->isEnabled());
}

void TestLetterCommands::cleanup()
{
    // The window is destroyed first, while the dialog service and the shared INI it was built with
    // still exist.
    m_main.reset();
    m_dialogs.reset();
    FreeSharedIni();
}

void TestLetterCommands::everyRecordToOnePdf()
{
    // The condition is true when no LibreOffice program can be found.
    QB_REQUIRE_TOOL(LibreOffice::program().isEmpty(), "LibreOffice (soffice)");
    const QString letter = m_templates->filePath("carta.rtf");
    // The placeholders are written as <<Nombre>> and <<CIUDAD>>, and one sits inside a bold group.
    // Page 1 must still read "Peña ... Quito", so neither case nor RTF grouping stops the merge.
    writeFile(letter, "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Liberation Sans;}}\\f0\\fs28 "
                      "Estimado {\\b <<Nombre>>}, de <<CIUDAD>>:\\par Saludos.\\par}");
    // Files a careless run would overwrite: one in the settings folder, one beside the template.
    writeFile(m_home->filePath("RptOutput.RTF"), "ajeno");
    // A carta.pdf beside carta.rtf is what a conversion next to the template would overwrite.
    writeFile(m_templates->filePath("carta.pdf"), "ajeno");
    const QString pdf = m_data->filePath("cartas.pdf");
    // The open answer picks the template. The save answer supplies the PDF name, since the printer
    // has no output file.
    m_dialogs->answerOpenFile(letter);
    m_dialogs->answerSaveFile(pdf);
    m_main->sbtnPrintForm->click();
    QVERIFY2(m_dialogs->problems().isEmpty(), qPrintable(m_dialogs->problems().join('\n')));
    // Any message box here would mean the command reported an error.
    QCOMPARE(m_dialogs->countOf(ScriptedDialogService::Kind::Message), 0);
    // The chosen template is remembered in ReportTemplate.
    QCOMPARE(m_main->ReportTemplate, letter);

    // Three records give three pages, in table order. The \par breaks come out as single blanks in
    // the joined words.
    const QStringList pages = pageTexts(pdf);
    QCOMPARE(pages.size(), 3);
    QVERIFY2(pages[0].startsWith(QStringLiteral("Estimado Peña, de Quito: Saludos.")), qPrintable(pages[0]));
    QVERIFY2(pages[1].contains(QStringLiteral("Ñandú")), qPrintable(pages[1]));
    QVERIFY2(pages[2].contains(QStringLiteral("Françoise")), qPrintable(pages[2]));
    // Page 1 is rendered, and pixels darker than mid grey are counted in its top quarter. More
    // than 50 such pixels shows that glyphs were painted, not just that words can be extracted.
    const QImage page = pdfPageImage(pdf, 1, 40);
    QVERIFY(!page.isNull());
    int dark = 0;
    for (int y = 0; y < page.height() / 4; ++y)
        for (int x = 0; x < page.width(); ++x) dark += qGray(page.pixel(x, y)) < 128;
    QVERIFY2(dark > 50, "no text drawn near the top of the first page");

    // Both decoy files keep their "ajeno" content. The templates folder holds exactly carta.rtf
    // and the decoy carta.pdf, so no temporary file was left there.
    QCOMPARE(readFile(m_home->filePath("RptOutput.RTF")), QByteArray("ajeno"));
    QCOMPARE(readFile(m_templates->filePath("carta.pdf")), QByteArray("ajeno"));
    QCOMPARE(QDir(m_templates->path()).entryList(QDir::Files).size(), 2);
}

void TestLetterCommands::currentRecordWithEditedTemplate()
{
    QB_REQUIRE_TOOL(LibreOffice::program().isEmpty(), "LibreOffice (soffice)");
    // The template is backdated 60 seconds, so the rewrite below gets a newer time.
    const QString letter = m_templates->filePath("aviso.rtf");
    writeFile(letter, "{\\rtf1\\ansi\\deff0 Primera <<NOMBRE>>\\par}");
    setModified(letter, QDateTime::currentDateTime().addSecs(-60));
    const QString pdf = m_data->filePath("aviso.pdf");
    // Next moves to the second record, so only Ñandú must be printed.
    m_main->TblTable->Next();
    m_dialogs->answerOpenFile(letter);
    m_dialogs->answerSaveFile(pdf);
    // This menu action prints the current record only, so the PDF holds one page.
    m_main->ImprimirFormatoMSWord1->trigger();
    QCOMPARE(pageTexts(pdf), QStringList{QStringLiteral("Primera Ñandú ")});
    // Printing leaves some text in status panel 2.
    QVERIFY(!m_main->statusPanel(2)->text().isEmpty());

    // "Primera" and "Segunda" have the same length, so the file size does not change. Only the
    // newer modification time shows the edit, and the second PDF must carry the new wording.
    writeFile(letter, "{\\rtf1\\ansi\\deff0 Segunda <<NOMBRE>>\\par}");
    m_dialogs->answerOpenFile(letter);
    m_dialogs->answerSaveFile(pdf);
    m_main->ImprimirFormatoMSWord1->trigger();
    QCOMPARE(pageTexts(pdf), QStringList{QStringLiteral("Segunda Ñandú ")});
    QVERIFY2(m_dialogs->problems().isEmpty(), qPrintable(m_dialogs->problems().join('\n')));
}

void TestLetterCommands::noTemplateChosen()
{
    // Cancelling the template choice must stop the command before any save dialog is shown.
    m_dialogs->cancelFile();
    m_main->sbtnPrintForm->click();
    // The last dialog request is the message box with this text.
    QCOMPARE(m_dialogs->lastRequest().text, QStringLiteral("No se ha especificado formato de reporte !"));
    QCOMPARE(m_dialogs->countOf(ScriptedDialogService::Kind::SaveFile), 0);
}

void TestLetterCommands::designCreatesMissingTemplate_data()
{
    // One row per template kind. The design command creates each kind when the file does not
    // exist.
    QTest::addColumn<QString>("name");
    QTest::newRow("rtf") << "nueva.rtf";
    QTest::newRow("docx") << "nueva.docx";
    QTest::newRow("odt") << "nueva.odt";
    QTest::newRow("txt") << "nueva.txt";
}

// Creates the template when it is missing, opens it, and leaves an existing template's bytes
// untouched on a second run.
void TestLetterCommands::designCreatesMissingTemplate()
{
    QFETCH(QString, name);
    QList<QUrl> opened;
    // The opener records the URL instead of launching the desktop, and returning true reports
    // success.
    m_main->setUrlOpener([&opened](const QUrl& url) { opened << url; return true; });
    const QString path = m_templates->filePath(name);
    m_dialogs->answerOpenFile(path);
    m_main->mnuToolsDesignWordReport->trigger();
    // The new template is opened exactly once, as a local file URL.
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    const QByteArray made = readFile(path);
    QVERIFY(!made.isEmpty());
    // An RTF template must be one group: it starts with {\rtf1 and ends with } after trimming. A
    // .txt template is only checked for being non-empty.
    if (name.endsWith(".rtf")) QVERIFY(made.startsWith("{\\rtf1") && made.trimmed().endsWith('}'));
    if (name.endsWith(".docx") || name.endsWith(".odt")) {
        // A .docx or .odt template must be a readable package with exactly one text part.
        OfficePackage package(path);   // throws when it is no document
        QCOMPARE(package.textParts().size(), 1);
    }

    // An existing template is opened as it is.
    writeFile(path, made + "x");
    // The template has an "x" appended, so any rewrite would show. The second run must open it
    // again, which makes opened.size() 2, and leave the bytes as they were.
    m_dialogs->answerOpenFile(path);
    m_main->mnuToolsDesignWordReport->trigger();
    QCOMPARE(opened.size(), 2);
    QCOMPARE(readFile(path), made + "x");
    // problems() must stay empty after both runs.
    QVERIFY(m_dialogs->problems().isEmpty());
}

// QTEST_MAIN builds the application object the main window needs before running the slots.
QTEST_MAIN(TestLetterCommands)
#include "tst_letter_commands.moc"
