// The query window's export entries and the SQL view's "Grabar como tabla" through the
// scripted seam: the result and the totals go to a table file and a text file (relative
// names in the query's folder), the grid's cursor stays where it was, a cancel from the
// window's run writes nothing, the entries are disabled without an open result, and the
// SQL view's button follows its result.
#include "InputDialogScript.h"
#include "app/SharedIni.h"
#include "db/TDataSource.h"
#include "db/TQuery.h"
#include "db/TTable.h"
#include "dialogs/MultiInputBox.h"
#include "query/DataProcsMenus.h"
#include "query/SQLView.h"
#include "query/TableAdm.h"
#include "ui/ScriptedDialogService.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace qb;

namespace {

// Puts the text into a dialog control of any kind. It uses the control itself if it is a
// plain-text or line edit, otherwise the first such editor among its children. A control with
// neither is left as it was.
void setText(QWidget* w, const QString& text)
{
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) e->setPlainText(text);
    else if (auto* l = qobject_cast<QLineEdit*>(w)) l->setText(text);
    else if (auto* l2 = w->findChild<QLineEdit*>()) l2->setText(text);
    else if (auto* e2 = w->findChild<QPlainTextEdit*>()) e2->setPlainText(text);
}

// Returns "<missing>" when the file cannot be opened, so a failed QCOMPARE shows that marker
// rather than an empty array that could look like an empty export.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Reopens the table from disk and flattens it, with cells joined by '|' and rows by ';'. The three
// exported records become "1|Cliente 1|0.25;2|Cliente 2|0.5;3|Cliente 3|0.75". A table with no
// rows gives an empty string.
QString rowsOf(const QString& folder, const QString& table)
{
    TTable t;
    t.setDatabaseName(folder);
    t.setTableName(table);
    t.Open();
    QStringList rows;
    for (qint64 r = 0; r < t.rowCount(); ++r) {
        QStringList cells;
        for (int i = 0; i < t.FieldCount(); ++i) cells << t.rowValue(r, i).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char(';'));
}

// Saves a grab only when QB_SCREENSHOT_DIR is set and not empty. Otherwise it does nothing, so the
// tests run the same without it.
void grabIfAsked(QWidget* w, const QString& name)
{
    if (!qEnvironmentVariableIsEmpty("QB_SCREENSHOT_DIR"))
        w->grab().save(qEnvironmentVariable("QB_SCREENSHOT_DIR") + QLatin1Char('/') + name);
}

} // namespace

// init gives each test new home and data folders, so a file written by one test cannot satisfy
// another test's check.
class TestTableAdmExport : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_home, m_data;
    // Holds the scripted answers queued with answerSaveFile and answerButton. cleanup fails the
    // test when the service recorded problems.
    std::unique_ptr<ScriptedDialogService> m_dialogs;

    // Opens a query window on CLIENTES in the data folder, with no script file and with totals
    // shown. An empty sql leaves the window without a result.
    std::unique_ptr<TfrmTableAdm> window(const QString& sql)
    {
        auto w = std::make_unique<TfrmTableAdm>(nullptr, SharedIni());
        w->ShowQueryWindow(QStringLiteral("Consulta"), QStringLiteral("CLIENTES"), m_data->path(), QString(), nullptr,
                           QString(), TfrmTableAdm::ShowTotals);
        w->show();
        if (!sql.isEmpty()) w->ExecuteSelect(sql, QString());
        return w;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        m_data = std::make_unique<QTemporaryDir>();
        // QUILLBROOK_HOME must point at the temporary home before CreateSharedIni, so the ini is
        // made there.
        qputenv("QUILLBROOK_HOME", m_home->path().toLocal8Bit());
        CreateSharedIni(m_home->filePath(QStringLiteral("quillbrook.INI")));
        m_dialogs = std::make_unique<ScriptedDialogService>();
        TTable t;
        t.setDatabaseName(m_data->path());
        t.setTableName(QStringLiteral("CLIENTES.DBF"));
        t.CreateTable({{QStringLiteral("CODIGO"), ftInteger, 9, 0, false, {}},
                       {QStringLiteral("NOMBRE"), ftString, 20, 0, false, {}},
                       {QStringLiteral("SALDO"), ftFloat, 10, 2, false, {}}});
        t.Open();
        // 2500 records give the cancel test a run long enough to interrupt. SALDO is i * 0.25, so
        // records 1 to 3 hold 0.25, 0.5 and 0.75.
        for (int i = 1; i <= 2500; ++i)
            t.Driver()->appendRecord({i, QStringLiteral("Cliente %1").arg(i), i * 0.25});
        t.Close();
    }
    void cleanup()
    {
        // Checked before the reset, so any dialog the test left unanswered or did not expect is
        // reported with the problem texts.
        if (m_dialogs) QVERIFY2(m_dialogs->problems().isEmpty(), qPrintable(m_dialogs->problems().join('\n')));
        m_dialogs.reset();
        FreeSharedIni();
    }

    // The result to a Paradox file and to a text file in the query's folder; the totals to
    // a dBASE file and a text file. The cursor stays on record 2 of the result.
    void exportsOfResultAndTotals()
    {
        auto w = window(QStringLiteral("SELECT CODIGO, NOMBRE, SALDO FROM CLIENTES WHERE CODIGO <= 3"));
        QVERIFY(w->QryData->Active());
        // Record 2 is neither the first nor the last, so the checks after each export show the
        // cursor was put back and not left where the copy ended.
        w->QryData->setRecNo(2);
        // The popup handler sets the entries' enabled state, so it runs before they are checked.
        w->pmnuDataProcsPopup();
        QVERIFY(w->procs->mnuDataProcsExportData->isEnabled());
        QVERIFY(w->procs->mnuDataProcsExportDataAsText->isEnabled());

        // The save dialog's answer is queued before the trigger, because the dialog is asked for
        // during the trigger.
        m_dialogs->answerSaveFile(m_data->filePath(QStringLiteral("COPIA.DB")));
        w->procs->mnuDataProcsExportData->trigger();
        QCOMPARE(rowsOf(m_data->path(), QStringLiteral("COPIA.DB")),
                 QStringLiteral("1|Cliente 1|0.25;2|Cliente 2|0.5;3|Cliente 3|0.75"));
        QCOMPARE(w->QryData->RecNo(), 2);
        QCOMPARE(w->lblGridCaption->text(), w->GridCaption());

        QStringList captions;
        onDialog([&](TdlgInputBox* dlg) {
            captions << dlg->windowTitle();
            // Control 1 takes the field list. Giving "NOMBRE, CODIGO" reverses the select's
            // columns, which the lines of the file show. The name field is left as offered, and
            // the file appears as Datos.txt in the data folder.
            setText(dlg->control(1), QStringLiteral("NOMBRE, CODIGO"));
            grabIfAsked(dlg, QStringLiteral("query-export-text.png"));
            dlg->okButton()->click();
        });
        w->procs->mnuDataProcsExportDataAsText->trigger();
        QCOMPARE(captions, QStringList{QStringLiteral("Exportar datos a archivo plano")});
        // Fields are joined by '|' and each line ends with CRLF.
        QCOMPARE(readAll(m_data->filePath(QStringLiteral("Datos.txt"))),
                 QByteArray("Cliente 1|1\r\nCliente 2|2\r\nCliente 3|3\r\n"));
        QCOMPARE(w->QryData->RecNo(), 2);

        // The totals over the three rows are the count 3 and the SALDO sum 0.25 + 0.5 + 0.75 =
        // 1.5.
        w->btnSumInfoClick();
        QVERIFY(w->QryTotals->Active());
        w->pmnuDataProcsPopup();
        QVERIFY(w->procs->mnuTotalsProcsExportData->isEnabled());
        m_dialogs->answerSaveFile(m_data->filePath(QStringLiteral("TOTALES.DBF")));
        w->procs->mnuTotalsProcsExportData->trigger();
        QCOMPARE(rowsOf(m_data->path(), QStringLiteral("TOTALES.DBF")), QStringLiteral("3|1.5"));
        onDialog([&](TdlgInputBox* dlg) {
            // A bare name with no folder, which the check below finds in the data folder.
            setText(dlg->control(0), QStringLiteral("Totales.txt"));
            dlg->okButton()->click();
        });
        w->procs->mnuTotalsProcsExportDataAsText->trigger();
        // The text file writes the sum with two decimals, "1.50", where the table read back
        // through rowsOf gives "1.5".
        QCOMPARE(readAll(m_data->filePath(QStringLiteral("Totales.txt"))), QByteArray("3|1.50\r\n"));
    }

    // "Cancelar consulta" during the run (here at the first progress of 2500 records): no
    // file, the caption and the cursor as they were; the window takes the next command.
    void cancelWritesNothing_data()
    {
        QTest::addColumn<bool>("toText");
        QTest::newRow("table") << false;
        QTest::newRow("text") << true;
    }
    void cancelWritesNothing()
    {
        QFETCH(bool, toText);
        auto w = window(QStringLiteral("SELECT * FROM CLIENTES"));
        w->QryData->setRecNo(7);
        w->pmnuDataProcsPopup();
        const QString file = m_data->filePath(toText ? QStringLiteral("Datos.txt") : QStringLiteral("TODOS.DBF"));
        bool cancelledInRun = false;
        // The zero-delay timer fires only when events are next processed. Here that happens during
        // the export's run, so cancelledInRun records whether the export was running when
        // "Cancelar consulta" was clicked.
        auto cancelSoon = [&] {
            QTimer::singleShot(0, w.get(), [&] {
                cancelledInRun = w->Running();
                w->btnCancelSQL->click();
            });
        };
        // In the text case the timer is armed only after the options box is accepted, so it cannot
        // fire while the box is still up.
        if (toText) {
            onDialog([&](TdlgInputBox* dlg) {
                dlg->okButton()->click();
                cancelSoon();
            });
        } else {
            m_dialogs->answerSaveFile(file);
            cancelSoon();
        }
        (toText ? w->procs->mnuDataProcsExportDataAsText : w->procs->mnuDataProcsExportData)->trigger();
        // Shows that the click landed during the run. Without this, the checks below could pass
        // against a finished export.
        QVERIFY(cancelledInRun);
        QVERIFY(!QFile::exists(file));
        QVERIFY(!w->Running());
        QCOMPARE(w->QryData->RecNo(), 7);
        QCOMPARE(w->lblGridCaption->text(), w->GridCaption());
        // The execute button being enabled again shows the window takes the next command.
        QVERIFY(w->sbtnExecSQL->isEnabled());
    }

    void entriesNeedAnOpenResult()
    {
        auto w = window(QString());
        // Both results are closed, so none of the four entries has an open result behind it.
        w->QryData->Close();
        w->QryTotals->Close();
        w->pmnuDataProcsPopup();
        for (QAction* a : {w->procs->mnuDataProcsExportData, w->procs->mnuDataProcsExportDataAsText,
                           w->procs->mnuTotalsProcsExportData, w->procs->mnuTotalsProcsExportDataAsText})
            QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
        // The handler is called directly, past the disabled action. It must still ask for no file.
        w->mnuDataProcsExportDataClick();
        QVERIFY(m_dialogs->requests().isEmpty());
    }

    // "Grabar como tabla": enabled while the result is open; copies it into the chosen file;
    // a file that cannot be written is an error box and nothing else.
    void sqlViewSavesItsResult()
    {
        TQuery q;
        q.setDatabaseName(m_data->path());
        q.SQL() = {QStringLiteral("SELECT CODIGO, NOMBRE FROM CLIENTES WHERE CODIGO IN (5, 6)")};
        TDataSource source;
        source.setDataSet(&q);
        TfrmSQLView view(&source);
        view.show();
        // The button follows the query's open state through the data source. It is disabled before
        // Open, enabled after it, and disabled again after Close.
        QVERIFY(!view.sbtnSaveQueryData->isEnabled());
        q.Open();
        QVERIFY(view.sbtnSaveQueryData->isEnabled());
        QCOMPARE(view.sbtnSaveQueryData->toolTip(), QStringLiteral("Grabar como tabla"));
        m_dialogs->answerSaveFile(m_data->filePath(QStringLiteral("VISTA.DBF")));
        view.sbtnSaveQueryData->click();
        QCOMPARE(rowsOf(m_data->path(), QStringLiteral("VISTA.DBF")), QStringLiteral("5|Cliente 5;6|Cliente 6"));

        // A folder that does not exist makes the write fail. The Ok is queued for the error box
        // that follows.
        m_dialogs->answerSaveFile(m_data->filePath(QStringLiteral("no/such/folder/VISTA.DBF")));
        m_dialogs->answerButton(QMessageBox::Ok);
        view.sbtnSaveQueryData->click();
        // The last dialog asked for is the critical error box, and no file was made.
        QCOMPARE(m_dialogs->requests().last().icon, QMessageBox::Critical);
        QVERIFY(!QFile::exists(m_data->filePath(QStringLiteral("no/such/folder/VISTA.DBF"))));
        q.Close();
        QVERIFY(!view.sbtnSaveQueryData->isEnabled());
    }
};

QTEST_MAIN(TestTableAdmExport)
#include "tst_table_adm_export.moc"
