// Quitting the program (closing the main window) with a changed form in the form designer:
// the question "¿Grabar los cambios del formato?" (Sí/No/Cancelar) and what each answer
// leaves: the program still open with the form as it was, the program ended with nothing
// written, or the form saved and then the program ended.
#include "AppFixture.h"
#include "InputDialogScript.h"
#include "app/SharedIni.h"
#include "app/TfrmMain.h"
#include "ui/ScriptedDialogService.h"
#include "userforms/UserForm.h"
#include "userformsui/TfrmUserForms.h"

#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>
#include <memory>

using namespace qb;

class TestMainForms : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void quittingWithAChangedForm_data();
    void quittingWithAChangedForm();
    void quittingWithAnUnchangedForm();

private:
    // "Diseñador de Formas" from the main window and "Nuevo formato" with the proposed 90 x 60 mm.
    TfrmUserForms* designerWithNewForm();

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<ScriptedDialogService> m_dialogs;
    std::unique_ptr<TfrmMain> m_main;
};

void TestMainForms::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_data = std::make_unique<QTemporaryDir>();
    qputenv("QUILLBROOK_HOME", m_home->path().toLocal8Bit());
    CreateSharedIni(m_home->path() + QStringLiteral("/quillbrook.INI"));
    test::makeTable(m_data->path(), QStringLiteral("CLIENTES.DBF"), 3);
    m_dialogs = std::make_unique<ScriptedDialogService>();
    m_main = std::make_unique<TfrmMain>();
    m_main->show();
    QVERIFY(m_main->OpenTable(m_data->filePath(QStringLiteral("CLIENTES.DBF")), QString()));
}

void TestMainForms::cleanup()
{
    m_main.reset();
    if (m_dialogs) QVERIFY2(m_dialogs->problems().isEmpty(), qPrintable(m_dialogs->problems().join('\n')));
    m_dialogs.reset();
    FreeSharedIni();
}

TfrmUserForms* TestMainForms::designerWithNewForm()
{
    m_main->sbtnDesignUserFormClick();
    TfrmUserForms* d = m_main->formDesigner();
    if (!d) return nullptr;
    onDialog([](TdlgInputBox* dlg) { dlg->okButton()->click(); });
    d->NewFormClick();
    return d;
}

void TestMainForms::quittingWithAChangedForm_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("designerShown"); // the designer window still open when quitting
    QTest::addColumn<bool>("quits");
    QTest::addColumn<bool>("saved");
    QTest::newRow("Sí saves, then quits") << int(QMessageBox::Yes) << true << true << true;
    QTest::newRow("No quits without saving") << int(QMessageBox::No) << true << true << false;
    QTest::newRow("Cancelar keeps the program open") << int(QMessageBox::Cancel) << true << false << false;
    QTest::newRow("designer closed before: still asked") << int(QMessageBox::Cancel) << false << false << false;
}

void TestMainForms::quittingWithAChangedForm()
{
    QFETCH(int, answer);
    QFETCH(bool, designerShown);
    QFETCH(bool, quits);
    QFETCH(bool, saved);
    TfrmUserForms* d = designerWithNewForm();
    QVERIFY(d);
    QCOMPARE(d->form().width(), 90);
    QVERIFY(d->dropField(QStringLiteral("NOMBRE"), QPoint(20, 20)));
    QVERIFY(!d->undoStack()->isClean());
    if (!designerShown) d->close();
    QVERIFY(m_dialogs->requests().isEmpty());

    const QString file = m_data->filePath(QStringLiteral("ETIQUETAS.duf"));
    m_dialogs->answerButton(QMessageBox::StandardButton(answer));
    if (saved) m_dialogs->answerSaveFile(file);
    QSignalSpy ended(m_main.get(), &TfrmMain::closed);
    QCOMPARE(m_main->close(), quits);

    QCOMPARE(m_dialogs->countOf(ScriptedDialogService::Kind::Message), 1);
    const auto asked = m_dialogs->requests().value(0);
    QCOMPARE(asked.text, QStringLiteral("¿Grabar los cambios del formato?"));
    QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(ended.count(), quits ? 1 : 0);
    QCOMPARE(m_main->isVisible(), !quits);
    QCOMPARE(QFile::exists(file), saved);
    const QStringList forms = QDir(m_data->path()).entryList({QStringLiteral("*.duf")}, QDir::Files);
    QCOMPARE(forms.size(), saved ? 1 : 0);
    if (saved) {
        UserForm back;
        QString error;
        QVERIFY2(back.LoadForm(file, &error), qPrintable(error));
        QCOMPARE(back.itemCount(), 1);
        QCOMPARE(back.item(1)[cellContent], QStringLiteral("NOMBRE"));
    }
    if (!quits) {
        // Everything as it was: the form with its field and its undo step, asked again next time.
        QCOMPARE(m_main->formDesigner(), d);
        QCOMPARE(d->form().itemCount(), 1);
        QVERIFY(!d->undoStack()->isClean());
        QCOMPARE(d->isVisible(), designerShown);
        m_dialogs->answerButton(QMessageBox::No);
        QVERIFY(m_main->close());
        QCOMPARE(ended.count(), 1);
    }
}

void TestMainForms::quittingWithAnUnchangedForm()
{
    TfrmUserForms* d = designerWithNewForm();
    QVERIFY(d);
    QVERIFY(d->form().hasPage());
    QVERIFY(m_main->close());
    QVERIFY(m_dialogs->requests().isEmpty());
}

QTEST_MAIN(TestMainForms)
#include "tst_main_forms.moc"
