// The record edit window opened from the main window (double click in edit mode) and from the
// query window (double click on a result row) on a record whose post the engine refuses: a
// CHECK constraint of an SQLite alias and a number too long for a dBASE numeric field. Closing
// with the pending edit shows the engine's message and keeps the window open with the typed
// value, nothing written; a good value then closes and is written.
#include "app/SharedIni.h"
#include "app/TfrmMain.h"
#include "db/EDBEngineError.h"
#include "db/TField.h"
#include "db/TQuery.h"
#include "db/TSession.h"
#include "db/TTable.h"
#include "db/TableDriver.h"
#include "db/ValueText.h"
#include "query/TableAdm.h"
#include "recordwindows/TfrmTableEdit.h"
#include "ui/ScriptedDialogService.h"
#include "ui/TDBNavigator.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace qb;

class TestRecordEditRefused : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void refusedPost_data();
    void refusedPost();

private:
    QString stored(const QString& database, const QString& table, const QString& code, const QString& field) const;
    QTemporaryDir m_home;
    QTemporaryDir m_dir;
};

void TestRecordEditRefused::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    qputenv("QUILLBROOK_HOME", m_home.path().toLocal8Bit());
    CreateSharedIni(m_home.path() + QStringLiteral("/quillbrook.INI"));
    QFile lite(m_dir.path() + QStringLiteral("/lite.sqlite"));
    QVERIFY(lite.open(QIODevice::WriteOnly));
    lite.close();
    QFile aliases(m_dir.path() + QStringLiteral("/aliases.ini"));
    QVERIFY(aliases.open(QIODevice::WriteOnly));
    aliases.write(QStringLiteral("[LITE]\r\nType=SQLITE\r\nPath=%1/lite.sqlite\r\n").arg(m_dir.path()).toUtf8());
    aliases.close();
    Session().setAliasFile(aliases.fileName());
}

// Each case starts from the same two records.
void TestRecordEditRefused::init()
{
    try {
        TQuery q;
        q.setDatabaseName(QStringLiteral("LITE"));
        for (const char* sql : {"DROP TABLE IF EXISTS FICHAS",
                                "CREATE TABLE FICHAS (CODIGO VARCHAR(6) NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20), "
                                "SALDO NUMERIC(8,2) CHECK (SALDO >= 0))",
                                "INSERT INTO FICHAS VALUES ('A1', 'Pérez', 10.5), ('A2', 'Núñez', 20)"}) {
            q.SQL() = {QString::fromUtf8(sql)};
            q.ExecSQL();
        }
    } catch (const EDBEngineError& e) {
        QFAIL(qPrintable(e.message()));
    }
    QFile::remove(m_dir.path() + QStringLiteral("/FICHAS.DBF"));
    TTable t;
    t.setDatabaseName(m_dir.path());
    t.setTableName(QStringLiteral("FICHAS.DBF"));
    t.CreateTable({{QStringLiteral("CODIGO"), ftString, 6, 0, false, {}},
                   {QStringLiteral("NOMBRE"), ftString, 20, 0, false, {}},
                   {QStringLiteral("SALDO"), ftFloat, 6, 2, false, {}}});
    t.Open();
    t.Driver()->appendRecord(RecordValues{QStringLiteral("A1"), QStringLiteral("Pérez"), 10.5});
    t.Driver()->appendRecord(RecordValues{QStringLiteral("A2"), QStringLiteral("Núñez"), 20.0});
    t.Close();
}

void TestRecordEditRefused::cleanupTestCase() { FreeSharedIni(); }

QString TestRecordEditRefused::stored(const QString& database, const QString& table, const QString& code,
                                      const QString& field) const
{
    TQuery q;
    q.setDatabaseName(database);
    q.SQL() = {QStringLiteral("SELECT %1 FROM %2 WHERE CODIGO = '%3'").arg(field, table, code)};
    q.Open();
    return valueToText(q.Fields(0)->AsVariant(), q.Fields(0)->DataType());
}

void TestRecordEditRefused::refusedPost_data()
{
    QTest::addColumn<bool>("fromQuery");
    QTest::addColumn<QString>("database");   // empty: the test's folder
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("refused");    // typed into SALDO of A2
    QTest::addColumn<QString>("message");    // part of the engine's message
    for (const bool fromQuery : {false, true}) {
        const char* window = fromQuery ? "query window" : "main window";
        QTest::addRow("%s, SQLite CHECK", window) << fromQuery << "LITE" << "FICHAS" << "-5" << "CHECK";
        QTest::addRow("%s, dBASE number too long", window) << fromQuery << QString() << "FICHAS.DBF" << "123456" << "SALDO";
    }
}

void TestRecordEditRefused::refusedPost()
{
    QFETCH(bool, fromQuery);
    QFETCH(QString, database);
    QFETCH(QString, table);
    QFETCH(QString, refused);
    QFETCH(QString, message);
    const QString db = database.isEmpty() ? m_dir.path() : database;
    ScriptedDialogService seam;

    // The edit window as the user meets it: the refused value typed, closing refused and the
    // window kept with the value; then a good value, and closing writes it.
    bool keptOpen = false;
    QString kept;
    QString storedWhileRefused;
    auto inWindow = [&] {
        TfrmTableEdit* e = TfrmTableEdit::instance();
        auto* saldo = qobject_cast<QLineEdit*>(e->control(QStringLiteral("SALDO")));
        auto* code = qobject_cast<QLineEdit*>(e->control(QStringLiteral("CODIGO")));
        if (saldo && code && code->text().trimmed() == QLatin1String("A2")) {
            saldo->setText(refused);
            emit saldo->textEdited(refused);
            seam.answerButton(QMessageBox::Ok);
            e->close();
            keptOpen = e->isVisible();
            if (!keptOpen) return;   // the controls are gone
            kept = saldo->text();
            storedWhileRefused = stored(db, table, QStringLiteral("A2"), QStringLiteral("SALDO"));
            saldo->setText(QStringLiteral("7,25"));
            emit saldo->textEdited(saldo->text());
        }
        e->close();
        if (e->isVisible()) {   // never leave the test hanging in the modal loop
            e->DBNavigator1->BtnClick(TDBNavigator::nbCancel);
            e->close();
        }
    };

    std::unique_ptr<TfrmMain> main;
    std::unique_ptr<TfrmTableAdm> query;
    if (fromQuery) {
        query = std::make_unique<TfrmTableAdm>(nullptr, nullptr);
        QVERIFY(query->ShowQueryWindow(QStringLiteral("Consulta"), table, db, QString(), nullptr,
                                       QStringLiteral("SELECT CODIGO, SALDO FROM %1 ORDER BY CODIGO").arg(table),
                                       TfrmTableAdm::kDefaultFlags));
        QVERIFY(query->QryData->Locate(QStringLiteral("CODIGO"), QStringLiteral("A2")));
        QTimer::singleShot(0, inWindow);
        query->dbgrdResultDblClick();
    } else {
        main = std::make_unique<TfrmMain>();
        main->show();
        QVERIFY(main->OpenTable(database.isEmpty() ? db + QLatin1Char('/') + table : table, database));
        main->chkEditData->setChecked(true);
        QVERIFY(main->TblTable->Locate(QStringLiteral("CODIGO"), QStringLiteral("A2")));
        QTimer::singleShot(0, inWindow);
        main->dGrdTableDblClick();
    }
    QVERIFY(!TfrmTableEdit::instance()->isVisible());
    QVERIFY(keptOpen);
    QCOMPARE(kept, refused);
    QCOMPARE(seam.countOf(ScriptedDialogService::Kind::Message), 1);
    QVERIFY2(seam.requests().first().text.contains(message, Qt::CaseInsensitive), qPrintable(seam.requests().first().text));
    QCOMPARE(storedWhileRefused, QStringLiteral("20"));
    QCOMPARE(stored(db, table, QStringLiteral("A2"), QStringLiteral("SALDO")), QStringLiteral("7.25"));
    QCOMPARE(stored(db, table, QStringLiteral("A1"), QStringLiteral("SALDO")), QStringLiteral("10.5"));
    if (fromQuery) {   // the result is read again
        QVERIFY(query->QryData->Locate(QStringLiteral("CODIGO"), QStringLiteral("A2")));
        QCOMPARE(query->QryData->FieldByName(QStringLiteral("SALDO"))->AsFloat(), 7.25);
    } else {
        QCOMPARE(main->TblTable->FieldByName(QStringLiteral("SALDO"))->AsFloat(), 7.25);
    }
    QVERIFY2(seam.problems().isEmpty(), qPrintable(seam.problems().join('\n')));
}

QTEST_MAIN(TestRecordEditRefused)
#include "tst_record_edit_refused.moc"
