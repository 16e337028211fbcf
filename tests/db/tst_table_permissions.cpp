// One rule for a table and its companion files: when any of them is read-only by its mode bits
// (which the system does not enforce on root, so the engine checks them itself), a statement
// or a post refuses with that file's name and changes nothing; a rewrite keeps the file's mode.
#include "db/EDBEngineError.h"
#include "SqlTestSupport.h"
#include "db/TTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

QByteArray bytesOf(const QString& dir)
{
    QByteArray all;
    for (const QString& f : QDir(dir).entryList(QDir::Files, QDir::Name)) {
        QFile file(QDir(dir).filePath(f));
        if (file.open(QIODevice::ReadOnly)) all += f.toUtf8() + ':' + file.readAll() + '\n';
    }
    return all;
}

// The file's mode bits (Qt adds what the current user may do, which for root is everything).
QFileDevice::Permissions modeOf(const QString& path)
{
    return QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

constexpr QFileDevice::Permissions kReadOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

} // namespace

class TestTablePermissions : public QObject {
    Q_OBJECT
private slots:
    void readOnlyFileRefusesChanges_data();
    void readOnlyFileRefusesChanges();
    void rewriteKeepsMode_data();
    void rewriteKeepsMode();
};

void TestTablePermissions::readOnlyFileRefusesChanges_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("readOnly");
    QTest::addColumn<bool>("post");
    struct Case { const char* table; const char* readOnly; };
    for (const Case c : {Case{"T.DBF", "T.DBF"}, Case{"T.DBF", "T.DBT"}, Case{"T.DB", "T.DB"}, Case{"T.DB", "T.MB"},
                         Case{"T.TXT", "T.TXT"}, Case{"T.TXT", "T.SCH"}}) {
        QTest::addRow("%s, %s read-only, statement", c.table, c.readOnly) << c.table << c.readOnly << false;
        QTest::addRow("%s, %s read-only, post", c.table, c.readOnly) << c.table << c.readOnly << true;
    }
}

void TestTablePermissions::readOnlyFileRefusesChanges()
{
    QFETCH(QString, table);
    QFETCH(QString, readOnly);
    QFETCH(bool, post);
    QTemporaryDir dir;
    const bool text = table.endsWith(QLatin1String(".TXT"));
    makeTable(dir.path(), table,
              {{QStringLiteral("K"), ftInteger, 9, 0, false, {}}, {QStringLiteral("M"), text ? ftString : ftMemo, text ? 40 : 0, 0, false, {}}},
              {{1, QStringLiteral("uno")}, {2, QStringLiteral("dos")}});
    const QString locked = dir.filePath(readOnly);
    QVERIFY2(QFile::exists(locked), qPrintable(readOnly));
    QVERIFY(QFile::setPermissions(locked, kReadOnly));
    const QByteArray before = bytesOf(dir.path());
    const QString error = errorOf([&] {
        if (post) {
            TTable t;
            t.setDatabaseName(dir.path());
            t.setTableName(table);
            t.Open();
            t.Edit();
            t.FieldByName(QStringLiteral("M"))->setAsString(QStringLiteral("cambiado"));
            t.Post();
        } else {
            exec(dir.path(), QStringLiteral("UPDATE %1 SET M = 'cambiado'").arg(table));
        }
    });
    QVERIFY2(error.contains(locked), qPrintable(error));
    QCOMPARE(bytesOf(dir.path()), before);
    QCOMPARE(modeOf(locked), kReadOnly);
}

void TestTablePermissions::rewriteKeepsMode_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<qint64>("affected");
    QTest::addColumn<QString>("after");
    QTest::newRow("update") << QStringLiteral("UPDATE T.TXT SET K = K + 10") << qint64(2) << QStringLiteral("11;12");
    QTest::newRow("delete") << QStringLiteral("DELETE FROM T.TXT WHERE K = 1") << qint64(1) << QStringLiteral("2");
}

// A text table is rewritten through a new file: it keeps the old one's mode.
void TestTablePermissions::rewriteKeepsMode()
{
    QFETCH(QString, sql);
    QFETCH(qint64, affected);
    QFETCH(QString, after);
    QTemporaryDir dir;
    makeTable(dir.path(), QStringLiteral("T.TXT"), {{QStringLiteral("K"), ftInteger, 9, 0, false, {}}}, {{1}, {2}});
    const QString path = dir.filePath(QStringLiteral("T.TXT"));
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(path, mode));
    QCOMPARE(exec(dir.path(), sql), affected);
    QCOMPARE(select(dir.path(), QStringLiteral("SELECT K FROM T.TXT")), after);
    QCOMPARE(modeOf(path), mode);
}

QTEST_GUILESS_MAIN(TestTablePermissions)
#include "tst_table_permissions.moc"
