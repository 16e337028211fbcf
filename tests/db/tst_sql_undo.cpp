// Undoing a writing SQL statement that fails part-way: the undo log of overwritten bytes on
// its own (overlapping writes, growth, several files, the log moved to a temporary file),
// and statements on dBASE tables with memos, where the table and memo files must come back
// byte for byte.
#include "db/EDBEngineError.h"
#include "db/sql/UndoLog.h"
#include "SqlTestSupport.h"
#include "db/TQuery.h"
#include "db/TTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <memory>

using namespace qb;
using namespace qb::test;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A file whose writes go through the log first, as the dBASE files do.
struct LoggedFile {
    QString path;
    QByteArray bytes;
    bool write(sql::UndoLog& log, qint64 offset, const QByteArray& data)
    {
        if (!log.save(path, offset, data.constData(), data.size(), reinterpret_cast<const uchar*>(bytes.constData()), bytes.size()))
            return false;
        if (offset + data.size() > bytes.size()) bytes.resize(offset + data.size(), '\0');
        std::memcpy(bytes.data() + offset, data.constData(), size_t(data.size()));
        writeAll(path, bytes);
        return true;
    }
};

QByteArray pattern(int size, int seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i) b[i] = char((i * 31 + seed * 7) % 251);
    return b;
}

QString errorOf(const QString& dir, const QString& sql, std::function<bool()> progress = {})
{
    try {
        TQuery q;
        q.setDatabaseName(dir);
        q.setProgressHandler(std::move(progress));
        q.SQL().append(sql);
        q.ExecSQL();
    } catch (const EDBEngineError& e) {
        return e.message();
    }
    return QString();
}

// T.DBF (K, N, S, M memo) with `count` records and its T.DBT.
void makeMemoTable(const QString& dir, int count = 1000)
{
    QVector<RecordValues> rows;
    for (int k = 1; k <= count; ++k)
        rows << RecordValues{k, k * 1.5, QStringLiteral("fila %1").arg(k), QStringLiteral("memo de la fila %1").arg(k)};
    makeTable(dir, QStringLiteral("T.DBF"), {
        {QStringLiteral("K"), ftInteger, 9, 0, false, {}}, {QStringLiteral("N"), ftBCD, 10, 2, false, {}},
        {QStringLiteral("S"), ftString, 20, 0, false, {}}, {QStringLiteral("M"), ftMemo, 0, 0, false, {}}}, rows);
    // An old "last changed" date in the header: every write stamps today's, so a restore
    // that forgot the header would show.
    QByteArray dbf = readAll(dir + QStringLiteral("/T.DBF"));
    dbf[1] = char(99);
    dbf[2] = char(1);
    dbf[3] = char(2);
    writeAll(dir + QStringLiteral("/T.DBF"), dbf);
}

QVector<QByteArray> filesOf(const QString& dir, const QStringList& names)
{
    QVector<QByteArray> out;
    for (const QString& f : names) out << readAll(QDir(dir).filePath(f));
    return out;
}

} // namespace

class TestSqlUndo : public QObject {
    Q_OBJECT
private slots:
    void logRestoresFiles_data();
    void logRestoresFiles();
    void failedStatementRestoresBytes_data();
    void failedStatementRestoresBytes();
    void cancelledStatementRestoresBytes_data();
    void cancelledStatementRestoresBytes();
};

void TestSqlUndo::logRestoresFiles_data()
{
    QTest::addColumn<qint64>("initialSize");
    QTest::addColumn<bool>("abandoned");
    QTest::newRow("journal never grown") << qint64(1 << 20) << false;
    QTest::newRow("journal grown several times") << qint64(4096) << false;
    QTest::newRow("left behind, rolled back on recovery") << qint64(4096) << true;
}

// Writes that overlap earlier ones, reach into the header, grow the file and rewrite what
// they grew, on two files: restoring gives back both files' bytes and sizes. A log dropped
// without a restore (the process ended) leaves its journal, which recovery rolls back.
void TestSqlUndo::logRestoresFiles()
{
    QFETCH(qint64, initialSize);
    QFETCH(bool, abandoned);
    QTemporaryDir dir;
    LoggedFile a{dir.filePath(QStringLiteral("A.DBF")), pattern(20000, 1)};
    LoggedFile b{dir.filePath(QStringLiteral("A.DBT")), pattern(9000, 2)};
    const QByteArray originalA = a.bytes, originalB = b.bytes;
    writeAll(a.path, a.bytes);
    writeAll(b.path, b.bytes);

    const QString journal = sql::UndoLog::journalPathFor(a.path);
    auto owned = std::make_unique<sql::UndoLog>(journal, initialSize);
    sql::UndoLog& log = *owned;
    QVERIFY(log.isEmpty());
    for (int round = 0; round < 5; ++round) {
        QVERIFY(a.write(log, 8000, pattern(300, 10 + round)));         // same range again and again
        QVERIFY(a.write(log, 8100 + round * 50, pattern(120, 20 + round))); // overlapping the previous
        QVERIFY(a.write(log, 1, pattern(7, 30 + round)));              // header fields
        QVERIFY(b.write(log, 0, pattern(4, 40 + round)));
        QVERIFY(b.write(log, b.bytes.size(), pattern(1024, 50 + round))); // appended past the end
    }
    QVERIFY(a.write(log, 19990, pattern(100, 60)));                    // across the end
    QVERIFY(a.write(log, 20050, pattern(10, 61)));                     // inside the grown part
    QVERIFY(a.write(log, 12000, originalA.mid(12000, 64)));            // no change at all
    QVERIFY(a.bytes != originalA);
    QVERIFY(!log.isEmpty());
    QVERIFY(QFileInfo::exists(journal));

    if (abandoned) {
        owned.reset();
        QVERIFY(QFileInfo::exists(journal));
        QCOMPARE(sql::UndoLog::recover(journal), QStringList());
    } else {
        QCOMPARE(log.restore(), QStringList());
        QVERIFY(log.isEmpty());
    }
    QVERIFY(!QFileInfo::exists(journal));
    QCOMPARE(readAll(a.path), originalA);
    QCOMPARE(readAll(b.path), originalB);
}

void TestSqlUndo::failedStatementRestoresBytes_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("error");
    QTest::newRow("update of numbers and memos fails at row 300")
        << QStringLiteral("UPDATE T.DBF SET M = 'nuevo texto ' || K, N = CASE WHEN K = 300 THEN 'x' ELSE N + 1 END")
        << QStringLiteral("'x' no es un valor válido");
    QTest::newRow("update of one text field fails at the last row")
        << QStringLiteral("UPDATE T.DBF SET S = 'cambiado ' || K, N = CASE WHEN K = 1000 THEN 'x' ELSE N END")
        << QStringLiteral("'x' no es un valor válido");
    QTest::newRow("insert with memos fails at row 500")
        << QStringLiteral("INSERT INTO T.DBF (K, N, M) SELECT K + 1000, CASE WHEN K = 500 THEN 'x' ELSE N END, M || ' copia' FROM T.DBF")
        << QStringLiteral("'x' no es un valor válido");
}

// A dBASE table with a memo file: a statement failing part-way leaves both files exactly as
// they were, header date and record count included, and leaves no copies behind.
void TestSqlUndo::failedStatementRestoresBytes()
{
    QFETCH(QString, sql);
    QFETCH(QString, error);
    QTemporaryDir dir;
    makeMemoTable(dir.path());
    const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files, QStringList({QStringLiteral("T.DBF"), QStringLiteral("T.DBT")}));
    const QVector<QByteArray> before = filesOf(dir.path(), files);

    const QString message = errorOf(dir.path(), sql);
    QVERIFY2(message.startsWith(QStringLiteral("Error SQL: ")) && message.contains(error), qPrintable(message));

    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), files);
    for (int i = 0; i < files.size(); ++i)
        QVERIFY2(readAll(dir.filePath(files[i])) == before[i], qPrintable(files[i]));
    // The restored table takes further changes.
    QCOMPARE(errorOf(dir.path(), QStringLiteral("UPDATE T.DBF SET M = 'otra vez' WHERE K < 10")), QString());
}

void TestSqlUndo::cancelledStatementRestoresBytes_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("delete") << QStringLiteral("DELETE FROM T.DBF WHERE K > 10");
    QTest::newRow("update of memos") << QStringLiteral("UPDATE T.DBF SET M = 'nuevo texto ' || K");
    QTest::newRow("insert") << QStringLiteral("INSERT INTO T.DBF (K, S, M) SELECT K + 1000, S, M FROM T.DBF");
}

// Cancelled late in its run, when most rows are already changed, a statement leaves the
// files as they were.
void TestSqlUndo::cancelledStatementRestoresBytes()
{
    QFETCH(QString, sql);
    constexpr int kRows = 20000; // the handler is asked every few thousand steps
    int calls = 0;
    {
        QTemporaryDir dir;
        makeMemoTable(dir.path(), kRows);
        QCOMPARE(errorOf(dir.path(), sql, [&] { ++calls; return false; }), QString());
    }
    QVERIFY2(calls >= 4, qPrintable(QString::number(calls)));
    QTemporaryDir dir;
    makeMemoTable(dir.path(), kRows);
    const QStringList files{QStringLiteral("T.DBF"), QStringLiteral("T.DBT")};
    const QVector<QByteArray> before = filesOf(dir.path(), files);
    int seen = 0;
    QCOMPARE(errorOf(dir.path(), sql, [&] { return ++seen >= calls - 1; }),
             QStringLiteral("Error SQL: Consulta cancelada por el usuario"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), files);
    const QVector<QByteArray> after = filesOf(dir.path(), files);
    for (int i = 0; i < files.size(); ++i) QVERIFY2(after[i] == before[i], qPrintable(files[i]));
}

QTEST_GUILESS_MAIN(TestSqlUndo)
#include "tst_sql_undo.moc"
