// Quick search's comparison against its rule, spelled out here: a value is found when the
// typed text equals, ignoring case and blanks, its grid text, its editor text or its plain
// text. Every field kind, values of the field's own and of other kinds, and typed texts
// made from each value's texts (as shown, upper and lower case, padded), in two locales.
#include "query/QuickSearchMatch.h"

#include "db/GridText.h"
#include "util/Windows1252.h"

#include <QDateTime>
#include <QtTest>

using namespace qb;

class TestQuickSearchMatch : public QObject {
    Q_OBJECT
private slots:
    void sameAsEveryText_data();
    void sameAsEveryText();
};

void TestQuickSearchMatch::sameAsEveryText_data()
{
    // The grid's numbers follow the default locale, its dates and editor texts the one given.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("defaultLocale");
    QTest::newRow("es_ES") << QStringLiteral("es_ES") << QStringLiteral("es_ES");
    QTest::newRow("C") << QStringLiteral("C") << QStringLiteral("C");
    QTest::newRow("es_ES, default C") << QStringLiteral("es_ES") << QStringLiteral("C");
    QTest::newRow("C, default es_ES") << QStringLiteral("C") << QStringLiteral("es_ES");
}

void TestQuickSearchMatch::sameAsEveryText()
{
    QFETCH(QString, locale);
    QFETCH(QString, defaultLocale);
    const QLocale before;
    QLocale::setDefault(QLocale(defaultLocale));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    const QLocale loc(locale);
    auto f = [](TFieldType t, int decimals = 0) { return FieldDef{QStringLiteral("F"), t, 10, decimals, false, {}}; };
    const QVector<FieldDef> defs = {f(ftString), f(ftFixedChar), f(ftMemo), f(ftFmtMemo), f(ftSmallint), f(ftInteger),
                                    f(ftAutoInc), f(ftLargeint), f(ftBoolean), f(ftDate), f(ftDateTime), f(ftTime),
                                    f(ftFloat, 2), f(ftFloat), f(ftCurrency), f(ftBCD, 2), f(ftFMTBcd, 4), f(ftBlob),
                                    f(ftGraphic)};
    const QVariantList values = {
        QStringLiteral("Núñez"), QStringLiteral("  ñandú "), QString(), QStringLiteral("uno\r\ndos"), QStringLiteral("12"),
        0, -7, 1000000, qint64(9007199254740993LL), true, false, QDate(2024, 2, 29), QDate(1, 1, 1), QDate(9999, 12, 31),
        QDateTime(QDate(2024, 2, 29), QTime(13, 45, 7)), QTime(23, 59, 58), 0.0, 1234.5, -1234.565, 0.005, 1e20,
        123456789.125, 2.675, -0.0001, QByteArray("\x00\xff" "A", 3), QByteArray(),
    };
    QStringList wanted = {QStringLiteral("(memo)"), QStringLiteral("(Blob)"), QStringLiteral("(GRAPHIC)"),
                          QStringLiteral("Verdadero"), QStringLiteral("TRUE"), QStringLiteral("falso"),
                          QStringLiteral("+12"), QStringLiteral("012"), QStringLiteral("1e3"), QStringLiteral("abc"),
                          QStringLiteral("29/2/2024"), QStringLiteral("2024-2-29"), QString(), QStringLiteral("nan"),
                          QStringLiteral("inf"), QStringLiteral("1,234.50"), QStringLiteral("1.234,50")};
    for (const FieldDef& def : defs)
        for (const QVariant& v : values)
            for (const QString& text : {gridText(v, def, loc), editorText(v, def, loc), v.toString()}) {
                const QString t = text.trimmed();
                wanted << t << cp1252::toUpper(t) << cp1252::toLower(t);
            }
    wanted.removeDuplicates();
    int found = 0;
    for (const FieldDef& def : defs) {
        for (const QString& w : wanted) {
            const QuickSearchMatch match(w, def, loc);
            for (const QVariant& v : values) {
                const bool rule = cp1252::equalsIgnoreCase(gridText(v, def, loc).trimmed(), w)
                    || cp1252::equalsIgnoreCase(editorText(v, def, loc).trimmed(), w)
                    || cp1252::equalsIgnoreCase(v.toString().trimmed(), w);
                found += rule;
                QVERIFY2(match(v) == rule, qPrintable(QStringLiteral("%1, value %2 %3, typed '%4': %5")
                                                          .arg(fieldTypeName(def.type), QString::fromLatin1(v.typeName()),
                                                               v.toString(), w, rule ? QStringLiteral("missed")
                                                                                     : QStringLiteral("found wrongly"))));
            }
        }
    }
    QVERIFY(found > 500);   // the typed texts do find values of every kind
}

QTEST_MAIN(TestQuickSearchMatch)
#include "tst_quick_search_match.moc"
