// Data set behaviour of TTable over real table files: navigation with deleted records,
// editing, bookmarks, Locate, filters, secondary orders kept after edits, exclusive use,
// emptying, and the grid model.
#include "db/DataSetModel.h"
#include "db/TBatchMove.h"
#include "db/EDBEngineError.h"
#include "db/TTable.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace qb;

namespace {

// One fixture record. An invalid default QDate marks a record whose FECHA is left null.
struct Row { int code; const char* name; const char* city; double saldo; QDate fecha; };

// Six records are appended in this order, so each code equals its record number in natural order.
// Code 5 has no date, and code 6 is spelled in lower case ("alonso", "loja") for the
// case-sensitivity checks in Locate, the filters and the secondary order.
const Row kRows[] = {
    {1, "Núñez Ana", "Loja", 10.5, QDate(2001, 1, 2)},
    {2, "Peña Luis", "Quito", -3.25, QDate(1999, 12, 31)},
    {3, "Álvarez Eva", "Ávila", 0.0, QDate(2010, 6, 1)},
    {4, "Zapata Bea", "Loja", 100.0, QDate(2005, 5, 5)},
    {5, "Ibáñez Rui", "Burgos", 7.0, QDate()},
    {6, "alonso Paz", "loja", 1.0, QDate(2020, 2, 29)},
};

} // namespace

// Every test starts from a freshly built CLIENTES.DBF in the shared temporary folder, because init
// empties the folder and calls makeTable before each slot.
class TestTable : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Creates the five-field table, opens it and appends each kRows entry with Append, the field
    // setters and Post, so every test starts from the same six stored records.
    void makeTable(const QString& name = QStringLiteral("CLIENTES.DBF"))
    {
        TTable t;
        t.setDatabaseName(m_dir.path());
        t.setTableName(name);
        t.CreateTable({{QStringLiteral("CODIGO"), ftInteger, 6, 0, false, {}},
                       {QStringLiteral("NOMBRE"), ftString, 30, 0, false, {}},
                       {QStringLiteral("CIUDAD"), ftString, 15, 0, false, {}},
                       {QStringLiteral("SALDO"), ftFloat, 10, 2, false, {}},
                       {QStringLiteral("FECHA"), ftDate, 0, 0, false, {}}});
        t.Open();
        for (const Row& r : kRows) {
            t.Append();
            t.FieldByName(QStringLiteral("CODIGO"))->setAsInteger(r.code);
            t.FieldByName(QStringLiteral("NOMBRE"))->setAsString(QString::fromUtf8(r.name));
            t.FieldByName(QStringLiteral("CIUDAD"))->setAsString(QString::fromUtf8(r.city));
            t.FieldByName(QStringLiteral("SALDO"))->setAsFloat(r.saldo);
            // FECHA is only set for valid dates, so record 5 is stored with a null date. Both
            // fieldsAndValues and copyAndAppend check that it reads back as null.
            if (r.fecha.isValid()) t.FieldByName(QStringLiteral("FECHA"))->setAsVariant(r.fecha);
            t.Post();
        }
    }

    // Points the data set at the test folder and opens it. The default name matches the table
    // built by makeTable.
    void open(TTable& t, const QString& name = QStringLiteral("CLIENTES.DBF"))
    {
        t.setDatabaseName(m_dir.path());
        t.setTableName(name);
        t.Open();
    }

    // Walks the data set from First until Eof and collects CODIGO. It therefore follows whatever
    // filter and index order t has, and it leaves t at Eof, so callers must reposition before
    // checking the current record.
    static QList<int> codes(TTable& t)
    {
        QList<int> out;
        for (t.First(); !t.Eof(); t.Next()) out << t.FieldByName(QStringLiteral("CODIGO"))->AsInteger();
        return out;
    }

    // Builds a source with record 2 deleted and a SALDO filter, replaces an older destination
    // table with a batCopy, then runs a batAppend into the result. All of it is checked against
    // the expected codes.
    void copyAndAppend(const QString& dest)
    {
        TTable src;
        open(src);
        src.setRecNo(2);
        src.Delete();                       // deleted records are not copied
        // With SALDO values 10.5, -3.25 (deleted), 0, 100, 7 and 1, the records that pass are
        // codes 1, 4, 5 and 6. Code 3 fails because its saldo is 0.
        src.setFilter(QStringLiteral("SALDO >= '1'"));
        src.setFiltered(true);              // the copy follows the filter: codes 1, 4, 5, 6
        // In the filtered view (1, 4, 5, 6), record number 3 is code 5. The check after Execute
        // expects the cursor to be back on it.
        src.setRecNo(3);

        // An old destination with a memo file is replaced whole.
        TTable old;
        old.setDatabaseName(m_dir.path());
        old.setTableName(dest);
        // The old destination has a different layout and a memo field. The checks after Execute
        // expect no .DBT or .MB companion file to be left next to the copy.
        old.CreateTable({{QStringLiteral("OTRO"), ftString, 5, 0, false, {}}, {QStringLiteral("NOTA"), ftMemo, 0, 0, false, {}}});
        old.Open();
        old.Append();
        old.FieldByName(QStringLiteral("OTRO"))->setAsString(QStringLiteral("viejo"));
        old.Post();
        old.Close();

        TTable out;
        out.setDatabaseName(m_dir.path());
        out.setTableName(dest);
        TBatchMove m;
        m.Source = &src;
        m.Destination = &out;
        m.Mode = batCopy;
        // Execute returns the number of records moved, here the four records of the filtered view.
        QCOMPARE(m.Execute(), 4);
        QCOMPARE(src.RecNo(), 3);           // the source cursor is back where it was
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QFileInfo(dest).completeBaseName() + QStringLiteral(".DBT"))));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QFileInfo(dest).completeBaseName() + QStringLiteral(".MB"))));
        out.Open();
        QCOMPARE(codes(out), QList<int>({1, 4, 5, 6}));
        out.First();
        QCOMPARE(out.FieldByName(QStringLiteral("NOMBRE"))->AsString(), QStringLiteral("Núñez Ana"));
        QCOMPARE(out.FieldByName(QStringLiteral("SALDO"))->AsFloat(), 10.5);
        QCOMPARE(out.FieldByName(QStringLiteral("FECHA"))->AsDate(), QDate(2001, 1, 2));
        // Two Next calls from code 1 land on code 5, the record stored without a date.
        out.Next();
        out.Next();
        QVERIFY(out.FieldByName(QStringLiteral("FECHA"))->IsNull());
        out.Close();

        // Append pairs fields by position and keeps what was there.
        src.setFiltered(false);
        m.Mode = batAppend;
        // Unfiltered, the source now shows five records (1, 3, 4, 5, 6, since 2 stays deleted).
        // They are appended after the four copied ones, giving nine.
        QCOMPARE(m.Execute(), 5);
        out.Open();
        QCOMPARE(codes(out), QList<int>({1, 4, 5, 6, 1, 3, 4, 5, 6}));
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Removes every file, hidden ones included, so copies, appended records and other files
        // left by an earlier test cannot leak into the next one.
        for (const QString& f : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden)) QFile::remove(m_dir.filePath(f));
        makeTable();
    }

    void navigationHidesDeletedRecords()
    {
        TTable t;
        open(t);
        QCOMPARE(t.RecordCount(), 6);
        QCOMPARE(codes(t), QList<int>({1, 2, 3, 4, 5, 6}));
        QVERIFY(t.Eof());
        t.Last();
        // The test expects Eof to be set after Last while the current record is still code 6, so
        // Prior then moves to record 5.
        QVERIFY(t.Eof());
        QCOMPARE(t.FieldByName(QStringLiteral("CODIGO"))->AsInteger(), 6);
        t.Prior();
        QCOMPARE(t.RecNo(), 5);
        t.First();
        // Prior on the first record sets Bof and leaves the cursor on record 1 rather than moving
        // off the data.
        t.Prior();
        QVERIFY(t.Bof());
        QCOMPARE(t.RecNo(), 1);

        // Counts afterDelete emissions; one Delete must emit exactly once.
        QSignalSpy deleted(&t, &TDataSet::afterDelete);
        t.setRecNo(3);
        t.Delete();
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(t.FieldByName(QStringLiteral("CODIGO"))->AsInteger(), 4); // the next record becomes current
        QCOMPARE(t.RecordCount(), 5);
        t.Close();
        // Reopening reads the file again, which shows the deletion was stored and that deleted
        // records stay hidden from navigation.
        open(t);
        QCOMPARE(codes(t), QList<int>({1, 2, 4, 5, 6}));
    }

    void fieldsAndValues()
    {
        TTable t;
        // The table name is given in lower case, and field names below are looked up ignoring case
        // as well.
        open(t, QStringLiteral("clientes.dbf")); // found ignoring case
        QCOMPARE(t.FieldCount(), 5);
        // FindField returns null for an unknown name, while FieldByName throws EDBEngineError for
        // the same name.
        QVERIFY(!t.FindField(QStringLiteral("NOPE")));
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, t.FieldByName(QStringLiteral("NOPE")));
        TField* fecha = t.FieldByName(QStringLiteral("fecha"));
        QCOMPARE(fecha->DataType(), ftDate);
        QCOMPARE(fecha->AsDate(), QDate(2001, 1, 2));
        QCOMPARE(t.FieldByName(QStringLiteral("NOMBRE"))->AsString(), QStringLiteral("Núñez Ana"));
        QCOMPARE(t.FieldByName(QStringLiteral("SALDO"))->AsFloat(), 10.5);
        t.setRecNo(5);
        QVERIFY(fecha->IsNull());
        // The table is not in edit or insert state, so assigning a field value throws.
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, t.FieldByName(QStringLiteral("CODIGO"))->setAsInteger(9));
    }

    void editPostAndCancel()
    {
        TTable t;
        open(t);
        t.setRecNo(2);
        t.Edit();
        QCOMPARE(t.State(), dsEdit);
        t.FieldByName(QStringLiteral("SALDO"))->setAsString(QStringLiteral("12.75"));
        // The failed conversion throws but does not end the edit. Post still stores 12.75, as
        // checked after reopening.
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, t.FieldByName(QStringLiteral("SALDO"))->setAsString(QStringLiteral("doce")));
        t.Post();
        t.Edit();
        t.FieldByName(QStringLiteral("NOMBRE"))->setAsString(QStringLiteral("descartado"));
        // Cancel drops the NOMBRE change. Reopening proves only the posted SALDO reached the file.
        t.Cancel();
        t.Close();
        open(t);
        t.setRecNo(2);
        QCOMPARE(t.FieldByName(QStringLiteral("SALDO"))->AsFloat(), 12.75);
        QCOMPARE(t.FieldByName(QStringLiteral("NOMBRE"))->AsString(), QStringLiteral("Peña Luis"));
    }

    void bookmarks()
    {
        TTable t;
        open(t);
        t.setRecNo(4);
        const TBookmark bm = t.GetBookmark();
        t.First();
        t.GotoBookmark(bm);
        QCOMPARE(t.FieldByName(QStringLiteral("CODIGO"))->AsInteger(), 4);
        t.Delete();
        // A bookmark is tied to its record: once that record is deleted, the bookmark is reported
        // invalid and GotoBookmark throws.
        QVERIFY(!t.BookmarkValid(bm));
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, t.GotoBookmark(bm));
    }

    // Options are passed as int and cast to TLocateOptions. Several fields are separated by ';'
    // with a QVariantList of values in the same order. The "text exact" row finds code 1 even
    // though the cursor starts on code 2, so Locate searches from the first record. It skips code
    // 6 because "loja" differs in case. "two fields" matches only code 4, the Loja record with
    // saldo 100.
    void locate_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QVariant>("values");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("expected"); // CODIGO found, 0 = not found
        QTest::newRow("integer") << "CODIGO" << QVariant(5) << 0 << 5;
        QTest::newRow("integer as text") << "CODIGO" << QVariant(QStringLiteral("3")) << 0 << 3;
        QTest::newRow("text exact") << "CIUDAD" << QVariant(QStringLiteral("Loja")) << 0 << 1;
        QTest::newRow("case matters") << "NOMBRE" << QVariant(QStringLiteral("ALONSO PAZ")) << 0 << 0;
        QTest::newRow("case ignored") << "NOMBRE" << QVariant(QStringLiteral("ALONSO PAZ")) << int(loCaseInsensitive) << 6;
        QTest::newRow("prefix without option") << "NOMBRE" << QVariant(QStringLiteral("Zap")) << 0 << 0;
        QTest::newRow("partial key") << "NOMBRE" << QVariant(QStringLiteral("Zap")) << int(loPartialKey) << 4;
        QTest::newRow("two fields") << "CIUDAD;SALDO" << QVariant(QVariantList{QStringLiteral("Loja"), 100}) << 0 << 4;
        QTest::newRow("date") << "FECHA" << QVariant(QDate(2010, 6, 1)) << 0 << 3;
        QTest::newRow("missing") << "CODIGO" << QVariant(99) << 0 << 0;
    }
    void locate()
    {
        QFETCH(QString, fields);
        QFETCH(QVariant, values);
        QFETCH(int, options);
        QFETCH(int, expected);
        TTable t;
        open(t);
        t.setRecNo(2);
        const bool found = t.Locate(fields, values, TLocateOptions(options));
        QCOMPARE(found, expected != 0);
        // On success the cursor moves to the match; on failure it stays on code 2, where the test
        // left it.
        QCOMPARE(t.FieldByName(QStringLiteral("CODIGO"))->AsInteger(), found ? expected : 2);
    }

    void locateWithUnconvertibleValueFails()
    {
        TTable t;
        open(t);
        // A value that cannot be converted to the field type, and an unknown field, both throw
        // instead of making Locate return false.
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, t.Locate(QStringLiteral("CODIGO"), QStringLiteral("x1")));
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, t.Locate(QStringLiteral("NOPE"), 1));
    }

    void filterFollowsEdits()
    {
        TTable t;
        open(t);
        t.setFilter(QStringLiteral("[CIUDAD] = 'Loja'"));
        t.setFiltered(true);
        QCOMPARE(codes(t), QList<int>({1, 4}));
        // Changing the filter options on an active filter recomputes the view at once, adding code
        // 6, whose "loja" now matches "Loja".
        t.setFilterOptions(foCaseInsensitive);
        QCOMPARE(codes(t), QList<int>({1, 4, 6}));
        // A record edited out of the filter leaves the view; an inserted one that passes joins it.
        t.First();
        t.Edit();
        t.FieldByName(QStringLiteral("CIUDAD"))->setAsString(QStringLiteral("Cuenca"));
        t.Post();
        // Code 7 is written as "LOJA", so it passes the case-insensitive filter and the new record
        // becomes current after Post.
        t.Append();
        t.FieldByName(QStringLiteral("CODIGO"))->setAsInteger(7);
        t.FieldByName(QStringLiteral("CIUDAD"))->setAsString(QStringLiteral("LOJA"));
        t.Post();
        QCOMPARE(t.FieldByName(QStringLiteral("CODIGO"))->AsInteger(), 7);
        QCOMPARE(codes(t), QList<int>({4, 6, 7}));
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, t.setFilter(QStringLiteral("[CIUDAD] = ")));
        QCOMPARE(codes(t), QList<int>({4, 6, 7})); // a bad filter leaves the view as it was
        t.setFiltered(false);
        // Seven records: the six originals (code 1 only edited) plus the appended code 7.
        QCOMPARE(t.RecordCount(), 7);
    }

    void secondaryOrder()
    {
        TTable t;
        open(t);
        t.AddIndex(QStringLiteral("USER_SORT"), {QStringLiteral("CIUDAD"), QStringLiteral("NOMBRE")});
        // Index names are compared ignoring case, so "user_sort" clashes with "USER_SORT" and
        // throws.
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, t.AddIndex(QStringLiteral("user_sort"), {QStringLiteral("CODIGO")}));
        t.setRecNo(2); // Peña, Quito
        t.setIndexName(QStringLiteral("USER_SORT"));
        QCOMPARE(t.FieldByName(QStringLiteral("CODIGO"))->AsInteger(), 2); // stays on its record
        // Ávila sorts with A, before Burgos; "loja" and "Loja" together, then by name.
        QCOMPARE(codes(t), QList<int>({3, 5, 6, 1, 4, 2}));
        // Kept after an edit and an insert.
        t.First();
        t.Edit();
        t.FieldByName(QStringLiteral("CIUDAD"))->setAsString(QStringLiteral("Zamora"));
        t.Post();
        // RecNo counts positions in the active order. Ávila changed to Zamora moves code 3 from
        // first to sixth place.
        QCOMPARE(t.RecNo(), 6);
        t.Append();
        t.FieldByName(QStringLiteral("CODIGO"))->setAsInteger(8);
        t.FieldByName(QStringLiteral("CIUDAD"))->setAsString(QStringLiteral("Cádiz"));
        t.Post();
        // Cádiz sorts after Burgos and before the Loja records, so code 8 lands second: 5, 8, 6,
        // 1, 4, 2, 3.
        QCOMPARE(t.RecNo(), 2);
        QCOMPARE(codes(t), QList<int>({5, 8, 6, 1, 4, 2, 3}));
        t.Close();

        // The definition outlives the data set; a second table follows it too.
        TTable other;
        // An index name set before Open is accepted and applied when the table opens.
        other.setIndexName(QStringLiteral("USER_SORT"));
        open(other);
        QCOMPARE(other.GetIndexNames(), QStringList{QStringLiteral("USER_SORT")});
        QCOMPARE(codes(other), QList<int>({5, 8, 6, 1, 4, 2, 3}));
        other.DeleteIndex(QStringLiteral("USER_SORT"));
        // Deleting the active index clears IndexName and returns the view to natural record order.
        QCOMPARE(other.IndexName(), QString());
        QCOMPARE(codes(other), QList<int>({1, 2, 3, 4, 5, 6, 8}));
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, other.setIndexName(QStringLiteral("USER_SORT")));
    }

    void exclusiveAndEmpty()
    {
        TTable reader;
        open(reader);
        TTable excl;
        excl.setDatabaseName(m_dir.path());
        excl.setTableName(QStringLiteral("CLIENTES.DBF"));
        excl.setExclusive(true);
        // Exclusive open fails while another TTable holds the file open; it only works after the
        // reader closes.
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, excl.Open());
        reader.Close();
        // EmptyTable is called on the closed, exclusive data set. The table is then reopened
        // shared to check that no records remain.
        excl.EmptyTable();
        excl.setExclusive(false);
        excl.Open();
        QVERIFY(excl.IsEmpty());
        QCOMPARE(excl.RecordCount(), 0);
        QSignalSpy inserted(&excl, &TDataSet::afterInsert);
        excl.Insert();
        QCOMPARE(inserted.count(), 1);
        excl.FieldByName(QStringLiteral("CODIGO"))->setAsInteger(1);
        excl.Post();
        QCOMPARE(excl.RecordCount(), 1);
    }

    void readOnlyRefusesWrites()
    {
        TTable t;
        // ReadOnly is set before Open; CanModify then reports false, and both Edit and Delete
        // throw.
        t.setReadOnly(true);
        open(t);
        QVERIFY(!t.CanModify());
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, t.Edit());
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, t.Delete());
    }

    void missingTablesAndFolders()
    {
        TTable t;
        t.setDatabaseName(m_dir.path());
        t.setTableName(QStringLiteral("NOEXISTE.DBF"));
        // A missing file, an unsupported extension and a missing folder each throw on Open, and
        // the data set stays inactive.
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, t.Open());
        t.setTableName(QStringLiteral("CLIENTES.XLS"));
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, t.Open());
        t.setDatabaseName(m_dir.filePath(QStringLiteral("no-such-folder")));
        t.setTableName(QStringLiteral("CLIENTES.DBF"));
        QVERIFY_THROWS_EXCEPTION(EDBEngineError, t.Open());
        QVERIFY(!t.Active());
    }

    // The destination format is chosen by extension: dBASE, Paradox or text. Each row runs the
    // whole copyAndAppend sequence.
    void batchCopyAndAppend_data()
    {
        QTest::addColumn<QString>("dest");
        QTest::newRow("dBASE, records copied byte for byte") << "COPIA.DBF";
        QTest::newRow("Paradox") << "COPIA.DB";
        QTest::newRow("text") << "COPIA.TXT";
    }
    void batchCopyAndAppend()
    {
        QFETCH(QString, dest);
        try {
            copyAndAppend(dest);
        } catch (const EDBEngineError& e) {
            // Turns an engine exception into a test failure that carries the engine's message.
            QFAIL(qPrintable(e.message()));
        }
    }
    void memoTextIntoTextTable()
    {
        // A text table holds one record per line: memo text arrives in a CHAR field with
        // its line breaks turned into blanks.
        TTable src;
        src.setDatabaseName(m_dir.path());
        src.setTableName(QStringLiteral("NOTAS.DBF"));
        src.CreateTable({{QStringLiteral("NOTA"), ftMemo, 0, 0, false, {}}});
        src.Open();
        src.Append();
        src.FieldByName(QStringLiteral("NOTA"))->setAsString(QStringLiteral("dos\r\nlíneas"));
        src.Post();
        TTable out;
        out.setDatabaseName(m_dir.path());
        out.setTableName(QStringLiteral("NOTAS.TXT"));
        TBatchMove m;
        m.Source = &src;
        m.Destination = &out;
        m.Mode = batCopy;
        QCOMPARE(m.Execute(), 1);
        out.Open();
        // The text destination gets a string field for the memo. The "\r\n" pair becomes one
        // blank, giving "dos líneas".
        QCOMPARE(out.FieldByName(QStringLiteral("NOTA"))->DataType(), ftString);
        QCOMPARE(out.FieldByName(QStringLiteral("NOTA"))->AsString(), QStringLiteral("dos líneas"));
    }

    void gridModelReadsAndEdits()
    {
        TTable t;
        open(t);
        TDataSource src;
        src.setDataSet(&t);
        // The model reads the table through the TDataSource: one row per shown record, one column
        // per field, with the field name as the header.
        DataSetModel model(&src);
        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(model.columnCount(), 5);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("NOMBRE"));
        QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("Peña Luis"));
        QVERIFY(model.flags(model.index(1, 1)) & Qt::ItemIsEditable);
        QVERIFY(model.setData(model.index(1, 1), QStringLiteral("Peña Luisa")));
        QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("Peña Luisa"));
        // Text that does not convert to a float is refused: setData returns false and the reason
        // is kept in lastError.
        QVERIFY(!model.setData(model.index(1, 3), QStringLiteral("no es número")));
        QVERIFY(!model.lastError().isEmpty());
        t.setRecNo(1);
        t.Delete();
        // Deleting through the table is seen by the model, and row 0 becomes code 2.
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("Peña Luisa"));
    }

    void gridModelFollowsARecordThatMoves()
    {
        // An edit that moves a record to another place of the order refreshes every cached
        // row, not only the one it lands on.
        TTable t;
        open(t);
        t.DisableControls();
        for (int i = 0; i < 600; ++i) {
            t.Append();
            t.FieldByName(QStringLiteral("CODIGO"))->setAsInteger(100 + i);
            t.Post();
        }
        t.EnableControls();
        // The index on CODIGO puts 606 codes in ascending order: 1 to 6, then 100 to 699.
        t.AddIndex(QStringLiteral("POR_CODIGO"), {QStringLiteral("CODIGO")});
        t.setIndexName(QStringLiteral("POR_CODIGO"));
        TDataSource src;
        src.setDataSet(&t);
        DataSetModel model(&src);
        const int last = model.rowCount() - 1;
        // Reading row 0 and the last row first places both ends in the model's cache, which the
        // checks after Post expect to be refreshed.
        QCOMPARE(model.data(model.index(0, 0)).toInt(), 1);        // both ends are cached
        QCOMPARE(model.data(model.index(last, 0)).toInt(), 699);
        // setData only fills the edit buffer; the explicit Post moves code 1 (now 5000) from row 0
        // to the last row.
        QVERIFY(model.setData(model.index(0, 0), 5000));            // into the edit buffer
        t.Post();                                                    // code 1 moves to the end
        QCOMPARE(model.data(model.index(last, 0)).toInt(), 5000);
        QCOMPARE(model.data(model.index(last - 1, 0)).toInt(), 699);
        QCOMPARE(model.data(model.index(0, 0)).toInt(), 2);
    }

    void gridModelCacheIsBounded()
    {
        TTable t;
        open(t);
        t.DisableControls();
        for (int i = 0; i < 40000; ++i) {
            t.Append();
            t.FieldByName(QStringLiteral("CODIGO"))->setAsInteger(100 + i);
            t.Post();
        }
        t.EnableControls();
        TDataSource src;
        src.setDataSet(&t);
        DataSetModel model(&src);
        // Six fixture records plus 40000 appended ones.
        QCOMPARE(model.rowCount(), 40006);
        for (int r = 0; r < model.rowCount(); r += 7)
            QCOMPARE(model.data(model.index(r, 0)).toInt(), r < 6 ? kRows[r].code : 100 + r - 6);
        // After reading every seventh row across the whole table, the model still holds at most
        // kMaxChunks chunks of kChunkRows rows.
        QVERIFY(model.cachedRows() <= DataSetModel::kChunkRows * DataSetModel::kMaxChunks);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestTable)
#include "tst_table.moc"
