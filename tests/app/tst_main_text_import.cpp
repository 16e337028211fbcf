// The main window's import, update and parametrised statements from text files through the
// scripted seam: the dialogs' defaults and answers reach the run, a bad line lists the padded
// line in "Errores de importación" and leaves the table byte-identical, a run of thousands
// of lines stops from the cancel button, from Esc and from closing the window (asked first),
// and the table comes back with its filter and a fresh record count.
#include "InputDialogScript.h"
#include "AppFixture.h"
#include "app/SharedIni.h"
#include "app/TfrmMain.h"
#include "db/TField.h"
#include "db/TTable.h"
#include "dialogs/MultiInputBox.h"
#include "recordwindows/TfrmTextDisplay.h"
#include "ui/ScriptedDialogService.h"
#include "util/DateText.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace qb;

namespace {

// Text of a plain-text editor or line edit, or of the first line edit inside a compound control;
// empty for anything else.
QString textOf(QWidget* w)
{
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->toPlainText();
    if (auto* l = qobject_cast<QLineEdit*>(w)) return l->text();
    if (auto* l2 = w->findChild<QLineEdit*>()) return l2->text();
    return QString();
}

// Counterpart of textOf() for writing; a widget with none of these editors is left unchanged.
void setText(QWidget* w, const QString& text)
{
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) e->setPlainText(text);
    else if (auto* l = qobject_cast<QLineEdit*>(w)) l->setText(text);
    else if (auto* l2 = w->findChild<QLineEdit*>()) l2->setText(text);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as a fixed marker instead of as empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void screenshot(QWidget* w, const QString& name)
{
    // Screenshots are written only when QB_SCREENSHOT_DIR names a folder.
    if (!qEnvironmentVariableIsEmpty("QB_SCREENSHOT_DIR"))
        w->grab().save(qEnvironmentVariable("QB_SCREENSHOT_DIR") + QLatin1Char('/') + name);
}

// Calls `act` at the first event pump of the run (the cancel button shows only then).
void duringRun(TfrmMain* main, const std::function<void()>& act)
{
    // Parented to the main window, so the timer is destroyed with it if it never fires.
    auto* poll = new QTimer(main);
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, main, [main, poll, act] {
        // Waits until the cancel button appears, which is how a running import shows itself.
        if (!main->btnCancelSQL->isVisible()) return;
        // Stopped and scheduled for deletion before act() runs, so the action happens exactly once
        // even if act() pumps events itself.
        poll->deleteLater();
        poll->stop();
        act();
    });
    poll->start();
}

} // namespace

// Drives the main window's text-file commands through their input dialogs and the scripted message
// boxes, checking the table's bytes, records, status texts and the error list window.
class TestMainTextImport : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_home, m_data;
    // Records the message boxes and hands out queued answers; problems() is checked in cleanup().
    std::unique_ptr<ScriptedDialogService> m_dialogs;
    // Held by pointer so cleanup() can close the window before checking the scripted dialogs.
    std::unique_ptr<TfrmMain> m_main;

    // The twelve... no: the three-record table built in init().
    QString table() const { return m_data->filePath(QStringLiteral("CLIENTES.DBF")); }
    // The text file the dialogs propose, in the same folder as the table.
    QString dataFile() const { return m_data->filePath(QStringLiteral("Datos.txt")); }

    // Walks the table from first to last record and returns "CODIGO=NOMBRE" per record, leaving
    // the cursor at the end.
    QStringList names() const
    {
        QStringList out;
        TTable* t = m_main->TblTable;
        for (t->First(); !t->Eof(); t->Next())
            out << t->FieldByName(QStringLiteral("CODIGO"))->AsString() + QLatin1Char('=')
                       + t->FieldByName(QStringLiteral("NOMBRE"))->AsString();
        return out;
    }

    // Answers the command's dialog: the file as proposed ("Datos.txt", in the table's
    // folder), `second` in the column list or mask (empty: as proposed).
    void answerDialog(const QString& second)
    {
        // Handles the next input dialog: control 1 is the column list for imports and the
        // statement mask for parametrised statements, and is only overwritten when a value is
        // given.
        onDialog([=](TdlgInputBox* dlg) {
            if (!second.isEmpty()) setText(dlg->control(1), second);
            dlg->okButton()->click();
        });
    }

    // Lines "100|Nombre 0" onward with CRLF; codes start at 100 so they never collide with codes 1
    // to 3 already in the table, for example 5000 lines give codes 100 to 5099.
    QByteArray bigFile(int lines) const
    {
        QByteArray bytes;
        for (int i = 0; i < lines; ++i) bytes += QByteArray::number(100 + i) + "|Nombre " + QByteArray::number(i) + "\r\n";
        return bytes;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        m_data = std::make_unique<QTemporaryDir>();
        qputenv("QUILLBROOK_HOME", m_home->path().toLocal8Bit());
        CreateSharedIni(m_home->filePath(QStringLiteral("quillbrook.INI")));
        // Three records, whose NOMBRE values appear as "Cliente n Muñoz" in the expected records.
        test::makeTable(m_data->path(), QStringLiteral("CLIENTES.DBF"), 3);
        m_dialogs = std::make_unique<ScriptedDialogService>();
        m_main = std::make_unique<TfrmMain>();
        m_main->show();
        QVERIFY(m_main->OpenTable(table(), QString()));
        // The list window is shared, so it is hidden here so that its visibility in each test
        // reflects that test's run.
        TfrmTextDisplay::instance()->hide();
    }
    void cleanup()
    {
        // The window goes first, so any question it asks while closing is recorded before problems
        // are checked.
        m_main.reset();
        if (m_dialogs) QVERIFY2(m_dialogs->problems().isEmpty(), qPrintable(m_dialogs->problems().join('\n')));
        m_dialogs.reset();
        FreeSharedIni();
    }

    // Each command's dialog: caption and proposed answers; cancelling it changes nothing.
    void dialogsAsked_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("expected");
        // Both date entries propose the short date format.
        const QString date = ShortDateFormat();
        // Expected in order: the window title, then each control's text; imports show the file,
        // the columns, two dates and the separator.
        QTest::newRow("import") << "mnuTextImport"
                                << QStringList{"Importar datos desde archivo plano", "Datos.txt", "CODIGO,NOMBRE", date, date, "|"};
        QTest::newRow("update") << "mnuUpdateImport"
                                << QStringList{"Actualizar datos desde archivo plano", "Datos.txt", "CODIGO,NOMBRE", date, date, "|"};
        // Parametrised statements show the file, a statement template with #n placeholders and the
        // separator.
        QTest::newRow("statements") << "mnuParamSQLScrip"
                                    << QStringList{"Ejecutar SQL parametrizado", "Datos.txt",
                                                   "UPDATE TableName SET Field1=#2, Field2=\"#3\" WHERE Field3=#1", "|"};
    }
    void dialogsAsked()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, expected);
        QVERIFY(test::writeFile(dataFile(), "4|Ana\r\n"));
        // The table's bytes before the run, to prove cancelling left the file unchanged.
        const QByteArray before = readAll(table());
        auto* action = m_main->findChild<QAction*>(command);
        QVERIFY(action && action->isEnabled());
        QStringList seen;
        onDialog([&](TdlgInputBox* dlg) {
            seen << dlg->windowTitle();
            for (int i = 0; i < dlg->InputCount(); ++i) seen << textOf(dlg->control(i));
            screenshot(dlg, QStringLiteral("%1-dialog.png").arg(command));
            // Cancelling the dialog must run nothing.
            dlg->cancelButton()->click();
        });
        action->trigger();
        QCOMPARE(seen, expected);
        QCOMPARE(readAll(table()), before);
        // A cancelled dialog asks no further question.
        QVERIFY(m_dialogs->requests().isEmpty());
    }

    // A clean run, a bad line (nothing changed, the padded line listed), an update and the
    // parametrised statements (good lines kept, failures listed, the count negative).
    void runsThroughTheDialog_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("second");       // column list or mask typed (empty: proposed)
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("records");  // empty: the table byte-identical
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("listed");       // a line of the list window (empty: no list)

        // An empty records list tells the test to compare the table's bytes instead of its
        // records.
        const QStringList untouched;
        // The last line has no CRLF and is still processed, giving two lines.
        QTest::newRow("import") << "mnuTextImport" << "" << QByteArray("4|Ana\r\n5|Luis")
                                << QStringList{"1=Cliente 1 Muñoz", "2=Cliente 2 Muñoz", "3=Cliente 3 Muñoz", "4=Ana", "5=Luis"}
                                << "2 líneas procesadas" << "";
        QTest::newRow("import, a bad line") << "mnuTextImport" << "" << QByteArray("4|Ana\r\nx|Mal\r\n6|Eva\r\n")
                                            << untouched << "Errores en el archivo: la tabla no fue modificada"
                                            << "Error línea 0002:";
        // The "-x" entry skips the middle field, so "Ana|zz|4" gives CODIGO 4 and NOMBRE Ana.
        QTest::newRow("import, columns skipped and cut")
            << "mnuTextImport" << "NOMBRE, -x, CODIGO" << QByteArray("Ana|zz|4\r\n")
            << QStringList{"1=Cliente 1 Muñoz", "2=Cliente 2 Muñoz", "3=Cliente 3 Muñoz", "4=Ana"}
            << "1 líneas procesadas" << "";
        // Key 2 is updated with a name holding a quote; key 9 matches nothing and is only a
        // warning, shown under "Avisos de importación".
        QTest::newRow("update by key") << "mnuUpdateImport" << "" << QByteArray("2|O'Brien\r\n9|Nadie\r\n")
                                       << QStringList{"1=Cliente 1 Muñoz", "2=O'Brien", "3=Cliente 3 Muñoz"}
                                       << "2 líneas procesadas" << "Aviso línea 0002: la clave [9] no coincide";
        // A key that is not a plain code is a bad line, and the table stays byte-identical.
        QTest::newRow("update, key 1 OR 1=1") << "mnuUpdateImport" << "" << QByteArray("1 OR 1=1|Todos\r\n")
                                              << untouched << "Errores en el archivo: la tabla no fue modificada"
                                              << "Line 0001: 1 OR 1=1|Todos";
        QTest::newRow("statements") << "mnuParamSQLScrip" << "DELETE FROM CLIENTES WHERE CODIGO=#1"
                                    << QByteArray("1\r\n3\r\n")
                                    << QStringList{"2=Cliente 2 Muñoz"} << "2 líneas procesadas" << "";
        QTest::newRow("statements, a failure") << "mnuParamSQLScrip" << "DELETE FROM CLIENTES WHERE CODIGO=#1"
                                               << QByteArray("1\r\n2 OR 1=1\r\n")
                                               << QStringList{"2=Cliente 2 Muñoz", "3=Cliente 3 Muñoz"}
                                               << "-2 líneas procesadas" << "Line 0002: 2 OR 1=1";
    }
    void runsThroughTheDialog()
    {
        QFETCH(QString, command);
        QFETCH(QString, second);
        QFETCH(QByteArray, file);
        QFETCH(QStringList, records);
        QFETCH(QString, status);
        QFETCH(QString, listed);
        QVERIFY(test::writeFile(dataFile(), file));
        const QByteArray before = readAll(table());
        auto* action = m_main->findChild<QAction*>(command);
        QVERIFY(action && action->isEnabled());
        // The dialog handler is queued before the command is triggered.
        answerDialog(second);
        action->trigger();

        if (records.isEmpty()) QCOMPARE(readAll(table()), before);
        else QCOMPARE(names(), records);
        QVERIFY(m_main->TblTable->Active());
        // The record count shown must be the table's fresh count after the run.
        QCOMPARE(m_main->statusPanel(0)->text(), QStringLiteral("%1 Registros").arg(m_main->TblTable->RecordCount()));
        QCOMPARE(m_main->lblStatus->text(), status);
        // The cancel button is only shown while a run is going on.
        QVERIFY(!m_main->btnCancelSQL->isVisible());
        TfrmTextDisplay* list = TfrmTextDisplay::instance();
        QCOMPARE(list->isVisible(), !listed.isEmpty());
        if (!listed.isEmpty()) {
            // Warnings and errors use different titles, chosen here by the expected line's prefix.
            QCOMPARE(list->windowTitle(), listed.startsWith(u"Aviso") ? QStringLiteral("Avisos de importación")
                                                                       : QStringLiteral("Errores de importación"));
            QVERIFY2(list->text().contains(listed), qPrintable(list->text()));
            screenshot(list, QStringLiteral("text-import-errors-%1.png").arg(command));
        }
    }

    // A missing file is named in an error box; the table is not touched.
    void missingFile()
    {
        // Ok for the error box that names the missing file.
        m_dialogs->answerButton(QMessageBox::Ok);
        answerDialog(QString());
        m_main->mnuTextImport->trigger();
        QCOMPARE(m_dialogs->lastRequest().icon, QMessageBox::Critical);
        // The message names the full path of the proposed file.
        QCOMPARE(m_dialogs->lastRequest().text, QStringLiteral("El archivo [%1] no existe").arg(dataFile()));
        QVERIFY(m_main->TblTable->Active());
    }

    // Stopping a run of 5,000 lines after its first thousand leaves the table as it was.
    void cancelMidRun_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("button") << "button";
        QTest::newRow("Esc") << "Esc";
    }
    void cancelMidRun()
    {
        QFETCH(QString, how);
        QVERIFY(test::writeFile(dataFile(), bigFile(5000)));
        const QByteArray before = readAll(table());
        TfrmMain* main = m_main.get();
        QString seenStatus;
        // Runs at the first event pump of the run; the status then already reads 1000 lines, so
        // the pump comes after the first thousand lines.
        duringRun(main, [main, how, &seenStatus] {
            seenStatus = main->lblStatus->text();
            QCOMPARE(main->btnCancelSQL->text(), QStringLiteral("Cancelar proceso"));
            // The button gets a real mouse click; the Esc key goes to the main window.
            if (how == u"button") QTest::mouseClick(main->btnCancelSQL, Qt::LeftButton);
            else QTest::keyClick(main, Qt::Key_Escape);
        });
        answerDialog(QString());
        m_main->mnuTextImport->trigger();
        QCOMPARE(seenStatus, QStringLiteral("1000 líneas procesadas"));
        QCOMPARE(m_main->lblStatus->text(), QStringLiteral("Proceso cancelado: la tabla no fue modificada"));
        QCOMPARE(readAll(table()), before);
        // Still the three original records.
        QCOMPARE(m_main->TblTable->RecordCount(), 3);
        QVERIFY(!m_main->btnCancelSQL->isVisible());
        // The same button serves queries and takes back its query caption once the run ends.
        QCOMPARE(m_main->btnCancelSQL->text(), QStringLiteral("Cancelar consulta"));
    }

    // Closing the window mid-run asks; Sí undoes the run and the window closes after it, No
    // lets it finish.
    void closeDuringRun_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("Sí") << true;
        QTest::newRow("No") << false;
    }
    void closeDuringRun()
    {
        QFETCH(bool, stop);
        QVERIFY(test::writeFile(dataFile(), bigFile(5000)));
        const QByteArray before = readAll(table());
        // The answer to the question closing asks: Yes stops the run, No lets it go on.
        m_dialogs->answerButton(stop ? QMessageBox::Yes : QMessageBox::No);
        TfrmMain* main = m_main.get();
        // Closing is attempted while the import runs.
        duringRun(main, [main] { main->close(); });
        answerDialog(QString());
        m_main->mnuTextImport->trigger();
        // Exactly one question was asked, the one about cancelling the run.
        QCOMPARE(m_dialogs->countOf(ScriptedDialogService::Kind::Message), 1);
        QVERIFY(m_dialogs->lastRequest().text.contains(QStringLiteral("¿Cancelarla")));
        if (stop) {
            // Polled because the window closes only after the run has unwound.
            QTRY_VERIFY(!m_main->isVisible());
            QCOMPARE(readAll(table()), before);
        } else {
            QVERIFY(m_main->isVisible());
            // The three original records plus the 5000 imported ones.
            QCOMPARE(m_main->TblTable->RecordCount(), 5003);
        }
    }

    // The table reopens with its filter on and the count of what the filter shows.
    void filterKeptAfterReopen()
    {
        TTable* t = m_main->TblTable;
        // CODIGO > 2 keeps only code 3 of the three records.
        t->setFilter(QStringLiteral("CODIGO > 2"));
        t->setFiltered(true);
        QCOMPARE(t->RecordCount(), 1);
        QVERIFY(test::writeFile(dataFile(), "4|Ana\r\n5|Luis\r\n"));
        answerDialog(QString());
        // Codes 4 and 5 are imported, and both pass the filter.
        m_main->mnuTextImport->trigger();
        QVERIFY(t->Active());
        QVERIFY(t->Filtered());
        QCOMPARE(t->Filter(), QStringLiteral("CODIGO > 2"));
        // Codes 3, 4 and 5: the count is taken afresh with the filter still applied.
        QCOMPARE(t->RecordCount(), 3);
        QCOMPARE(m_main->statusPanel(0)->text(), QStringLiteral("3 Registros"));
    }
};

// Builds a QApplication and runs every private slot, with init() and cleanup() around each and
// each _data slot feeding its test.
QTEST_MAIN(TestMainTextImport)
#include "tst_main_text_import.moc"
