// Text tables (.TXT + .SCH): reading the documented sample layouts, schema variants and
// damage, layout detection without a schema, and write round trips. Fixtures are built in
// a temporary folder from the BDE32 help sample and the CUSTOMER.SCH example.
#include "db/CodePage.h"
#include "db/EDBEngineError.h"
#include "db/text/TextDriver.h"
#include "db/text/TextValues.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace qb;

namespace {

// Creates or truncates the file and writes the bytes. QVERIFY2 reports the path when the open
// fails; it returns from the enclosing function, which is why this helper returns void.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Reads one physical record, with a zero-based index, and copies it into a QVariantList so
// QCOMPARE can check a whole row against a list literal.
QVariantList record(const TextDriver& d, qint64 phys)
{
    RecordValues v;
    d.readRecord(phys, v);
    return QVariantList(v.begin(), v.end());
}

// The reverse of record(): turns a test row literal into the RecordValues that appendRecord and
// updateRecord take.
RecordValues values(const QVariantList& l) { return RecordValues(l.begin(), l.end()); }

// Builds a minimal definition for create(). With size left at 0, the round trip test expects the
// driver to choose the width itself: DATE 10, BOOL 01, LONGINT 11 and TIME 12.
FieldDef field(const QString& name, TFieldType type, int size = 0)
{
    FieldDef f;
    f.name = name;
    f.type = type;
    f.size = size;
    return f;
}

// Each FieldN value reads as name, type, width, decimals and offset. readsFixedAndHelpSample edits
// this text to get its FIXED layout, so the substrings it replaces must stay exactly as written
// here.
const QByteArray kCustomerSch =
    "[CUSTOMER]\r\n"
    "Filetype=VARYING\r\n"
    "Charset=ascii\r\n"
    "Delimiter=\"\r\n"
    "Separator=,\r\n"
    "Field1=Customer No,Float,20,04,00\r\n"
    "Field2=Name,Char,30,00,20\r\n"
    "Field3=Phone,Char,15,00,145\r\n"
    "Field4=First Contact,Date,11,00,160\r\n";

// The three lines write dates as mm/dd/yyyy, m/d/yyyy and yyyy-mm-dd. One column therefore checks
// that the date parser accepts each form.
const QByteArray kCustomerTxt =
    "1221.0000,\"Kauai Dive Shoppe\",\"808-555-0269\",04/03/1994\r\n"
    "1231.0000,\"Unisco\",\"809-555-3915\",7/1/1994\r\n"
    "1351.0000,\"Sight Diver\",\"357-6-876708\",1994-12-31\r\n";

} // namespace

// Every slot builds its files in its own sub-folder of one temporary directory. The directory
// lives as long as the test object, so fixtures from different slots or data rows never share a
// T.SCH.
class TestTextTable : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Writes name.SCH (when sch is not null) and name.TXT into a fresh sub-folder.
    QString fixture(const QString& folder, const QByteArray& sch, const QByteArray& txt,
                    const QString& schName = QStringLiteral("T.SCH"), const QString& txtName = QStringLiteral("T.TXT"))
    {
        QDir(m_dir.path()).mkpath(folder);
        // A null sch skips the schema, which is how the detection tests open a text file alone. A
        // QByteArray() passed here is null.
        if (!sch.isNull()) writeFile(path(folder + QLatin1Char('/') + schName), sch);
        writeFile(path(folder + QLatin1Char('/') + txtName), txt);
        return path(folder + QLatin1Char('/') + txtName);
    }

private slots:
    // Every fixture lives under m_dir, so an invalid temporary directory would make every later
    // slot fail for an unrelated reason.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void readsCustomerVarying()
    {
        // The schema is written as lower-case customer.sch beside CUSTOMER.TXT, so the driver is
        // expected to pair them without regard to case. Opening with true asks for read-only
        // access; it is still expected to report no warnings for the sample.
        const QString p = fixture(QStringLiteral("cust"), kCustomerSch, kCustomerTxt,
                                  QStringLiteral("customer.sch"), QStringLiteral("CUSTOMER.TXT"));
        TextDriver d;
        d.open(p, true);
        // Joining the warnings puts every message the driver raised into the failure report, not
        // just the first.
        QVERIFY2(d.warnings().isEmpty(), qPrintable(d.warnings().join('\n')));
        QCOMPARE(d.fieldDefs().size(), 4);
        const FieldDef& no = d.fieldDefs()[0];
        QCOMPARE(no.name, QStringLiteral("Customer No"));
        QCOMPARE(no.type, ftFloat);
        QCOMPARE(no.size, 20);
        // The "04" decimals column is read as the number 4, with the leading zero ignored.
        QCOMPARE(no.decimals, 4);
        QCOMPARE(d.fieldDefs()[1].type, ftString);
        QCOMPARE(d.fieldDefs()[1].size, 30);
        QCOMPARE(d.fieldDefs()[3].type, ftDate);
        QCOMPARE(d.physicalCount(), 3);
        QCOMPARE(record(d, 0), (QVariantList{1221.0, QStringLiteral("Kauai Dive Shoppe"), QStringLiteral("808-555-0269"), QDate(1994, 4, 3)}));
        QCOMPARE(d.value(1, 3), QVariant(QDate(1994, 7, 1)));
        QCOMPARE(d.value(2, 3), QVariant(QDate(1994, 12, 31)));
        // Index 3 is one past the last of the three lines. The driver is expected to return an
        // invalid QVariant here rather than throw.
        QCOMPARE(d.value(3, 0), QVariant());
        QCOMPARE(d.info().format, QStringLiteral("Text"));
        QCOMPARE(d.info().version, QStringLiteral("VARYING"));
        // Charset=ascii is expected to select code page 437.
        QCOMPARE(d.info().codePage, 437);
        // The driver promises that deleteRecord removes the line from the file rather than marking
        // it; writeRoundTrip relies on this when it checks the file bytes after a delete.
        QVERIFY(d.abilities().deletesPhysically);
    }

    // Each FIXED start is the previous start plus its width: Customer No is 20 wide at 0, Name 30
    // at 20 (0+20), Phone 15 at 50 (20+30) and the date 11 at 65 (50+15).
    void readsFixedAndHelpSample()
    {
        // FIXED variant of CUSTOMER: fields at 0, 20, 50, 65, LF line ends, last line unterminated.
        QByteArray sch = kCustomerSch;
        sch.replace("Filetype=VARYING", "Filetype=FIXED");
        // The VARYING offsets 145 and 160 lie past the end of these lines, so they must change.
        // The expected values show the space padding trimmed. The date fills only 10 of its 11
        // columns on an unterminated last line, and it must still parse.
        sch.replace("15,00,145", "15,00,50").replace("11,00,160", "11,00,65");
        const QByteArray txt = "1221.0000           Kauai Dive Shoppe             808-555-0269   04/03/1994\n"
                               "1231.0000           Unisco                        809-555-3915   07/01/1994";
        TextDriver d;
        d.open(fixture(QStringLiteral("fixed"), sch, txt), true);
        QVERIFY2(d.warnings().isEmpty(), qPrintable(d.warnings().join('\n')));
        QCOMPARE(d.info().version, QStringLiteral("FIXED"));
        QCOMPARE(d.physicalCount(), 2);
        QCOMPARE(record(d, 0), (QVariantList{1221.0, QStringLiteral("Kauai Dive Shoppe"), QStringLiteral("808-555-0269"), QDate(1994, 4, 3)}));
        QCOMPARE(record(d, 1), (QVariantList{1231.0, QStringLiteral("Unisco"), QStringLiteral("809-555-3915"), QDate(1994, 7, 1)}));

        // The BDE32 help sample, with spaces around '=' and a trailing blank line.
        const QByteArray help = "[CUSTOMER]\r\nFILETYPE = VARYING\r\nCHARSET = ascii\r\nDELIMITER = \"\r\n"
                                "SEPARATOR = ,\r\nField1 = Name,CHAR,12,0,0\r\nField2 = Salary,FLOAT,8,2,12\r\n";
        TextDriver h;
        // "Jones, Jr" keeps its comma because it sits inside the delimiters. The empty Salary
        // after the separator reads as null. The trailing blank line adds no record, so the count
        // is two.
        h.open(fixture(QStringLiteral("help"), help, "\"Smith\",1500.50\r\n\"Jones, Jr\",\r\n\r\n"), true);
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
        QCOMPARE(h.physicalCount(), 2);
        QCOMPARE(record(h, 0), (QVariantList{QStringLiteral("Smith"), 1500.5}));
        QCOMPARE(record(h, 1), (QVariantList{QStringLiteral("Jones, Jr"), QVariant()}));
        // The help sample writes decimals as "2" without a leading zero; both spellings must give
        // the same number.
        QCOMPARE(h.fieldDefs()[1].decimals, 2);
    }

    // Each row pairs a schema header with one text line and the two values that line must yield.
    // The same field lines are appended to every header, so only the header keys differ between
    // rows.
    void schemaVariants_data()
    {
        QTest::addColumn<QByteArray>("sch");
        QTest::addColumn<QByteArray>("txt");
        QTest::addColumn<QVariantList>("expected");
        const QByteArray fields = "Field1=A,CHAR,10,00,00\nField2=B,LONGINT,11,00,10\n";
        // Lower-case keys, FILETYPE=Delimited and an extra comment key are all expected to open
        // without warnings. The comma inside the quoted value is data, not a separator.
        QTest::newRow("delimited filetype, comment, lowercase keys")
            << "[T]\nfiletype=Delimited\ncomment=exported\ncharset=ANSIINTL\ndelimiter=\"\nseparator=,\n" + fields
            << QByteArray("\"x,y\",7\n") << QVariantList{QStringLiteral("x,y"), 7};
        // TAB is taken as a keyword for the tab character. The undelimited value "a b" keeps its
        // inner space.
        QTest::newRow("separator TAB")
            << "[T]\nFILETYPE=VARYING\nDELIMITER=\"\nSEPARATOR=TAB\n" + fields << QByteArray("a b\t-3\n")
            << QVariantList{QStringLiteral("a b"), -3};
        // The two characters backslash and t are also expected to mean a tab.
        QTest::newRow("separator \\t")
            << "[T]\nFILETYPE=VARYING\nDELIMITER=\"\nSEPARATOR=\\t\n" + fields << QByteArray("\"a\"\t5\n")
            << QVariantList{QStringLiteral("a"), 5};
        // A literal tab surrounded by spaces after '=' must survive the trimming of blanks around
        // the key's value.
        QTest::newRow("literal tab separator")
            << "[T]\nFILETYPE=VARYING\nDELIMITER=\"\nSEPARATOR = \t \n" + fields << QByteArray("a\t5\n")
            << QVariantList{QStringLiteral("a"), 5};
        // With an empty DELIMITER, quote marks are plain data, so "q" keeps its quotes.
        QTest::newRow("no delimiter, ';'")
            << "[T]\nFILETYPE=VARYING\nDELIMITER=\nSEPARATOR=;\n" + fields << QByteArray("\"q\";5\n")
            << QVariantList{QStringLiteral("\"q\""), 5};
        // Doubled delimiters inside a quoted value stand for one delimiter. Blanks outside the
        // quotes and around the number are dropped, giving say "hi" and 12.
        QTest::newRow("doubled delimiter and spaces")
            << "[T]\nFILETYPE=VARYING\nDELIMITER=\"\nSEPARATOR=,\n" + fields << QByteArray(" \"say \"\"hi\"\"\" , 12 \n")
            << QVariantList{QStringLiteral("say \"hi\""), 12};
        // An empty quoted value reads as null, the same as a missing one, not as an empty string.
        QTest::newRow("empty values are null")
            << "[T]\nFILETYPE=VARYING\nDELIMITER=\"\nSEPARATOR=,\n" + fields << QByteArray("\"\",\n")
            << QVariantList{QVariant(), QVariant()};
        // Field1's name contains a comma, and Field2 stops after its width. Neither may raise a
        // warning or stop the line from being read.
        QTest::newRow("name with comma, short field line")
            << QByteArray("[T]\nFILETYPE=VARYING\nDELIMITER=\"\nSEPARATOR=,\nField1=Last, First,CHAR,10,00,00\nField2=B,LONGINT,11\n")
            << QByteArray("\"a\",1\n") << QVariantList{QStringLiteral("a"), 1};
    }
    void schemaVariants()
    {
        QFETCH(QByteArray, sch);
        QFETCH(QByteArray, txt);
        QFETCH(QVariantList, expected);
        TextDriver d;
        // Hashing the data tag gives each row its own folder, so one row's T.SCH is never read
        // beside another row's text.
        d.open(fixture(QStringLiteral("var_") + QString::number(qHash(QTest::currentDataTag())), sch, txt), true);
        QVERIFY2(d.warnings().isEmpty(), qPrintable(d.warnings().join('\n')));
        QCOMPARE(d.physicalCount(), 1);
        QCOMPARE(record(d, 0), expected);
    }

    // An invalid QVariant in the expected column marks text that must be rejected. valueForms then
    // checks that the bad flag is set in exactly those rows.
    void valueForms_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QVariant>("expected"); // invalid: a bad value
        // Surrounding blanks are trimmed and an exponent is allowed: -1.5e3 gives -1500.
        QTest::newRow("float exp") << int(ftFloat) << QByteArray(" -1.5e3 ") << QVariant(-1500.0);
        // Only '.' is accepted as the decimal point, so "1,5" is rejected rather than read as 1.5.
        QTest::newRow("float comma") << int(ftFloat) << QByteArray("1,5") << QVariant();
        QTest::newRow("float text") << int(ftFloat) << QByteArray("abc") << QVariant();
        QTest::newRow("float inf") << int(ftFloat) << QByteArray("inf") << QVariant();
        // An integer field accepts float text whose fraction is zero, so 1221.0000 gives 1221. A
        // nonzero fraction, as in the next row, is rejected instead of truncated.
        QTest::newRow("int from float") << int(ftInteger) << QByteArray("1221.0000") << QVariant(1221);
        QTest::newRow("int fraction") << int(ftInteger) << QByteArray("12.5") << QVariant();
        // 40000 lies outside the smallint range and is rejected rather than wrapped.
        QTest::newRow("short range") << int(ftSmallint) << QByteArray("40000") << QVariant();
        // T, false, 1 and n show that letters, words and digits are accepted in either case. An
        // unknown letter such as x is bad.
        QTest::newRow("bool T") << int(ftBoolean) << QByteArray("T") << QVariant(true);
        QTest::newRow("bool false") << int(ftBoolean) << QByteArray("false") << QVariant(false);
        QTest::newRow("bool 1") << int(ftBoolean) << QByteArray("1") << QVariant(true);
        QTest::newRow("bool n") << int(ftBoolean) << QByteArray("n") << QVariant(false);
        QTest::newRow("bool x") << int(ftBoolean) << QByteArray("x") << QVariant();
        QTest::newRow("date mm/dd") << int(ftDate) << QByteArray("04/03/1994") << QVariant(QDate(1994, 4, 3));
        QTest::newRow("date m/d") << int(ftDate) << QByteArray("4/3/1994") << QVariant(QDate(1994, 4, 3));
        QTest::newRow("date iso") << int(ftDate) << QByteArray("1994-04-03") << QVariant(QDate(1994, 4, 3));
        // Month 13 is rejected rather than reread as day-first. A two-digit year is rejected
        // rather than expanded to a century.
        QTest::newRow("date 13th month") << int(ftDate) << QByteArray("13/01/1994") << QVariant();
        QTest::newRow("date 2-digit year") << int(ftDate) << QByteArray("4/3/94") << QVariant();
        QTest::newRow("time") << int(ftTime) << QByteArray("13:05:09") << QVariant(QTime(13, 5, 9));
        // The fraction .25 of a second becomes 250 ms.
        QTest::newRow("time ms") << int(ftTime) << QByteArray("13:05:09.25") << QVariant(QTime(13, 5, 9, 250));
        // In 12-hour form, 1 PM becomes 13:00 and 12 AM becomes midnight.
        QTest::newRow("time pm") << int(ftTime) << QByteArray("1:05 PM") << QVariant(QTime(13, 5));
        QTest::newRow("time 12am") << int(ftTime) << QByteArray("12:00:00 AM") << QVariant(QTime(0, 0));
        QTest::newRow("time 25h") << int(ftTime) << QByteArray("25:00") << QVariant();
        // A timestamp takes either a space or a T between date and time. A bare date gives
        // midnight of that day.
        QTest::newRow("stamp") << int(ftDateTime) << QByteArray("04/03/1994 08:30:00") << QVariant(QDateTime(QDate(1994, 4, 3), QTime(8, 30)));
        QTest::newRow("stamp iso T") << int(ftDateTime) << QByteArray("1994-04-03T08:30") << QVariant(QDateTime(QDate(1994, 4, 3), QTime(8, 30)));
        QTest::newRow("stamp date only") << int(ftDateTime) << QByteArray("1994-04-03") << QVariant(QDateTime(QDate(1994, 4, 3), QTime(0, 0)));
    }
    void valueForms()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, text);
        QFETCH(QVariant, expected);
        bool bad = false;
        // parse decodes the text with the given code page. It reports failure both through the bad
        // pointer and by returning an invalid value.
        const QVariant v = textvalues::parse(TFieldType(type), text, CodePage::windows1252(), &bad);
        QCOMPARE(bad, !expected.isValid());
        QCOMPARE(v, expected);
    }

    // Reading never stops at a damaged line. Each of the six lines becomes a record, unreadable
    // fields become null, and each damaged line gets one warning naming its 1-based line number,
    // so record 1 is reported as línea 2.
    void damagedLines()
    {
        const QByteArray sch = "[T]\nFILETYPE=VARYING\nDELIMITER=\"\nSEPARATOR=,\n"
                               "Field1=A,CHAR,10,00,00\nField2=N,FLOAT,8,2,10\nField3=D,DATE,10,00,18\n";
        const QByteArray txt = "\"ok\",1.5,01/02/2000\n"          // 1
                               "\"short\"\n"                       // 2: too few
                               "\"long\",1,01/02/2000,extra\n"    // 3: too many
                               "\"open,2,01/02/2000\n"            // 4: unterminated
                               "\"bad\",abc,31/31/2000\n"         // 5: bad number and date
                               "\"ok\",2,\n";                     // 6
        TextDriver d;
        d.open(fixture(QStringLiteral("damaged"), sch, txt), true);
        QCOMPARE(d.physicalCount(), 6);
        // A short line keeps the fields it has, and the missing ones are null.
        QCOMPARE(record(d, 1), (QVariantList{QStringLiteral("short"), QVariant(), QVariant()}));
        // Fields past the schema's three are dropped, and the first three are read normally.
        QCOMPARE(record(d, 2), (QVariantList{QStringLiteral("long"), 1.0, QDate(2000, 1, 2)}));
        // An unclosed delimiter takes the rest of the line into the first field, separators
        // included, and leaves the others null.
        QCOMPARE(record(d, 3), (QVariantList{QStringLiteral("open,2,01/02/2000"), QVariant(), QVariant()}));
        // Both the number and the impossible date turn null. The single warning for this line
        // names both fields with their raw text.
        QCOMPARE(record(d, 4), (QVariantList{QStringLiteral("bad"), QVariant(), QVariant()}));
        QCOMPARE(record(d, 5), (QVariantList{QStringLiteral("ok"), 2.0, QVariant()}));
        const QStringList w = d.warnings();
        QCOMPARE(w.size(), 4);
        QVERIFY(w[0].contains(QStringLiteral("línea 2")) && w[0].contains(QStringLiteral("faltan campos")));
        QVERIFY(w[1].contains(QStringLiteral("línea 3")) && w[1].contains(QStringLiteral("sobran campos")));
        QVERIFY(w[2].contains(QStringLiteral("línea 4")) && w[2].contains(QStringLiteral("delimitador sin cerrar")));
        QVERIFY(w[3].contains(QStringLiteral("línea 5")) && w[3].contains(QStringLiteral("N ('abc')"))
                && w[3].contains(QStringLiteral("D ('31/31/2000')")));

        // Many bad lines: the first few are named, the rest counted.
        QByteArray many;
        // Each of the 25 lines has one field of three, so every one is short.
        for (int i = 0; i < 25; ++i) many += "\"x\"\n";
        TextDriver m;
        m.open(fixture(QStringLiteral("many"), sch, many), true);
        // 25 damaged lines give 11 warnings: ten lines named one by one, then a summary counting
        // the remaining 25-10=15.
        QCOMPARE(m.warnings().size(), 11);
        QVERIFY(m.warnings().last().contains(QStringLiteral("15 líneas más")));
    }

    // A row with an error expects open to throw with that text. A row without one expects open to
    // succeed and raise the warning text. Every schema is paired with the text "x\n", so the table
    // must still read "x" as the first field.
    void damagedSchemas_data()
    {
        QTest::addColumn<QByteArray>("sch");
        QTest::addColumn<QString>("error");   // expected in the exception, empty when it opens
        QTest::addColumn<QString>("warning"); // expected in a warning when it opens
        QTest::addColumn<QStringList>("names");
        const QByteArray head = "[T]\nFILETYPE=VARYING\nDELIMITER=\"\nSEPARATOR=,\n";
        // Without FILETYPE the schema still opens, with a warning, and the line is still split
        // into its field.
        QTest::newRow("no filetype") << QByteArray("[T]\nDELIMITER=\"\nSEPARATOR=,\nField1=A,CHAR,5,0,0\n")
                                     << QString() << QStringLiteral("falta FILETYPE") << QStringList{"A"};
        // A gap in the numbering is warned about. Field3 is kept, so the names are A and C.
        QTest::newRow("gap") << head + "Field1=A,CHAR,5,0,0\nField3=C,CHAR,5,0,5\n" << QString()
                             << QStringLiteral("falta Field2") << QStringList{"A", "C"};
        // Names clash without regard to case, so "a" collides with "A" and is renamed "a_2".
        QTest::newRow("duplicate") << head + "Field1=A,CHAR,5,0,0\nField2=a,CHAR,5,0,5\n" << QString()
                                   << QStringLiteral("repetido") << QStringList{"A", "a_2"};
        // In VARYING a zero width only warns. The warning cites the fifth schema line, the field
        // line after the four header lines.
        QTest::newRow("width 0 varying") << head + "Field1=A,CHAR,0,0,0\n" << QString()
                                         << QStringLiteral("línea 5: ancho 0") << QStringList{"A"};
        QTest::newRow("unknown type") << head + "Field1=A,MONEY,5,0,0\n" << QString()
                                      << QStringLiteral("tipo MONEY desconocido") << QStringList{"A"};
        QTest::newRow("unknown charset") << QByteArray("[T]\nFILETYPE=VARYING\nCHARSET=klingon\nDELIMITER=\"\nSEPARATOR=,\nField1=A,CHAR,5,0,0\n")
                                         << QString() << QStringLiteral("CHARSET klingon") << QStringList{"A"};
        // In FIXED a zero width cannot locate any text, so the open fails and cites the fourth
        // schema line, where Field2 is.
        QTest::newRow("width 0 fixed") << QByteArray("[T]\nFILETYPE=FIXED\nField1=A,CHAR,5,0,0\nField2=B,CHAR,0,0,5\n")
                                       << QStringLiteral("línea 4: ancho 0") << QString() << QStringList();
        // A FIXED field needs its offset; Field1 on the third schema line stops after its width.
        QTest::newRow("fixed no offset") << QByteArray("[T]\nFILETYPE=FIXED\nField1=A,CHAR,5\n")
                                         << QStringLiteral("línea 3: Field1 sin posición") << QString() << QStringList();
        QTest::newRow("no fields") << head << QStringLiteral("no define ningún campo") << QString() << QStringList();
        // A delimiter equal to the separator could not tell a value from a break, so the open is
        // refused.
        QTest::newRow("separator is delimiter") << QByteArray("[T]\nFILETYPE=VARYING\nDELIMITER=,\nSEPARATOR=,\nField1=A,CHAR,5,0,0\n")
                                                << QStringLiteral("mismo carácter") << QString() << QStringList();
        // The explicit length keeps the bytes after the leading NUL, which would otherwise end the
        // literal. A key with no value gets its key as the field name and a warning.
        QTest::newRow("binary junk") << QByteArray("\x00\xff=\x01\nField1=\n", 14) << QString()
                                     << QStringLiteral("sin nombre") << QStringList{"Field1"};
    }
    void damagedSchemas()
    {
        QFETCH(QByteArray, sch);
        QFETCH(QString, error);
        QFETCH(QString, warning);
        QFETCH(QStringList, names);
        const QString p = fixture(QStringLiteral("bad_") + QString::number(qHash(QTest::currentDataTag())), sch, "x\n");
        TextDriver d;
        if (!error.isEmpty()) {
            try {
                // Opening for writing must fail too. The message has to name the schema file
                // T.SCH, and the failed open must not leave the driver writable.
                d.open(p, false);
                QFAIL("opened a schema that cannot be read");
            } catch (const EDBEngineError& e) {
                QVERIFY2(e.message().contains(error), qPrintable(e.message()));
                QVERIFY2(e.message().contains(QStringLiteral("T.SCH")), qPrintable(e.message()));
            }
            QVERIFY(!d.isWritable());
            return;
        }
        d.open(p, true);
        QVERIFY2(d.warnings().join('\n').contains(warning), qPrintable(d.warnings().join('\n')));
        QStringList got;
        for (const FieldDef& f : d.fieldDefs()) got << f.name;
        QCOMPARE(got, names);
        // Reading "x" proves the table is usable despite the warnings.
        QCOMPARE(d.value(0, 0), QVariant(QStringLiteral("x")));
    }

    // Without a schema the driver infers the separator and reports it in the version string. Names
    // come from a header line or fall back to FieldN. Each size is the widest data value in
    // characters, and the header is not counted as a record.
    void detectsLayoutWithoutSchema_data()
    {
        QTest::addColumn<QByteArray>("txt");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("lastValue"); // last field of the last record
        // ';' is chosen even though a quoted value contains one. The header gives the names. Name
        // is 13 wide from Tornillo; 3mm with its quotes removed.
        QTest::newRow("semicolon header") << QByteArray("Code;Name;Price\r\n1;\"Tornillo; 3mm\";0.25\r\n2;Tuerca;0.10\r\n")
                                          << QStringLiteral("sin esquema (separador ';')") << QStringList{"Code", "Name", "Price"}
                                          << QList<int>{1, 13, 4} << 2 << QStringLiteral("0.10");
        // A first line starting with a number is taken as data. Widths come from "22" and "ab",
        // both 2.
        QTest::newRow("tab, no header") << QByteArray("1\tab\n22\tc\n") << QStringLiteral("sin esquema (separador tabulador)")
                                        << QStringList{"Field1", "Field2"} << QList<int>{2, 2} << 2 << QStringLiteral("c");
        // Commas inside quotes are not counted as separators, so "a,b" is one value three
        // characters wide.
        QTest::newRow("comma, quoted commas") << QByteArray("\"a,b\",\"c,d\",e\n\"f\",g,h\n")
                                              << QStringLiteral("sin esquema (separador ',')") << QStringList{"Field1", "Field2", "Field3"}
                                              << QList<int>{3, 3, 1} << 2 << QStringLiteral("h");
        // The last line has no line end but is still a record. San José counts 8 characters.
        QTest::newRow("pipe, identifier header, text data") << QByteArray("name|city\nAna|San José\nLuis|Lima")
                                                            << QStringLiteral("sin esquema (separador '|')") << QStringList{"name", "city"}
                                                            << QList<int>{4, 8} << 2 << QStringLiteral("Lima");
        // This first line is expected to be data, not a header. The trailing blank lines add no
        // records.
        QTest::newRow("words only: no header") << QByteArray("Alice,Smith\nBob,Jones\n\n\n")
                                               << QStringLiteral("sin esquema (separador ',')") << QStringList{"Field1", "Field2"}
                                               << QList<int>{5, 5} << 2 << QStringLiteral("Jones");
        QTest::newRow("numeric first line: no header") << QByteArray("1,2\n3,4\n") << QStringLiteral("sin esquema (separador ',')")
                                                       << QStringList{"Field1", "Field2"} << QList<int>{1, 1} << 2 << QStringLiteral("4");
        // A header alone gives zero records, and each width falls back to 1.
        QTest::newRow("header only") << QByteArray("Code,Name\r\n") << QStringLiteral("sin esquema (separador ',')")
                                     << QStringList{"Code", "Name"} << QList<int>{1, 1} << 0 << QString();
        // No separator is found, so each line is one value. Quotes are removed from "Ana", and the
        // widest value, Juan Pérez, gives 10.
        QTest::newRow("one column") << QByteArray("Nombre\nJuan Pérez\n\"Ana\"\n") << QStringLiteral("sin esquema (una columna)")
                                    << QStringList{"Nombre"} << QList<int>{10} << 2 << QStringLiteral("Ana");
        // The byte order mark is skipped, so the first name is exactly Id. Ñandú counts 5, so
        // widths are counted after decoding, not in bytes.
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBFId,Nombre\n1,Ñandú\n") << QStringLiteral("sin esquema (separador ',')")
                                   << QStringList{"Id", "Nombre"} << QList<int>{1, 5} << 1 << QStringLiteral("Ñandú");
        // An empty file still gets one column, Field1, of width 1.
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("sin esquema (una columna)") << QStringList{"Field1"}
                                    << QList<int>{1} << 0 << QString();
    }
    void detectsLayoutWithoutSchema()
    {
        QFETCH(QByteArray, txt);
        QFETCH(QString, version);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, sizes);
        QFETCH(int, count);
        QFETCH(QString, lastValue);
        TextDriver d;
        d.open(fixture(QStringLiteral("sniff_") + QString::number(qHash(QTest::currentDataTag())), QByteArray(), txt), true);
        QCOMPARE(d.info().version, version);
        QStringList got;
        QList<int> gotSizes;
        for (const FieldDef& f : d.fieldDefs()) {
            got << f.name;
            gotSizes << f.size;
            // Detection never guesses types: every column is text.
            QCOMPARE(f.type, ftString);
        }
        QCOMPARE(got, names);
        QCOMPARE(gotSizes, sizes);
        QCOMPARE(d.physicalCount(), qint64(count));
        // Checks the last field of the last record, which covers unterminated final lines and
        // quote removal.
        if (count > 0) QCOMPARE(d.value(count - 1, int(names.size()) - 1).toString(), lastValue);
        // An empty schema path confirms that no .SCH was found or written while opening.
        QVERIFY(d.schemaPath().isEmpty());
    }

    void writeRoundTrip()
    {
        const QString p = path(QStringLiteral("rt/Clientes.txt"));
        QDir(m_dir.path()).mkpath(QStringLiteral("rt"));
        TextDriver d;
        // create writes an empty table file and a schema with the same base name and the extension
        // .sch. The driver stays open and writable.
        d.create(p, {field(QStringLiteral("Nombre"), ftString, 20),
                     field(QStringLiteral("Saldo"), ftCurrency, 12),
                     field(QStringLiteral("Alta"), ftDate),
                     field(QStringLiteral("Activo"), ftBoolean),
                     field(QStringLiteral("Visitas"), ftInteger),
                     field(QStringLiteral("Hora"), ftTime)});
        QVERIFY(d.isWritable());
        QCOMPARE(d.physicalCount(), 0);
        // Offsets run on from each width: 0, 20, 32 (20+12), 42 (32+10), 43 (42+1) and 54 (43+11).
        // Currency is written as FLOAT with 02 decimals.
        QCOMPARE(readFile(path(QStringLiteral("rt/Clientes.sch"))),
                 QByteArray("[Clientes]\r\nFILETYPE = VARYING\r\nCHARSET = ANSIINTL\r\nDELIMITER = \"\r\nSEPARATOR = ,\r\n"
                            "Field1 = Nombre,CHAR,20,00,00\r\nField2 = Saldo,FLOAT,12,02,20\r\nField3 = Alta,DATE,10,00,32\r\n"
                            "Field4 = Activo,BOOL,01,00,42\r\nField5 = Visitas,LONGINT,11,00,43\r\nField6 = Hora,TIME,12,00,54\r\n"));

        // The name needs delimiting for its comma and doubling for its quotes, and its letters
        // outside ASCII must be encoded with the table's code page. 29 February 2024 is a valid
        // leap day.
        const QVariantList a{QStringLiteral("Peña, \"el Ñoño\""), 1234.5, QDate(2024, 2, 29), true, 7, QTime(9, 5)};
        const QVariantList b{QVariant(), QVariant(), QVariant(), false, -3, QVariant()};
        // appendRecord returns the physical index the new record takes.
        QCOMPARE(d.appendRecord(values(a)), 0);
        QCOMPARE(d.appendRecord(values(b)), 1);
        // A schema table delimits every text value and doubles inner quotes. Money is written with
        // 2 decimals (1234.50), dates as mm/dd/yyyy, booleans as T/F and times as hh:mm:ss. Nulls
        // write nothing between separators, and lines end in CRLF.
        QCOMPARE(readFile(p), QByteArray("\"Pe\xF1" "a, \"\"el \xD1o\xF1o\"\"\",1234.50,02/29/2024,T,7,09:05:00\r\n,,,F,-3,\r\n"));
        QCOMPARE(record(d, 0), a);

        TextDriver r;
        r.open(p, false);
        QVERIFY2(r.warnings().isEmpty(), qPrintable(r.warnings().join('\n')));
        QCOMPARE(r.physicalCount(), 2);
        QCOMPARE(record(r, 0), a);
        QCOMPARE(record(r, 1), b);

        // Values given as text are converted to each field's type. "10.125" rounds to 10.13 at 2
        // decimals, and an ISO date is accepted.
        const QVariantList c{QStringLiteral("Zoe"), QStringLiteral("10.125"), QStringLiteral("2024-01-05"), QStringLiteral("F"), QStringLiteral("42"), QVariant()};
        r.updateRecord(1, values(c));
        QCOMPARE(r.value(1, 1), QVariant(10.13));
        QCOMPARE(r.value(1, 2), QVariant(QDate(2024, 1, 5)));
        r.appendRecord(values(b));
        // After the delete, record 1 ("Zoe") moves to index 0, and the appended row follows it, so
        // the count stays at 2.
        r.deleteRecord(0);
        QCOMPARE(readFile(p), QByteArray("\"Zoe\",10.13,01/05/2024,F,42,\r\n,,,F,-3,\r\n"));
        QCOMPARE(r.physicalCount(), 2);
        QCOMPARE(r.value(0, 0), QVariant(QStringLiteral("Zoe")));

        // emptyTable truncates the text file to zero bytes but keeps the schema.
        r.emptyTable();
        QCOMPARE(r.physicalCount(), 0);
        QCOMPARE(readFile(p), QByteArray());
        QVERIFY(QFileInfo::exists(path(QStringLiteral("rt/Clientes.sch"))));
        // Exactly two files means no rewrite left a working copy behind.
        QCOMPARE(QDir(path(QStringLiteral("rt"))).entryList(QDir::Files).size(), 2); // no temporary files left
    }

    void appendRepairsLineEnds_data()
    {
        QTest::addColumn<QByteArray>("txt");
        QTest::addColumn<QByteArray>("after");
        // An unterminated last line gets a CRLF before the new record; otherwise the two would
        // merge into one line.
        QTest::newRow("missing final newline") << QByteArray("\"a\"") << QByteArray("\"a\"\r\n\"b\"\r\n");
        // Existing LF endings are left as they are; only the new line uses CRLF.
        QTest::newRow("LF lines kept") << QByteArray("\"a\"\n") << QByteArray("\"a\"\n\"b\"\r\n");
        // Trailing blank lines are removed so the new record follows the last record directly.
        QTest::newRow("trailing blank lines dropped") << QByteArray("\"a\"\r\n\r\n\n") << QByteArray("\"a\"\r\n\"b\"\r\n");
        QTest::newRow("empty file") << QByteArray() << QByteArray("\"b\"\r\n");
    }
    void appendRepairsLineEnds()
    {
        QFETCH(QByteArray, txt);
        QFETCH(QByteArray, after);
        const QByteArray sch = "[T]\nFILETYPE=VARYING\nDELIMITER=\"\nSEPARATOR=,\nField1=A,CHAR,5,0,0\n";
        const QString p = fixture(QStringLiteral("app_") + QString::number(qHash(QTest::currentDataTag())), sch, txt);
        TextDriver d;
        d.open(p, false);
        const qint64 before = d.physicalCount();
        // The new index equals the count before the append.
        QCOMPARE(d.appendRecord({QStringLiteral("b")}), before);
        QCOMPARE(d.physicalCount(), before + 1);
        QCOMPARE(readFile(p), after);
        QCOMPARE(d.value(d.physicalCount() - 1, 0), QVariant(QStringLiteral("b")));
        TextDriver r;
        // Reopening confirms that the record count on disk matches the count the writing driver
        // holds in memory.
        r.open(p, true);
        QCOMPARE(r.physicalCount(), d.physicalCount());
    }

    void fixedWritesAndSchemaFromCreate()
    {
        // The .SCH written by create() works for FIXED files once FILETYPE is switched.
        const QString p = path(QStringLiteral("fx/F.TXT"));
        QDir(m_dir.path()).mkpath(QStringLiteral("fx"));
        {
            TextDriver c;
            c.create(p, {field(QStringLiteral("Code"), ftSmallint, 4), field(QStringLiteral("Name"), ftString, 6),
                         field(QStringLiteral("Day"), ftDate)});
        }
        QByteArray sch = readFile(path(QStringLiteral("fx/F.SCH")));
        QVERIFY(!sch.isEmpty());
        // create wrote consecutive offsets (Code 4 wide at 0, Name 6 at 4, Day 10 at 10), so the
        // same schema is a valid FIXED layout.
        sch.replace("FILETYPE = VARYING", "FILETYPE = FIXED");
        writeFile(path(QStringLiteral("fx/F.SCH")), sch);
        TextDriver d;
        d.open(p, false);
        QVERIFY2(d.warnings().isEmpty(), qPrintable(d.warnings().join('\n')));
        d.appendRecord({12, QStringLiteral("Ana"), QDate(2001, 2, 3)});
        d.appendRecord({QVariant(), QStringLiteral("Bo"), QVariant()});
        // Values are left-aligned and padded to their width, and a null fills its whole width with
        // spaces. Each line is 4+6+10=20 characters plus CRLF.
        QCOMPARE(readFile(p), QByteArray("12  Ana   02/03/2001\r\n    Bo              \r\n"));
        try {
            // "Demasiado" has 9 characters, more than Name's 6, so the update must throw and name
            // the field. The reread below shows record 0 unchanged.
            d.updateRecord(0, {12, QStringLiteral("Demasiado"), QVariant()});
            QFAIL("a value wider than its FIXED field was written");
        } catch (const EDBEngineError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("Name")), qPrintable(e.message()));
        }
        TextDriver r;
        r.open(p, true);
        QCOMPARE(record(r, 0), (QVariantList{12, QStringLiteral("Ana"), QDate(2001, 2, 3)}));
        QCOMPARE(record(r, 1), (QVariantList{QVariant(), QStringLiteral("Bo"), QVariant()}));
    }

    // Each row names the text its error message must contain: a field name, or the field count for
    // a short row.
    void rejectedValuesWriteNothing_data()
    {
        QTest::addColumn<QVariantList>("row");
        QTest::addColumn<QString>("field");
        QTest::newRow("text into FLOAT") << QVariantList{QStringLiteral("a"), QStringLiteral("doce"), 1} << QStringLiteral("N");
        // 3000000000 lies beyond the LONGINT range, and 2.5 has a fraction, so both are refused
        // rather than clipped.
        QTest::newRow("LONGINT overflow") << QVariantList{QStringLiteral("a"), 1.0, 3000000000.0} << QStringLiteral("I");
        QTest::newRow("fraction into LONGINT") << QVariantList{QStringLiteral("a"), 1.0, 2.5} << QStringLiteral("I");
        // These letters have no encoding in the table's code page, and a line break would split
        // one record into two lines.
        QTest::newRow("not in cp1252") << QVariantList{QStringLiteral("Жук"), 1.0, 1} << QStringLiteral("S");
        QTest::newRow("line break") << QVariantList{QStringLiteral("a\nb"), 1.0, 1} << QStringLiteral("S");
        QTest::newRow("too few values") << QVariantList{QStringLiteral("a")} << QStringLiteral("3 campos");
    }
    void rejectedValuesWriteNothing()
    {
        QFETCH(QVariantList, row);
        QFETCH(QString, field);
        const QByteArray sch = "[T]\nFILETYPE=VARYING\nDELIMITER=\"\nSEPARATOR=,\n"
                               "Field1=S,CHAR,10,0,0\nField2=N,FLOAT,10,2,10\nField3=I,LONGINT,11,0,20\n";
        const QByteArray txt = "\"x\",1.00,1\r\n";
        const QString p = fixture(QStringLiteral("rej_") + QString::number(qHash(QTest::currentDataTag())), sch, txt);
        TextDriver d;
        d.open(p, false);
        // The same row is tried as an append and as an update. Both must throw before touching the
        // file, which the byte comparison and the record count check afterwards.
        for (int op = 0; op < 2; ++op) {
            try {
                if (op == 0) d.appendRecord(values(row));
                else d.updateRecord(0, values(row));
                QFAIL("accepted a value that does not fit");
            } catch (const EDBEngineError& e) {
                QVERIFY2(e.message().contains(field), qPrintable(e.message()));
            }
        }
        QCOMPARE(readFile(p), txt);
        QCOMPARE(d.physicalCount(), 1);
    }

    // Without a schema the detected header and separator are kept. Only values containing the
    // separator are quoted, unlike schema tables, which quote every text value.
    void writesWithoutSchemaKeepLayout()
    {
        const QString p = fixture(QStringLiteral("nosch"), QByteArray(), "Code;Name\r\n1;Ana\r\n");
        TextDriver d;
        d.open(p, false);
        QVERIFY(d.isWritable());
        d.appendRecord({QStringLiteral("2"), QStringLiteral("Luis; Jr")});
        d.updateRecord(0, {QStringLiteral("1"), QStringLiteral("Ana María")});
        QCOMPARE(readFile(p), QByteArray("Code;Name\r\n1;Ana Mar\xED" "a\r\n2;\"Luis; Jr\"\r\n"));
        // The Name width grows to 9 to fit Ana María, so detected widths follow the values
        // written.
        QCOMPARE(d.fieldDefs()[1].size, 9);
        d.emptyTable();
        // emptyTable keeps the header line, so a reopened table still finds both columns and no
        // records.
        QCOMPARE(readFile(p), QByteArray("Code;Name\r\n"));
        TextDriver r;
        r.open(p, true);
        QCOMPARE(r.fieldDefs().size(), 2);
        QCOMPARE(r.physicalCount(), 0);

        // A header line without its line end: appends and rewrites keep it a header.
        const QString h = fixture(QStringLiteral("nosch2"), QByteArray(), "Code,Name");
        TextDriver w;
        w.open(h, false);
        w.appendRecord({QStringLiteral("1"), QStringLiteral("a")});
        w.appendRecord({QStringLiteral("2"), QStringLiteral("b")});
        w.deleteRecord(0);
        // The unterminated header is ended before the first append. The delete removes "1,a", not
        // the header, leaving one record.
        QCOMPARE(readFile(h), QByteArray("Code,Name\r\n2,b\r\n"));
        QCOMPARE(w.physicalCount(), 1);
        QCOMPARE(w.value(0, 1), QVariant(QStringLiteral("b")));
    }

    void readOnlyAndCodePageOverride()
    {
        const QByteArray sch = "[T]\nFILETYPE=VARYING\nCHARSET=ANSIINTL\nDELIMITER=\"\nSEPARATOR=,\nField1=A,CHAR,5,0,0\n";
        const QString p = fixture(QStringLiteral("ro"), sch, "\"\x8E\"\r\n");
        TextDriver d;
        // CHARSET=ANSIINTL selects code page 1252, which decodes the byte as shown.
        d.open(p, true);
        QCOMPARE(d.value(0, 0), QVariant(QStringLiteral("Ž")));
        QCOMPARE(d.info().codePage, 1252);
        QString why;
        // isWritable reports why through its pointer. Writes on a read-only table throw and leave
        // the file bytes unchanged.
        QVERIFY(!d.isWritable(&why));
        QVERIFY(why.contains(QStringLiteral("solo para lectura")));
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, d.appendRecord({QStringLiteral("b")}));
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, d.emptyTable());
        QCOMPARE(readFile(p), QByteArray("\"\x8E\"\r\n"));

        TextDriver o;
        // An override set before open takes precedence over the schema's CHARSET. The same stored
        // byte then decodes differently, and the appended value is encoded with code page 850.
        o.setCodePageOverride(850);
        o.open(p, false);
        QCOMPARE(o.info().codePage, 850);
        QCOMPARE(o.info().codePageSource, QStringLiteral("set by caller"));
        QCOMPARE(o.value(0, 0), QVariant(QStringLiteral("Ä")));
        o.appendRecord({QStringLiteral("ñ")});
        QCOMPARE(readFile(p), QByteArray("\"\x8E\"\r\n\"\xA4\"\r\n"));

        // Opening a missing file throws. Afterwards the driver is no longer writable, even though
        // its previous table was.
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, o.open(path(QStringLiteral("ro/none.txt")), true));
        QVERIFY(!o.isWritable());
    }
};

// The moc include is needed because a Q_OBJECT class is declared in this .cpp. QTEST_GUILESS_MAIN
// runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestTextTable)
#include "tst_text_table.moc"
