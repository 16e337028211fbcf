// Spanish alphabetical order: the sort keys of secondary orders and the SQL collation agree
// (case and accents folded, ñ a letter after n, only identical texts equal in SQL), on
// dBASE, Paradox and text tables alike, and LIKE matches letters regardless of case and accents.
#include "SqlTestSupport.h"
#include "db/SpanishCollation.h"
#include "db/TTable.h"
#include "db/ValueText.h"
#include "db/sql/SqlSession.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

std::string keyOf(const QString& s)
{
    std::string k;
    appendSpanishKey(k, s);
    return k;
}

int sign(int v) { return (v > 0) - (v < 0); }

// SQLite's plan of a statement over one table file of `dir`, named in SQL as the file.
QString planOf(const QString& dir, const QString& table, const QString& sql)
{
    sql::SqlSession session(dir, 0);
    session.attachTables({{table, table}});
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(session.db(), (QStringLiteral("EXPLAIN QUERY PLAN ") + sql).toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        return QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(session.db()));
    QStringList steps;
    while (sqlite3_step(st) == SQLITE_ROW) steps << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
    return steps.join(QLatin1String("; "));
}

// The rows of the order tests, in the order expected (NULL first; "Avila", "avila" and
// "Ávila" are equal at the first level and inserted in byte order, which is how SQL breaks
// the tie and how the index keeps records of equal keys).
const QStringList kOrdered = {
    QString(), QStringLiteral("Alcalá"), QStringLiteral("Avila"), QStringLiteral("avila"), QStringLiteral("Ávila"),
    QStringLiteral("Cabo"), QStringLiteral("Cáceres"), QStringLiteral("Çapa"), QStringLiteral("nandu"),
    QStringLiteral("Núñez"), QStringLiteral("Ñandú"), QStringLiteral("Oviedo"), QStringLiteral("Pinguino"),
    QStringLiteral("Pingüino"), QStringLiteral("Pinzón"), QStringLiteral("Zamora"),
};

} // namespace

class TestSpanishCollation : public QObject {
    Q_OBJECT
private slots:
    void firstLevel_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order"); // sign of a against b at the first level
        QTest::newRow("accent folds") << QStringLiteral("Ávila") << QStringLiteral("avila") << 0;
        QTest::newRow("A's before C") << QStringLiteral("Ávila") << QStringLiteral("Cáceres") << -1;
        QTest::newRow("accent inside") << QStringLiteral("Alcalá") << QStringLiteral("Ávila") << -1;
        QTest::newRow("n before ñ") << QStringLiteral("nunez") << QStringLiteral("Núñez") << -1;
        QTest::newRow("ñ after every n") << QStringLiteral("Nz") << QStringLiteral("ña") << -1;
        QTest::newRow("ñ before o") << QStringLiteral("Ñandú") << QStringLiteral("oa") << -1;
        QTest::newRow("ñ either case") << QStringLiteral("ÑANDÚ") << QStringLiteral("ñandu") << 0;
        QTest::newRow("cedilla is c") << QStringLiteral("Çapa") << QStringLiteral("capa") << 0;
        QTest::newRow("diaeresis is u") << QStringLiteral("pingüino") << QStringLiteral("PINGUINO") << 0;
        QTest::newRow("prefix first") << QStringLiteral("Ávil") << QStringLiteral("avila") << -1;
        QTest::newRow("empty first") << QString() << QStringLiteral("a") << -1;
        QTest::newRow("digits before letters") << QStringLiteral("9") << QStringLiteral("a") << -1;
        QTest::newRow("outside Latin") << QStringLiteral("Ωmega") << QStringLiteral("ωmega") << 0;
        QTest::newRow("beyond 16 bits") << QStringLiteral("a\U0001F600") << QStringLiteral("a\U0001F601") << -1;
    }

    // Keys (secondary orders) and the UTF-8 comparison (SQL) give one order; SQL then tells
    // apart texts equal at the first level.
    void firstLevel()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
        QCOMPARE(sign(keyOf(a).compare(keyOf(b))), order);
        QCOMPARE(sign(compareSpanishLevel1(ua.constData(), ua.size(), ub.constData(), ub.size())), order);
        QCOMPARE(sign(compareSpanishLevel1(ub.constData(), ub.size(), ua.constData(), ua.size())), -order);
        const int full = sign(compareSpanish(ua.constData(), ua.size(), ub.constData(), ub.size()));
        QCOMPARE(full, order != 0 ? order : sign(ua.compare(ub)));
    }

    // The comparison skips shared first bytes and compares ASCII by table: every pair of texts
    // built to straddle those paths (accented and plain letters after a shared prefix, longer
    // than a machine word, ñ beside n, prefixes of different length) keeps the order of the
    // keys, then of the bytes.
    void comparisonAgreesWithKeys()
    {
        const QStringList texts = {
            QString(), QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("á"), QStringLiteral("Á"), QStringLiteral("ab"),
            QStringLiteral("áb"), QStringLiteral("aé"), QStringLiteral("ae"), QStringLiteral("aÉz"), QStringLiteral("n"),
            QStringLiteral("ñ"), QStringLiteral("Ñ"), QStringLiteral("nz"), QStringLiteral("ña"), QStringLiteral("ño"), QStringLiteral("o"),
            QStringLiteral("Pérez"), QStringLiteral("Perez"), QStringLiteral("Pérez "), QStringLiteral("Pérez Núñez 12"),
            QStringLiteral("Pérez Nuñez 12"), QStringLiteral("Pérez Núñez 2"), QStringLiteral("Pérez Núñez"), QStringLiteral("Pérez García"),
            QStringLiteral("aaaaaaaa"), QStringLiteral("aaaaaaaaa"), QStringLiteral("aaaaaaaaá"), QStringLiteral("aaaaaaaaÁb"),
            QStringLiteral("aaaaaaaab"), QStringLiteral("aaaaaaaaaaaaaaaaZ"), QStringLiteral("aaaaaaaaaaaaaaaañ"),
            QStringLiteral("€"), QStringLiteral("€a"), QStringLiteral("a€"), QStringLiteral("Ωmega"), QStringLiteral("ωmega"),
            QStringLiteral("ü"), QStringLiteral("u"), QStringLiteral("uz"), QStringLiteral("a\U0001F600"), QStringLiteral("a\U0001F601"),
        };
        for (const QString& a : texts) {
            for (const QString& b : texts) {
                const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
                const int keys = sign(keyOf(a).compare(keyOf(b)));
                const int level1 = sign(compareSpanishLevel1(ua.constData(), ua.size(), ub.constData(), ub.size()));
                const int full = sign(compareSpanish(ua.constData(), ua.size(), ub.constData(), ub.size()));
                QVERIFY2(level1 == keys, qPrintable(a + QLatin1String(" / ") + b));
                QVERIFY2(full == (keys != 0 ? keys : sign(ua.compare(ub))), qPrintable(a + QLatin1String(" / ") + b));
            }
        }
        // Bytes that are no UTF-8 weigh as themselves: a cut "á" (Ã alone) is an a, before the whole one.
        const QByteArray cut("a\xC3"), whole("a\xC3\xA1"), stray("a\xA1" "b");
        QCOMPARE(compareSpanishLevel1(cut.constData(), cut.size(), whole.constData(), whole.size()), 0);
        QCOMPARE(sign(compareSpanish(cut.constData(), cut.size(), whole.constData(), whole.size())), -1);
        QCOMPARE(sign(compareSpanish(whole.constData(), whole.size(), cut.constData(), cut.size())), 1);
        QCOMPARE(sign(compareSpanish(stray.constData(), stray.size(), whole.constData(), whole.size())),
                 -sign(compareSpanish(whole.constData(), whole.size(), stray.constData(), stray.size())));
    }

    void like_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escape");
        QTest::addColumn<bool>("match");
        QTest::newRow("accent and case") << QStringLiteral("%álvarez%") << QStringLiteral("Luis Álvarez") << QString() << true;
        QTest::newRow("plain finds accented") << QStringLiteral("ALVAREZ") << QStringLiteral("Álvarez") << QString() << true;
        QTest::newRow("ñ is not n") << QStringLiteral("nunez") << QStringLiteral("Núñez") << QString() << false;
        QTest::newRow("ñ either case") << QStringLiteral("NÚÑ%") << QStringLiteral("núñez") << QString() << true;
        QTest::newRow("one character") << QStringLiteral("_apa") << QStringLiteral("Çapa") << QString() << true;
        QTest::newRow("one is not two") << QStringLiteral("_") << QStringLiteral("ab") << QString() << false;
        QTest::newRow("backtracking") << QStringLiteral("%a%b%c") << QStringLiteral("xaxbxbxc") << QString() << true;
        QTest::newRow("tail must match") << QStringLiteral("%ab") << QStringLiteral("abx") << QString() << false;
        QTest::newRow("only percent") << QStringLiteral("%") << QString() << QString() << true;
        QTest::newRow("escaped percent") << QStringLiteral("10!%") << QStringLiteral("10%") << QStringLiteral("!") << true;
        QTest::newRow("escaped is literal") << QStringLiteral("10!%") << QStringLiteral("100") << QStringLiteral("!") << false;
    }

    void like()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(QString, escape);
        QFETCH(bool, match);
        const QByteArray p = pattern.toUtf8(), t = text.toUtf8();
        const char32_t e = escape.isEmpty() ? 0 : escape.toUcs4().first();
        QCOMPARE(likeSpanish(p.constData(), p.size(), t.constData(), t.size(), e), match);
    }

    void sqlAndIndexOrder_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("dBASE") << QStringLiteral("C.DBF");
        QTest::newRow("Paradox") << QStringLiteral("C.DB");
        QTest::newRow("text") << QStringLiteral("C.TXT");
    }

    void sqlAndIndexOrder()
    {
        QFETCH(QString, table);
        QTemporaryDir dir;
        const QString d = dir.path();
        const QString t = QLatin1Char('"') + table + QLatin1Char('"');
        QVector<RecordValues> rows;
        for (int i = 0; i < kOrdered.size(); ++i) rows.push_back({i, kOrdered[i].isNull() ? QVariant() : QVariant(kOrdered[i])});
        std::reverse(rows.begin() + 5, rows.begin() + 12); // file order apart from the expected one
        makeTable(d, table, {{QStringLiteral("N"), ftInteger, 4, 0, false, {}}, {QStringLiteral("CIUDAD"), ftString, 20, 0, false, {}}}, rows);

        QStringList expected;
        for (const QString& s : kOrdered) expected << s;
        const QString sqlOrder = select(d, QStringLiteral("SELECT CIUDAD FROM %1 ORDER BY CIUDAD").arg(t));
        QCOMPARE(sqlOrder, expected.join(QLatin1Char(';')));
        // GROUP BY and DISTINCT keep every spelling apart and in the same order.
        QCOMPARE(select(d, QStringLiteral("SELECT CIUDAD FROM %1 GROUP BY CIUDAD").arg(t)), sqlOrder);
        QCOMPARE(select(d, QStringLiteral("SELECT DISTINCT CIUDAD FROM %1 ORDER BY 1").arg(t)), sqlOrder);

        TTable index;
        index.setDatabaseName(d);
        index.setTableName(table);
        index.Open();
        index.AddIndex(QStringLiteral("USER_SORT"), {QStringLiteral("CIUDAD")});
        index.setIndexName(QStringLiteral("USER_SORT"));
        QStringList indexOrder;
        for (index.First(); !index.Eof(); index.Next()) indexOrder << index.FieldByName(QStringLiteral("CIUDAD"))->AsString();
        index.Close();
        QCOMPARE(indexOrder.join(QLatin1Char(';')), sqlOrder);

        QCOMPARE(select(d, QStringLiteral("SELECT MIN(CIUDAD), MAX(CIUDAD) FROM %1 WHERE N > 0").arg(t)), QStringLiteral("Alcalá|Zamora"));
        QCOMPARE(select(d, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CIUDAD < 'B' AND N > 0").arg(t)), QStringLiteral("4"));
        QCOMPARE(select(d, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CIUDAD BETWEEN 'n' AND 'ñz'").arg(t)), QStringLiteral("3"));
        // '=' stays exact; LIKE folds case and accents.
        QCOMPARE(select(d, QStringLiteral("SELECT N FROM %1 WHERE CIUDAD = 'avila'").arg(t)), QStringLiteral("3"));
        QCOMPARE(select(d, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CIUDAD LIKE '%ávila%'").arg(t)), QStringLiteral("3"));
        QCOMPARE(select(d, QStringLiteral("SELECT CIUDAD FROM %1 WHERE CIUDAD LIKE 'Ñ%' ORDER BY 1").arg(t)), QStringLiteral("Ñandú"));
        QCOMPARE(select(d, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CIUDAD NOT LIKE '%a%' AND N > 0").arg(t)), QStringLiteral("5"));
        // Byte order is still there for whoever asks for it.
        QCOMPARE(select(d, QStringLiteral("SELECT CIUDAD FROM %1 WHERE CIUDAD COLLATE BINARY > 'Z' ORDER BY CIUDAD COLLATE BINARY").arg(t)),
                 QStringLiteral("Zamora;avila;nandu;Ávila;Çapa;Ñandú"));
    }

    void sqlOrderFromTheTable_data() { sqlAndIndexOrder_data(); }

    // ORDER BY, GROUP BY and DISTINCT on the text columns themselves come from the table in
    // order, without SQLite's sorter: they give what the sorter gives with the same collation
    // ("+CIUDAD" is an expression, which SQLite sorts itself), rows of equal values in record
    // order.
    void sqlOrderFromTheTable()
    {
        QFETCH(QString, table);
        QTemporaryDir dir;
        const QString d = dir.path();
        const QString t = QLatin1Char('"') + table + QLatin1Char('"');
        const QStringList words = {
            QString(), QStringLiteral("Ávila"), QStringLiteral("avila"), QStringLiteral("Avila"), QStringLiteral("Núñez"),
            QStringLiteral("nunez"), QStringLiteral("Ñandú"), QStringLiteral("nandu"), QStringLiteral("Zamora"), QStringLiteral("Alcalá"),
            QStringLiteral("Cabo"), QStringLiteral("Cáceres"), QStringLiteral("Çapa"), QStringLiteral("Pingüino"), QStringLiteral("Pinguino"),
            QStringLiteral("aaaaaaaaá"), QStringLiteral("aaaaaaaab"), QStringLiteral("A"), QStringLiteral("12"),
        };
        auto cell = [](const QString& s) { return s.isNull() ? QVariant() : QVariant(s); };
        QVector<RecordValues> rows;
        for (int i = 0; i < 95; ++i) rows.push_back({i, cell(words[(i * 7) % words.size()]), cell(words[(i * 5 + 3) % words.size()])});
        makeTable(d, table,
                  {{QStringLiteral("N"), ftInteger, 4, 0, false, {}}, {QStringLiteral("CIUDAD"), ftString, 20, 0, false, {}},
                   {QStringLiteral("NOMBRE"), ftString, 20, 0, false, {}}},
                  rows);
        const struct {
            const char* fromTable;
            const char* bySqlite;
        } pairs[] = {
            {"SELECT N, CIUDAD FROM %1 ORDER BY CIUDAD", "SELECT N, CIUDAD FROM %1 ORDER BY +CIUDAD, N"},
            {"SELECT N, CIUDAD FROM %1 ORDER BY CIUDAD DESC", "SELECT N, CIUDAD FROM %1 ORDER BY +CIUDAD DESC, N"},
            {"SELECT N FROM %1 ORDER BY CIUDAD, NOMBRE DESC", "SELECT N FROM %1 ORDER BY +CIUDAD, +NOMBRE DESC, N"},
            {"SELECT N FROM %1 WHERE N > 20 ORDER BY NOMBRE", "SELECT N FROM %1 WHERE N > 20 ORDER BY +NOMBRE, N"},
            {"SELECT N FROM %1 WHERE CIUDAD = 'avila' ORDER BY NOMBRE DESC", "SELECT N FROM %1 WHERE CIUDAD = 'avila' ORDER BY +NOMBRE DESC, N"},
            {"SELECT CIUDAD, COUNT(*), SUM(N), MIN(NOMBRE) FROM %1 GROUP BY CIUDAD",
             "SELECT CIUDAD, COUNT(*), SUM(N), MIN(NOMBRE) FROM %1 GROUP BY +CIUDAD"},
            {"SELECT CIUDAD, NOMBRE, COUNT(*) FROM %1 GROUP BY CIUDAD, NOMBRE HAVING COUNT(*) > 1",
             "SELECT CIUDAD, NOMBRE, COUNT(*) FROM %1 GROUP BY +CIUDAD, +NOMBRE HAVING COUNT(*) > 1"},
            {"SELECT DISTINCT NOMBRE FROM %1 ORDER BY NOMBRE DESC", "SELECT DISTINCT +NOMBRE FROM %1 ORDER BY 1 DESC"},
        };
        for (const auto& p : pairs) {
            const QString fromTable = QString::fromUtf8(p.fromTable).arg(t);
            const QString bySqlite = QString::fromUtf8(p.bySqlite).arg(t);
            // The plan shows which sorts SQLite does itself (DISTINCT keeps its own check of
            // repeated rows).
            const QString tablePlan = planOf(d, table, fromTable), sqlitePlan = planOf(d, table, bySqlite);
            const QRegularExpression sorter(QStringLiteral("TEMP B-TREE FOR (ORDER|GROUP) BY"));
            QVERIFY2(tablePlan.startsWith(QLatin1String("SCAN")) && !tablePlan.contains(sorter), qPrintable(tablePlan));
            QVERIFY2(sqlitePlan.contains(sorter), qPrintable(sqlitePlan));
            QCOMPARE(select(d, fromTable), select(d, bySqlite));
        }
    }
};

QTEST_GUILESS_MAIN(TestSpanishCollation)
#include "tst_spanish_collation.moc"
