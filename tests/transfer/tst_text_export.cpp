// Text export: value texts and quoting, the file's bytes (header, field order, CR LF,
// encodings with the UTF-8 restart), and the refusals and cancels that must leave an
// existing file untouched.
#include "db/TTable.h"
#include "transfer/TextExport.h"
#include "transfer/TextExportValues.h"
#include "transfer/TransferError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::transfer;

namespace {

// Checks exportToText and its helpers under the Spanish locale set in initTestCase, so numbers use
// a decimal comma and dates are day/month/year. Data-driven tests call exportValueText,
// quoteExportValue and plainExportValue directly. File tests build CLIENTES.DBF in a temporary
// folder with makeClients, run the export and compare the raw bytes returned by readAll. After
// each refusal or cancel, a test checks that the text written earlier by writeFile is unchanged
// and that tempLeftovers finds no hidden work file. RecordingObserver keeps every progress count
// and notice and cancels once the last count reaches cancelAt.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Replaces the file's contents; the tests use it to plant "old" as the content that must survive.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A cancelAt of -1 never cancels. Otherwise a cancel needs at least one progress call, so a cancel
// at 2000 is seen only after the export has reported 2000.
struct RecordingObserver : TransferObserver {
    qint64 cancelAt = -1;
    QList<qint64> progressed;
    QStringList notices;
    void progress(qint64 lines) override { progressed << lines; }
    bool cancelled() override { return cancelAt >= 0 && !progressed.isEmpty() && progressed.last() >= cancelAt; }
    void notice(const QString& text) override { notices << text; }
};

// CLIENTES.DBF: CODIGO N(6), NOMBRE C(30), CIUDAD C(20), SALDO N(10,2), ALTA D, NOTA memo.
void makeClients(const QString& folder, const QList<QVariantList>& rows, int codePage = 0)
{
    // Code page 0 keeps the table's default; the encodings test passes 65001 so that characters
    // outside Windows-1252 can be stored.
    TTable t;
    t.setCodePage(codePage);
    t.setDatabaseName(folder);
    t.setTableName(QStringLiteral("CLIENTES.DBF"));
    t.CreateTable({{QStringLiteral("CODIGO"), ftInteger, 6, 0, false, {}},
                   {QStringLiteral("NOMBRE"), ftString, 30, 0, false, {}},
                   {QStringLiteral("CIUDAD"), ftString, 20, 0, false, {}},
                   {QStringLiteral("SALDO"), ftFloat, 10, 2, false, {}},
                   {QStringLiteral("ALTA"), ftDate, 0, 0, false, {}},
                   {QStringLiteral("NOTA"), ftMemo, 0, 0, false, {}}});
    t.Open();
    for (const QVariantList& row : rows) {
        t.Append();
        // Values are set by position, so a shorter row leaves its later fields null.
        for (int i = 0; i < row.size(); ++i) t.setFieldValue(i, row[i]);
        t.Post();
    }
}

QStringList tempLeftovers(const QString& folder)
{
    // Matches hidden names that start with a dot, such as ".Datos.txt.something"; QDir::Hidden is
    // needed because such names are hidden on Unix.
    return QDir(folder).entryList({QStringLiteral(".*.txt.*"), QStringLiteral(".*.TXT.*")}, QDir::Files | QDir::Hidden);
}

} // namespace

class TestTextExport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    void valueTexts_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        // The declared 2 decimals are always written, and thousands are not grouped.
        QTest::newRow("declared decimals, no grouping") << QVariant(1234567.5) << int(ftFloat) << 2 << "1234567,50";
        // With 0 declared decimals, the shortest text that reads back as the same double is
        // written.
        QTest::newRow("shortest that reads back") << QVariant(0.1) << int(ftFloat) << 0 << "0,1";
        QTest::newRow("large whole number not in exponent form") << QVariant(1e15) << int(ftFloat) << 0 << "1000000000000000";
        QTest::newRow("many digits kept") << QVariant(2.0 / 3.0) << int(ftFloat) << 0 << "0,6666666666666666";
        QTest::newRow("currency, declared decimals") << QVariant(-1500.0) << int(ftCurrency) << 2 << "-1500,00";
        QTest::newRow("integer") << QVariant(qint64(123456789012)) << int(ftLargeint) << 0 << "123456789012";
        // Day and month have no leading zero, and the year keeps all four digits.
        QTest::newRow("date of 1901 keeps four digits") << QVariant(QDate(1901, 5, 3)) << int(ftDate) << 0 << "3/5/1901";
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2024, 12, 31), QTime(23, 5, 9))) << int(ftDateTime) << 0
                                   << "31/12/2024 23:05:09";
        QTest::newRow("binary as hex") << QVariant(QByteArray("\x00\xff\x10", 3)) << int(ftBlob) << 0 << "00FF10";
        // A null is written as empty text, whatever the declared decimals.
        QTest::newRow("null") << QVariant() << int(ftFloat) << 2 << "";
        QTest::newRow("memo text as is") << QVariant(QStringLiteral("a\r\nb")) << int(ftMemo) << 0 << "a\r\nb";
    }
    void valueTexts()
    {
        QFETCH(QVariant, value);
        QFETCH(int, type);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        FieldDef def{QStringLiteral("F"), TFieldType(type), 10, decimals, false, {}};
        QCOMPARE(exportValueText(value, def), expected);
    }

    void quoting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quoted");
        QTest::addColumn<QString>("plain");
        QTest::newRow("ordinary") << "Pepe" << "Pepe" << "Pepe";
        // Quoting wraps a value that contains the separator, while the plain form replaces the
        // separator with a space.
        QTest::newRow("separator") << "a|b" << "\"a|b\"" << "a b";
        // The plain form swaps only the CR LF pair for the given text, leaving a lone LF or CR as
        // they are, while quoting wraps all three cases.
        QTest::newRow("CR LF") << "a\r\nb" << "\"a\r\nb\"" << "a\\nb";
        QTest::newRow("lone LF") << "a\nb" << "\"a\nb\"" << "a\nb";
        QTest::newRow("lone CR") << "a\rb" << "\"a\rb\"" << "a\rb";
        // A leading quote forces the value to be quoted, with each inner quote doubled; a quote
        // inside the value alone does not.
        QTest::newRow("leading quote") << "\"Pepe\" el grande" << "\"\"\"Pepe\"\" el grande\"" << "\"Pepe\" el grande";
        QTest::newRow("inner quote only") << "O'Brien \"x\"" << "O'Brien \"x\"" << "O'Brien \"x\"";
    }
    void quoting()
    {
        QFETCH(QString, text);
        QFETCH(QString, quoted);
        QFETCH(QString, plain);
        QCOMPARE(quoteExportValue(text, QLatin1Char('|')), quoted);
        QCOMPARE(plainExportValue(text, QLatin1Char('|'), QStringLiteral("\\n")), plain);
    }

    // Header with the names as typed, listed order, CR LF, Windows-1252 bytes, the table's
    // folder for a relative name, and the cursor back on the first record.
    void fileBytesInWindows1252()
    {
        QTemporaryDir dir;
        makeClients(dir.path(), {{1, QStringLiteral("Peña"), QStringLiteral("Cádiz|Sur"), 10.5, QDate(1901, 1, 2), QStringLiteral("uno\r\ndos")},
                                 {2, QStringLiteral("Ana"), QStringLiteral("€"), QVariant(), QVariant(), QVariant()}});
        TTable t;
        t.setDatabaseName(dir.path());
        t.setTableName(QStringLiteral("CLIENTES.DBF"));
        t.Open();
        // The cursor is moved to the last record so the test can check that the export puts it
        // back on the first.
        t.Last();
        TextExportOptions o;
        o.fileName = QStringLiteral("Datos.txt");
        // The names have spaces and mixed case; the header must keep them exactly as typed, in
        // this order.
        o.fields = QStringLiteral("CIUDAD, nombre ,saldo,ALTA,NOTA");
        o.header = true;
        RecordingObserver obs;
        const QString cwd = QDir::currentPath();
        const TextExportResult r = exportToText(t, o, obs);
        // The relative file name is resolved against the table's folder without changing the
        // process's current directory.
        QCOMPARE(QDir::currentPath(), cwd);
        QCOMPARE(r.path, QDir(dir.path()).filePath(QStringLiteral("Datos.txt")));
        QCOMPARE(r.fieldCount, 5);
        QCOMPARE(r.records, 2);
        QVERIFY(!r.utf8);
        QVERIFY(obs.notices.isEmpty());
        QCOMPARE(t.RecNo(), 1);
        // The expected bytes are in Windows-1252. The city containing '|' and the memo with CR LF
        // are quoted, and record 2's null fields are left empty.
        QCOMPARE(readAll(r.path), QByteArray("[CIUDAD|nombre|saldo|ALTA|NOTA]\r\n"
                                             "\"C\xe1" "diz|Sur\"|Pe\xf1" "a|10,50|2/1/1901|\"uno\r\ndos\"\r\n"
                                             "\x80|Ana|||\r\n"));
        QVERIFY(tempLeftovers(dir.path()).isEmpty());
    }

    // A character Windows-1252 lacks restarts the whole file in UTF-8 with a byte-order
    // mark (never "?"); forcing Windows-1252 refuses and keeps the old file.
    void encodings()
    {
        QTemporaryDir dir;
        makeClients(dir.path(), {{1, QStringLiteral("Peña"), QStringLiteral("x"), 1.0, QVariant(), QVariant()},
                                 {2, QStringLiteral("Ωmega"), QStringLiteral("y"), 2.0, QVariant(), QVariant()}}, 65001);
        TTable t;
        t.setCodePage(65001);
        t.setDatabaseName(dir.path());
        t.setTableName(QStringLiteral("CLIENTES.DBF"));
        TextExportOptions o;
        o.fields = QStringLiteral("CODIGO,NOMBRE");
        RecordingObserver obs;
        // With the default encoding, that character makes the export switch to UTF-8 and report it
        // through one notice.
        const TextExportResult r = exportToText(t, o, obs);
        QVERIFY(r.utf8);
        QCOMPARE(r.records, 2);
        QCOMPARE(obs.notices.size(), 1);
        QVERIFY(obs.notices.first().contains(QStringLiteral("UTF-8")));
        QCOMPARE(readAll(r.path), QByteArray("\xEF\xBB\xBF") + QStringLiteral("1|Peña\r\n2|Ωmega\r\n").toUtf8());

        writeFile(r.path, "old");
        // Forcing Windows-1252 must refuse, naming record 2, instead of writing a replacement
        // character.
        o.encoding = ExportEncoding::Windows1252;
        try {
            exportToText(t, o);
            QFAIL("a character outside Windows-1252 was accepted");
        } catch (const TransferError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("registro 2")), qPrintable(e.message()));
        }
        QCOMPARE(readAll(r.path), QByteArray("old"));

        // Forcing UTF-8 writes the byte-order mark even when every character would also fit in
        // Windows-1252.
        o.encoding = ExportEncoding::Utf8;
        o.fields = QStringLiteral("CODIGO");
        exportToText(t, o);
        QCOMPARE(readAll(r.path), QByteArray("\xEF\xBB\xBF" "1\r\n2\r\n"));
        QVERIFY(tempLeftovers(dir.path()).isEmpty());
    }

    // Refusals write nothing and keep an existing file: unknown names are all named.
    void refusalsKeepTheOldFile_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("inMessage");
        // Both unknown names must appear in the one message, while the valid names are accepted.
        QTest::newRow("unknown names") << "CODIGO, CUIDAD, NOMBRE, Telefono" << "|" << QStringList{"CUIDAD", "Telefono"};
        QTest::newRow("quote separator") << "CODIGO" << "\"" << QStringList{"separador"};
        QTest::newRow("line-break separator") << "CODIGO" << "\n" << QStringList{"separador"};
    }
    void refusalsKeepTheOldFile()
    {
        QFETCH(QString, fields);
        QFETCH(QString, separator);
        QFETCH(QStringList, inMessage);
        QTemporaryDir dir;
        makeClients(dir.path(), {{1, QStringLiteral("A"), QStringLiteral("B"), 1.0, QVariant(), QVariant()}});
        const QString target = QDir(dir.path()).filePath(QStringLiteral("Datos.txt"));
        writeFile(target, "old");
        TTable t;
        t.setDatabaseName(dir.path());
        t.setTableName(QStringLiteral("CLIENTES.DBF"));
        TextExportOptions o;
        o.fields = fields;
        // Only the first character of the data string is used as the separator.
        o.separator = separator.at(0);
        try {
            exportToText(t, o);
            QFAIL("export accepted");
        } catch (const TransferError& e) {
            for (const QString& part : inMessage) QVERIFY2(e.message().contains(part), qPrintable(e.message()));
        }
        QCOMPARE(readAll(target), QByteArray("old"));
        QVERIFY(tempLeftovers(dir.path()).isEmpty());
    }

    // A cancel midway leaves the old file and no temporary file; progress comes per 1000 lines.
    void cancelKeepsTheOldFile()
    {
        QTemporaryDir dir;
        QList<QVariantList> rows;
        for (int i = 1; i <= 2500; ++i) rows << QVariantList{i, QStringLiteral("N%1").arg(i)};
        makeClients(dir.path(), rows);
        const QString target = QDir(dir.path()).filePath(QStringLiteral("Datos.txt"));
        writeFile(target, "old");
        TTable t;
        t.setDatabaseName(dir.path());
        t.setTableName(QStringLiteral("CLIENTES.DBF"));
        RecordingObserver obs;
        // Progress is reported every 1000 lines, so the cancel is seen after the report of 2000
        // and no third report follows.
        obs.cancelAt = 2000;
        const TextExportResult r = exportToText(t, TextExportOptions{}, obs);
        QVERIFY(r.cancelled);
        QCOMPARE(obs.progressed, (QList<qint64>{1000, 2000}));
        QCOMPARE(readAll(target), QByteArray("old"));
        QVERIFY(tempLeftovers(dir.path()).isEmpty());

        RecordingObserver all;
        const TextExportResult done = exportToText(t, TextExportOptions{}, all);
        // The full export reports the last partial block as its total, 2500.
        QCOMPARE(all.progressed, (QList<qint64>{1000, 2000, 2500}));
        QCOMPARE(readAll(target).count("\r\n"), 2500);
        // The default options write no header, and each of the four unset fields gives an empty
        // column.
        QVERIFY(readAll(target).startsWith("1|N1||||\r\n"));
        QCOMPARE(done.records, 2500);
    }
};

QTEST_GUILESS_MAIN(TestTextExport)
#include "tst_text_export.moc"
