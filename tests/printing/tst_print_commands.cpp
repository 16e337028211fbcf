// Where column printing opens: the main window's "Imprimir Columnas" (enabled with a table,
// remembering its column list in PrintDefList, printing on the program-wide printer) and the
// query window's "Generar reporte de columnas" (enabled with a result, no remembered list).
#include "ListingTable.h"
#include "PdfProbe.h"
#include "printing/ProgramPrinter.h"
#include "ui/ScriptedDialogService.h"
#include "app/SharedIni.h"
#include "db/TQuery.h"
#include "query/TableAdm.h"
#include "printing/TfrmDefinePrintTable.h"
#include "app/TfrmMain.h"

#include <QApplication>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;

// init and cleanup run around every test slot, so each slot gets a fresh home folder, data folder,
// shared ini and dialog script.
class TestPrintCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void mainWindowPrintsColumns();
    void queryWindowPrintsItsResult();

private:
    std::unique_ptr<QTemporaryDir> m_home, m_data;
    std::unique_ptr<ScriptedDialogService> m_dialogs;
};

void TestPrintCommands::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_data = std::make_unique<QTemporaryDir>();
    // QUILLBROOK_HOME is set before CreateSharedIni so that the ini is created inside this slot's
    // temporary home.
    qputenv("QUILLBROOK_HOME", m_home->path().toLocal8Bit());
    CreateSharedIni(m_home->filePath("quillbrook.INI"));
    listingTable(m_data->path(), 60).reset();
    m_dialogs = std::make_unique<ScriptedDialogService>();
    // The program-wide printer is pointed at a PDF in the data folder, so pages printed by the
    // windows can be counted afterwards.
    programPrinter().setOutputFormat(QPrinter::PdfFormat);
    programPrinter().setOutputFileName(m_data->filePath("lista.pdf"));
}

void TestPrintCommands::cleanup()
{
    // The print-definition window is a shared instance. Releasing it keeps the next slot from
    // seeing this slot's field lists. The shared ini is freed last.
    TfrmDefinePrintTable::releaseInstance();
    programPrinter().setOutputFileName(QString());
    m_dialogs.reset();
    FreeSharedIni();
}

void TestPrintCommands::mainWindowPrintsColumns()
{
    TfrmMain main;
    QCOMPARE(main.printer(), &programPrinter());
    QVERIFY(!main.sbtnPrint->isEnabled());
    QVERIFY(main.OpenTable(m_data->filePath("LISTA.DBF"), QString()));
    QVERIFY(main.sbtnPrint->isEnabled());

    // A zero-delay timer runs once the click below enters an event loop. That lets the scripted
    // choices act on the open print-definition window, and the click returns after the window is
    // closed.
    QTimer::singleShot(0, [] {
        TfrmDefinePrintTable& w = TfrmDefinePrintTable::instance();
        QVERIFY(w.isVisible());
        w.lboxTableFields->setCurrentItem(w.lboxTableFields->findItems("CIUDAD", Qt::MatchExactly).first());
        w.btnAddField->click();
        w.btnPrintOk->click();
    });
    main.sbtnPrint->click();
    QVERIFY(main.PrintDefList);
    QCOMPARE(*main.PrintDefList, QStringList{"CIUDAD"});
    // Two pages are expected from printing the single CIUDAD column.
    QCOMPARE(pdfPageCount(m_data->filePath("lista.pdf")), 2);

    QStringList shown;
    // The second opening is canceled. It only records which fields the window offers as already
    // chosen, which shows the remembered list was passed back in.
    QTimer::singleShot(0, [&shown] {
        TfrmDefinePrintTable& w = TfrmDefinePrintTable::instance();
        for (int i = 0; i < w.lboxPrintFields->count(); ++i) shown << w.lboxPrintFields->item(i)->text();
        w.btnCancel->click();
    });
    main.sbtnPrint->click();
    QCOMPARE(shown, QStringList{"CIUDAD"});
    QVERIFY(m_dialogs->problems().isEmpty());
}

void TestPrintCommands::queryWindowPrintsItsResult()
{
    auto w = std::make_unique<TfrmTableAdm>(nullptr, SharedIni());
    w->ShowQueryWindow("Consulta", "LISTA", m_data->path(), QString(), nullptr, QString(), 14);
    QVERIFY(w->ExecuteSelect("SELECT NOMBRE, SALDO FROM LISTA WHERE SALDO > 60", QString()));
    QVERIFY(w->sbtnReport->isEnabled());

    QStringList offered;
    QTimer::singleShot(0, [&offered] {
        TfrmDefinePrintTable& p = TfrmDefinePrintTable::instance();
        for (int i = 0; i < p.lboxTableFields->count(); ++i) offered << p.lboxTableFields->item(i)->text();
        p.btnAddAllFields->click();
        p.btnPrintOk->click();
    });
    w->sbtnReport->click();
    // Only the columns of the query result are offered, not every field of the table.
    QCOMPARE(offered, (QStringList{"NOMBRE", "SALDO"}));
    int rows = 0;
    // Counts how many times the word "Cliente" appears in the PDF.
    for (const PdfWord& word : pdfWords(m_data->filePath("lista.pdf")))
        if (word.text == "Cliente") ++rows;
    QCOMPARE(rows, 20);  // records 41 to 60
    // Closing the result must disable the report button again.
    w->QryData->Close();
    QVERIFY(!w->sbtnReport->isEnabled());  // nothing to print without a result
    QVERIFY(m_dialogs->problems().isEmpty());
}

QTEST_MAIN(TestPrintCommands)
#include "tst_print_commands.moc"
