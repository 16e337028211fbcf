// The rows of an open result against a fresh read of the same statement: every field type
// over values of every SQLite kind (nulls, numbers out of the field's range, dates that are
// no dates, empty texts and blobs), read as the rows arrive, again after they went to the
// temporary file (also a chunk that left the cache part-filled), and edited rows.
#include "db/sql/ResultRows.h"
#include "db/sql/SqlTypes.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace qb;
using namespace qb::sql;

namespace {

// The value column's kinds, one per row in turn.
const char* const kValues[] = {
    "NULL", "0", "-7", "2147483648", "-2147483649", "1.5", "-0.25", "1e300", "''", "'Año ñandú'", "'  12 '",
    "'2024-02-29'", "'2023-02-29'", "'12/31/1999'", "'2024-02-29 13:45:07'", "'2024-02-29T08:09'", "'23:59:58'",
    "'25:00:00'", "'2024-0'", "x''", "x'00ff41'", "CAST('2001-01-01' AS BLOB)", "CAST('10:11:12' AS BLOB)",
    "'T'", "'12345678901234567890'", "9223372036854775807",
};
constexpr int kKinds = int(sizeof(kValues) / sizeof(kValues[0]));

// Every field type a result column can have.
const TFieldType kTypes[] = {
    ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, ftTime, ftDateTime,
    ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary,
    ftFixedChar, ftWideString, ftLargeint, ftOraBlob, ftOraClob, ftGuid, ftTimeStamp, ftFMTBcd,
};
constexpr int kTypeCount = int(sizeof(kTypes) / sizeof(kTypes[0]));

// Rows enough for the memory part, the cache and many chunks written out.
constexpr int kRows = (ResultRows::kMemoryChunks + 3 * ResultRows::kCachedChunks) * ResultRows::kChunkRows + 77;

bool same(const QVariant& a, const QVariant& b)
{
    if (a.isValid() != b.isValid() || a.metaType() != b.metaType() || !(a == b)) return false;
    if (a.typeId() == QMetaType::QString) return a.toString().isNull() == b.toString().isNull();
    if (a.typeId() == QMetaType::QByteArray) return a.toByteArray().isNull() == b.toByteArray().isNull();
    return true;
}

QString shown(const QVariant& v) { return QStringLiteral("%1 %2").arg(QString::fromLatin1(v.typeName()), v.toString()); }

class Fixture {
public:
    Fixture()
    {
        sqlite3_open(":memory:", &db);
        exec("CREATE TABLE t(k INTEGER, v); BEGIN");
        for (int r = 0; r < kRows; ++r)
            exec(QStringLiteral("INSERT INTO t VALUES(%1, %2)").arg(r).arg(QLatin1String(kValues[r % kKinds])));
        exec("COMMIT");
        QStringList cols{QStringLiteral("rowid")};
        for (int f = 0; f < kTypeCount; ++f) {
            cols << QStringLiteral("v");
            defs << FieldDef{QStringLiteral("F%1").arg(f), kTypes[f], 10, 2, false, {}};
        }
        // Computed columns typed by what arrives: numbers widening, then a mix meeting in text.
        cols << QStringLiteral("CASE WHEN k < 5000 THEN k WHEN k < 9000 THEN k * 4294967296 ELSE k / 8.0 END")
             << QStringLiteral("CASE WHEN k < 3000 THEN k ELSE v END");
        for (const char* name : {"W1", "W2"}) defs << FieldDef{QString::fromLatin1(name), ftInteger, 0, 0, false, {}};
        byValue = QVector<bool>(defs.size(), false);
        byValue[defs.size() - 1] = byValue[defs.size() - 2] = true;
        sql = QStringLiteral("SELECT %1 FROM t ORDER BY k").arg(cols.join(QLatin1String(", ")));
    }
    ~Fixture() { sqlite3_close(db); }
    void exec(const QString& s) { QVERIFY2(sqlite3_exec(db, s.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK, sqlite3_errmsg(db)); }
    void exec(const char* s) { exec(QString::fromLatin1(s)); }
    sqlite3_stmt* prepare() const
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
        return st;
    }

    sqlite3* db = nullptr;
    QVector<FieldDef> defs;
    QVector<bool> byValue;
    QString sql;
};

} // namespace

class TestResultRows : public QObject {
    Q_OBJECT
private slots:
    void valuesAsFreshRead();
    void editedRowsKept();
};

void TestResultRows::valuesAsFreshRead()
{
    Fixture fx;
    ResultRows rows(fx.db, fx.prepare(), 1, fx.defs, QString(), fx.byValue);
    sqlite3_stmt* fresh = fx.prepare();
    const int n = int(fx.defs.size());
    std::vector<QVariant> expected(size_t(kRows) * size_t(n));
    std::vector<qint64> rowids(static_cast<size_t>(kRows));
    // The fresh read steps beside the result; each value is taken as resultValue gives it
    // with the field typed as far as the rows seen so far.
    auto arrive = [&](qint64 r) {
        QCOMPARE(sqlite3_step(fresh), SQLITE_ROW);
        QVERIFY(rows.exists(r));
        const QVector<FieldDef> typed = rows.defs();
        rowids[size_t(r)] = sqlite3_column_int64(fresh, 0);
        for (int f = 0; f < n; ++f)
            expected[size_t(r) * size_t(n) + size_t(f)] = resultValue(sqlite3_column_value(fresh, 1 + f), typed[f]);
    };
    auto check = [&](qint64 r) {
        QCOMPARE(rows.rowid(r), rowids[size_t(r)]);
        for (int f = 0; f < n; ++f) {
            const QVariant& want = expected[size_t(r) * size_t(n) + size_t(f)];
            const QVariant got = rows.value(r, f);
            QVERIFY2(same(got, want), qPrintable(QStringLiteral("row %1 field %2 (%3, value %4): %5, expected %6")
                                                   .arg(r).arg(f).arg(fieldTypeName(fx.defs[f].type))
                                                   .arg(QLatin1String(kValues[r % kKinds]), shown(got), shown(want))));
        }
    };
    // Forward to the middle of a chunk past the cache, each row read as it arrives.
    const qint64 half = (ResultRows::kMemoryChunks + ResultRows::kCachedChunks + 2) * ResultRows::kChunkRows + 100;
    // (The checks run in lambdas: a failed one stops the walk here.)
    for (qint64 r = 0; r < half && !QTest::currentTestFailed(); ++r) {
        arrive(r);
        check(r);
    }
    // Back over every chunk so far: the part-filled one leaves the cache, then grows again.
    for (qint64 r = half - 1; r >= 0 && !QTest::currentTestFailed(); r -= 97) check(r);
    for (qint64 r = half; r < kRows && !QTest::currentTestFailed(); ++r) arrive(r);
    if (QTest::currentTestFailed()) return;
    QVERIFY(!rows.exists(kRows));
    QCOMPARE(sqlite3_step(fresh), SQLITE_DONE);
    sqlite3_finalize(fresh);
    // The widening columns really widened: integers, large integers, numbers, then text.
    QCOMPARE(rows.defs()[n - 2].type, ftFloat);
    QCOMPARE(rows.defs()[n - 1].type, ftString);
    for (qint64 r = kRows - 1; r >= 0 && !QTest::currentTestFailed(); --r) check(r);
    QRandomGenerator random(13);
    for (int i = 0; i < 3000 && !QTest::currentTestFailed(); ++i) check(random.bounded(kRows));
    for (qint64 r = 0; r < kRows && !QTest::currentTestFailed(); ++r) check(r);
}

void TestResultRows::editedRowsKept()
{
    Fixture fx;
    ResultRows rows(fx.db, fx.prepare(), 1, fx.defs, QString(), fx.byValue);
    const qint64 inMemory = 7, written = ResultRows::kMemoryChunks * ResultRows::kChunkRows + 3;
    QVERIFY(rows.exists(written));
    const qint64 rowid = rows.rowid(written);
    const QVariant untouched = rows.value(written, 3);
    const QVariant neighbour = rows.value(written + 1, 0);
    rows.setRow(inMemory, {QStringLiteral("uno")});
    rows.setRow(written, {QStringLiteral("dos"), 2});
    // Past the cache and back: the written row's chunk comes from the file.
    QVERIFY(rows.exists(kRows - 1));
    QCOMPARE(rows.value(inMemory, 0), QVariant(QStringLiteral("uno")));
    QCOMPARE(rows.value(written, 0), QVariant(QStringLiteral("dos")));
    QCOMPARE(rows.value(written, 1), QVariant(2));
    QVERIFY(same(rows.value(written, 3), untouched));
    QCOMPARE(rows.rowid(written), rowid);
    QVERIFY(same(rows.value(written + 1, 0), neighbour));
}

QTEST_GUILESS_MAIN(TestResultRows)
#include "tst_result_rows.moc"
