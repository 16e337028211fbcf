// The table session without a window: the order of its opened/closed/reopening/changed
// signals through open, close, statements, filters and a table lost while closed; the
// reopen step keeping filter, order, exclusive mode and position; a failed or cancelled open
// leaving the session as it was; a record kept in edit stopping close and reopen.
#include "db/EDBEngineError.h"
#include "db/TQuery.h"
#include "db/TTable.h"
#include "session/TableSession.h"
#include "ui/ScriptedDialogService.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace qb;
using Kind = ScriptedDialogService::Kind;

namespace {

// folder/name with CODIGO 1..records and NOMBRE "N<records + 1 - CODIGO>" (reverse order).
void makeTable(const QString& folder, const QString& name, int records)
{
    TTable t;
    t.setDatabaseName(folder);
    t.setTableName(name);
    t.CreateTable({
        {QStringLiteral("CODIGO"), ftInteger, 6, 0, false, {}},
        {QStringLiteral("NOMBRE"), ftString, 20, 0, false, {}},
    });
    t.Open();
    for (int i = 1; i <= records; ++i) {
        t.Append();
        t.FieldByName(QStringLiteral("CODIGO"))->setAsInteger(i);
        t.FieldByName(QStringLiteral("NOMBRE"))->setAsString(QStringLiteral("N%1").arg(records + 1 - i, 2, 10, QLatin1Char('0')));
        t.Post();
    }
    t.AddIndex(QStringLiteral("USER_SORT"), {QStringLiteral("NOMBRE")});
    t.Close();
}

// Every signal of the session, in the order it came.
class SignalLog {
public:
    explicit SignalLog(TableSession& s)
    {
        QObject::connect(&s, &TableSession::tableOpened, [this] { m_log << "opened"; });
        QObject::connect(&s, &TableSession::tableClosed, [this] { m_log << "closed"; });
        QObject::connect(&s, &TableSession::tableReopening, [this] { m_log << "reopening"; });
        QObject::connect(&s, &TableSession::tableChanged, [this] { m_log << "changed"; });
    }
    // The signals since the last call.
    QStringList take() { return std::exchange(m_log, {}); }

private:
    QStringList m_log;
};

} // namespace

class TestTableSession : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void signalsFollowTheTable();
    void reopenKeepsFilterOrderAndPosition();
    void failedOpenLeavesTheSessionAsItWas_data();
    void failedOpenLeavesTheSessionAsItWas();
    void recordKeptInEditStopsCloseAndReopen();

private:
    QString path(const QString& name) const { return m_dir->path() + QLatin1Char('/') + name; }
    int codigo() const { return m_session->TblTable->FieldByName(QStringLiteral("CODIGO"))->AsInteger(); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedDialogService> m_dialogs;
    std::unique_ptr<TableSession> m_session;
};

void TestTableSession::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    makeTable(m_dir->path(), QStringLiteral("CLIENTES.DBF"), 10);
    makeTable(m_dir->path(), QStringLiteral("OTRA.DBF"), 3);
    m_dialogs = std::make_unique<ScriptedDialogService>();
    m_session = std::make_unique<TableSession>();
}

void TestTableSession::cleanup()
{
    m_session.reset();
    if (m_dialogs) QVERIFY2(m_dialogs->problems().isEmpty(), qPrintable(m_dialogs->problems().join('\n')));
    m_dialogs.reset();
    m_dir.reset();
}

void TestTableSession::signalsFollowTheTable()
{
    SignalLog log(*m_session);
    TableSession& s = *m_session;

    QVERIFY(s.OpenTable(path("CLIENTES.DBF"), QString()));
    QCOMPARE(log.take(), QStringList{"opened"});
    QVERIFY(s.OpenTable(path("OTRA.DBF"), QString()));   // another table replaces it
    QCOMPARE(log.take(), QStringList{"opened"});
    QCOMPARE(s.RecordCount(), 3);

    // A query leaves the table alone; a change closes and reopens it around the statement.
    TableSession::SqlOutcome outcome = s.RunSql(QStringLiteral("  select * FROM OTRA"));
    QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
    QVERIFY(outcome.ran && outcome.query && s.QrySQLResult->Active());
    QCOMPARE(log.take(), QStringList{});
    outcome = s.RunSql(QStringLiteral("DELETE FROM OTRA WHERE CODIGO = 2"));
    QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
    QVERIFY(!outcome.query);
    QCOMPARE(log.take(), (QStringList{"reopening", "changed"}));
    QCOMPARE(s.RecordCount(), 2);

    // A refused statement: the table is back, the message answered (not shown).
    outcome = s.RunSql(QStringLiteral("UPDATE OTRA SET NADA = 1"));
    QVERIFY(!outcome.error.isEmpty());
    QVERIFY(s.isOpen());
    QCOMPARE(log.take(), (QStringList{"reopening", "changed"}));
    QCOMPARE(m_dialogs->requests().size(), 0);

    s.FilterText = QStringLiteral("CODIGO = 3");
    QCOMPARE(s.setFilterActive(true), QString());
    QCOMPARE(log.take(), QStringList{"changed"});
    QCOMPARE(s.RecordCount(), 1);

    QVERIFY(s.CloseTable());
    QCOMPARE(log.take(), QStringList{"closed"});
    QVERIFY(s.CloseTable());   // nothing open: nothing to tell
    QCOMPARE(log.take(), QStringList{});
    QVERIFY(!s.reopenAround([] {}, nullptr));
    QCOMPARE(log.take(), QStringList{});

    // A table that cannot come back after the change ends closed, with the engine's word.
    QVERIFY(s.OpenTable(path("CLIENTES.DBF"), QString()));
    log.take();
    QString failure;
    QVERIFY(!s.reopenAround([&] { QVERIFY(QFile::remove(path("CLIENTES.DBF"))); }, &failure));
    QVERIFY(!failure.isEmpty());
    QVERIFY(!s.isOpen());
    QCOMPARE(s.TblTable->TableName(), QString());
    QCOMPARE(log.take(), (QStringList{"reopening", "closed"}));
}

void TestTableSession::reopenKeepsFilterOrderAndPosition()
{
    TableSession& s = *m_session;
    QVERIFY(s.OpenTable(path("CLIENTES.DBF"), QString()));
    QVERIFY(s.hasUserSort());
    s.FilterText = QStringLiteral("CODIGO >= 3");
    QCOMPARE(s.setFilterActive(true), QString());
    QCOMPARE(s.setUserSortActive(true), QString());
    s.TblTable->setRecNo(4);   // USER_SORT runs CODIGO 10 down to 3: the fourth is 7
    QCOMPARE(codigo(), 7);

    const auto kept = [&](qint64 recNo, qint64 count) {
        QVERIFY(s.TblTable->Active());
        QVERIFY(s.TblTable->Filtered());
        QCOMPARE(s.TblTable->Filter(), QStringLiteral("CODIGO >= 3"));
        QCOMPARE(s.TblTable->IndexName(), QStringLiteral("USER_SORT"));
        QVERIFY(!s.TblTable->Exclusive());
        QCOMPARE(s.RecordCount(), count);
        QCOMPARE(s.TblTable->RecNo(), recNo);
    };

    // A change that leaves every record: the same record is current again.
    bool ran = false;
    QString failure;
    QVERIFY(s.reopenAround([&] {
        ran = true;
        QVERIFY(!s.TblTable->Active());
        s.TblTable->setExclusive(true);   // as emptying a table does
    }, &failure));
    QVERIFY(ran);
    QCOMPARE(failure, QString());
    kept(4, 8);
    QCOMPARE(codigo(), 7);

    // A change the engine refuses: its message, the table as it was.
    QVERIFY(!s.reopenAround([] { throw EDBEngineError(QStringLiteral("sin espacio")); }, &failure));
    QCOMPARE(failure, QStringLiteral("sin espacio"));
    kept(4, 8);

    // Fewer records than the position: the last one.
    QVERIFY(s.RunSql(QStringLiteral("DELETE FROM CLIENTES WHERE CODIGO > 5")).error.isEmpty());
    kept(3, 3);
    QCOMPARE(codigo(), 3);

    // No record left: the table is open, empty, with its filter and order.
    QVERIFY(s.reopenAround([&] {
        s.TblTable->setExclusive(true);
        s.TblTable->EmptyTable();
    }, &failure));
    QCOMPARE(s.RecordCount(), 0);
    QVERIFY(s.TblTable->Filtered());
    QCOMPARE(s.TblTable->IndexName(), QStringLiteral("USER_SORT"));
    QVERIFY(!s.TblTable->Exclusive());
}

void TestTableSession::failedOpenLeavesTheSessionAsItWas_data()
{
    QTest::addColumn<QString>("file");       // empty: the table dialog is cancelled
    QTest::addColumn<QByteArray>("bytes");   // written to the file first when not empty
    QTest::newRow("cancelled") << QString() << QByteArray();
    QTest::newRow("missing") << QStringLiteral("NOHAY.DBF") << QByteArray();
    QTest::newRow("damaged") << QStringLiteral("ROTA.DBF") << QByteArray("\x03\x7a\x01", 3);
}

void TestTableSession::failedOpenLeavesTheSessionAsItWas()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    TableSession& s = *m_session;
    s.DataPath = m_dir->path();
    QVERIFY(s.OpenTable(QStringLiteral("CLIENTES.DBF"), m_dir->path()));   // as from an alias
    s.FilterText = QStringLiteral("CODIGO <= 4");
    QCOMPARE(s.setFilterActive(true), QString());
    s.TblTable->setRecNo(2);
    s.SortDefList = std::make_unique<QStringList>(QStringList{"NOMBRE"});
    s.SqlText = QStringLiteral("SELECT CODIGO FROM CLIENTES");
    if (!bytes.isEmpty()) {
        QFile f(path(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    SignalLog log(s);

    if (file.isEmpty()) {
        m_dialogs->cancelFile();
        QVERIFY(!s.OpenTable(QString(), QString()));
        QCOMPARE(m_dialogs->lastRequest().file.directory, m_dir->path());   // asked from DataPath
    } else {
        m_dialogs->answerButton(QMessageBox::Ok);
        QVERIFY(!s.OpenTable(path(file), QString()));
        QCOMPARE(m_dialogs->lastRequest().icon, QMessageBox::Critical);
        QVERIFY(!m_dialogs->lastRequest().text.isEmpty());
    }
    QCOMPARE(log.take(), QStringList{});
    QVERIFY(s.isOpen());
    QCOMPARE(s.TblTable->TableName(), QStringLiteral("CLIENTES.DBF"));
    QCOMPARE(s.TblTable->DatabaseName(), m_dir->path());
    QCOMPARE(s.RecordCount(), 4);
    QCOMPARE(codigo(), 2);
    QCOMPARE(s.CurrentFile, QStringLiteral("CLIENTES.DBF"));
    QCOMPARE(s.DataPath, m_dir->path());
    QCOMPARE(s.FilterText, QStringLiteral("CODIGO <= 4"));
    QCOMPARE(*s.SortDefList, QStringList{"NOMBRE"});
    QCOMPARE(s.SqlText, QStringLiteral("SELECT CODIGO FROM CLIENTES"));
}

void TestTableSession::recordKeptInEditStopsCloseAndReopen()
{
    TableSession& s = *m_session;
    QVERIFY(s.OpenTable(path("CLIENTES.DBF"), QString()));
    int asked = 0;
    s.setPendingEditResolver([&] {
        ++asked;
        return false;   // the user keeps the record in edit
    });
    s.TblTable->Edit();
    s.TblTable->FieldByName(QStringLiteral("NOMBRE"))->setAsString(QStringLiteral("editado"));
    SignalLog log(s);

    QVERIFY(!s.CloseTable());
    bool ran = false;
    QVERIFY(!s.reopenAround([&] { ran = true; }, nullptr));
    QVERIFY(!s.RunSql(QStringLiteral("DELETE FROM CLIENTES")).ran);
    QVERIFY(!s.OpenTable(path("OTRA.DBF"), QString()));
    QCOMPARE(asked, 4);
    QVERIFY(!ran);
    QCOMPARE(log.take(), QStringList{});
    QCOMPARE(s.TblTable->State(), dsEdit);
    QCOMPARE(s.TblTable->TableName(), QStringLiteral("CLIENTES.DBF"));

    // Discarding drops the edit without asking and runs the change.
    QVERIFY(s.reopenAround([&] { ran = true; }, nullptr, TableSession::PendingEdit::Discard));
    QVERIFY(ran);
    QCOMPARE(asked, 4);
    QCOMPARE(s.TblTable->State(), dsBrowse);
    QCOMPARE(s.RecordCount(), 10);
    QVERIFY(s.TblTable->FieldByName(QStringLiteral("NOMBRE"))->AsString() != QStringLiteral("editado"));
}

QTEST_MAIN(TestTableSession)
#include "tst_table_session.moc"
