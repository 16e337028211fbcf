// The query window's walks over a big result (300,000 records of a dBASE table made once per
// run): duplicate search and quick search tick the window's run while they walk, so Esc
// delivered in the middle stops them with grid and cursor as they were and no message; left
// alone they walk to the end, ticking all the way.
#include "db/TField.h"
#include "db/TQuery.h"
#include "db/TTable.h"
#include "db/TableDriver.h"
#include "query/TDBGridEasy.h"
#include "query/TableAdm.h"
#include "ui/ScriptedDialogService.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace qb;

namespace {

constexpr int kRows = 300000;

QString codeOf(int i) { return QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0')); }

// Counts the turns of the event loop while the window's run is alive (a zero timer fires
// once a turn) and presses Esc in the window at turn `escAt` (0: never).
class RunWatcher : public QObject {
public:
    RunWatcher(TfrmTableAdm* w, int escAt) : m_w(w), m_escAt(escAt)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { turn(); });
        m_timer.start(0);
    }
    int turns = 0;          // turns seen while the run was alive
    bool escSent = false;

private:
    void turn()
    {
        if (!m_w->Running()) return;
        ++turns;
        if (m_escAt > 0 && turns == m_escAt && !escSent) {
            escSent = true;
            QTest::keyClick(m_w->dbgrdResult, Qt::Key_Escape);
        }
    }
    TfrmTableAdm* m_w;
    int m_escAt;
    QTimer m_timer;
};

} // namespace

class TestQueryWalkCancel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void walks_data();
    void walks();

private:
    QTemporaryDir m_dir;
};

void TestQueryWalkCancel::initTestCase()
{
    QElapsedTimer clock;
    clock.start();
    TTable t;
    t.setDatabaseName(m_dir.path());
    t.setTableName(QStringLiteral("GRANDE.DBF"));
    t.CreateTable({{QStringLiteral("CODIGO"), ftString, 8, 0, false, {}}, {QStringLiteral("NOMBRE"), ftString, 12, 0, false, {}}});
    t.Open();
    for (int i = 1; i <= kRows; ++i) t.Driver()->appendRecord(RecordValues{codeOf(i), QStringLiteral("Cliente")});
    t.Close();
    qInfo("fixture: %d records in %lld ms", kRows, qint64(clock.elapsed()));
}

void TestQueryWalkCancel::walks_data()
{
    QTest::addColumn<QString>("walk");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("duplicate, Esc mid-walk") << "duplicate" << true;
    QTest::newRow("quick search, Esc mid-walk") << "quick" << true;
    QTest::newRow("duplicate to the end") << "duplicate" << false;
    QTest::newRow("quick search to the last") << "quick" << false;
}

void TestQueryWalkCancel::walks()
{
    QFETCH(QString, walk);
    QFETCH(bool, cancel);
    ScriptedDialogService seam;
    TfrmTableAdm w(nullptr, nullptr);
    QVERIFY(w.ShowQueryWindow(QStringLiteral("Consulta"), QStringLiteral("GRANDE.DBF"), m_dir.path(), QString(), nullptr,
                              QStringLiteral("SELECT CODIGO, NOMBRE FROM GRANDE.DBF"), TfrmTableAdm::kDefaultFlags));
    QCOMPARE(w.QryData->RecordCount(), kRows);
    // Every row fetched before the walk: only the walk's own ticks can let Esc through.
    QVERIFY(w.QryData->rowValue(kRows - 1, 0).isValid());
    // The cursor on the third record, the grid's cell on it.
    w.QryData->setRecNo(3);
    w.dbgrdResult->setCurrentIndex(w.dbgrdResult->model()->index(2, 0));
    w.pmnuDataProcsPopup();
    QCOMPARE(w.SelectedField(), QStringLiteral("CODIGO"));
    const QModelIndex cell = w.dbgrdResult->currentIndex();
    const int messages = seam.countOf(ScriptedDialogService::Kind::Message);

    // Esc at the fifth turn: some 20,000 records in, long before the end.
    RunWatcher watcher(&w, cancel ? 5 : 0);
    if (walk == QLatin1String("quick")) {
        seam.answerInput(codeOf(kRows));
        w.mnuQuickSearchClick();
    } else {
        if (!cancel) seam.answerButton(QMessageBox::Ok);
        w.mnuFieldFindDuplicateClick();
    }
    QVERIFY(!w.Running());
    if (cancel) {
        QVERIFY2(watcher.escSent, "the walk never let the event loop turn");
        QCOMPARE(w.QryData->RecNo(), 3);
        QCOMPARE(w.dbgrdResult->currentIndex(), cell);
        QCOMPARE(seam.countOf(ScriptedDialogService::Kind::Message), messages);
        QCOMPARE(w.GridCaption(), w.lblGridCaption->text());   // the run's caption is gone
        QVERIFY(w.btnCancelSQL && !w.btnCancelSQL->isEnabled());
    } else {
        // Ticking all the way: at least one turn for every 8,192 records walked.
        QVERIFY2(watcher.turns >= kRows / 8192, qPrintable(QString::number(watcher.turns)));
        if (walk == QLatin1String("quick")) {
            QCOMPARE(w.QryData->RecNo(), kRows);
            QCOMPARE(w.QryData->FieldByName(QStringLiteral("CODIGO"))->AsString(), codeOf(kRows));
        } else {
            QCOMPARE(seam.lastRequest().text, QStringLiteral("No se encontro valores duplicados para [CODIGO]"));
            QCOMPARE(w.QryData->RecNo(), 3);
        }
    }
    QVERIFY(seam.problems().isEmpty());
}

QTEST_MAIN(TestQueryWalkCancel)
#include "tst_query_walk_cancel.moc"
