// The order definitions file of a table (".qix") as the reader and the writer see it: what
// a file read back gives, the files refused with a message naming them, and definitions
// the writer accepts reading back the same.
#include "db/EDBEngineError.h"
#include "db/IndexDefs.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace qb;

// Registers the list-of-lists type so QFETCH can carry one field list per order as a single data
// column.
Q_DECLARE_METATYPE(QList<QStringList>)

class TestIndexDefs : public QObject {
    Q_OBJECT

private slots:
    // Each row gives raw file text and the order names and field lists expected back, in file
    // order. The first row has CRLF ends, a ';' comment line and a Descending entry, none of which
    // adds an order. The second shows that names are trimmed, a lowercase "fields" key is accepted
    // and empty items are dropped, so " A ; ; B;" gives A and B.
    void load_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<QStringList>>("fields");
        QTest::newRow("written by the program")
            << QByteArray("; orders\r\n[USER_SORT]\r\nFields=CIUDAD;NOMBRE\r\nDescending=1\r\n[B]\r\nFields=CODIGO\r\n")
            << QStringList{"USER_SORT", "B"} << QList<QStringList>{{"CIUDAD", "NOMBRE"}, {"CODIGO"}};
        QTest::newRow("blanks around names and between separators")
            << QByteArray("[ X ]\nfields = A ; ; B;\n") << QStringList{"X"} << QList<QStringList>{{"A", "B"}};
    }

    void load()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, names);
        QFETCH(QList<QStringList>, fields);
        // The table itself is never created; only the definitions file is written, at the path
        // definitionsPath derives from the table path.
        QTemporaryDir dir;
        const QString table = dir.filePath("T.DBF");
        write(table, text);
        const QVector<IndexDef> defs = IndexDefs::load(table);
        // Sizes are compared first so the indexing into names and fields below stays in range.
        QCOMPARE(defs.size(), names.size());
        for (int i = 0; i < defs.size(); ++i) {
            QCOMPARE(defs[i].name, names[i]);
            QCOMPARE(defs[i].fields, fields[i]);
        }
    }

    // Each row is text load must reject: a key before any [section], a line with no '=', a section
    // without Fields, and Fields that names only blanks.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("entry before any order") << QByteArray("Fields=A\n[X]\nFields=B\n");
        QTest::newRow("line without =") << QByteArray("[X]\nFields=A\nbasura\n");
        QTest::newRow("order without fields") << QByteArray("[X]\nDescending=1\n");
        QTest::newRow("only blank fields") << QByteArray("[X]\nFields= ; ;\n");
    }

    void refused()
    {
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        const QString table = dir.filePath("T.DBF");
        write(table, text);
        // A row passes only if load throws EDBEngineError whose message includes the definitions
        // file path; returning normally fails it.
        try {
            IndexDefs::load(table);
            QFAIL("a damaged file was read");
        } catch (const EDBEngineError& e) {
            QVERIFY2(e.message().contains(IndexDefs::definitionsPath(table)), qPrintable(e.message()));
        }
    }

    // What the writer takes it reads back; a field name the file cannot hold is refused.
    void writtenReadsBack()
    {
        QTemporaryDir dir;
        const QString table = dir.filePath("T.DBF");
        // A field name holding '=' is accepted and read back whole. Refused below: an empty name,
        // one holding the ';' separator, and one with a leading blank that load would trim away.
        IndexDefs::add(table, IndexDef{"Por ciudad", {"CIUDAD", "NOMBRE"}, true});
        IndexDefs::add(table, IndexDef{"B", {"A=B"}, false});
        // Each refused add must throw without adding an order, so the load below still finds
        // exactly the two orders, in the order they were added.
        for (const QStringList& bad : {QStringList{"A", ""}, QStringList{"A;B"}, QStringList{" A"}})
            QVERIFY_THROWS_EXCEPTION(EDBEngineError, IndexDefs::add(table, IndexDef{"C", bad, false}));
        const QVector<IndexDef> defs = IndexDefs::load(table);
        QCOMPARE(defs.size(), 2);
        QCOMPARE(defs[0].fields, QStringList({"CIUDAD", "NOMBRE"}));
        QVERIFY(defs[0].descending);
        QCOMPARE(defs[1].fields, QStringList{"A=B"});
        QVERIFY(!defs[1].descending);
    }

private:
    // QVERIFY here returns only from this helper, so a failed open records the failure but the
    // calling test runs on.
    static void write(const QString& table, const QByteArray& text)
    {
        QFile f(IndexDefs::definitionsPath(table));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

QTEST_GUILESS_MAIN(TestIndexDefs)
#include "tst_index_defs.moc"
