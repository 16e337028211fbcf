// Importing a text file into a table: values bound by their column's type (injection
// strings and O'Brien stored as text, dates under the data date format, one decimal mark),
// the column list (skipped positions, names with inner blanks, lookups), notices that keep
// the run, and all-or-nothing runs: a bad line, a server's constraint failure or a cancel
// leave the table byte for byte as it was, with the padded line listed.
#include "../db/support/SqlTestSupport.h"
#include "db/CodePage.h"
#include "db/TSession.h"
#include "transfer/TableFileRun.h"
#include "transfer/TextImport.h"
#include "transfer/TextImportValues.h"
#include "transfer/TransferError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using namespace qb::transfer;

namespace {

// A failed open marks the test failed and returns from this helper only. The QFile closes at the
// end of scope, so the bytes are on disk before the import opens the file.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Maps every file in the folder to its bytes, skipping .txt names so the data file the test writes
// (datos.txt) is left out. A file that fails to open is left out without notice.
QMap<QString, QByteArray> snapshot(const QString& dir)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(dir).entryList(QDir::Files)) {
        if (name.endsWith(QLatin1String(".txt"))) continue;
        QFile f(QDir(dir).filePath(name));
        if (f.open(QIODevice::ReadOnly)) files.insert(name, f.readAll());
    }
    return files;
}

// Cancels when asked after `at` lines.
struct CancelAt : TransferObserver {
    qint64 at;
    qint64 polls = 0;
    QList<qint64> reported;
    explicit CancelAt(qint64 line) : at(line) {}
    // Counts polls and answers true from poll at+1 on. With at = 2000, poll 2001 cancels, and with
    // the largest qint64 it never does.
    bool cancelled() override { return ++polls > at; }
    // Keeps every line count the run reports, so the test can check how often progress arrives.
    void progress(qint64 lines) override { reported << lines; }
};

} // namespace

class TestTextImport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void valuesAreBoundByType_data();
    void valuesAreBoundByType();
    void lookupsAndSkippedPositions();
    void quickValuesAreTheGeneralOnes_data();
    void quickValuesAreTheGeneralOnes();
    void lettersOfBothEncodingsReachTheTable_data();
    void lettersOfBothEncodingsReachTheTable();
    void failedRunsChangeNothing_data();
    void failedRunsChangeNothing();
    void columnListRefusals_data();
    void columnListRefusals();

private:
    QString makeClients(const QString& dir, const QString& ext);
    // Holds the SQLite file and the alias file for the whole test run, and is removed with the
    // test object.
    QTemporaryDir m_aliasDir;
};

void TestTextImport::initTestCase()
{
    // Spain's Spanish locale becomes the default for every test that follows.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    QVERIFY(m_aliasDir.isValid());
    // An empty lite.sqlite is created first, so the alias's Path points at an existing file.
    QFile lite(m_aliasDir.filePath(QStringLiteral("lite.sqlite")));
    QVERIFY(lite.open(QIODevice::WriteOnly));
    lite.close();
    // The alias file declares LITE as an SQLite database at that path. Once it is installed with
    // setAliasFile, "LITE" works as a databaseName.
    writeFile(m_aliasDir.filePath(QStringLiteral("aliases.ini")),
              QStringLiteral("[LITE]\r\nType=SQLITE\r\nPath=%1\r\n").arg(lite.fileName()).toUtf8());
    Session().setAliasFile(m_aliasDir.filePath(QStringLiteral("aliases.ini")));
    // CODIGO is the primary key, and row 1 is already present. The server constraint case later
    // inserts code 1 again to make the key fail part-way through a run.
    exec(QStringLiteral("LITE"), QStringLiteral("CREATE TABLE CLIENTES (CODIGO INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(5), "
                                                "SALDO NUMERIC(12,2), ALTA DATE)"));
    exec(QStringLiteral("LITE"), QStringLiteral("INSERT INTO CLIENTES VALUES (1, 'uno', 1.5, '2001-02-03')"));
}

// CLIENTES.<ext>: CODIGO N, "Nombre Cliente" C(5), SALDO N(12,2), ALTA D, with one record.
QString TestTextImport::makeClients(const QString& dir, const QString& ext)
{
    // For Paradox (DB), the name field carries an inner blank, to test such names in the column
    // list and header. dBASE gets NOMBRE.
    const QString name = ext == QLatin1String("DB") ? QStringLiteral("Nombre Cliente") : QStringLiteral("NOMBRE");
    makeTable(dir, QStringLiteral("CLIENTES.") + ext,
              {{QStringLiteral("CODIGO"), ftInteger, 9, 0, false, {}}, {name, ftString, 5, 0, false, {}},
               {QStringLiteral("SALDO"), ftBCD, 12, 2, false, {}}, {QStringLiteral("ALTA"), ftDate, 0, 0, false, {}}},
              {{1, QStringLiteral("uno"), 1.5, QDate(2001, 2, 3)}});
    return QStringLiteral("CLIENTES.") + ext;
}

void TestTextImport::valuesAreBoundByType_data()
{
    QTest::addColumn<QString>("ext");
    QTest::newRow("dBASE") << "DBF";
    QTest::newRow("Paradox, a field name with a blank") << "DB";
}

void TestTextImport::valuesAreBoundByType()
{
    QFETCH(QString, ext);
    QTemporaryDir dir;
    const QString table = makeClients(dir.path(), ext);
    const QString file = dir.filePath(QStringLiteral("datos.txt"));
    // The first line names CIUDAD, so it is not this table's header and is read as data.
    writeFile(file, "[CODIGO|CIUDAD]\r\n"                        // not this table's header: a bad line
                    "2|O'Brien|1234,5|31/12/2010\r\n"
                    "3|'; DROP TABLE CLIENTES; --|-7.25|04/03/1901\r\n"
                    "4|abcdefgh||\r\n"
                    "5|   | 0 |\r\n");
    TextImportOptions o;
    o.databaseName = dir.path();
    o.tableName = table;
    o.fileName = file;
    // The blanks around the second entry must be trimmed. For Paradox, the list writes
    // NombreCliente without the blank, and the value still lands in the Nombre Cliente field, as
    // the rows read back show.
    o.columns = QStringLiteral("CODIGO, Nombre Cliente ,SALDO,ALTA").replace(QStringLiteral("Nombre Cliente"),
                                                                           ext == QLatin1String("DB") ? QStringLiteral("NombreCliente") : QStringLiteral("NOMBRE"));
    // Day first: 31/12/2010 is 31 December and 04/03/1901 is 4 March, matching the ISO dates
    // expected below.
    o.dataDateFormat = QStringLiteral("dd/mm/yyyy");
    TextRunResult r = TextImport::run(o);
    QCOMPARE(r.errors.size(), 1); // the first line is no header of this table: "[CODIGO" is no number
    QVERIFY2(r.errors[0].startsWith(QString::fromUtf8("Error línea 0001:\r\n")), qPrintable(r.errors[0]));
    QCOMPARE(select(dir.path(), QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)), QStringLiteral("1"));

    // This header uses the table's own names, so it is taken as a header. The last line has just
    // three values, so ALTA is missing.
    writeFile(file, QByteArray("[CODIGO|") + (ext == QLatin1String("DB") ? "Nombre Cliente" : "NOMBRE") + "|SALDO|ALTA]\r\n"
                    "2|O'Brien|1234,5|31/12/2010\r\n"
                    "3|'; DROP TABLE CLIENTES; --|-7.25|04/03/1901\r\n"
                    "4|abcdefgh||\r\n"
                    "5|   | 0 \r\n");
    r = TextImport::run(o);
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
    // Only the four data records count, not the header.
    QCOMPARE(r.lines, 4);
    // Notices keep the run going. Line numbers are padded to four digits and count the header as
    // 0001. NOMBRE holds 5 characters, so "O'Brien" splits into [O'Bri] and [en].
    QCOMPARE(r.notices, QStringList({QString::fromUtf8("Ajuste línea 0002:\r\nDato truncado a: [O'Bri], Eliminado: [en]"),
                                     QString::fromUtf8("Ajuste línea 0003:\r\nDato truncado a: ['; DR], Eliminado: [OP TABLE CLIENTES; --]"),
                                     QString::fromUtf8("Ajuste línea 0004:\r\nDato truncado a: [abcde], Eliminado: [fgh]"),
                                     QString::fromUtf8("Aviso línea 0005: faltan valores (3 de 4), los que faltan quedan vacíos")}));
    TQuery q;
    q.setDatabaseName(dir.path());
    q.SQL() << QStringLiteral("SELECT * FROM \"%1\" ORDER BY CODIGO").arg(table);
    q.Open();
    q.First();
    QStringList rows;
    for (; !q.Eof(); q.Next()) {
        QStringList cells;
        for (int i = 0; i < 4; ++i) {
            const QVariant v = q.Fields(i)->AsVariant();
            // Nulls print as null and dates as ISO text. Any other value uses QVariant::toString,
            // which does not use the locale, so 1234,5 reads back as 1234.5.
            cells << (v.isNull() ? QStringLiteral("null") : v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString());
        }
        rows << cells.join(QLatin1Char('|'));
    }
    // The injection text is stored as plain text, cut to 5 characters, and the table still answers
    // the query. Empty SALDO and ALTA become null, and " 0 " with blanks is read as 0.
    QCOMPARE(rows, QStringList({"1|uno|1.5|2001-02-03", "2|O'Bri|1234.5|2010-12-31", "3|'; DR|-7.25|1901-03-04",
                                "4|abcde|null|null",
                                // dBASE keeps no null text: a blank value reads back empty
                                ext == QLatin1String("DBF") ? "5||0|null" : "5|null|0|null"}));
}

void TestTextImport::lookupsAndSkippedPositions()
{
    QTemporaryDir dir;
    const QString table = makeClients(dir.path(), QStringLiteral("DBF"));
    // A lookup table that maps city names to codes. O'Higgins checks that a quote inside a
    // looked-up value still matches.
    makeTable(dir.path(), QStringLiteral("CIUDADES.DBF"),
              {{QStringLiteral("NOMBRE"), ftString, 20, 0, false, {}}, {QStringLiteral("COD"), ftInteger, 4, 0, false, {}}},
              {{QStringLiteral("Quito"), 17}, {QStringLiteral("O'Higgins"), 23}});
    const QString file = dir.filePath(QStringLiteral("datos.txt"));
    // Each line holds a code, a value to skip and a city name.
    writeFile(file, "7|x|Quito\r\n8|y|Loja\r\n9|z|O'Higgins\r\n10|w|Quito\r\n");
    TextImportOptions o;
    o.databaseName = dir.path();
    o.tableName = table;
    o.fileName = file;
    // The "-x" entry skips the second file position. The last entry looks the third value up in
    // CIUDADES.NOMBRE and stores the matching COD in SALDO: Quito gives 17 and O'Higgins gives 23.
    o.columns = QStringLiteral("CODIGO,-x,SALDO:COD:CIUDADES.DBF:NOMBRE");
    const TextRunResult r = TextImport::run(o);
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
    QCOMPARE(r.notices, QStringList({QString::fromUtf8("Aviso línea 0002: [Loja] no se encontró en CIUDADES.DBF.NOMBRE")}));
    // Rows are joined by ";" and cells by "|". NOMBRE is empty because its file position was
    // skipped, and Loja, which was not found, leaves SALDO empty with a notice instead of an
    // error.
    QCOMPARE(select(dir.path(), QStringLiteral("SELECT CODIGO, NOMBRE, SALDO FROM CLIENTES WHERE CODIGO > 1 ORDER BY CODIGO")),
             QStringLiteral("7||17;8||;9||23;10||17"));
    // A lookup field that CIUDADES lacks refuses the whole run.
    o.columns = QStringLiteral("CODIGO,-x,SALDO:NOEXISTE:CIUDADES.DBF:NOMBRE");
    QCOMPARE(errorOf([&] {
                 try {
                     TextImport::run(o);
                 } catch (const TransferError& e) {
                     // The TransferError's message is rethrown as EDBEngineError, so errorOf can
                     // pass it to the comparison below.
                     throw EDBEngineError(e.message());
                 }
             }),
             QStringLiteral("Campos de referencia [NOEXISTE] o [NOMBRE], no existen en CIUDADES.DBF"));
}

// The import's quick conversion of plain values (no QString for numbers, dates, logical
// values) against the general way (importValue, then storedValue): where it answers, the
// value and its type are the same; `plain` says it should answer (the forms files usually
// hold), anything else is left to the general way with its messages.
void TestTextImport::quickValuesAreTheGeneralOnes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("plain");
    // The types are held as ints so they fit the int data column.
    const int integer = ftInteger, large = ftLargeint, real = ftFloat, bcd = ftBCD, date = ftDate, logical = ftBoolean,
              text = ftString, memo = ftMemo, time = ftTime;
    const QString dmy = QStringLiteral("dd/mm/yyyy");
    struct Row { const char* name; int type; const char* text; bool plain; };
    // Each row holds a name, type, text, and whether the quick path must answer. For example,
    // "99999999999" is past 2147483647 and must be declined. The large integer 9007199254740993 is
    // 2^53+1, which a double cannot hold, so its exact value must survive.
    const Row rows[] = {
        {"integer", integer, "1234", true}, {"integer, blanks and sign", integer, " -17 ", true},
        {"integer, plus sign", integer, "+5", true}, {"integer, minus zero", integer, "-0", true},
        {"integer, largest", integer, "2147483647", true}, {"integer, past 32 bits below", integer, "-2147483648", false},
        {"integer, past 32 bits", integer, "99999999999", false}, {"integer with a mark", integer, "1.0", false},
        {"integer, decimal comma", integer, "1,5", false}, {"exponent", integer, "1e5", false},
        {"digits other than ASCII", integer, "١٢", false}, {"blank", integer, "   ", true}, {"empty", integer, "", true},
        {"large integer past 2^53", large, "-9007199254740993", true}, {"19 digits", large, "1234567890123456789", false},
        {"decimal comma", real, "1234,5", true}, {"decimal point", real, "-7.25", true}, {"tenth", real, "0,1", true},
        {"whole number in a decimal field", real, "123", true}, {"seventeen digits", real, "1234567890,1234567", true},
        {"grouped", real, "1.234,5", false}, {"two marks", real, "1,2,3", false}, {"mark first", real, ".5", false},
        {"mark last", real, "5.", false}, {"sign alone", real, "-", false}, {"BCD", bcd, "3,14159", true},
        {"date", date, "31/12/2010", true}, {"date, short day and month", date, "4/3/1901", true},
        {"date that does not exist", date, "31/02/2001", false}, {"two-digit year", date, "1/2/10", false},
        {"date with blanks", date, " 1 / 2 / 2003 ", false}, {"other separator", date, "2003-02-01", false},
        {"date without a year", date, "1/2", false}, {"year zero", date, "1/2/0000", false},
        {"logical True", logical, "True", true}, {"logical false", logical, "false", true}, {"logical s", logical, "s", true},
        {"logical VERDADERO", logical, "VERDADERO", true}, {"logical with an accent", logical, "Sí", false},
        {"logical, not one", logical, "maybe", false},
        {"text", text, "O'Brien", true}, {"text keeps its blanks", text, "  a  ", true}, {"memo", memo, "x\r\ny", true},
        {"time", time, "10:20:30", false},
    };
    // Every table row uses the day-first format.
    for (const Row& r : rows)
        QTest::newRow(r.name) << r.type << dmy << QString::fromUtf8(r.text) << r.plain;
    // A null character cannot sit inside a C string literal, so this row is built with arg and
    // added on its own.
    QTest::newRow("text with a null character") << text << dmy << QStringLiteral("a%1b").arg(QChar(0)) << false;
    // The quick path must also answer for year-first and month-first formats.
    QTest::newRow("year first") << date << QStringLiteral("yyyy/mm/dd") << QStringLiteral("2010/12/31") << true;
    QTest::newRow("month first") << date << QStringLiteral("mm/dd/yyyy") << QStringLiteral("12/31/2010") << true;
}

void TestTextImport::quickValuesAreTheGeneralOnes()
{
    QFETCH(int, type);
    QFETCH(QString, dateFormat);
    QFETCH(QString, text);
    QFETCH(bool, plain);
    // Float fields get size 14 with 2 places. Every other type gets 10 and 0.
    const FieldDef def{QStringLiteral("F"), TFieldType(type), type == ftFloat ? 14 : 10, type == ftFloat ? 2 : 0, false, {}};
    // The "untouched" value is a sentinel: if it is still there, quickStoredValue wrote nothing.
    QVariant quick(QStringLiteral("untouched"));
    const bool answered = quickStoredValue(text, def, QuickDates(dateFormat), &quick);
    QString why;
    // The general way runs storedValue only when importValue gave no reason for refusal.
    QVariant general = importValue(text, def, dateFormat, &why);
    if (why.isEmpty()) general = TableFileRun::storedValue(general, def, &why);
    QCOMPARE(answered, plain);
    // A declined value must leave the sentinel as it was, so nothing half-converted can leak out.
    if (!answered) {
        QCOMPARE(quick, QVariant(QStringLiteral("untouched")));
        return;
    }
    // Wherever the quick path answers, the general way must accept the value too.
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(quick.typeId(), general.typeId());
    QCOMPARE(quick.isNull(), general.isNull());
    // QCOMPARE on doubles is a fuzzy compare, so == is used here to demand the exact same double.
    // The message prints 17 digits.
    if (general.typeId() == QMetaType::Double)
        QVERIFY2(quick.toDouble() == general.toDouble(), qPrintable(QString::number(quick.toDouble(), 'g', 17)));
    else
        QCOMPARE(quick, general);
}

// Letters outside ASCII, in a Windows-1252 file and in a UTF-8 one, reach a Windows-1252
// table alike, cut to the field's length by characters, beside numbers with either mark.
void TestTextImport::lettersOfBothEncodingsReachTheTable_data()
{
    QTest::addColumn<QByteArray>("data");
    // The third line quotes a value that contains the separator, so "Ibá|ñez" is one value.
    const QString text = QString::fromUtf8("2|Muñoz Pérez|1234,5|31/12/2010\r\n3|€ñ|-7.25|04/03/1901\r\n4|\"Ibá|ñez\"|0,1|\r\n");
    // The same text is written as Windows-1252 bytes in one row and as UTF-8 bytes in the other.
    QTest::newRow("Windows-1252") << CodePage::windows1252()->encode(text);
    QTest::newRow("UTF-8") << text.toUtf8();
}

void TestTextImport::lettersOfBothEncodingsReachTheTable()
{
    QFETCH(QByteArray, data);
    QTemporaryDir dir;
    const QString table = makeClients(dir.path(), QStringLiteral("DBF"));
    const QString file = dir.filePath(QStringLiteral("datos.txt"));
    writeFile(file, data);
    TextImportOptions o;
    o.databaseName = dir.path();
    o.tableName = table;
    o.fileName = file;
    o.dataDateFormat = QStringLiteral("dd/mm/yyyy");
    // No column list is given, so file positions fill the table's columns in order.
    const TextRunResult r = TextImport::run(o);
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
    // The cut is by characters: Muñoz is five characters but six UTF-8 bytes, and Ibá|ñ keeps the
    // quoted separator as one of its five characters. €ñ fits and gets no notice.
    QCOMPARE(r.notices, QStringList({QString::fromUtf8("Ajuste línea 0001:\r\nDato truncado a: [Muñoz], Eliminado: [ Pérez]"),
                                     QString::fromUtf8("Ajuste línea 0003:\r\nDato truncado a: [Ibá|ñ], Eliminado: [ez]")}));
    QCOMPARE(select(dir.path(), QStringLiteral("SELECT CODIGO, NOMBRE, SALDO, ALTA FROM CLIENTES WHERE CODIGO > 1 ORDER BY CODIGO")),
             QString::fromUtf8("2|Muñoz|1234.5|2010-12-31;3|€ñ|-7.25|1901-03-04;4|Ibá|ñ|0.1|"));
}

void TestTextImport::failedRunsChangeNothing_data()
{
    // An empty database name means a table in this test's temporary folder. LITE means the SQLite
    // alias.
    QTest::addColumn<QString>("database");   // empty: a folder of this test
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QByteArray>("data");
    // Zero means the run is never cancelled.
    QTest::addColumn<qint64>("cancelAt");    // 0: no cancel
    // The expected prefix of the single error. It is empty for the cancel rows.
    QTest::addColumn<QString>("listed");
    QTest::newRow("bad date on line 3 of 5, dBASE") << "" << "DBF" << QByteArray("2|a||01/01/2001\r\n3|b||01/01/2001\r\n4|c||31/02/2001\r\n5|d||\r\n6|e||\r\n")
                                                   << qint64(0) << "Error línea 0003:\r\n'31/02/2001' no es una fecha válida";
    QTest::newRow("bad date on line 3 of 5, Paradox") << "" << "DB" << QByteArray("2|a||01/01/2001\r\n3|b||01/01/2001\r\n4|c||31/02/2001\r\n5|d||\r\n6|e||\r\n")
                                                     << qint64(0) << "Error línea 0003:\r\n'31/02/2001' no es una fecha válida";
    QTest::newRow("bad date on line 3 of 5, text table") << "" << "TXT" << QByteArray("2|a||01/01/2001\r\n3|b||01/01/2001\r\n4|c||31/02/2001\r\n5|d||\r\n6|e||\r\n")
                                                        << qint64(0) << "Error línea 0003:\r\n'31/02/2001' no es una fecha válida";
    QTest::newRow("grouped number, the record starting on line 3")
        << "" << "DBF" << QByteArray("2|\"a\r\nb\"|1\r\n3|c|1.234,5\r\n") << qint64(0) << "Error línea 0003:\r\n'1.234,5' no es un número válido";
    // A value the file reader accepts and the dBASE driver refuses, after records already written.
    const QByteArray tooWide("2|a|1\r\n3|b|2\r\n4|c|12345678901234\r\n5|d|1\r\n");
    QTest::newRow("too wide for its field on line 3, dBASE") << "" << "DBF" << tooWide << qint64(0) << "Error línea 0003:\r\n";
    QTest::newRow("server constraint failure") << "LITE" << "" << QByteArray("2|a||\r\n3|b||\r\n1|dup||\r\n4|d||\r\n")
                                               << qint64(0) << "Error línea 0003:\r\nError SQL:";
    QTest::newRow("a letter Windows-1252 lacks, UTF-8 file, dBASE")
        << "" << "DBF" << QByteArray("2|a||\r\n3|\xE2\x88\x9A||\r\n4|b||\r\n") << qint64(0)
        << "Error línea 0002:\r\nNo se puede escribir en la tabla";
    QByteArray many;
    // Codes 2 to 4999 make 4998 lines, well past the cancel point.
    for (int i = 2; i < 5000; ++i) many += QByteArray::number(i) + "|n||\r\n";
    QTest::newRow("cancel at line 2,000, dBASE") << "" << "DBF" << many << qint64(2000) << "";
    QTest::newRow("cancel at line 2,000, SQLite alias") << "LITE" << "" << many << qint64(2000) << "";
}

void TestTextImport::failedRunsChangeNothing()
{
    QFETCH(QString, database);
    QFETCH(QString, ext);
    QFETCH(QByteArray, data);
    QFETCH(qint64, cancelAt);
    QFETCH(QString, listed);
    QTemporaryDir dir;
    // The LITE rows use the alias's CLIENTES table. The other rows build a fresh table with the
    // row's extension.
    const QString table = database.isEmpty() ? makeClients(dir.path(), ext) : QStringLiteral("CLIENTES");
    const QString db = database.isEmpty() ? dir.path() : database;
    // For SQLite, the alias folder is the one compared, because it holds the database file.
    const auto before = snapshot(database.isEmpty() ? dir.path() : m_aliasDir.path());
    const QString file = dir.filePath(QStringLiteral("datos.txt"));
    writeFile(file, data);
    TextImportOptions o;
    o.databaseName = db;
    o.tableName = table;
    o.fileName = file;
    o.columns = QStringLiteral("CODIGO,%1,SALDO,ALTA").arg(ext == QLatin1String("DB") ? QStringLiteral("NombreCliente") : QStringLiteral("NOMBRE"));
    o.dataDateFormat = QStringLiteral("dd/mm/yyyy");
    // A row without a cancel gets the largest qint64, so cancelled never answers true.
    CancelAt observer(cancelAt ? cancelAt : std::numeric_limits<qint64>::max());
    const TextRunResult r = TextImport::run(o, observer);
    // Whatever stopped the run, it must report no change.
    QVERIFY(!r.changed());
    if (cancelAt) {
        QVERIFY(r.cancelled);
        // Progress first arrives at 1000 lines, and at most three reports come before the cancel
        // at 2000.
        QCOMPARE(observer.reported.first(), 1000);
        QVERIFY(observer.reported.size() <= 3); // every thousand lines, not every line
    } else {
        // Exactly one error, starting with the row's listed prefix and its padded line number.
        QCOMPARE(r.errors.size(), 1);
        QVERIFY2(r.errors[0].startsWith(listed), qPrintable(r.errors[0]));
    }
    // Every table file must match its earlier bytes exactly.
    QCOMPARE(snapshot(database.isEmpty() ? dir.path() : m_aliasDir.path()), before);
}

void TestTextImport::columnListRefusals_data()
{
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("message");
    // Each row pairs a column list with the message the run must refuse it with.
    QTest::newRow("empty entry") << "CODIGO,,NOMBRE" << "La lista de campos tiene una entrada vacía: [CODIGO,,NOMBRE]";
    QTest::newRow("duplicated") << "CODIGO,nombre,NOMBRE" << "El campo [NOMBRE] está repetido en la lista de campos";
    QTest::newRow("unknown") << "CODIGO,CIUDAD" << "El campo [CIUDAD] no esta definido";
    QTest::newRow("bad lookup") << "CODIGO,SALDO:X:Y" << "La entrada [SALDO:X:Y] de la lista de campos no es válida: se espera campo:RefFldName:RefTable:LookFldName";
}

void TestTextImport::columnListRefusals()
{
    QFETCH(QString, columns);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString table = makeClients(dir.path(), QStringLiteral("DBF"));
    // The file exists and holds a two-value line, so only the column list can cause the refusal.
    writeFile(dir.filePath(QStringLiteral("datos.txt")), "9|x\r\n");
    TextImportOptions o;
    o.databaseName = dir.path();
    o.tableName = table;
    o.fileName = dir.filePath(QStringLiteral("datos.txt"));
    o.columns = columns;
    QString got;
    // If nothing is thrown, got stays empty and the comparison fails.
    try {
        TextImport::run(o);
    } catch (const TransferError& e) {
        got = e.message();
    }
    QCOMPARE(got, message);
    // The same options with a file that does not exist must also be refused, and the message names
    // the full path.
    o.fileName = dir.filePath(QStringLiteral("falta.txt"));
    try {
        TextImport::run(o);
        QFAIL("no error for a missing file");
    } catch (const TransferError& e) {
        QCOMPARE(e.message(), QStringLiteral("El archivo [%1] no existe").arg(o.fileName));
    }
}

QTEST_GUILESS_MAIN(TestTextImport)
#include "tst_text_import.moc"
