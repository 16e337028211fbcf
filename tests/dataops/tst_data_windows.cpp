// The search, filter, sort and fill windows driven while they are up (offscreen), messages
// through ScriptedDialogService, on small dBASE tables and an SQLite alias.
#include "dataops/TfrmDefineFillData.h"
#include "dataops/TfrmDefineFilter.h"
#include "dataops/TfrmDefineSearch.h"
#include "dataops/TfrmDefineSortTable.h"
#include "db/EDBEngineError.h"
#include "db/IndexDefs.h"
#include "db/TQuery.h"
#include "db/TSession.h"
#include "db/TTable.h"
#include "ui/ScriptedDialogService.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace qb;

namespace {

QVector<FieldDef> peopleFields()
{
    // CIUDAD holds only 6 characters, so "Cuenca" just fits and a 7-character name such as
    // "O'Brien" does not; fillRefusedAndTextsPerTable relies on that limit.
    return {{QStringLiteral("CODIGO"), ftInteger, 6, 0, false, {}},
            {QStringLiteral("NOMBRE"), ftString, 20, 0, false, {}},
            {QStringLiteral("APELLIDO"), ftString, 20, 0, false, {}},
            {QStringLiteral("CIUDAD"), ftString, 6, 0, false, {}}};
}

// Builds a fresh dBASE table in the given folder with the four people rows that the tests expect:
// codes 1 to 4, "Ma" as a prefix of "Maria" for partial and exact searches, and "O'Brien" for
// quoting.
void makePeople(const QString& dir, const QString& name)
{
    TTable t;
    t.setDatabaseName(dir);
    t.setTableName(name);
    t.CreateTable(peopleFields());
    t.Open();
    const QVector<RecordValues> rows{{1, QStringLiteral("Maria"), QStringLiteral("Ortiz"), QStringLiteral("Quito")},
                                     {2, QStringLiteral("Ma"), QStringLiteral("Lopez"), QStringLiteral("Loja")},
                                     {3, QStringLiteral("O'Brien"), QStringLiteral("Smith"), QStringLiteral("Cuenca")},
                                     {4, QStringLiteral("Juan"), QStringLiteral("Perez"), QStringLiteral("Quito")}};
    // Rows go straight to the driver, so the grid windows under test play no part in building the
    // data.
    for (const RecordValues& r : rows) t.Driver()->appendRecord(r);
    // Closed here so each test reopens the file through its own TTable.
    t.Close();
}

// Runs `act` on the modal window of type W once it is up.
template <class W>
void whenUp(const std::function<void(W*)>& act)
{
    // A zero-delay timer only fires once the event loop runs, and that happens inside the modal
    // window's own loop. Call whenUp before the Show* call it drives, or the action never meets
    // the window.
    QTimer::singleShot(0, [act] {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!w) {
            // Any other modal window is closed so its loop returns and the test fails instead of
            // hanging. QFAIL then returns from the lambda, so act never gets a null pointer.
            if (QWidget* other = QApplication::activeModalWidget()) other->close();
            QFAIL("the window did not come up");
        }
        act(w);
    });
}

void setCells(QTableWidget* grid, int column, const QStringList& texts)
{
    // Writes texts[r] into row r of the given column. Each caller passes no more texts than the
    // grid has rows (one row per table field).
    for (int r = 0; r < texts.size(); ++r) grid->item(r, column)->setText(texts[r]);
}

// Joins every record's value of the field with commas, for example "1,2,3,4" for CODIGO. It walks
// from the first record to the end under any active filter or index, then returns to the saved
// bookmark so the caller's current record is unchanged.
QString column(TTable& t, const QString& field)
{
    QStringList out;
    const TBookmark bm = t.GetBookmark();
    for (t.First(); !t.Eof(); t.Next()) out << t.FieldByName(field)->AsString();
    t.GotoBookmark(bm);
    return out.join(QLatin1Char(','));
}

} // namespace

// All tests share one temporary folder for the whole run. freshTable resets a named table in it,
// so state left by an earlier test does not leak into the next one.
class TestDataWindows : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Parent widget for every window under test.
    QWidget m_owner;

    QString freshTable(const QString& name = QStringLiteral("GENTE.DBF"))
    {
        // The table file, its ".qix" definitions file and any other file sharing the base name
        // (for example "GENTE.*") are removed. The next window then finds neither old rows nor a
        // USER_SORT index from an earlier test.
        QFile::remove(m_dir.filePath(name));
        QFile::remove(m_dir.filePath(name + QStringLiteral(".qix")));
        for (const QString& f : QDir(m_dir.path()).entryList({QFileInfo(name).completeBaseName() + QStringLiteral(".*")}))
            QFile::remove(m_dir.filePath(f));
        makePeople(m_dir.path(), name);
        // Returns the name so a call can be written as open(t, freshTable()).
        return name;
    }

    void open(TTable& t, const QString& name)
    {
        t.setDatabaseName(m_dir.path());
        t.setTableName(name);
        t.Open();
    }

private slots:
    // Each values list fills the grid's value column row by row, in field order: CODIGO, NOMBRE,
    // APELLIDO, CIUDAD. messages lists, in order, the texts of the boxes the search must show.
    void search_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<int>("foundCode"); // 0: not found, record unmoved
        QTest::addColumn<QStringList>("messages");
        const QString none = QStringLiteral("Registro Inexistente ...");
        // The partial search for "Ma" must land on Maria (code 1), even though the cursor starts
        // on record 3.
        QTest::newRow("partial Ma finds Maria") << QStringList{{}, QStringLiteral("Ma")} << false << 1 << QStringList();
        // With the exact box checked, "Ma" matches only the record whose whole NOMBRE is "Ma"
        // (code 2).
        QTest::newRow("exact Ma finds only Ma") << QStringList{{}, QStringLiteral("Ma")} << true << 2 << QStringList();
        QTest::newRow("case matters") << QStringList{{}, QStringLiteral("ma")} << false << 0 << QStringList{none};
        // Both non-empty rows must match the same record: NOMBRE starting "Ma" and CIUDAD "Loja"
        // leave only code 2.
        QTest::newRow("two fields") << QStringList{{}, QStringLiteral("Ma"), {}, QStringLiteral("Loja")} << false << 2 << QStringList();
        QTest::newRow("number") << QStringList{QStringLiteral("4")} << false << 4 << QStringList();
        // A text under the integer CODIGO gives two boxes: the parameter error first, then the
        // not-found message.
        QTest::newRow("text under a number")
            << QStringList{QStringLiteral("abc"), QStringLiteral("Ma")} << false << 0
            << QStringList{QStringLiteral("Error en los parametros de busqueda"), none};
        QTest::newRow("quote in the value") << QStringList{{}, QStringLiteral("O'B")} << false << 3 << QStringList();
    }

    void search()
    {
        QFETCH(QStringList, values);
        QFETCH(bool, exact);
        QFETCH(int, foundCode);
        QFETCH(QStringList, messages);
        ScriptedDialogService dlg;
        // One Ok answer is queued per expected box, so every message the window raises gets
        // answered.
        for (int i = 0; i < messages.size(); ++i) dlg.answerButton(QMessageBox::Ok);
        TTable t;
        open(t, freshTable());
        // The cursor starts on code 3, so a failed search can be shown to leave the record where
        // it was.
        t.setRecNo(3);
        TfrmDefineSearch w(&m_owner);
        QStringList kept;
        bool keptExact = false;
        whenUp<TfrmDefineSearch>([&](TfrmDefineSearch* s) {
            setCells(s->sgrdSearchValues, 1, values);
            s->chkExactSearch->setChecked(exact);
            s->btnSearchOk->click();
        });
        // ShowSearch returns true only when a record was found; then the cursor sits on it.
        QCOMPARE(w.ShowSearch(t, kept, keptExact), foundCode != 0);
        QCOMPARE(t.FieldByName(QStringLiteral("CODIGO"))->AsInteger(), foundCode ? foundCode : 3);
        QStringList shown;
        for (const auto& r : dlg.requests()) shown << r.text;
        QCOMPARE(shown, messages);
        // The remembered list may hold more than the typed rows, so only its first values.size()
        // entries are compared.
        QCOMPARE(kept.mid(0, values.size()), values);
        QCOMPARE(keptExact, exact);
    }

    // No value: no search, no message, the remembered values kept; another table shows an
    // empty grid, the same table the values of the last search.
    void searchValuesBelongToTheirTable()
    {
        ScriptedDialogService dlg;
        TTable a, b;
        open(a, freshTable());
        open(b, freshTable(QStringLiteral("OTRA.DBF")));
        TfrmDefineSearch w(&m_owner);
        QStringList kept{QStringLiteral("7")};
        bool exact = false;
        // Blank and empty cells count as no value. The search is not run, no box appears and the
        // caller's list keeps "7".
        whenUp<TfrmDefineSearch>([](TfrmDefineSearch* s) { setCells(s->sgrdSearchValues, 1, {QStringLiteral("  "), QString()}); s->btnSearchOk->click(); });
        QVERIFY(!w.ShowSearch(a, kept, exact));
        QCOMPARE(kept, QStringList{QStringLiteral("7")});
        QCOMPARE(dlg.requests().size(), 0);

        QStringList first;
        whenUp<TfrmDefineSearch>([](TfrmDefineSearch* s) { setCells(s->sgrdSearchValues, 1, {QString(), QStringLiteral("Juan")}); s->btnSearchOk->click(); });
        QVERIFY(w.ShowSearch(a, first, exact));
        QStringList seen;
        QStringList none;
        // Shown again on the same table with an empty list, the grid still holds the last search's
        // values. The window keeps them per table itself.
        whenUp<TfrmDefineSearch>([&](TfrmDefineSearch* s) { seen = s->gridValues(); s->reject(); });
        w.ShowSearch(a, none, exact);
        QCOMPARE(seen.value(1), QStringLiteral("Juan"));
        whenUp<TfrmDefineSearch>([&](TfrmDefineSearch* s) { seen = s->gridValues(); s->reject(); });
        w.ShowSearch(b, none, exact);
        // OTRA.DBF has four fields, so its grid is four empty values.
        QCOMPARE(seen, QStringList(4, QString()));
    }

    // Each list fills one grid column (1: equal, 2: at least, 3: at most) row by row. From these
    // rows: clearing the case box gives option 1, checking the exact box gives option 2.
    void filter_data()
    {
        QTest::addColumn<QStringList>("equal");
        QTest::addColumn<QStringList>("atLeast");
        QTest::addColumn<QStringList>("atMost");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("exactValues");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("shownCodes");
        // " Juan " is trimmed. The CODIGO bounds come before the NOMBRE equality because the rows
        // come in that order. 2 <= code <= 4 together with NOMBRE Juan leaves only code 4.
        QTest::newRow("equal and bounds")
            << QStringList{{}, QStringLiteral(" Juan ")} << QStringList{QStringLiteral("2")} << QStringList{QStringLiteral("4")} << true << false
            << QStringLiteral("([CODIGO] >= '2') AND ([CODIGO] <= '4') AND ([NOMBRE] = 'Juan')") << 0 << QStringLiteral("4");
        // When a row has an equal value its bounds are left out of the text: only CODIGO = '3' is
        // produced.
        QTest::newRow("equality beats bounds")
            << QStringList{QStringLiteral("3")} << QStringList{QStringLiteral("1")} << QStringList{QStringLiteral("9")} << true << false
            << QStringLiteral("([CODIGO] = '3')") << 0 << QStringLiteral("3");
        // The apostrophe in the value is doubled inside the quoted literal.
        QTest::newRow("quotes doubled") << QStringList{{}, QStringLiteral("O'Brien")} << QStringList() << QStringList() << true << true
                                        << QStringLiteral("([NOMBRE] = 'O''Brien')") << 2 << QStringLiteral("3");
        // An empty grid gives an empty filter text, so all four records stay visible.
        QTest::newRow("empty grid") << QStringList() << QStringList() << QStringList() << true << false << QString() << 0
                                    << QStringLiteral("1,2,3,4");
        // With case ignored and partial match on, 'quito' selects both Quito records, codes 1 and
        // 4.
        QTest::newRow("case ignored, partial") << QStringList{{}, {}, {}, QStringLiteral("quito")} << QStringList() << QStringList()
                                               << false << false << QStringLiteral("([CIUDAD] = 'quito')") << 1 << QStringLiteral("1,4");
    }

    // The grid becomes the expression, the options and the remembered list; the engine then
    // shows the records it selects.
    void filter()
    {
        QFETCH(QStringList, equal);
        QFETCH(QStringList, atLeast);
        QFETCH(QStringList, atMost);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, exactValues);
        QFETCH(QString, expression);
        QFETCH(int, options);
        QFETCH(QString, shownCodes);
        TTable t;
        open(t, freshTable());
        TfrmDefineFilter w(&m_owner);
        QStringList list;
        QString text;
        TFilterOptions opts;
        whenUp<TfrmDefineFilter>([&](TfrmDefineFilter* f) {
            setCells(f->sgrdFilterValues, 1, equal);
            setCells(f->sgrdFilterValues, 2, atLeast);
            setCells(f->sgrdFilterValues, 3, atMost);
            f->chkCaseSensitive->setChecked(caseSensitive);
            f->chkExactFilter->setChecked(exactValues);
            f->btnFilterOk->click();
        });
        QVERIFY(w.ShowFilter(t, list, text, opts));
        QCOMPARE(text, expression);
        QCOMPARE(int(opts), options);
        // The test applies the returned text and options itself, so the shown codes prove that the
        // engine accepts the generated expression.
        t.setFilter(text);
        t.setFilterOptions(opts);
        t.setFiltered(true);
        QCOMPARE(column(t, QStringLiteral("CODIGO")), shownCodes);

        // Shown again: every value remembered (bounds beside an equality too); cancel gives
        // an empty text and keeps the list and options.
        QStringList again[3];
        const QStringList before = list;
        // Reads every value cell of the reopened window before cancelling; again[c - 1] holds
        // column c.
        whenUp<TfrmDefineFilter>([&](TfrmDefineFilter* f) {
            for (int c = 1; c <= 3; ++c)
                for (int r = 0; r < 4; ++r) again[c - 1] << f->sgrdFilterValues->item(r, c)->text();
            f->btnCancel->click();
        });
        // Cancel returns false and empties the text, but leaves the remembered list and options as
        // they were.
        QVERIFY(!w.ShowFilter(t, list, text, opts));
        QVERIFY(text.isEmpty());
        QCOMPARE(list, before);
        QCOMPARE(int(opts), options);
        for (int r = 0; r < 4; ++r) {
            // The reopened grid shows the trimmed values, and value() gives an empty string for
            // rows the test left unset.
            QCOMPARE(again[0][r], equal.value(r).trimmed());
            QCOMPARE(again[1][r], atLeast.value(r).trimmed());
            QCOMPARE(again[2][r], atMost.value(r).trimmed());
        }
    }

    // A row moved to another place keeps its field: the value typed beside CIUDAD's label
    // filters CIUDAD; definitions for fields the table lacks are ignored.
    void filterMovedRowKeepsItsField()
    {
        TTable t;
        open(t, freshTable());
        TfrmDefineFilter w(&m_owner);
        // The remembered list holds four entries per field: name, equal, at least, at most. FALTA
        // is not a field of GENTE, so its entry must be dropped.
        QStringList list{QStringLiteral("FALTA"), QStringLiteral("x"), {}, {}};
        QString text;
        TFilterOptions opts;
        whenUp<TfrmDefineFilter>([&](TfrmDefineFilter* f) {
            QTableWidget* g = f->sgrdFilterValues;
            // Only the visual order changes; logicalIndex(0) then names the model row now on top,
            // which must still be labelled CIUDAD.
            g->verticalHeader()->moveSection(3, 0); // CIUDAD's row shown first
            const int visualFirst = g->verticalHeader()->logicalIndex(0);
            QCOMPARE(g->item(visualFirst, 0)->text(), QStringLiteral("CIUDAD"));
            g->item(visualFirst, 1)->setText(QStringLiteral("Loja"));
            f->btnFilterOk->click();
        });
        QVERIFY(w.ShowFilter(t, list, text, opts));
        QCOMPARE(text, QStringLiteral("([CIUDAD] = 'Loja')"));
        // The rebuilt list holds only the CIUDAD definition; the FALTA entry is gone.
        QCOMPARE(list, (QStringList{QStringLiteral("CIUDAD"), QStringLiteral("Loja"), {}, {}}));
    }

    // Moving columns between the lists and within the chosen one; the index follows the
    // chosen order; a second sort replaces USER_SORT.
    void sortWindow()
    {
        ScriptedDialogService dlg;
        TTable t;
        open(t, freshTable());
        TfrmDefineSortTable w(&m_owner);
        QStringList list;
        // Starts true so the false read back later shows that ShowSort writes this flag.
        bool unique = true;
        whenUp<TfrmDefineSortTable>([](TfrmDefineSortTable* s) {
            // Selects the item whose text matches exactly; value(0) gives null when nothing
            // matches.
            auto pick = [](QListWidget* l, const QString& text) { l->setCurrentItem(l->findItems(text, Qt::MatchExactly).value(0)); };
            QVERIFY(!s->chkUniqueIndex->isVisible());
            pick(s->lboxTableFields, QStringLiteral("NOMBRE"));
            s->btnAddFieldClick();
            pick(s->lboxTableFields, QStringLiteral("APELLIDO"));
            s->btnAddFieldClick();
            pick(s->lboxTableFields, QStringLiteral("CODIGO"));
            s->btnAddFieldClick();
            // The down and up buttons do nothing at the ends of the chosen list.
            s->bbtnDownPositionClick(); // the last stays last
            QCOMPARE(s->chosenLabels(), (QStringList{"NOMBRE", "APELLIDO", "CODIGO"}));
            pick(s->lboxSortFields, QStringLiteral("NOMBRE"));
            s->bbtnUpPositionClick(); // the first stays first
            s->bbtnDownPositionClick();
            QCOMPARE(s->chosenLabels(), (QStringList{"APELLIDO", "NOMBRE", "CODIGO"}));
            // The selection follows the moved item, so NOMBRE is still current after its move.
            QCOMPARE(s->lboxSortFields->currentItem()->text(), QStringLiteral("NOMBRE"));
            s->btnRemoveFieldClick(); // CODIGO stays chosen, NOMBRE goes back
            pick(s->lboxSortFields, QStringLiteral("CODIGO"));
            s->btnRemoveFieldClick();
            QCOMPARE(s->chosenLabels(), QStringList{"APELLIDO"});
            // Four fields minus the one still chosen leaves three in the table list.
            QCOMPARE(s->lboxTableFields->count(), 3);
            s->btnSortOk->click();
        });
        QVERIFY(w.ShowSort(t, list, unique));
        QCOMPARE(list, QStringList{"APELLIDO"});
        QVERIFY(!unique);
        // Accepting builds an index named USER_SORT on the chosen columns and makes it current.
        // The APELLIDO walk below shows the resulting order.
        QCOMPARE(t.IndexName(), QStringLiteral("USER_SORT"));
        QCOMPARE(column(t, QStringLiteral("APELLIDO")), QStringLiteral("Lopez,Ortiz,Perez,Smith"));

        // Again, LAST then FIRST: the index is replaced, its columns in that order.
        whenUp<TfrmDefineSortTable>([](TfrmDefineSortTable* s) {
            QCOMPARE(s->chosenLabels(), QStringList{"APELLIDO"});
            // The check below expects a single entry in the table list after this.
            s->btnRemoveAllFieldsClick(); // only the chosen go back
            QCOMPARE(s->lboxTableFields->count(), 1);
            s->lboxTableFields->setCurrentRow(0);
            s->btnAddFieldClick();
            s->lboxSortFields->setCurrentRow(0);
            s->btnRemoveFieldClick();
            s->lboxTableFields->setCurrentRow(0);
            s->btnAddFieldClick();
            // The add, remove and add sequence leaves APELLIDO as the only chosen column.
            s->btnSortOk->click();
        });
        QVERIFY(w.ShowSort(t, list, unique));
        IndexDef def;
        // Reads the stored USER_SORT definition for the table's file, to show that the second sort
        // rewrote it.
        QVERIFY(IndexDefs::find(t.FilePath(), QStringLiteral("USER_SORT"), &def));
        QCOMPARE(def.fields, QStringList{"APELLIDO"});
        // A preset list is shown as the chosen columns, so OK alone sorts by CIUDAD, then NOMBRE.
        list = QStringList{"CIUDAD", "NOMBRE"};
        whenUp<TfrmDefineSortTable>([](TfrmDefineSortTable* s) { s->btnSortOk->click(); });
        QVERIFY(w.ShowSort(t, list, unique));
        QVERIFY(IndexDefs::find(t.FilePath(), QStringLiteral("USER_SORT"), &def));
        QCOMPARE(def.fields, (QStringList{"CIUDAD", "NOMBRE"}));
        // Cuenca (O'Brien), then Loja (Ma), then the two Quito rows ordered by name: Juan before
        // Maria.
        QCOMPARE(column(t, QStringLiteral("NOMBRE")), QStringLiteral("O'Brien,Ma,Juan,Maria"));
        QCOMPARE(dlg.requests().size(), 0);

        // No column: as a cancel, the list kept.
        whenUp<TfrmDefineSortTable>([](TfrmDefineSortTable* s) { s->btnRemoveAllFieldsClick(); s->btnSortOk->click(); });
        // With no column chosen, OK counts as a cancel: false, and the caller's list is kept.
        QVERIFY(!w.ShowSort(t, list, unique));
        QCOMPARE(list, (QStringList{"CIUDAD", "NOMBRE"}));
    }

    // The order definitions cannot be written (their file's place is taken by a folder, which
    // stops root as well as a read-only folder would stop a user): the message and the
    // engine's reason, the table in natural order.
    void sortFailureShowsTheReason()
    {
        QTemporaryDir dir;
        makePeople(dir.path(), QStringLiteral("T.DBF"));
        // A folder takes the path where the definitions file would be written, so writing it must
        // fail.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("T.DBF.qix")));
        ScriptedDialogService dlg;
        // One Ok answer for the error box the failure raises.
        dlg.answerButton(QMessageBox::Ok);
        TTable t;
        t.setDatabaseName(dir.path());
        t.setTableName(QStringLiteral("T.DBF"));
        t.Open();
        TfrmDefineSortTable w(&m_owner);
        QStringList list{QStringLiteral("NOMBRE")};
        bool unique = false;
        whenUp<TfrmDefineSortTable>([](TfrmDefineSortTable* s) { s->btnSortOk->click(); });
        // The table starts with no index, so the check after the failure shows it stays in natural
        // order.
        t.setIndexName(QString());
        const bool accepted = w.ShowSort(t, list, unique);
        QVERIFY(!accepted);
        QCOMPARE(t.IndexName(), QString());
        const QStringList lines = dlg.lastRequest().text.split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), QStringLiteral("Error. Ordenamiento no efectuado ..."));
        // The box text has exactly two lines: the fixed message, then the engine's non-empty
        // reason.
        QVERIFY2(lines.size() == 2 && !lines[1].isEmpty(), qPrintable(dlg.lastRequest().text));
    }

    // On an SQLite alias index names are unique in the database: sorting table A, then B,
    // then A again each replaces the one scratch index.
    void sortOnServerAlias()
    {
        QTemporaryDir dir;
        const QString lite = dir.filePath(QStringLiteral("lite.sqlite"));
        // Creates an empty file for the SQLite database the alias points to.
        QFile(lite).open(QIODevice::WriteOnly);
        QFile aliases(dir.filePath(QStringLiteral("aliases.ini")));
        QVERIFY(aliases.open(QIODevice::WriteOnly));
        // An INI-style alias file with one section, LITE, of type SQLITE pointing at that file.
        aliases.write(QStringLiteral("[LITE]\r\nType=SQLITE\r\nPath=%1\r\n").arg(lite).toUtf8());
        aliases.close();
        // The alias file goes to the shared session, so both the TQuery and the TTable below
        // resolve "LITE" through it.
        Session().setAliasFile(aliases.fileName());
        for (const char* sql : {"CREATE TABLE A (ID INTEGER PRIMARY KEY, NOMBRE VARCHAR(10))", "CREATE TABLE B (ID INTEGER PRIMARY KEY, NOMBRE VARCHAR(10))",
                                "INSERT INTO A VALUES (1, 'b'), (2, 'a')", "INSERT INTO B VALUES (1, 'z'), (2, 'y')"}) {
            TQuery q;
            q.setDatabaseName(QStringLiteral("LITE"));
            q.SQL().append(QString::fromLatin1(sql));
            q.ExecSQL();
        }
        ScriptedDialogService dlg;
        TfrmDefineSortTable w(&m_owner);
        // Sorting A, B, then A again. Each ShowSort must succeed, and any box text is printed if
        // one does not.
        for (const char* table : {"A", "B", "A"}) {
            TTable t;
            t.setDatabaseName(QStringLiteral("LITE"));
            t.setTableName(QString::fromLatin1(table));
            t.Open();
            QStringList list{QStringLiteral("NOMBRE")};
            bool unique = false;
            whenUp<TfrmDefineSortTable>([](TfrmDefineSortTable* s) { s->btnSortOk->click(); });
            QVERIFY2(w.ShowSort(t, list, unique), qPrintable(dlg.lastRequest().text));
            // A has 'b' at ID 1 and 'a' at ID 2, and B has 'z' at 1 and 'y' at 2, so sorting
            // either table by NOMBRE gives IDs "2,1".
            QCOMPARE(column(t, QStringLiteral("ID")), QStringLiteral("2,1"));
        }
        QCOMPARE(dlg.requests().size(), 0);
    }

    // texts fill the value column row by row (CODIGO, NOMBRE, APELLIDO, CIUDAD). The two strings
    // are the expected NOMBRE and APELLIDO columns after the fill.
    void fill_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("nombres");
        QTest::addColumn<QString>("apellidos");
        // A constant is written into every record, and its leading blank survives in the stored
        // values.
        QTest::newRow("constant as typed") << QStringList{{}, QStringLiteral(" Ana b ")} << QStringLiteral(" Ana b, Ana b, Ana b, Ana b")
                                           << QStringLiteral("Ortiz,Lopez,Smith,Perez");
        // <CLR> in any case and with blanks around it clears the field in every record.
        QTest::newRow("clear") << QStringList{{}, QStringLiteral("<CLR>"), QStringLiteral(" <clr> ")} << QStringLiteral(",,,")
                               << QStringLiteral(",,,");
        QTest::newRow("reference in any case") << QStringList{{}, QStringLiteral("<apellido>")} << QStringLiteral("Ortiz,Lopez,Smith,Perez")
                                               << QStringLiteral("Ortiz,Lopez,Smith,Perez");
        // Rows are applied in grid order within each record. APELLIDO's reference reads the "X"
        // just written to NOMBRE.
        QTest::newRow("reference to a field filled before") << QStringList{{}, QStringLiteral("X"), QStringLiteral("<Nombre>")}
                                                            << QStringLiteral("X,X,X,X") << QStringLiteral("X,X,X,X");
        // NOMBRE is filled before APELLIDO, so its reference still sees the old surnames.
        QTest::newRow("reference to a field filled after") << QStringList{{}, QStringLiteral("<APELLIDO>"), QStringLiteral("Y")}
                                                           << QStringLiteral("Ortiz,Lopez,Smith,Perez") << QStringLiteral("Y,Y,Y,Y");
        // The integer CODIGO is written into the text field as its digits.
        QTest::newRow("number to text") << QStringList{{}, QStringLiteral("<CODIGO>")} << QStringLiteral("1,2,3,4")
                                        << QStringLiteral("Ortiz,Lopez,Smith,Perez");
        // Cells holding only blanks count as empty, so no field changes.
        QTest::newRow("blanks only") << QStringList{QStringLiteral("   "), QString()} << QStringLiteral("Maria,Ma,O'Brien,Juan")
                                     << QStringLiteral("Ortiz,Lopez,Smith,Perez");
    }

    void fill()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, nombres);
        QFETCH(QString, apellidos);
        TTable t;
        open(t, freshTable());
        TfrmDefineFillData w(&m_owner);
        whenUp<TfrmDefineFillData>([&](TfrmDefineFillData* f) {
            setCells(f->sgrdFillDataValues, 1, texts);
            f->btnFillDataOk->click();
        });
        // The return value is not checked here; the two column walks verify the effect.
        w.ShowFillData(t);
        QCOMPARE(column(t, QStringLiteral("NOMBRE")), nombres);
        QCOMPARE(column(t, QStringLiteral("APELLIDO")), apellidos);
    }

    // Refused texts: nothing written, the message names the grid row; the texts are shown
    // again for this table and not for another one.
    void fillRefusedAndTextsPerTable()
    {
        TTable t, other;
        open(t, freshTable());
        open(other, freshTable(QStringLiteral("OTRA.DBF")));
        TfrmDefineFillData w(&m_owner);
        // Each case pairs the grid texts with the opening of the message expected in the thrown
        // EDBEngineError. Grid rows are numbered from 1.
        const struct { QStringList texts; QString message; } cases[] = {
            {{{}, QStringLiteral("Z"), QStringLiteral("<NOEXISTE>")}, QStringLiteral("Fila 3 (APELLIDO): el campo NOEXISTE no existe")},
            {{QStringLiteral("abc"), QStringLiteral("Z")}, QStringLiteral("Fila 1 (CODIGO): 'abc' no es un valor válido")},
            {{{}, QString(25, QLatin1Char('x'))}, QStringLiteral("Fila 2 (NOMBRE): el valor")},
            // CIUDAD holds 6 characters: records 1 and 2 take the name, O'Brien does not.
            {{{}, {}, {}, QStringLiteral("<NOMBRE>")}, QStringLiteral("Error en el registro 3: el valor 'O'Brien' no cabe")},
        };
        for (const auto& c : cases) {
            whenUp<TfrmDefineFillData>([&](TfrmDefineFillData* f) {
                setCells(f->sgrdFillDataValues, 1, c.texts);
                f->btnFillDataOk->click();
            });
            QString error;
            try {
                w.ShowFillData(t);
            } catch (const EDBEngineError& e) {
                error = e.message();
            }
            QVERIFY2(error.startsWith(c.message), qPrintable(error));
            // After every refused case both columns still hold the original values. Even in the
            // last case, records 1 and 2, which would take their names, are left unchanged.
            QCOMPARE(column(t, QStringLiteral("NOMBRE")), QStringLiteral("Maria,Ma,O'Brien,Juan"));
            QCOMPARE(column(t, QStringLiteral("CIUDAD")), QStringLiteral("Quito,Loja,Cuenca,Quito"));
        }
        QStringList seen;
        // Cancel on the same table still shows the texts of the last refused case.
        whenUp<TfrmDefineFillData>([&](TfrmDefineFillData* f) { seen = f->fillTexts(); f->btnCancel->click(); });
        QCOMPARE(w.ShowFillData(t), qint64(0));
        QCOMPARE(seen, (QStringList{{}, {}, {}, QStringLiteral("<NOMBRE>")}));
        whenUp<TfrmDefineFillData>([&](TfrmDefineFillData* f) { seen = f->fillTexts(); f->btnFillDataOk->click(); });
        // OTRA.DBF's window opens with empty texts, so OK at once writes nothing and returns 0.
        QCOMPARE(w.ShowFillData(other), qint64(0)); // a hasty Enter writes nothing
        QCOMPARE(seen, QStringList(4, QString()));
    }

    // Each window on a 30-field table: one read-only label row per field (pictures saved
    // to QB_SCREENSHOT_DIR when set).
    void windowsOnThirtyFields()
    {
        QVector<FieldDef> defs;
        // Thirty text fields CAMPO_1 to CAMPO_30, each 10 wide.
        for (int i = 1; i <= 30; ++i) defs.append({QStringLiteral("CAMPO_%1").arg(i), ftString, 10, 0, false, {}});
        TTable t;
        t.setDatabaseName(m_dir.path());
        t.setTableName(QStringLiteral("ANCHA.DBF"));
        t.CreateTable(defs);
        t.Open();
        const QString shots = qEnvironmentVariable("QB_SCREENSHOT_DIR");
        // Rejecting first closes the window, and the grid is checked afterwards because the dialog
        // object still exists. The label column (0) must be read-only and the value column (1)
        // editable.
        auto check = [&](QDialog* d, QTableWidget* grid, const QString& file) {
            // A picture is saved only when QB_SCREENSHOT_DIR is set.
            if (!shots.isEmpty()) d->grab().save(QDir(shots).filePath(file));
            d->reject();
            if (grid) {
                QCOMPARE(grid->rowCount(), 30);
                QCOMPARE(grid->item(29, 0)->text(), QStringLiteral("CAMPO_30"));
                QVERIFY(!(grid->item(0, 0)->flags() & Qt::ItemIsEditable));
                QVERIFY(grid->item(0, 1)->flags() & Qt::ItemIsEditable);
            }
        };
        TfrmDefineSearch s(&m_owner);
        TfrmDefineFilter f(&m_owner);
        TfrmDefineSortTable o(&m_owner);
        TfrmDefineFillData l(&m_owner);
        QStringList list;
        bool flag = false;
        QString text;
        TFilterOptions opts;
        whenUp<TfrmDefineSearch>([&](TfrmDefineSearch* w) { check(w, w->sgrdSearchValues, QStringLiteral("search.png")); });
        s.ShowSearch(t, list, flag);
        whenUp<TfrmDefineFilter>([&](TfrmDefineFilter* w) { check(w, w->sgrdFilterValues, QStringLiteral("filter.png")); });
        f.ShowFilter(t, list, text, opts);
        whenUp<TfrmDefineSortTable>([&](TfrmDefineSortTable* w) {
            // The sort window has no grid, so its table list is counted while the window is still
            // up.
            const int count = w->lboxTableFields->count();
            check(w, nullptr, QStringLiteral("sort.png"));
            QCOMPARE(count, 30);
        });
        o.ShowSort(t, list, flag);
        whenUp<TfrmDefineFillData>([&](TfrmDefineFillData* w) { check(w, w->sgrdFillDataValues, QStringLiteral("fill.png")); });
        l.ShowFillData(t);
    }
};

// QTEST_MAIN supplies the QApplication that the windows and activeModalWidget need.
QTEST_MAIN(TestDataWindows)
#include "tst_data_windows.moc"
