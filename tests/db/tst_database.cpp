// What a DatabaseName stands for: an existing folder first, then an alias of that name (any
// case), else a folder path. The table data set and the SQL session resolve through the same
// place and agree; a folder alias names its tables without extension.
#include "db/Database.h"
#include "db/EDBEngineError.h"
#include "db/TSession.h"
#include "db/TTable.h"
#include "db/sql/SqlSession.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;

class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void resolvesName_data();
    void resolvesName();

private:
    // Takes its argument by value and replaces every '@' with the test folder, so data rows can be
    // written without knowing that path. Text without '@', such as ".", comes back unchanged.
    QString at(QString text) const { return text.replace(QLatin1Char('@'), m_dir.path()); }
    QTemporaryDir m_dir;
    QString m_oldCurrent;
};

void TestDatabase::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The current folder is saved and moved to the test folder, so the empty name and bare names
    // such as DOBLE and NINGUNO resolve inside it. cleanupTestCase moves it back.
    m_oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("datos")));
    // This folder has the same name as the DOBLE server alias, so its row can show the existing
    // folder winning over the alias.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("DOBLE")));
    // Opening for writing creates an empty agenda.db in datos, which is the file the folder
    // alias's table path must name.
    QFile table(m_dir.path() + QStringLiteral("/datos/agenda.db"));
    QVERIFY(table.open(QIODevice::WriteOnly));
    QFile aliases(m_dir.path() + QStringLiteral("/aliases.ini"));
    QVERIFY(aliases.open(QIODevice::WriteOnly));
    // Five aliases: a usable folder alias with the DB table format, two usable server aliases, a
    // folder alias whose TableFormat is refused, and a server alias whose port is not a number.
    aliases.write(at(QStringLiteral("[CARPETA]\nType=FOLDER\nPath=@/datos\nTableFormat=DB\n"
                                    "[LITE]\nType=SQLITE\nPath=@/lite.sqlite\n"
                                    "[DOBLE]\nType=SQLITE\nPath=@/doble.sqlite\n"
                                    "[ROTA]\nType=FOLDER\nPath=@/datos\nTableFormat=XLS\n"
                                    "[MALPUERTO]\nType=POSTGRESQL\nDatabase=x\nPort=abc\n")).toUtf8());
    aliases.close();
    Session().setAliasFile(aliases.fileName());
}

void TestDatabase::cleanupTestCase()
{
    // An empty path clears the alias file set in initTestCase.
    Session().setAliasFile(QString());
    QDir::setCurrent(m_oldCurrent);
}

void TestDatabase::resolvesName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("folder");  // '@' is the test folder, also the current one
    QTest::addColumn<QString>("agenda");  // the path of table AGENDA; empty on a server
    QTest::addColumn<QString>("error");   // start of the refusal, empty when resolved
    // The empty name gives "." as the folder, and the table path has no extension when no alias
    // supplies a format.
    QTest::newRow("empty: current folder") << "" << false << "." << "@/AGENDA" << "";
    QTest::newRow("folder path") << "@/datos" << false << "@/datos" << "@/datos/AGENDA" << "";
    QTest::newRow("folder alias, any case, adds its format") << "carpeta" << false << "@/datos" << "@/datos/agenda.db" << "";
    QTest::newRow("server alias") << "Lite" << true << "" << "" << "";
    // The DOBLE folder made in initTestCase wins over the DOBLE server alias, and its table path
    // has no extension.
    QTest::newRow("folder of an alias's name comes first") << "DOBLE" << false << "DOBLE" << "@/DOBLE/AGENDA" << "";
    QTest::newRow("unknown name: a folder path") << "NINGUNO" << false << "NINGUNO" << "@/NINGUNO/AGENDA" << "";
    // A server alias with a bad port still resolves here and only has to report that it is a
    // server; the refusal is left for connecting.
    QTest::newRow("unusable server alias: told on connecting") << "MALPUERTO" << true << "" << "" << "";
    QTest::newRow("unusable folder alias") << "rota" << false << "" << ""
                                           << "El alias ROTA no se puede usar: TableFormat debe ser DBF o DB";
}

void TestDatabase::resolvesName()
{
    QFETCH(QString, name);
    QFETCH(bool, server);
    QFETCH(QString, folder);
    QFETCH(QString, agenda);
    QFETCH(QString, error);
    name = at(name);
    TTable table;
    table.setDatabaseName(name);
    table.setTableName(QStringLiteral("AGENDA"));
    // A refused name must be refused the same way by all three routes in: the database lookup, the
    // table's file path and the SQL session. Each must throw EDBEngineError with the expected
    // start of the message.
    if (!error.isEmpty()) {
        for (const auto& resolve : std::initializer_list<std::function<void()>>{
                 [&] { Database::forName(name); }, [&] { table.FilePath(); }, [&] { sql::SqlSession::resolveDatabaseFolder(name); }}) {
            try {
                resolve();
                // Reached only when the call returned, so a resolution that should have thrown
                // fails the row.
                QFAIL("resolved");
            } catch (const EDBEngineError& e) {
                QVERIFY2(e.message().startsWith(error), qPrintable(e.message()));
            }
        }
        return;
    }
    const auto db = Database::forName(name);
    QCOMPARE(db->isServer(), server);
    QCOMPARE(db->folder(), at(folder));
    const QString path = db->tablePath(QStringLiteral("AGENDA"));
    // A server database gives an empty table path, which is compared as is. Otherwise the path is
    // made absolute before comparing it with the expected one.
    QCOMPARE(path.isEmpty() ? path : QFileInfo(path).absoluteFilePath(), at(agenda));
    // The data set must give exactly the path the database gives.
    QCOMPARE(table.FilePath(), path);
    // The SQL session runs on the same folder, or refuses what is not an existing one.
    const bool folderExists = !server && QFileInfo(db->folder()).isDir();
    // Success is right only for a folder that exists on disk, and the result must be its absolute
    // form. So ".", datos and DOBLE must resolve, while the server aliases and the unknown NINGUNO
    // must throw.
    try {
        QCOMPARE(sql::SqlSession::resolveDatabaseFolder(name), QFileInfo(db->folder()).absoluteFilePath());
        QVERIFY(folderExists);
    } catch (const EDBEngineError& e) {
        QVERIFY2(!folderExists, qPrintable(e.message()));
        QVERIFY(e.message().endsWith(QStringLiteral("no es una carpeta ni un alias")));
    }
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
