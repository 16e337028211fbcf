// Export values built in bytes from scanned values must be the very text of the QString
// path (exportValueText and the quoting), in a Spanish and an English locale: numbers whose
// rounding QLocale and to_chars could disagree on, negative zeros, early and late dates,
// binaries, and texts that need quoting or the plain form.
#include "transfer/TextExportLine.h"
#include "transfer/TextExportValues.h"
#include "util/Windows1252.h"

#include <QDate>
#include <QRandomGenerator>
#include <QtTest>
#include <cmath>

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
        // Each tuple holds a row name, value, field type and place count. The cases target the
        // places where integer digit work could drift from QLocale: 1.005 is stored just below the
        // half, -0.0 and -0.001 test the sign of a zero result, and 5e-324 is the smallest
        // subnormal.
        const QList<std::tuple<const char*, QVariant, TFieldType, int>> cases = {
            {"exact half rounds away from zero", 1234567.125, ftFloat, 2},
            {"small exact half", 0.125, ftFloat, 2},
            {"negative exact half", -2.5, ftCurrency, 0},
            {"near half below", 1.005, ftFloat, 2},
            {"negative zero", -0.0, ftFloat, 2},
            {"zero with decimals", 0.0, ftFloat, 2},
            {"zero, shortest", 0.0, ftFloat, 0},
            {"below one", 0.05, ftFloat, 2},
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
        // The field type goes into the int column, because the data columns are declared as int.
        for (const auto& [name, value, type, decimals] : cases)
            QTest::newRow(name) << value << int(type) << decimals;
    }

    void sameAsQStringPath()
    {
        QFETCH(QVariant, value);
        QFETCH(int, type);
        QFETCH(int, decimals);
        // A field named F is built with the row's type and place count, and the same definition
        // feeds both the QString path and the byte path.
        const FieldDef def{QStringLiteral("F"), TFieldType(type), 10, decimals, false, {}};
        ScanValue scanned;
        // The scanned value is set once and then read in all sixteen combinations: 2 locales × 4
        // separators × plain or quoted.
        scanned.setVariant(value);
        for (const QLocale& locale : {QLocale(QLocale::Spanish, QLocale::Spain), QLocale(QLocale::English, QLocale::UnitedStates)}) {
            for (const QChar separator : {QLatin1Char('|'), QLatin1Char(','), QLatin1Char('/'), QLatin1Char('-')}) {
                for (const bool plain : {false, true}) {
                    // The reference is the QString path: exportValueText formats the value, then
                    // plainExportValue (given the same two-character text \n as the line) or
                    // quoteExportValue handles the separator.
                    const QString text = exportValueText(value, def, locale);
                    const QString expected = plain ? plainExportValue(text, separator, QStringLiteral("\\n"))
                                                   : quoteExportValue(text, separator);
                    // The line gets the same separator, plain flag, replacement and locale, so
                    // only the byte-building path differs from the reference.
                    const TextExportLine line(separator, plain, QStringLiteral("\\n"), locale);
                    std::string got;
                    line.appendValue(got, scanned, def);
                    // The appended bytes are read back as UTF-8 before the comparison, so accented
                    // text and the euro must come out as UTF-8.
                    QCOMPARE(QString::fromStdString(got), expected);
                }
            }
        }
    }

    // Many numbers of every size and place count, as a table's values would be: the digits
    // worked out in integers must be QLocale's (exact halves included, which go to QLocale).
    void numbersAsQLocaleWritesThem()
    {
        // A fixed seed gives the same 60000 values on every run, so a mismatch found once can be
        // repeated and traced.
        QRandomGenerator random(20261217);
        const QLocale spanish(QLocale::Spanish, QLocale::Spain);
        const TextExportLine line(QLatin1Char('|'), false, QStringLiteral("\\n"), spanish);
        for (int n = 0; n < 60000; ++n) {
            // Place counts cycle 0 to 7, so each of the four value shapes below meets every place
            // count.
            const int decimals = n % 8;
            double value;
            // Case 0 scales integers in ±1e9 down by 10^0 to 10^8. Case 1 spreads values from
            // 10^-8 up to just under 10^20. Case 2 puts a multiple of one eighth at the last kept
            // place; for example, 4/8 at 2 places gives 0.005. The last case is a 53-bit integer
            // times 2^-140 to 2^19, which is an exact double down to tiny sizes.
            switch (n % 4) {
            case 0: value = double(qint64(random.generate64() % 2000000001) - 1000000000) / std::pow(10.0, random.bounded(9)); break;
            case 1: value = (random.generateDouble() - 0.5) * std::pow(10.0, random.bounded(-8, 20)); break;
            case 2: value = double(qint64(random.bounded(200001)) - 100000) / 8.0 / std::pow(10.0, decimals); break;   // halves
            default: value = std::ldexp(double(random.generate64() >> 11), random.bounded(-140, 20)); break;
            }
            const FieldDef def{QStringLiteral("F"), ftFloat, 20, decimals, false, {}};
            ScanValue scanned;
            scanned.setVariant(value);
            std::string got;
            line.appendValue(got, scanned, def);
            // The expected text is the QString path's text in the Spanish locale, with no quoting,
            // because the line is built unplain.
            const QString expected = exportValueText(value, def, spanish);
            // The first mismatch stops the test. Its message gives the value to 17 significant
            // digits, which is enough to rebuild the exact double, followed by the place count and
            // both texts.
            if (QString::fromStdString(got) != expected)
                QFAIL(qPrintable(QStringLiteral("%1 at %2 places: %3, not %4")
                                     .arg(value, 0, 'g', 17).arg(decimals).arg(QString::fromStdString(got), expected)));
        }
    }

    void windows1252Bytes()
    {
        // Ñ, ú and € each take more than one UTF-8 byte. The result must equal cp1252::encode of
        // the same text, byte for byte.
        const QString text = QStringLiteral("Ñandú € \u0081 ok");
        std::string out;
        const QByteArray utf8 = text.toUtf8();
        // The input is UTF-8 bytes with an explicit length, not a null-terminated string.
        QVERIFY(appendWindows1252(out, utf8.constData(), size_t(utf8.size())));
        QCOMPARE(QByteArray::fromStdString(out), cp1252::encode(text));
        out.clear();
        // Ł is not in Windows-1252, and the emoji lies outside the Basic Multilingual Plane. The
        // function must refuse with false and not write an approximation.
        const QByteArray outside = QStringLiteral("a\u0141b \U0001F600").toUtf8();
        QVERIFY(!appendWindows1252(out, outside.constData(), size_t(outside.size())));
    }
};

// A GUI-less main is used: the test needs only a core application.
QTEST_GUILESS_MAIN(TestTextExportLine)
#include "tst_text_export_line.moc"
