// The query window's catalogue reports and "/REP" through the scripted seam: a report made
// and chosen from the window's catalogue and printed to PDF, the entries without a script
// file, the missing template, the per-record loop stopped by Esc or by closing the window,
// and "/REP" in-process (the window closes, exit status) and as a process.
#include "InputDialogScript.h"
#include "app/SharedIni.h"
#include "app/TfrmMain.h"
#include "db/TQuery.h"
#include "dialogs/MultiInputBox.h"
#include "printing/TfrmReportPreview.h"
#include "query/DataProcsMenus.h"
#include "query/TableAdm.h"
#include "reports/ReportFile.h"
#include "reportui/TfrmFReports.h"
#include "ui/ScriptedDialogService.h"
#include "util/TScripFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace qb;

namespace {

// Arms an onDialog handler that fills the new-report box, with the description in control 2 and
// the file name in control 3, then accepts it.
void answerNew(const QString& description, const QString& name)
{
    onDialog([=](TdlgInputBox* dlg) {
        qobject_cast<QLineEdit*>(dlg->control(2))->setText(description);
        qobject_cast<QLineEdit*>(dlg->control(3))->setText(name);
        dlg->okButton()->click();
    });
}

// Saved under QB_SCREENSHOT_DIR when it is set.
void screenshot(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("QB_SCREENSHOT_DIR");
    if (!dir.isEmpty()) widget->grab().save(dir + QLatin1Char('/') + name);
}

// Picks `description` (preview as given); `then` runs once the dialog has been accepted.
void answerSelect(const QString& description, const std::function<void()>& then = {}, bool preview = false)
{
    // Accepts the choice whether control 0 is a combo or a list, selecting only an exact match.
    // Control 1, when it is a check box, sets the preview. `then` runs after the Ok click inside
    // the handler, so it can arm timers or handlers for what the accepted choice opens.
    onDialog([=](TdlgInputBox* dlg) {
        if (auto* combo = qobject_cast<QComboBox*>(dlg->control(0))) combo->setCurrentText(description);
        if (auto* list = qobject_cast<QListWidget*>(dlg->control(0)))
            for (QListWidgetItem* item : list->findItems(description, Qt::MatchExactly)) list->setCurrentItem(item);
        if (auto* check = qobject_cast<QCheckBox*>(dlg->control(1))) check->setChecked(preview);
        screenshot(dlg, QStringLiteral("query-report-select.png"));
        dlg->okButton()->click();
        if (then) then();
    });
}

// Runs pdftotext with output to stdout ("-") and waits up to 30 s. It returns whatever text was
// printed, which is empty when the tool is missing or fails.
QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A report with one memo in the band of `kind`; `current`: the master band prints only the
// current record.
void writeReport(const QString& path, reports::BandKind kind, const QString& text, bool current = false)
{
    // Starts from the blank design and adds one 190 by 6 memo at the origin to each band of the
    // given kind. Only those bands get the Current range.
    reports::ReportDesign design = reports::ReportFile::blank();
    reports::ReportObject memo;
    memo.name = QStringLiteral("memLinea");
    memo.rect = QRectF(0, 0, 190, 6);
    memo.text = text;
    for (reports::ReportBand& band : design.bands)
        if (band.kind == kind) {
            band.objects.push_back(memo);
            if (current) band.range = reports::DataRange::Current;
        }
    QString error;
    QVERIFY2(reports::ReportFile::write(path, design, error), qPrintable(error));
}

} // namespace

// The fixture is shared by all tests: one temporary folder, one script file and one printer
// writing salida.pdf. Test order matters, as chosenReportInPreview uses the report created by
// createThenChooseAndPrint.
class TstTableAdmReports : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_data;
    std::unique_ptr<ScriptedDialogService> m_dialogs;
    std::unique_ptr<TScripFile> m_script;
    QPrinter m_printer{QPrinter::HighResolution};

    QString pdf() const { return m_dir.filePath(QStringLiteral("salida.pdf")); }
    // Runs one SQL statement through a TQuery on the data folder. initTestCase builds CLIENTES
    // with it.
    void exec(const QString& sql)
    {
        TQuery q;
        q.setDatabaseName(m_data);
        q.SQL() = {sql};
        q.ExecSQL();
    }
    // A query window on CLIENTES in section "Consultas", its result open, printing to PDF.
    TfrmTableAdm* openWindow(TScripFile* script, QStringList* designed = nullptr)
    {
        // Made on the heap with WA_DeleteOnClose because closing it deletes it. perRecordLoopStops
        // depends on this when it closes the window.
        auto* w = new TfrmTableAdm;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->ShowQueryWindow(QStringLiteral("Consulta"), QStringLiteral("CLIENTES"), m_data, QString(), script,
                           QStringLiteral("Consultas"), 0);
        // Ordering by NOMBRE makes the records print as Alba, Bruno, Carmen.
        w->ExecuteSelect(QStringLiteral("SELECT NOMBRE FROM \"CLIENTES.DBF\" ORDER BY NOMBRE"), QString());
        // Cleared after setup, so later checks of the dialog requests see only the test's own
        // dialogs.
        m_dialogs->clear();
        w->FReports().setPrinter(&m_printer);
        // The designer is replaced by a recorder. It opens nothing, appends the file name when a
        // list is given, and reports success.
        w->FReports().setDesigner([designed](const QString& file, const QStringList&, TDataSet*, QWidget*) {
            if (designed) *designed << file;
            return true;
        });
        // Called so the menu entries' enabled and visible states are set before the tests check
        // them.
        w->pmnuDataProcsPopup();
        return w;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("QUILLBROOK_HOME", m_dir.path().toLocal8Bit());
        CreateSharedIni(m_dir.filePath(QStringLiteral("quillbrook.INI")));
        m_data = m_dir.filePath(QStringLiteral("datos"));
        QVERIFY(QDir().mkpath(m_data));
        exec(QStringLiteral("CREATE TABLE \"CLIENTES.DBF\" (NOMBRE VARCHAR(20))"));
        for (const char* n : {"Alba", "Bruno", "Carmen"})
            exec(QStringLiteral("INSERT INTO \"CLIENTES.DBF\" (NOMBRE) VALUES ('%1')").arg(QLatin1String(n)));
        m_dialogs = std::make_unique<ScriptedDialogService>();
        // New report files are made in this script file's folder, as LISTA_01.frf in m_dir below
        // shows.
        m_script = std::make_unique<TScripFile>(m_dir.filePath(QStringLiteral("consultas.rpt")));
        m_printer.setOutputFormat(QPrinter::PdfFormat);
        // Every printout goes to salida.pdf. The tests remove it before printing, so a file left
        // from an earlier test cannot pass.
        m_printer.setOutputFileName(pdf());
    }

    void init() { m_dialogs->clear(); }

    void createThenChooseAndPrint()
    {
        QStringList designed;
        std::unique_ptr<TfrmTableAdm> w(openWindow(m_script.get(), &designed));
        QVERIFY(w->QryData->Active());
        QVERIFY(w->procs->mnuReportNew->isEnabled());
        QVERIFY(w->procs->mnuSelectReport->isVisible() && w->procs->mnuSelectReport->isEnabled());

        answerNew(QStringLiteral("Lista de clientes"), QStringLiteral("LISTA_01"));
        w->procs->mnuReportNew->trigger();
        // The report file is the given name plus ".frf" in the script file's folder.
        const QString file = m_dir.filePath(QStringLiteral("LISTA_01.frf"));
        QCOMPARE(designed, QStringList{file});
        QStringList lines;
        // The catalogue lives in the window's section name plus "_rpt" ("Consultas" gives
        // "Consultas_rpt"), as description=file lines.
        m_script->ReadSectionLines(QStringLiteral("Consultas_rpt"), lines);
        QCOMPARE(lines, QStringList{QStringLiteral("Lista de clientes=LISTA_01.frf")});

        // As the designer would have saved it: one line per record with the window's title.
        writeReport(file, reports::BandKind::MasterData, QStringLiteral("[NOMBRE] en [Título]"));
        w->setGridCaption(QStringLiteral("Clientes del mes"));
        // Removed so the text read next can come only from this print.
        QFile::remove(pdf());
        answerSelect(QStringLiteral("Lista de clientes"));
        w->procs->mnuSelectReport->trigger();
        const QString text = pdfText(pdf());
        for (const char* name : {"Alba", "Bruno", "Carmen"})
            QVERIFY2(text.contains(QStringLiteral("%1 en Clientes del mes").arg(QLatin1String(name))), qPrintable(text));
    }

    void chosenReportInPreview()
    {
        // Runs after createThenChooseAndPrint: its report is in the window's catalogue.
        std::unique_ptr<TfrmTableAdm> w(openWindow(m_script.get()));
        w->setGridCaption(QStringLiteral("Clientes del mes"));
        // -1 means the preview never came up. The QCOMPARE with 1 then fails.
        int pages = -1;
        answerSelect(QStringLiteral("Lista de clientes"), [&pages] {
            // The preview is shown modally after the choice is accepted. The 50 ms timer runs
            // inside its event loop, where activeModalWidget finds it.
            QTimer::singleShot(50, [&pages] {
                auto* preview = qobject_cast<TfrmReportPreview*>(QApplication::activeModalWidget());
                QVERIFY2(preview, "no preview came up");
                // Waits until every page is laid out before counting. The three short lines fit on
                // one page.
                QVERIFY(preview->waitForLastPage());
                pages = preview->pageCount();
                preview->resize(900, 700);
                QApplication::processEvents();
                screenshot(preview, QStringLiteral("query-report-preview.png"));
                // Rejecting the modal preview ends its loop, so the trigger below returns.
                preview->reject();
            });
        }, true);
        w->procs->mnuSelectReport->trigger();
        QCOMPARE(pages, 1);
    }

    void entriesWithoutScriptFile()
    {
        std::unique_ptr<TfrmTableAdm> w(openWindow(nullptr));
        // Without a script file, the choose entry is hidden and the new entry is disabled.
        QVERIFY(!w->procs->mnuSelectReport->isVisible());
        QVERIFY(!w->procs->mnuReportNew->isEnabled());
        QVERIFY(!w->procs->Reportes1->isEnabled());   // no totals open
        // The per-record entry still runs, and it answers with the message that no reports exist.
        w->procs->mnuReportIterate->trigger();
        QCOMPARE(m_dialogs->lastRequest().text, QStringLiteral("No existen reportes predefinidos"));
    }

    void missingTemplate()
    {
        // The script file's folder does not exist: the blank template cannot be written.
        const QString folder = m_dir.filePath(QStringLiteral("falta"));
        TScripFile script(folder + QStringLiteral("/consultas.rpt"));
        QStringList designed;
        std::unique_ptr<TfrmTableAdm> w(openWindow(&script, &designed));
        // The Ok is queued for the error box about the missing template.
        m_dialogs->answerButton(QMessageBox::Ok);
        answerNew(QStringLiteral("Nuevo"), QStringLiteral("NUEVO_01"));
        w->procs->mnuReportNew->trigger();
        // The message names blank.frf in the script file's folder. The designer is never called.
        QCOMPARE(m_dialogs->lastRequest().text, QStringLiteral("No existe formato modelo [%1/blank.frf]").arg(folder));
        QVERIFY(designed.isEmpty());
    }

    void perRecordLoopStops_data()
    {
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("window closed") << true;
        QTest::newRow("Esc") << false;
    }

    void perRecordLoopStops()
    {
        QFETCH(bool, closeWindow);
        // With `current` set, each printout holds only the current record. [ReportNo] starts from
        // the first number typed in the options box.
        writeReport(m_dir.filePath(QStringLiteral("carta.frf")), reports::BandKind::MasterData,
                    QStringLiteral("Carta a [NOMBRE] numero [ReportNo]"), true);
        // Adds the report straight into the catalogue, beside what earlier tests wrote.
        m_script->WriteValue(QStringLiteral("Consultas_rpt"), QStringLiteral("Carta"), QStringLiteral("carta.frf"));
        // QPointer becomes null once the window is deleted after a close. This lets the test tell
        // the closed row from the Esc row.
        QPointer<TfrmTableAdm> w(openWindow(m_script.get()));
        w->show();
        QFile::remove(pdf());
        answerSelect(QStringLiteral("Carta"), [=] {
            // Then the options: first number 10, printed; the stop comes with the first
            // record's events.
            onDialog([=](TdlgInputBox* dlg) {
                qobject_cast<QLineEdit*>(dlg->control(0))->setText(QStringLiteral("10"));
                dlg->okButton()->click();
                // The zero-delay timer fires once events run during the first record's printing,
                // so the stop arrives before the second record.
                QTimer::singleShot(0, [=] {
                    if (closeWindow) w->close();
                    else QTest::keyClick(w.data(), Qt::Key_Escape);
                });
            });
        });
        w->procs->mnuReportIterate->trigger();
        // The last printout is the first record's: the loop went no further.
        QCOMPARE(pdfText(pdf()).split(QLatin1Char('\n')).filter(QStringLiteral("Carta")),
                 QStringList{QStringLiteral("Carta a Alba numero 10")});
        // Runs the pending deferred deletes, so a close has already deleted the window before the
        // QPointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(w.isNull(), closeWindow);
        // In the closed row the pointer is null and the delete does nothing. In the Esc row it
        // frees the window.
        delete w.data();
    }

    void reportOnly_data()
    {
        QTest::addColumn<bool>("catalogue");
        QTest::addColumn<bool>("choose");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("report ran") << true << true << 0;
        QTest::newRow("cancelled") << true << false << 1;
        QTest::newRow("empty catalogue") << false << false << 1;
    }

    void reportOnly()
    {
        QFETCH(bool, catalogue);
        QFETCH(bool, choose);
        QFETCH(int, exitCode);
        // The program's .rpt is removed first, so the catalogue holds only what this row writes.
        QFile::remove(programFile(QStringLiteral(".rpt")));
        TScripFile script(programFile(QStringLiteral(".rpt")));
        if (catalogue) {
            // A page header band prints without reading any table, so the report runs with no
            // query open.
            writeReport(m_dir.filePath(QStringLiteral("portada.frf")), reports::BandKind::PageHeader,
                        QStringLiteral("Portada sin tabla"));
            script.WriteValue(QStringLiteral("VOK_Reports"), QStringLiteral("Portada"), QStringLiteral("portada.frf"));
        }
        TfrmMain w;
        w.FReports().setPrinter(&m_printer);
        // With ReportOnly set, the window runs the report choice when shown and ends the event
        // loop. exec returns 0 after a report ran and 1 on cancel or an empty catalogue, as the
        // data rows give.
        w.ReportOnly = true;
        QFile::remove(pdf());
        if (choose) answerSelect(QStringLiteral("Portada"));
        else if (catalogue) onDialog([](TdlgInputBox*) {});   // cancelled
        else m_dialogs->answerButton(QMessageBox::Ok);
        w.show();
        QCOMPARE(QApplication::exec(), exitCode);
        QVERIFY(!w.isVisible());
        QCOMPARE(pdfText(pdf()).contains(QStringLiteral("Portada sin tabla")), choose);
        if (!catalogue) QCOMPARE(m_dialogs->lastRequest().text, QStringLiteral("No existen reportes predefinidos"));
    }

    void reportOnlyProcess()
    {
        // The program beside quillbrook-cli in the build tree; the empty catalogue's message
        // is up when the program is told to end: it ends, and not with success.
        const QString program = QFileInfo(QStringLiteral(QB_CLI_PATH)).dir().filePath(QStringLiteral("../app/quillbrook"));
        QVERIFY2(QFileInfo::exists(program), "build the quillbrook target first");
        QTemporaryDir home;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUILLBROOK_HOME"), home.path());
        // The offscreen platform lets the program show its message box without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(program, {QStringLiteral("/rep")});
        QVERIFY(p.waitForStarted());
        // The 3 s wait gives the program time to reach the empty catalogue's message before the
        // test checks that it is still running.
        QTest::qWait(3000);
        QCOMPARE(p.state(), QProcess::Running);   // waiting on the message, not gone at once
        // terminate asks the process to end. A normal exit with code 1 shows it ended through its
        // own path and not with success.
        p.terminate();
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
    }
};

QTEST_MAIN(TstTableAdmReports)
#include "tst_table_adm_reports.moc"
