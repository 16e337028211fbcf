// Export values built in bytes from scanned values must be the very text of the QString
// path (exportValueText and the quoting), in a Spanish and an English locale: numbers whose
// rounding QLocale and to_chars could disagree on, negative zeros, early and late dates,
// binaries, and texts that need quoting or the plain form.
#include "transfer/TextExportLine.h"
#include "transfer/TextExportValues.h"
#include "util/Windows1252.h"

#include <QDate>
#include <QtTest>

using namespace qb;
using namespace qb::transfer;

Q_DECLARE_METATYPE(QLocale)

class TestTextExportLine : public QObject {
    Q_OBJECT
private slots:
    void sameAsQStringPath_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("decimals");
        const QList<std::tuple<const char*, QVariant, TFieldType, int>> cases = {
            {"exact half rounds away from zero", 1234567.125, ftFloat, 2},
            {"small exact half", 0.125, ftFloat, 2},
            {"negative exact half", -2.5, ftCurrency, 0},
            {"near half below", 1.005, ftFloat, 2},
            {"negative zero", -0.0, ftFloat, 2},
            {"negative rounding to zero", -0.001, ftFloat, 2},
            {"shortest", 0.1 + 0.2, ftFloat, 0},
            {"shortest large", 1e22, ftFloat, 0},
            {"shortest tiny", 5e-324, ftBCD, 0},
            {"negative with decimals", -98765.4321, ftBCD, 3},
            {"whole number in a float field", 42, ftFloat, 2},
            {"integer", -2147483647, ftInteger, 0},
            {"large integer", qint64(9007199254740993LL), ftLargeint, 0},
            {"logical", true, ftBoolean, 0},
            {"date 1901", QDate(1901, 3, 4), ftDate, 0},
            {"date year 5", QDate(5, 12, 31), ftDate, 0},
            {"date 9999", QDate(9999, 12, 31), ftDate, 0},
            {"time", QTime(7, 5, 9, 999), ftTime, 0},
            {"date and time", QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)), ftDateTime, 0},
            {"binary", QByteArray("\x00\xff\x10z", 4), ftBlob, 0},
            {"text with separator", QStringLiteral("a|b"), ftString, 0},
            {"text starting with a quote", QStringLiteral("\"Pepe\" el grande"), ftString, 0},
            {"memo with CR LF and lone LF", QStringLiteral("uno\r\ndos\ntres\rcuatro"), ftMemo, 0},
            {"accents and euro", QStringLiteral("Ñandú €"), ftString, 0},
            {"empty text", QStringLiteral(""), ftString, 0},
        };
        for (const auto& [name, value, type, decimals] : cases)
            QTest::newRow(name) << value << int(type) << decimals;
    }

    void sameAsQStringPath()
    {
        QFETCH(QVariant, value);
        QFETCH(int, type);
        QFETCH(int, decimals);
        const FieldDef def{QStringLiteral("F"), TFieldType(type), 10, decimals, false, {}};
        ScanValue scanned;
        scanned.setVariant(value);
        for (const QLocale& locale : {QLocale(QLocale::Spanish, QLocale::Spain), QLocale(QLocale::English, QLocale::UnitedStates)}) {
            for (const QChar separator : {QLatin1Char('|'), QLatin1Char(',')}) {
                for (const bool plain : {false, true}) {
                    const QString text = exportValueText(value, def, locale);
                    const QString expected = plain ? plainExportValue(text, separator, QStringLiteral("\\n"))
                                                   : quoteExportValue(text, separator);
                    const TextExportLine line(separator, plain, QStringLiteral("\\n"), locale);
                    std::string got;
                    line.appendValue(got, scanned, def);
                    QCOMPARE(QString::fromStdString(got), expected);
                }
            }
        }
    }

    void windows1252Bytes()
    {
        const QString text = QStringLiteral("Ñandú € \u0081 ok");
        std::string out;
        const QByteArray utf8 = text.toUtf8();
        QVERIFY(appendWindows1252(out, utf8.constData(), size_t(utf8.size())));
        QCOMPARE(QByteArray::fromStdString(out), cp1252::encode(text));
        out.clear();
        const QByteArray outside = QStringLiteral("a\u0141b \U0001F600").toUtf8();
        QVERIFY(!appendWindows1252(out, outside.constData(), size_t(outside.size())));
    }
};

QTEST_GUILESS_MAIN(TestTextExportLine)
#include "tst_text_export_line.moc"
