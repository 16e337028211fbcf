// The .duf file: forms written by users' machines come back byte for byte (every kind, a
// table item, no items, a decimal-comma machine); malformed files name their line and
// leave the form as it was; cells the format cannot carry are refused by name and the old
// file stays; the line-ending, encoding and blank-line variants read as the same form;
// shrinking a form cuts or drops items.
#include "userforms/UserForm.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;

namespace {

// A header line (width|height|grid X|grid Y) followed by one item per line, each ending in a bar
// and CR LF, with kinds 1 to 4 and rows whose trailing cells are empty. The literal is split after
// \xA1 so that the hex escape does not run on into the letters c, a and f, which are hex digits.
const QByteArray kEveryKind =
    "120|80|5.00|2.50\r\n"
    "1|NOMBRE|100|100|500|60|Arial|12|1|0|0|\r\n"
    "1|=PRECIO*1,16;C|100|200|400|60|Times New Roman|10|6|255|1|\r\n"
    "1|&D|600|100|300|50|Courier New|8|0|0|2|\r\n"
    "2|Recibo N\xBA 1 \xA1" "caf\xE9!|100|300|900|80|Arial|14|7|16711680|2|\r\n"
    "3|C:\\Logos\\LOGO.BMP|900|50|200|150||||||\r\n"
    "4|Rectangulo|50|50|1100|700||5|1|-1||\r\n"
    "1|CODIGO|100|500|600|120|< Bar Code >|24|0|0|0|\r\n";
// A kind 5 item whose content holds several names joined by &.
const QByteArray kTableItem = "90|60|5.00|5.00\r\n5|CODIGO&NOMBRE&PRECIO|10|10|700|400|Arial|9|0|0||\r\n";
// A header with no item lines.
const QByteArray kNoItems = "30|15|5.00|5.00\r\n";
// The grid written with decimal commas; the round trip saves it under es_ES so the commas come
// back.
const QByteArray kDecimalComma = "90|60|2,50|7,25\r\n2|Hola|10|10|200|50|Arial|10|0|0|0|\r\n";

// Returns an empty array when the file cannot be opened, so a missing file differs from any
// non-empty expectation.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opened and every byte was written.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Fills cells 0, 1, 2, … in the given order; the cells after the last one given are left as a
// freshly made FormItem has them.
FormItem row(std::initializer_list<const char*> cells)
{
    FormItem item;
    int i = 0;
    for (const char* c : cells) item[i++] = QString::fromUtf8(c);
    return item;
}

// Compares everything a load can change, so a failed load can be shown to have left the form
// exactly as it was.
bool sameForm(const UserForm& a, const UserForm& b)
{
    return a.hasPage() == b.hasPage() && a.width() == b.width() && a.height() == b.height()
        && a.gridX() == b.gridX() && a.gridY() == b.gridY() && a.items() == b.items();
}

} // namespace

class TestDufFile : public QObject {
    Q_OBJECT
private slots:
    void roundTripIsByteExact_data();
    void roundTripIsByteExact();
    void malformedFileNamesItsLineAndChangesNothing_data();
    void malformedFileNamesItsLineAndChangesNothing();
    void variantsReadAsTheSameForm_data();
    void variantsReadAsTheSameForm();
    void refusedCellNamesItemAndCellAndKeepsTheOldFile_data();
    void refusedCellNamesItemAndCellAndKeepsTheOldFile();
    void saveIntoReadOnlyFolderFails();
    void unreadableFileChangesNothing();
    void firstLineWithoutGridKeepsTheSpacing();
    void resizeCutsAndDropsItems_data();
    void resizeCutsAndDropsItems();

private:
    // A single temporary folder for the whole test object; each test uses its own file names in
    // it.
    QTemporaryDir m_dir;
};

void TestDufFile::roundTripIsByteExact_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("locale");
    QTest::newRow("every kind") << kEveryKind << "C";
    QTest::newRow("table item") << kTableItem << "C";
    QTest::newRow("no items") << kNoItems << "C";
    QTest::newRow("decimal comma") << kDecimalComma << "es_ES";
}

// Loads the bytes from disk and saves them to a second file under the row's locale; the saved file
// must equal the input byte for byte.
void TestDufFile::roundTripIsByteExact()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, locale);
    const QString in = m_dir.filePath("in.duf"), out = m_dir.filePath("out.duf");
    QVERIFY(writeAll(in, bytes));
    UserForm form;
    QString error;
    QVERIFY2(form.LoadForm(in, &error), qPrintable(error));
    QVERIFY2(form.SaveForm(out, &error, QLocale(locale)), qPrintable(error));
    QCOMPARE(readAll(out), bytes);
}

void TestDufFile::malformedFileNamesItsLineAndChangesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("problem");
    QTest::newRow("empty") << QByteArray() << "0001" << "vacío";
    QTest::newRow("only blank lines") << QByteArray("\r\n  \r\n") << "0001" << "vacío";
    QTest::newRow("width alone") << QByteArray("90\r\n") << "0001" << "ancho y el alto";
    QTest::newRow("height not integer") << QByteArray("90|6x|5.00|5.00\r\n") << "0001" << "enteros";
    QTest::newRow("beyond 32 bits") << QByteArray("4294967386|60\r\n") << "0001" << "enteros";
    QTest::newRow("size 0") << QByteArray("0|60|5.00|5.00\r\n") << "0001" << "fuera del rango";
    QTest::newRow("size 5001") << QByteArray("90|5001|5.00|5.00\r\n") << "0001" << "fuera del rango";
    QTest::newRow("grid text") << QByteArray("90|60|cinco|5.00\r\n") << "0001" << "rejilla X";
    QTest::newRow("grid zero") << QByteArray("90|60|5.00|0.00\r\n") << "0001" << "rejilla Y";
    QTest::newRow("grid infinite") << QByteArray("90|60|inf|5.00\r\n") << "0001" << "rejilla X";
    QTest::newRow("grid both separators") << QByteArray("90|60|1.234,5|5\r\n") << "0001" << "rejilla X";
    QTest::newRow("kind text, after a blank line")
        << QByteArray("90|60|5.00|5.00\r\n2|a|1|1|1|1|Arial|10|0|0|0|\r\n\r\nX|b|||||||||\r\n") << "0004" << "tipo";
    QTest::newRow("kind empty") << QByteArray("90|60\n|b|1|1|1|1|\n") << "0002" << "tipo";
}

// A good form is loaded first, so the check that a bad load changes nothing compares against real
// content rather than an empty form.
void TestDufFile::malformedFileNamesItsLineAndChangesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, line);
    QFETCH(QString, problem);
    UserForm form;
    QString error;
    QVERIFY(form.loadFormBytes(kEveryKind, "bueno.duf", &error));
    UserForm before = form;
    const QString path = m_dir.filePath("malo.duf");
    QVERIFY(writeAll(path, bytes));
    QVERIFY(!form.LoadForm(path, &error));
    // The message has to name the path, the line and the problem all together.
    QVERIFY2(error.contains(path) && error.contains("línea " + line) && error.contains(problem), qPrintable(error));
    QVERIFY(sameForm(form, before));
}

void TestDufFile::variantsReadAsTheSameForm_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The base form: CR LF endings, one byte above 0x7F, and a kind 4 row with empty font and last
    // cells.
    const QByteArray crlf = "90|60|2.50|7.25\r\n2|Caf\xE9|10|10|200|50|Arial|10|0|0|0|\r\n4|Borde|1|2|3|4||1|1|-1||\r\n";
    QTest::newRow("CR LF") << crlf;
    QTest::newRow("LF") << QByteArray(crlf).replace("\r\n", "\n");
    // Every CR LF becomes a lone CR, and the final CR is chopped, so the file has no ending after
    // its last line.
    QTest::newRow("CR, no final end") << QByteArray(crlf).replace("\r\n", "\r").chopped(1);
    // A UTF-8 byte-order mark followed by the same text re-encoded from Latin-1 to UTF-8; it must
    // still read as "Café".
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF" + QString::fromLatin1(crlf).toUtf8());
    // Blank lines at the start and the end, plus a line of spaces between the two items.
    QTest::newRow("blank lines") << QByteArray("\r\n" + crlf + "\r\n\r\n").replace("|\r\n4", "|\r\n   \r\n4");
    QTest::newRow("comma grid") << QByteArray(crlf).replace("2.50|7.25", "2,50|7,25");
    // The final bar is dropped; the cell after -1 must still read as empty.
    QTest::newRow("last cell without |") << QByteArray(crlf).replace("|-1||\r\n", "|-1|\r\n");
}

// Every variant must give the same grid and the same two items, cell for cell.
void TestDufFile::variantsReadAsTheSameForm()
{
    QFETCH(QByteArray, bytes);
    UserForm form;
    QString error;
    QVERIFY2(form.loadFormBytes(bytes, "x.duf", &error), qPrintable(error));
    QCOMPARE(form.width(), 90);
    QCOMPARE(form.gridX(), 2.5);
    QCOMPARE(form.gridY(), 7.25);
    QCOMPARE(form.items(), (QList<FormItem>{row({"2", "Café", "10", "10", "200", "50", "Arial", "10", "0", "0", "0"}),
                                           row({"4", "Borde", "1", "2", "3", "4", "", "1", "1", "-1", ""})}));
}

// Each row gives the cell index, a text the format cannot carry there, and the column title the
// message must name: a bar is the cell separator, LF and CR end lines, and the Cyrillic text has
// no Latin-1 form.
void TestDufFile::refusedCellNamesItemAndCellAndKeepsTheOldFile_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::newRow("bar") << 1 << "a|b" << "CONTENIDO";
    QTest::newRow("line feed") << 1 << "a\nb" << "CONTENIDO";
    QTest::newRow("carriage return") << 6 << "Arial\r" << "FUENTE";
    QTest::newRow("Cyrillic") << 1 << QString::fromUtf8("ЦЕНА") << "CONTENIDO";
}

// A private temporary folder, so the listing below can show that saving left no extra file next to
// the old one.
void TestDufFile::refusedCellNamesItemAndCellAndKeepsTheOldFile()
{
    QFETCH(int, cell);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QTemporaryDir dir;
    const QString path = dir.filePath("viejo.duf");
    QVERIFY(writeAll(path, kNoItems));
    UserForm form;
    form.NewForm(90, 60);
    form.AddItem(row({"2", "bien", "1", "1", "1", "1", "Arial", "10", "0", "0", "0"}));
    form.AddItem(row({"1", "NOMBRE", "1", "1", "1", "1", "Arial", "10", "0", "0", "0"}));
    // Item 2 is the NOMBRE row, which is why the message must say "elemento 2".
    form.setCell(2, cell, text);
    QString error;
    QVERIFY(!form.SaveForm(path, &error));
    QVERIFY2(error.contains("elemento 2") && error.contains(title), qPrintable(error));
    QCOMPARE(readAll(path), kNoItems);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"viejo.duf"});
}

// The folder is made read-only. If it still reports itself writable (the superuser), the save
// targets /proc instead. The message must be the fixed prefix, the path, ": " and more: the prefix
// is 31 characters, so "> 40 + path" demands at least 8 characters of reason after ": ".
void TestDufFile::saveIntoReadOnlyFolderFails()
{
    const QString folder = m_dir.filePath("solo-lectura");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeAll(folder + "/forma.duf", kNoItems));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    // The superuser writes anywhere on a writable file system: /proc refuses everyone.
    const bool superuser = QFileInfo(folder).isWritable();
    const QString path = superuser ? QStringLiteral("/proc/forma.duf") : folder + "/forma.duf";
    UserForm form;
    form.NewForm(90, 60);
    form.AddItem(row({"2", "texto"}));
    QString error;
    QVERIFY(!form.SaveForm(path, &error));
    QVERIFY2(error.startsWith("No se pudo guardar la forma en " + path + ": ") && error.size() > 40 + path.size(),
             qPrintable(error));
    QCOMPARE(readAll(folder + "/forma.duf"), kNoItems);
    // Write permission is restored so that QTemporaryDir can remove the folder.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestDufFile::unreadableFileChangesNothing()
{
    UserForm form;
    QString error;
    QVERIFY(form.loadFormBytes(kEveryKind, "bueno.duf", &error));
    const UserForm before = form;
    for (const QString& path : {m_dir.filePath("no-existe.duf"), m_dir.path()}) {
        QVERIFY(!form.LoadForm(path, &error));
        QVERIFY2(error.startsWith("Forma de Usuario " + path + ", línea 0001: no se puede leer"), qPrintable(error));
        QVERIFY(sameForm(form, before));
    }
}

// A first line holding only width and height keeps the grid spacing that was set before the load.
void TestDufFile::firstLineWithoutGridKeepsTheSpacing()
{
    UserForm form;
    form.setGrid(2.5, 3.0);
    QString error;
    // The item line has kind 2 and empty remaining cells; it still loads as one item.
    QVERIFY(form.loadFormBytes("90|60\r\n2|a||||||||||\r\n", "x.duf", &error));
    QCOMPARE(form.gridX(), 2.5);
    QCOMPARE(form.gridY(), 3.0);
    QCOMPARE(form.itemCount(), 1);
}

// Sizes are in mm, while cells are in tenths of mm, so 50 mm is 500. Narrower: item a (left 600)
// starts past 500 and is dropped, b (400 + 200) is cut to a width of 100, c (left 500) keeps a
// width of 0, and d, whose cells cannot be read, is left alone. Lower (5 mm = 50): top 10, so
// every height is cut to 40.
void TestDufFile::resizeCutsAndDropsItems_data()
{
    QTest::addColumn<int>("newWidth");
    QTest::addColumn<int>("newHeight");
    QTest::addColumn<QStringList>("left");   // the four items' cells after resizing ("-": deleted)
    QTest::addColumn<QStringList>("width");
    QTest::addColumn<QStringList>("height");
    // Items: left 600; left 400 width 200; left 500 width 50; left and size unreadable (10).
    QTest::newRow("narrower") << 50 << 100 << QStringList{"-", "400", "500", "x"}
                              << QStringList{"-", "100", "0", ""} << QStringList{"-", "100", "100", ""};
    QTest::newRow("lower") << 100 << 5 << QStringList{"600", "400", "500", "x"}
                           << QStringList{"200", "200", "50", ""} << QStringList{"40", "40", "40", ""};
    QTest::newRow("larger") << 200 << 200 << QStringList{"600", "400", "500", "x"}
                            << QStringList{"200", "200", "50", ""} << QStringList{"100", "100", "100", ""};
}

// Deleted items shift the 1-based numbering, so n tracks the next surviving form item and matches
// it to expected item i by its content letter, 'a' + i.
void TestDufFile::resizeCutsAndDropsItems()
{
    QFETCH(int, newWidth);
    QFETCH(int, newHeight);
    QFETCH(QStringList, left);
    QFETCH(QStringList, width);
    QFETCH(QStringList, height);
    UserForm form;
    form.NewForm(100, 100);
    form.AddItem(row({"2", "a", "600", "10", "200", "100"}));
    form.AddItem(row({"2", "b", "400", "10", "200", "100"}));
    form.AddItem(row({"2", "c", "500", "10", "50", "100"}));
    form.AddItem(row({"2", "d", "x", "", "", ""}));
    form.ResizeForm(newWidth, newHeight);
    QCOMPARE(form.width(), newWidth);
    QCOMPARE(form.height(), newHeight);
    QStringList gotLeft, gotWidth, gotHeight;
    for (int i = 0, n = 1; i < 4; ++i) {
        const bool kept = n <= form.itemCount() && form.item(n)[cellContent] == QString(QChar('a' + i));
        gotLeft << (kept ? form.item(n)[cellLeft] : "-");
        gotWidth << (kept ? form.item(n)[cellWidth] : "-");
        gotHeight << (kept ? form.item(n)[cellHeight] : "-");
        if (kept) ++n;
    }
    QCOMPARE(gotLeft, left);
    QCOMPARE(gotWidth, width);
    QCOMPARE(gotHeight, height);
}

QTEST_GUILESS_MAIN(TestDufFile)
#include "tst_duf_file.moc"
