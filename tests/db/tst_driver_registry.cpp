// The driver registry: a file's extension, in any case, picks the driver that creates and
// reads that format; other extensions (companion files, none at all) get no driver.
#include "db/DriverRegistry.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;

class TestDriverRegistry : public QObject {
    Q_OBJECT
private slots:
    void driverByExtension_data();
    void driverByExtension();
};

// Each row pairs a file name with the format the driver reports, or an empty format when no driver
// is expected. The case of the extension never matters. Only the last suffix counts, so
// "CLIENTES.DBF.BAK" gets no driver even though it contains ".DBF".
void TestDriverRegistry::driverByExtension_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("format"); // empty: no driver
    QTest::newRow("dbf") << "CLIENTES.DBF" << "dBASE";
    QTest::newRow("dbf mixed case") << "clientes.Dbf" << "dBASE";
    QTest::newRow("paradox") << "ventas.db" << "Paradox";
    QTest::newRow("txt") << "lista.TXT" << "Text";
    QTest::newRow("csv") << "lista.csv" << "Text";
    QTest::newRow("asc") << "lista.Asc" << "Text";
    QTest::newRow("memo file") << "CLIENTES.DBT" << "";
    QTest::newRow("paradox blobs") << "ventas.MB" << "";
    QTest::newRow("schema") << "lista.SCH" << "";
    QTest::newRow("backup of a table") << "CLIENTES.DBF.BAK" << "";
    QTest::newRow("no extension") << "CLIENTES" << "";
}

void TestDriverRegistry::driverByExtension()
{
    QFETCH(QString, fileName);
    QFETCH(QString, format);
    // Each row gets its own directory, which is deleted when the row ends, so the files a row
    // creates never reach the next row.
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(fileName);
    // The driver is chosen from the path alone, because the file does not exist yet at this point.
    auto driver = createDriverForPath(path);
    QCOMPARE(driver != nullptr, !format.isEmpty());
    // Rows that expect no driver end here, once the null result has been checked.
    if (!driver) return;
    // The table is closed after it is created so that a separate driver instance can open the
    // finished file.
    driver->create(path, {FieldDef{QStringLiteral("NOMBRE"), ftString, 20, 0, false, {}}});
    driver->close();
    // A new driver opens the file, so the format and field checked below come from the file on
    // disk, not from the instance that wrote it.
    auto reader = createDriverForPath(path);
    reader->open(path, true);
    QCOMPARE(reader->info().format, format);
    // value(0) returns a default FieldDef when the table has no fields, so a table without fields
    // fails this comparison instead of crashing.
    QCOMPARE(reader->fieldDefs().value(0).name, QStringLiteral("NOMBRE"));
}

QTEST_GUILESS_MAIN(TestDriverRegistry)
#include "tst_driver_registry.moc"
