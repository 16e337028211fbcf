// Locale-dependent routines under pinned locales (a decimal point and a decimal comma):
// currency text and its group size rule, floating-point texts, date conversion, plus
// elapsed-time text, the application clock and the application information defaults.
#include "util/Gizmos.h"
#include "util/UtilErrors.h"

#include <QTest>

using namespace qb;

namespace {

// Pins the date returned by the application clock. Results that depend on the date, such as a year
// left out of a conversion, then do not change from run to run.
class FixedClock : public TAppClock {
public:
    explicit FixedClock(QDate date) : m_date(date) {}
    QDate Today() const override { return m_date; }

private:
    QDate m_date;
};

// Qt writes a no-break space between amount and symbol in some locales.
QString plainBlanks(QString text) { return text.replace(QChar(0x00A0), QLatin1Char(' ')); }

} // namespace

class TestUtilLocale : public QObject {
    Q_OBJECT
private slots:
    // A new clock is installed before every slot, and cleanup removes it and restores the C
    // locale. This keeps a locale set by one row from leaking into later rows.
    void init() { setAppClock(std::make_unique<FixedClock>(QDate(2026, 3, 15))); }
    void cleanup()
    {
        setAppClock(nullptr);
        QLocale::setDefault(QLocale::c());
    }

    void currencyGroupSizes_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("groupSize");
        QTest::addColumn<QString>("expected");
        // Group size 3 keeps the locale's own text. Other sizes regroup every group to that size
        // from the right, for example 2 giving 1,23,45,67 rather than a 3-then-2 pattern. The
        // locale's own negative form is kept: parentheses for en_US and a minus sign for de_DE.
        QTest::newRow("3 keeps the locale text") << "en_US" << 1234567.0 << 3 << "$1,234,567.00";
        QTest::newRow("0 drops separators") << "en_US" << 1234567.0 << 0 << "$1234567.00";
        QTest::newRow("2 with decimal comma") << "de_DE" << 1234567.0 << 2 << "1.23.45.67,00 €";
        QTest::newRow("4") << "en_US" << 1234567.0 << 4 << "$123,4567.00";
        QTest::newRow("2 negative in brackets") << "en_US" << -1234567.5 << 2 << "($1,23,45,67.50)";
        QTest::newRow("2 negative with sign") << "de_DE" << -1234567.5 << 2 << "-1.23.45.67,50 €";
        QTest::newRow("2 short amount") << "en_US" << 12.0 << 2 << "$12.00";
        QTest::newRow("2 three digits") << "en_US" << 123.0 << 2 << "$1,23.00";
        // ja_JP currency has no decimals, and regrouping leaves it that way.
        QTest::newRow("2 without decimals") << "ja_JP" << 1234567.0 << 2 << "￥1,23,45,67";
        QTest::newRow("0 without decimals") << "ja_JP" << 1234567.0 << 0 << "￥1234567";
    }
    void currencyGroupSizes()
    {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(int, groupSize);
        QFETCH(QString, expected);
        QCOMPARE(plainBlanks(CurrencyText(value, QLocale(locale), groupSize)), expected);
    }

    void currencyFromDefaultLocale()
    {
        // hi_IN reports 3, and the C locale reports 0, meaning no grouping.
        QCOMPARE(localeMonetaryGroupSize(QLocale("en_US")), 3);
        QCOMPARE(localeMonetaryGroupSize(QLocale("hi_IN")), 3);
        QCOMPARE(localeMonetaryGroupSize(QLocale::c()), 0);
        QCOMPARE(currencyDecimals(QLocale("de_DE")), 2);
        QCOMPARE(currencyDecimals(QLocale("ja_JP")), 0);

        // The group size is a global setting, so it is saved and restored to keep the other slots
        // unaffected.
        const int saved = MonetaryGroupSize();
        QLocale::setDefault(QLocale("de_DE"));
        setMonetaryGroupSize(localeMonetaryGroupSize(QLocale()));
        QCOMPARE(plainBlanks(CurrencyText(1234.5)), QString("1.234,50 €"));
        setMonetaryGroupSize(0);
        QCOMPARE(plainBlanks(CurrencyText(1234.5)), QString("1234,50 €"));
        setMonetaryGroupSize(saved);
    }

    void isFloatText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        // The text is trimmed first. Only the default locale's decimal separator is accepted, and
        // any group separator makes the text invalid.
        QTest::newRow("point: decimal") << "en_US" << " 3.25 " << true;
        QTest::newRow("point: comma rejected") << "en_US" << "1,5" << false;
        QTest::newRow("point: grouped rejected") << "en_US" << "1,000.5" << false;
        QTest::newRow("point: negative") << "en_US" << "-2" << true;
        QTest::newRow("point: exponent") << "en_US" << "1e308" << true;
        // 1.69e308 is a finite double yet is rejected, so there is a bound below the double range;
        // -1e308 still passes.
        QTest::newRow("point: above limit") << "en_US" << "1.69e308" << false;
        QTest::newRow("point: overflow") << "en_US" << "1e400" << false;
        QTest::newRow("point: hugely negative") << "en_US" << "-1e308" << true;
        QTest::newRow("point: infinity") << "en_US" << "-inf" << false;
        QTest::newRow("point: nan") << "en_US" << "nan" << false;
        QTest::newRow("point: empty") << "en_US" << "" << false;
        QTest::newRow("point: words") << "en_US" << "12 kg" << false;
        QTest::newRow("comma: decimal") << "es_ES" << "1,5" << true;
        QTest::newRow("comma: point rejected") << "es_ES" << "1.5" << false;
        QTest::newRow("comma: negative") << "es_ES" << "-0,25" << true;
    }
    void isFloatText()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(IsFloatText(text), expected);
    }

    void shortDateFormat()
    {
        // Formats use lowercase d/m/y tokens with "/" even for de_DE, whose real separator is
        // reported separately by DateSeparator.
        QCOMPARE(ShortDateFormat(QLocale("en_US")), QString("m/d/yy"));
        QCOMPARE(ShortDateFormat(QLocale("de_DE")), QString("dd/mm/yy"));
        QCOMPARE(DateSeparator(QLocale("de_DE")), QChar('.'));
    }

    void convertDateFormat_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("expected");
        QTest::newRow("day first to month first") << "en_US" << "31/12/2010" << "dd/mm/yyyy" << "mm/dd/yyyy" << "12/31/2010";
        // A "/" in either format stands for the default locale's separator, so de_DE reads and
        // writes '.'.
        QTest::newRow("separator of the locale") << "de_DE" << "31.12.2010" << "dd/mm/yyyy" << "mm/dd/yyyy" << "12.31.2010";
        // Only the order is taken from the input format. Field widths come from the output format,
        // so 1 becomes 01 under "mm".
        QTest::newRow("widths follow the output") << "en_US" << "1/2/2010" << "d/m/yyyy" << "yyyy/mm/dd" << "2010/02/01";
        QTest::newRow("order, not widths") << "en_US" << "5/6/2010" << "dd/mm/yyyy" << "d/m/yy" << "5/6/10";
        // With the year left out, the year of the pinned clock (2026) is used.
        QTest::newRow("year left out") << "en_US" << "31/12" << "dd/mm/yyyy" << "yyyy-mm-dd" << "2026-12-31";
        // Two-digit years use a window around the clock's year: 10 and 75 go to the 2000s and 80
        // to the 1900s.
        QTest::newRow("two-digit year this century") << "en_US" << "1/2/10" << "d/m/yy" << "yyyy" << "2010";
        QTest::newRow("two-digit year last century") << "en_US" << "1/2/80" << "d/m/yy" << "yyyy" << "1980";
        QTest::newRow("two-digit year ahead") << "en_US" << "1/2/75" << "d/m/yy" << "yyyy" << "2075";
        // dddd and mmmm give the locale's day and month names, and text inside either kind of
        // quotes is copied as it is.
        QTest::newRow("names and literals") << "es_ES" << "31/12/2010" << "dd/mm/yyyy"
                                            << "dddd d 'de' mmmm \"de\" yyyy" << "viernes 31 de diciembre de 2010";
        QTest::newRow("blanks around numbers") << "en_US" << " 2010 / 12 / 31 " << "yyyy/mm/dd" << "dd/mm/yyyy" << "31/12/2010";
    }
    void convertDateFormat()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(ConvertDateFormat(text, from, to), expected);
    }

    void convertDateFormatErrors_data()
    {
        QTest::addColumn<QString>("text");
        // Every bad text raises EConvertError, and the message quotes the text exactly as given.
        QTest::newRow("no such day") << "31/02/2010";
        QTest::newRow("other separator") << "31-12-2010";
        QTest::newRow("trailing text") << "31/12/2010 x";
        QTest::newRow("four numbers") << "1/2/3/4";
        QTest::newRow("one number") << "2010";
        QTest::newRow("empty") << "";
        QTest::newRow("huge number") << "31/12/99999999999999";
    }
    void convertDateFormatErrors()
    {
        QFETCH(QString, text);
        QLocale::setDefault(QLocale("en_US"));
        try {
            ConvertDateFormat(text, "dd/mm/yyyy", "mm/dd/yyyy");
            QFAIL("no error raised");
        } catch (const EConvertError& e) {
            QCOMPARE(e.message(), QString("'%1' no es una fecha válida").arg(text));
        }
    }

    void elapsed_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("expected");
        // The text is total seconds with three decimals, two blanks, then hours:minutes:seconds
        // without padding; 75040 ms gives 75.040 and 0:1:15.
        QTest::newRow("75.04 s") << qint64(75040) << "75.040  0:1:15";
        QTest::newRow("hours") << qint64(3 * 3600000 + 2 * 60000 + 1005) << "10921.005  3:2:1";
        QTest::newRow("zero") << qint64(0) << "0.000  0:0:0";
        // Whole days are dropped from both parts, so two days plus 5 s reads as 5 s.
        QTest::newRow("whole days dropped") << qint64(2 * 86400000LL + 5000) << "5.000  0:0:5";
        // A negative span is shown by its size, with 1500 ms becoming 1.500.
        QTest::newRow("negative") << qint64(-1500) << "1.500  0:0:1";
    }
    void elapsed()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, expected);
        QCOMPARE(Elapsed(ms), expected);
        const QDateTime start(QDate(2010, 8, 1), QTime(23, 59, 0));
        // The two-time form must give the same text. Starting at 23:59 makes most rows cross
        // midnight, and the negative row ends before the start.
        QCOMPARE(Elapsed(start.addMSecs(ms), start), expected);
    }

    void clockAndAppInfo()
    {
        // Today() returns the pinned date; once the clock is removed it falls back to the system's
        // current date.
        QCOMPARE(Today(), QDate(2026, 3, 15));
        setAppClock(nullptr);
        QCOMPARE(Today(), QDate::currentDate());
        // With no values set, AppName is expected to be the test program's name, and the version
        // and release date take fixed defaults.
        QCOMPARE(AppInfo().AppName, QString("tst_util_locale"));
        QCOMPARE(AppInfo().Version, QString("1.00"));
        QCOMPARE(AppInfo().ReleaseDate, QDate(2009, 6, 13));
    }
};

QTEST_APPLESS_MAIN(TestUtilLocale)
#include "tst_util_locale.moc"
