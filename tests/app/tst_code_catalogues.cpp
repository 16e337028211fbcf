// The main window's "VUV" commands on small dBASE catalogues open in the grid: "CIE 10"
// fills the two memos below the grid with the node and item lines; "Actividades" writes each
// record's parent id into "raiz" (branches, repeated ancestors, skipped levels, duplicate ids,
// the table's USER_SORT order), all or nothing, and refuses bad levels and fields untouched.
#include "AppFixture.h"
#include "app/SharedIni.h"
#include "app/TfrmMain.h"
#include "db/TTable.h"
#include "ui/ScriptedDialogService.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace qb;
using Kind = ScriptedDialogService::Kind;

namespace {

// Records written "a,b,c;d,e,f": one record a ';'-separated piece, fields by ','.
QVector<QStringList> records(const QString& text)
{
    QVector<QStringList> out;
    // Empty pieces between ';' are skipped, but empty fields are not, so "a,,c" keeps an empty
    // middle field.
    for (const QString& r : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) out << r.split(QLatin1Char(','));
    return out;
}

// CIE.DBF: N1, N2, N3, consecutiv.
void makeCie(const QString& dir, const QString& rows)
{
    TTable t;
    t.setDatabaseName(dir);
    t.setTableName(QStringLiteral("CIE.DBF"));
    QVector<FieldDef> defs;
    // All four fields are text, CONSECUTIV included.
    for (const char* name : {"N1", "N2", "N3", "CONSECUTIV"}) defs.push_back({QLatin1String(name), ftString, 10, 0, false, {}});
    t.CreateTable(defs);
    t.Open();
    for (const QStringList& r : records(rows)) {
        RecordValues v;
        // value(i) gives an empty text for fields a record leaves out.
        for (int i = 0; i < 4; ++i) v << r.value(i);
        t.Driver()->appendRecord(v);
    }
    t.Close();
}

// ACT.DBF: id, N1..N6, raiz (every raiz -9 at first). Records "id:text N1:text N2 ...",
// e.g. "11::a1" is id 11 with N2 "a1".
void makeActivities(const QString& dir, const QString& rows, int raizWidth = 4, bool withRaiz = true,
                    TFieldType idType = ftInteger)
{
    TTable t;
    t.setDatabaseName(dir);
    t.setTableName(QStringLiteral("ACT.DBF"));
    // ID is an integer unless the caller passes ftString, as the "text id" refusal does.
    QVector<FieldDef> defs{{QStringLiteral("ID"), idType, 6, 0, false, {}}};
    for (int k = 1; k <= 6; ++k) defs.push_back({QStringLiteral("N%1").arg(k), ftString, 10, 0, false, {}});
    // withRaiz false builds the "no raiz" table; a raizWidth of 2 builds the one whose raiz cannot
    // take a three-digit parent.
    if (withRaiz) defs.push_back({QStringLiteral("RAIZ"), ftInteger, raizWidth, 0, false, {}});
    t.CreateTable(defs);
    t.Open();
    for (const QString& r : rows.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = r.split(QLatin1Char(':'));
        RecordValues v;
        v << (idType == ftInteger ? QVariant(parts[0].toInt()) : QVariant(parts[0]));
        // parts.value(k) gives an empty text for levels not written: "11::a1" has N1 empty and N2
        // "a1".
        for (int k = 1; k <= 6; ++k) v << parts.value(k);
        // -9 marks a raiz as never assigned, so a record the command leaves alone still shows -9.
        if (withRaiz) v << -9;
        t.Driver()->appendRecord(v);
    }
    t.Close();
}

QByteArray fileHash(const QString& path)
{
    QFile f(path);
    // SHA-1 of the whole file; a file that cannot be opened gives an empty hash.
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1) : QByteArray();
}

} // namespace

class TestCodeCatalogues : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void cie10_data();
    void cie10();
    void cie10MemosBelowTheGrid();
    void actividades_data();
    void actividades();
    void actividadesRefusals_data();
    void actividadesRefusals();
    void actividadesFollowsUserSort();

private:
    QString raizColumn();
    // Held by pointer so that init and cleanup give each test function fresh folders, dialogs and
    // window.
    std::unique_ptr<QTemporaryDir> m_home, m_data;
    std::unique_ptr<ScriptedDialogService> m_dialogs;
    std::unique_ptr<TfrmMain> m_main;
};

void TestCodeCatalogues::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_data = std::make_unique<QTemporaryDir>();
    // The home is set before the shared settings and the window are made, so both use the
    // temporary folder.
    qputenv("QUILLBROOK_HOME", m_home->path().toLocal8Bit());
    CreateSharedIni(m_home->filePath(QStringLiteral("quillbrook.INI")));
    // The scripted service holds the answers queued by a test and records each request the window
    // makes.
    m_dialogs = std::make_unique<ScriptedDialogService>();
    m_main = std::make_unique<TfrmMain>();
    m_main->resize(900, 700);
    // The window is shown so that visibility and geometry checks see laid-out widgets.
    m_main->show();
}

void TestCodeCatalogues::cleanup()
{
    // The window goes first, so anything asked while it is destroyed is recorded before the
    // problems are checked.
    m_main.reset();
    if (m_dialogs) QVERIFY2(m_dialogs->problems().isEmpty(), qPrintable(m_dialogs->problems().join('\n')));
    m_dialogs.reset();
    // The shared settings are freed after the window that used them.
    FreeSharedIni();
}

// "raiz" of every record in the file's own order, read with a table of its own.
QString TestCodeCatalogues::raizColumn()
{
    TTable t;
    t.setDatabaseName(m_data->path());
    t.setTableName(QStringLiteral("ACT.DBF"));
    t.Open();
    QStringList values;
    // No index is set on this table, so the loop follows the file's record order whatever the
    // grid's sort.
    for (t.First(); !t.Eof(); t.Next()) values << t.FieldByName(QStringLiteral("RAIZ"))->AsString();
    return values.join(QLatin1Char(','));
}

void TestCodeCatalogues::cie10_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("nodes");
    QTest::addColumn<QString>("items");
    // A node line reads "id|parent|text" with 0 for a top node; an item line pairs the node of the
    // record's deepest text with CONSECUTIV. Here x1 and x2 hang from X (node 2), and B opens a
    // new top node, 7.
    QTest::newRow("two branches") << "A,X,x1,A01;A,X,x2,A02;A,Y,y1,A10;B,Z,z1,B01"
                                  << "1|0|A;2|1|X;3|2|x1;4|2|x2;5|1|Y;6|5|y1;7|0|B;8|7|Z;9|8|z1"
                                  << "3|A01;4|A02;6|A10;9|B01";
    // With N1 empty the level-2 node X gets parent -1.
    QTest::newRow("first N1 empty") << ",X,x1,c1;,X,x2,c2" << "1|-1|X;2|1|x1;3|1|x2" << "2|c1;3|c2";
    // Same lower texts under a new upper text are new nodes of the new branch.
    QTest::newRow("new branch, same texts below") << "A,X,x1,c1;B,X,x2,c2;B,X,x2,c3" << "1|0|A;2|1|X;3|2|x1;4|0|B;5|4|X;6|5|x2"
                                                  << "3|c1;6|c2;6|c3";
    // Blanks around " A " are trimmed so it joins A, but "x" and "X" become different nodes under
    // A.
    QTest::newRow("blanks trimmed, case counts") << " A ,x, 1 , c1 ;A,X,1,c2" << "1|0|A;2|1|x;3|2|1;4|1|X;5|4|1" << "3|c1;5|c2";
}

void TestCodeCatalogues::cie10()
{
    QFETCH(QString, rows);
    QFETCH(QString, nodes);
    QFETCH(QString, items);
    makeCie(m_data->path(), rows);
    QVERIFY(m_main->OpenTable(m_data->filePath(QStringLiteral("CIE.DBF")), QString()));
    m_main->CIE101Click();
    // Every line, the last included, ends with a line break.
    QCOMPARE(m_main->memHrc->toPlainText(), nodes.replace(QLatin1Char(';'), QLatin1Char('\n')) + QLatin1Char('\n'));
    QCOMPARE(m_main->memHrcItems->toPlainText(), items.replace(QLatin1Char(';'), QLatin1Char('\n')) + QLatin1Char('\n'));
}

// Hidden until the command runs, then read-only and selectable, side by side under the grid;
// a table without the fields gets a message and leaves them as they were.
void TestCodeCatalogues::cie10MemosBelowTheGrid()
{
    makeCie(m_data->path(), QStringLiteral("A,X,x1,A01;A,Y,y1,A10"));
    test::makeTable(m_data->path(), QStringLiteral("OTRA.DBF"), 2);
    QVERIFY(m_main->OpenTable(m_data->filePath(QStringLiteral("OTRA.DBF")), QString()));
    QVERIFY(m_main->memHrc->isHidden() || !m_main->memHrc->isVisibleTo(m_main.get()));
    // The OK answers the message about the table without N1.
    m_dialogs->answerButton(QMessageBox::Ok);
    m_main->CIE101Click();
    QCOMPARE(m_dialogs->lastRequest().text, QStringLiteral("La tabla no tiene el campo \"N1\"."));
    // The refusal leaves the memos hidden.
    QVERIFY(!m_main->memHrc->isVisibleTo(m_main.get()));

    QVERIFY(m_main->OpenTable(m_data->filePath(QStringLiteral("CIE.DBF")), QString()));
    m_main->CIE101Click();
    for (QPlainTextEdit* memo : {m_main->memHrc, m_main->memHrcItems}) {
        QTRY_VERIFY(memo->isVisible());
        QVERIFY(memo->isReadOnly());
        QVERIFY(memo->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(memo->textInteractionFlags() & Qt::TextSelectableByKeyboard);
        // Each memo must have a usable height, not just be visible.
        QVERIFY(memo->height() > 20);
    }
    const QRect grid(m_main->dGrdTable->mapTo(m_main.get(), QPoint()), m_main->dGrdTable->size());
    const QRect left(m_main->memHrc->mapTo(m_main.get(), QPoint()), m_main->memHrc->size());
    const QRect right(m_main->memHrcItems->mapTo(m_main.get(), QPoint()), m_main->memHrcItems->size());
    // The memos start at or below the grid's bottom edge, on one row, the items memo to the right
    // of the node memo.
    QVERIFY(left.top() >= grid.bottom());
    QCOMPARE(right.top(), left.top());
    QVERIFY(right.left() > left.right());
    const QString shots = qEnvironmentVariable("QB_SCREENSHOT_DIR");
    // A screenshot is saved only when QB_SCREENSHOT_DIR is set.
    if (!shots.isEmpty()) QVERIFY(m_main->grab().save(QDir(shots).filePath(QStringLiteral("cie10-memos.png"))));
}

void TestCodeCatalogues::actividades_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("levels");
    QTest::addColumn<QString>("raiz");
    QTest::addColumn<QStringList>("notes");
    // Rows read "id:N1:N2...", levels is the answer to the level question, and raiz lists the
    // expected values in file order; top records get 0, a1 and a2 get 10, b1 gets 20.
    QTest::newRow("two branches") << "10:A;11::a1;12::a2;20:B;21::b1" << "2" << "0,10,10,0,20" << QStringList();
    // Records repeating their ancestors' texts: the deepest level decides, never their own id.
    QTest::newRow("repeated ancestors") << "10:A;11:A:a1;12:A:a2;20:B;21:B:b1" << "2" << "0,10,10,0,20" << QStringList();
    // The x in N3 lies beyond the two levels chosen, so record 12 counts at level 2 under 10.
    QTest::newRow("levels beyond the number chosen") << "10:A;11:A:a1;12:A:a1:x" << "2" << "0,10,10" << QStringList();
    // An answer of 9 is held to the six level fields: G, also at N6, is a sibling of F and gets 5.
    QTest::newRow("9 levels as 6") << "1:A;2::B;3:::C;4::::D;5:::::E;6::::::F;7::::::G" << "9" << "0,1,2,3,4,5,5"
                                   << QStringList();
    // Record 11 has no level text and keeps -9; record 12 still finds 10 above it.
    QTest::newRow("no level filled keeps raiz") << "10:A;11;12::a1" << "2" << "0,-9,10" << QStringList();
    // A new upper record opens its branch: the level below starts empty again.
    QTest::newRow("branch without the level above") << "10:A;11::a1;12:::x;20:B;21:::y" << "3" << "0,10,11,0,0"
                                                    << QStringList{"Registro 5 (id 21): sin registro de nivel 2"};
    // Record 11 stands at level 2 with nothing at level 1 before it, so it gets 0 and a note; 10
    // then gets 0 as a top record.
    QTest::newRow("first record not at level 1") << "11::a1;10:A" << "2" << "0,0"
                                                 << QStringList{"Registro 1 (id 11): sin registro de nivel 1"};
    // The second id 10 keeps -9 with a note, and 11 takes the first 10 as its parent.
    QTest::newRow("duplicate ids") << "10:A;10::a1;11::a2" << "2" << "0,-9,10"
                                   << QStringList{"Registro 2 (id 10): id repetido"};
}

void TestCodeCatalogues::actividades()
{
    QFETCH(QString, rows);
    QFETCH(QString, levels);
    QFETCH(QString, raiz);
    QFETCH(QStringList, notes);
    makeActivities(m_data->path(), rows);
    QVERIFY(m_main->OpenTable(m_data->filePath(QStringLiteral("ACT.DBF")), QString()));
    // Answers are queued before the click: the level count for the input box, then OK for the
    // summary message.
    m_dialogs->answerInput(levels);
    m_dialogs->answerButton(QMessageBox::Ok);
    m_main->Actividades1Click();
    // The first request is the level question, offering 4.
    const ScriptedDialogService::Request asked = m_dialogs->requests().first();
    QCOMPARE(asked.title, QStringLiteral("Asignar raiz"));
    QCOMPARE(asked.text, QStringLiteral("Numero de niveles"));
    QCOMPARE(asked.value, QStringLiteral("4"));
    QCOMPARE(raizColumn(), raiz);
    const QString summary = m_dialogs->lastRequest().text;
    QVERIFY2(summary.startsWith(QStringLiteral("Registros con raiz asignada: ")), qPrintable(summary));
    for (const QString& note : notes) QVERIFY2(summary.contains(note), qPrintable(summary));
    // Without expected notes the summary must not ask for a review.
    if (notes.isEmpty()) QVERIFY2(!summary.contains(QStringLiteral("revisar")), qPrintable(summary));
    // The grid shows what was written.
    QCOMPARE(m_main->TblTable->FieldByName(QStringLiteral("RAIZ"))->AsString(), raiz.section(QLatin1Char(','), 0, 0));
}

void TestCodeCatalogues::actividadesRefusals_data()
{
    QTest::addColumn<QString>("answer");   // "" cancels
    QTest::addColumn<QString>("table");    // how ACT.DBF is made
    QTest::addColumn<QString>("message");  // "" when no message
    QTest::newRow("cancel") << "" << "normal" << "";
    QTest::newRow("abc") << "abc" << "normal" << "Nivel invalido";
    QTest::newRow("zero") << "0" << "normal" << "Nivel invalido";
    QTest::newRow("no raiz") << "4" << "no raiz" << "La tabla no tiene el campo \"raiz\".";
    QTest::newRow("text id") << "4" << "text id" << "El campo \"id\" no es numérico.";
    // raiz holds two digits: record 5's parent 100 cannot be written, after records 1-4 were.
    QTest::newRow("write fails half-way") << "2" << "narrow raiz" << "Error en el registro 5";
}

// Nothing written: the file is byte for byte as it was.
void TestCodeCatalogues::actividadesRefusals()
{
    QFETCH(QString, answer);
    QFETCH(QString, table);
    QFETCH(QString, message);
    const QString rows = QStringLiteral("10:A;11::a1;12::a2;100:B;101::b1;13:C");
    // The same rows serve every kind; only the narrow raiz fails while writing, at record 5 whose
    // parent is 100.
    if (table == QLatin1String("narrow raiz")) makeActivities(m_data->path(), rows, 2);
    else if (table == QLatin1String("no raiz")) makeActivities(m_data->path(), rows, 4, false);
    else if (table == QLatin1String("text id")) makeActivities(m_data->path(), rows, 4, true, ftString);
    else makeActivities(m_data->path(), rows);
    const QString file = m_data->filePath(QStringLiteral("ACT.DBF"));
    const QByteArray before = fileHash(file);
    QVERIFY(m_main->OpenTable(file, QString()));
    // Cancelling the input queues no OK, since no message should follow.
    if (answer.isEmpty()) {
        m_dialogs->cancelInput();
    } else {
        m_dialogs->answerInput(answer);
        m_dialogs->answerButton(QMessageBox::Ok);
    }
    m_main->Actividades1Click();
    // Every queued answer was used, so the command asked exactly the dialogs the row expects.
    QCOMPARE(m_dialogs->pendingAnswers(), 0);
    if (message.isEmpty()) QCOMPARE(m_dialogs->countOf(Kind::Message), 0);
    else QVERIFY2(m_dialogs->lastRequest().text.startsWith(message), qPrintable(m_dialogs->lastRequest().text));
    // A refusal leaves the table open in the grid.
    QVERIFY(m_main->TblTable->Active());
    // The table is closed before hashing, so the file on disk is compared with the copy hashed
    // before the command.
    m_main->CloseTable();
    // Even after the half-way failure, the values already written to records 1-4 are not in the
    // file.
    QCOMPARE(fileHash(file), before);
}

// Records stored out of order are walked in the table's USER_SORT order on its level fields.
void TestCodeCatalogues::actividadesFollowsUserSort()
{
    makeActivities(m_data->path(), QStringLiteral("21:B:b1;10:A;20:B;11:A:a1;12:A:a2"));
    {
        TTable t;
        t.setDatabaseName(m_data->path());
        t.setTableName(QStringLiteral("ACT.DBF"));
        t.Open();
        // The index orders the records by N1 and then N2, giving 10, 11, 12, 20, 21.
        t.AddIndex(QStringLiteral("USER_SORT"), {QStringLiteral("N1"), QStringLiteral("N2")});
        t.Close();
    }
    QVERIFY(m_main->OpenTable(m_data->filePath(QStringLiteral("ACT.DBF")), QString()));
    // Checking the box puts the grid on the USER_SORT index.
    m_main->chkSetUserSort->setChecked(true);
    QCOMPARE(m_main->TblTable->IndexName(), QStringLiteral("USER_SORT"));
    m_dialogs->answerInput(QStringLiteral("2"));
    m_dialogs->answerButton(QMessageBox::Ok);
    m_main->Actividades1Click();
    QCOMPARE(raizColumn(), QStringLiteral("20,0,0,10,10")); // file order 21, 10, 20, 11, 12
    // The command leaves the grid on the index it found.
    QCOMPARE(m_main->TblTable->IndexName(), QStringLiteral("USER_SORT"));
}

QTEST_MAIN(TestCodeCatalogues)
#include "tst_code_catalogues.moc"
