// The main window's text export and table moves through the scripted seam: the export
// dialog's answers reach the file (header, order, the table's folder), an unknown field is
// refused in an error box with no file written, an append refreshes the record count, and a
// replace from a damaged file shows "Error importando datos" and keeps the table; "Exportar a
// Base de Datos ..." copies the table into a table of an SQLite alias named in the
// open-from-alias dialog, asking before it replaces one.
#include "InputDialogScript.h"
#include "AppFixture.h"
#include "app/SharedIni.h"
#include "app/TfrmMain.h"
#include "app/TfrmOpenDBTable.h"
#include "db/TSession.h"
#include "db/server/ServerConnection.h"
#include "db/TTable.h"
#include "dialogs/MultiInputBox.h"
#include "ui/ScriptedDialogService.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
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

// Fills one control of an input box whatever widget backs it. It first checks whether the widget
// itself is a plain-text edit, then a line edit, then looks for a line edit inside it, then a
// plain-text edit inside it. A widget that matches none of these is left as it is.
void setText(QWidget* w, const QString& text)
{
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) e->setPlainText(text);
    else if (auto* l = qobject_cast<QLineEdit*>(w)) l->setText(text);
    else if (auto* l2 = w->findChild<QLineEdit*>()) l2->setText(text);
    else if (auto* e2 = w->findChild<QPlainTextEdit*>()) e2->setPlainText(text);
}

// Gives back the file's bytes, or the marker "<missing>" when the file cannot be opened. A
// QCOMPARE against the expected bytes then fails with a readable value, instead of looking like an
// empty file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// Each test gets fresh home and data folders, its own scripted dialog service and a new main
// window. The window starts with CLIENTES.DBF (3 records) open, so every menu command here has a
// table to work on.
class TestMainTransfer : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_home, m_data;
    std::unique_ptr<ScriptedDialogService> m_dialogs;
    std::unique_ptr<TfrmMain> m_main;

private slots:
    void init()
    {
        // The home variable is set before the shared INI and the window are created, so whatever
        // they read through it points into this test's temporary folder.
        m_home = std::make_unique<QTemporaryDir>();
        m_data = std::make_unique<QTemporaryDir>();
        qputenv("QUILLBROOK_HOME", m_home->path().toLocal8Bit());
        CreateSharedIni(m_home->filePath(QStringLiteral("quillbrook.INI")));
        // CLIENTES holds 3 records and OTROS holds 4, which gives the counts checked by the append
        // and replace steps. ROTA.DBF has a table's name but only text inside.
        test::makeTable(m_data->path(), QStringLiteral("CLIENTES.DBF"), 3);
        test::makeTable(m_data->path(), QStringLiteral("OTROS.DBF"), 4);
        QVERIFY(test::writeFile(m_data->filePath(QStringLiteral("ROTA.DBF")), "not a table"));
        // The scripted service exists before the window is built, so every question the window
        // asks is answered from the script.
        m_dialogs = std::make_unique<ScriptedDialogService>();
        m_main = std::make_unique<TfrmMain>();
        m_main->show();
        // A failure here fails the test before it runs.
        QVERIFY(m_main->OpenTable(m_data->filePath(QStringLiteral("CLIENTES.DBF")), QString()));
    }
    void cleanup()
    {
        // The window is destroyed first, so anything it asks or records while closing is included
        // in the problem check below.
        m_main.reset();
        // Every problem the service recorded fails the test, printed one per line.
        if (m_dialogs) QVERIFY2(m_dialogs->problems().isEmpty(), qPrintable(m_dialogs->problems().join('\n')));
        m_dialogs.reset();
        // Freed only after the window is gone.
        FreeSharedIni();
    }

    void textExportThroughTheDialog_data()
    {
        QTest::addColumn<QString>("fields");
        // An empty expected value marks a row where the export must be refused and no file
        // written.
        QTest::addColumn<QByteArray>("expected");   // empty: refused, nothing written
        // The fields keep the order and the case they were typed in, both in the bracketed header
        // and in each line. The separator is ";" and each line ends in CRLF. The accented letter
        // is a single byte in the file, not a UTF-8 pair.
        QTest::newRow("order and header as typed") << "NOMBRE, codigo"
                                                   << QByteArray("[NOMBRE;codigo]\r\nCliente 1 Mu\xf1oz;1\r\n"
                                                                 "Cliente 2 Mu\xf1oz;2\r\nCliente 3 Mu\xf1oz;3\r\n");
        // TELEFONO is not a field of the generated table, so the dialog's answer names an unknown
        // field.
        QTest::newRow("unknown field") << "NOMBRE, TELEFONO" << QByteArray();
    }
    void textExportThroughTheDialog()
    {
        QFETCH(QString, fields);
        QFETCH(QByteArray, expected);
        QVERIFY(m_main->mnuTextExport->isEnabled());
        QStringList captions;
        // The handler fills the export dialog as a user would: control 1 gets the field list,
        // control 2's check box is ticked (either the box itself or one inside it), and control 3
        // gets the separator. It then presses OK.
        onDialog([&](TdlgInputBox* dlg) {
            captions << dlg->windowTitle();
            setText(dlg->control(1), fields);
            if (auto* c = qobject_cast<QCheckBox*>(dlg->control(2))) c->setChecked(true);
            else if (auto* c2 = dlg->control(2)->findChild<QCheckBox*>()) c2->setChecked(true);
            setText(dlg->control(3), QStringLiteral(";"));
            // Only when QB_SCREENSHOT_DIR is set is a picture of the filled dialog saved.
            if (!qEnvironmentVariableIsEmpty("QB_SCREENSHOT_DIR"))
                dlg->grab().save(qEnvironmentVariable("QB_SCREENSHOT_DIR") + QStringLiteral("/export-dialog.png"));
            dlg->okButton()->click();
        });
        // Only the refused row queues a button, for the error box. The successful row expects no
        // message box.
        if (expected.isEmpty()) m_dialogs->answerButton(QMessageBox::Ok);
        m_main->mnuTextExport->trigger();
        // Exactly one input dialog was shown, and it carried the export title.
        QCOMPARE(captions, QStringList{QStringLiteral("Exportar datos a archivo plano")});
        // The output file is Datos.txt in the table's own folder.
        const QString file = m_data->filePath(QStringLiteral("Datos.txt"));
        if (expected.isEmpty()) {
            QVERIFY(!QFile::exists(file));
            // The last request is the error box, and its text must name the unknown field.
            QVERIFY(!m_dialogs->requests().isEmpty());
            QVERIFY2(m_dialogs->requests().last().text.contains(QStringLiteral("TELEFONO")),
                     qPrintable(m_dialogs->requests().last().text));
        } else {
            QCOMPARE(readAll(file), expected);
        }
    }

    void appendAndReplace()
    {
        // Appending OTROS (4 records) to CLIENTES (3 records) gives 3 + 4 = 7. Both the table and
        // the status panel must show 7.
        m_dialogs->answerOpenFile(m_data->filePath(QStringLiteral("OTROS.DBF")));
        m_main->mnuAppendData->trigger();
        QCOMPARE(m_main->TblTable->RecordCount(), 7);
        QCOMPARE(m_main->statusPanel(0)->text(), QStringLiteral("7 Registros"));

        // The bytes are kept so the failed replace can be shown to leave the file byte for byte
        // unchanged.
        const QByteArray before = readAll(m_data->filePath(QStringLiteral("CLIENTES.DBF")));
        m_dialogs->answerOpenFile(m_data->filePath(QStringLiteral("ROTA.DBF")));
        // Answers the critical box that the damaged source raises.
        m_dialogs->answerButton(QMessageBox::Ok);
        m_main->mnuTableImport->trigger();
        QVERIFY(m_dialogs->requests().last().text.startsWith(QStringLiteral("Error importando datos")));
        QCOMPARE(m_dialogs->requests().last().icon, QMessageBox::Critical);
        QCOMPARE(readAll(m_data->filePath(QStringLiteral("CLIENTES.DBF"))), before);

        // A replace gives 4 records, the size of OTROS, not 7 + 4 = 11. The table stays open
        // afterwards.
        m_dialogs->answerOpenFile(m_data->filePath(QStringLiteral("OTROS.DBF")));
        m_main->mnuTableImport->trigger();
        QCOMPARE(m_main->TblTable->RecordCount(), 4);
        QCOMPARE(m_main->statusPanel(0)->text(), QStringLiteral("4 Registros"));
        QVERIFY(m_main->TblTable->Active());
    }

    void exportToDatabaseAlias()
    {
        QFile lite(m_home->filePath(QStringLiteral("lite.sqlite")));   // an empty file is an empty database
        QVERIFY(lite.open(QIODevice::WriteOnly));
        lite.close();
        // The alias file declares one alias, LITE, of type SQLITE, pointing at the empty file.
        QVERIFY(test::writeFile(m_home->filePath(QStringLiteral("aliases.ini")),
                                QStringLiteral("[LITE]\r\nType=SQLITE\r\nPath=%1\r\n").arg(lite.fileName()).toUtf8()));
        Session().setAliasFile(m_home->filePath(QStringLiteral("aliases.ini")));
        QVERIFY(m_main->mnuTableToDataBase->isEnabled());
        // Returns -1 when the alias has no COPIA table, because the connection gives back an empty
        // name for it. Otherwise it opens COPIA through a TTable and counts its records.
        auto rowsInAlias = [] {
            if (Session().connect(QStringLiteral("LITE"))->tableName(QStringLiteral("COPIA")).isEmpty()) return -1;
            TTable t;
            t.setDatabaseName(QStringLiteral("LITE"));
            t.setTableName(QStringLiteral("COPIA"));
            t.Open();
            return int(t.RecordCount());
        };
        // `table` empty: the dialog is cancelled.
        auto answerDialog = [this](const QString& table) {
            // Queued with a zero timer because trigger() returns only after the dialog closes. The
            // answers therefore run from inside the dialog's own event loop, with the window as
            // the context object.
            QTimer::singleShot(0, m_main.get(), [this, table] {
                auto* dlg = m_main->findChild<TfrmOpenDBTable*>();
                QVERIFY(dlg && dlg->isVisible());
                QCOMPARE(dlg->windowTitle(), QStringLiteral("Exportar a Base de Datos"));
                QCOMPARE(dlg->btnOk->text(), QStringLiteral("&Exportar"));
                dlg->cboAliasName->setCurrentText(QStringLiteral("LITE"));
                // Setting the text alone is followed by the handler call, which is what choosing
                // the alias in the list does.
                dlg->cboAliasNameChange();
                dlg->edtTableName->setText(table);
                if (!qEnvironmentVariableIsEmpty("QB_SCREENSHOT_DIR"))
                    dlg->grab().save(qEnvironmentVariable("QB_SCREENSHOT_DIR") + QStringLiteral("/export-to-database.png"));
                // An empty table name cancels the dialog, and any other name exports.
                if (table.isEmpty()) dlg->btnCancelClick();
                else dlg->btnOkClick();
            });
        };
        answerDialog(QString());
        m_main->mnuTableToDataBase->trigger();
        // A cancelled export creates no COPIA table.
        QCOMPARE(rowsInAlias(), -1);

        answerDialog(QStringLiteral("COPIA"));
        m_main->mnuTableToDataBase->trigger();
        // COPIA holds the 3 records of CLIENTES, and no question was asked because the table did
        // not exist yet.
        QCOMPARE(rowsInAlias(), 3);
        QVERIFY(m_dialogs->requests().isEmpty());

        // Into it again from a table of 4 records: asked first; "No" keeps it, "Sí" replaces it.
        QVERIFY(m_main->OpenTable(m_data->filePath(QStringLiteral("OTROS.DBF")), QString()));
        answerDialog(QStringLiteral("COPIA"));
        m_dialogs->answerButton(QMessageBox::No);
        m_main->mnuTableToDataBase->trigger();
        // Exactly one question, the replace prompt, and its text must name COPIA.
        QCOMPARE(m_dialogs->requests().size(), 1);
        QVERIFY2(m_dialogs->requests().last().text.contains(QStringLiteral("COPIA")), qPrintable(m_dialogs->requests().last().text));
        // "No" keeps the earlier 3 rows.
        QCOMPARE(rowsInAlias(), 3);
        answerDialog(QStringLiteral("COPIA"));
        m_dialogs->answerButton(QMessageBox::Yes);
        m_main->mnuTableToDataBase->trigger();
        // "Sí" replaces them with the 4 rows of OTROS, not 3 + 4 = 7.
        QCOMPARE(rowsInAlias(), 4);

        // The same dialog opening a table says so again.
        QStringList shown;
        // Records the title and OK caption of the dialog when it is opened for loading, to show
        // the export captions do not stay on it.
        QTimer::singleShot(0, m_main.get(), [this, &shown] {
            auto* dlg = m_main->findChild<TfrmOpenDBTable*>();
            QVERIFY(dlg && dlg->isVisible());
            shown << dlg->windowTitle() << dlg->btnOk->text();
            dlg->btnCancelClick();
        });
        m_main->sbtnLoadTableFromDataBaseClick();
        // The parentheses keep the list's commas from splitting the macro arguments.
        QCOMPARE(shown, (QStringList{QStringLiteral("Cargar Tabla"), QStringLiteral("&Abrir")}));
    }
};

// Creates the application and runs each private slot, with init() and cleanup() around every test
// and every data row.
QTEST_MAIN(TestMainTransfer)
#include "tst_main_transfer.moc"
