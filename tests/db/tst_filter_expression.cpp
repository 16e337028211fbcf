// The filter language: which records an expression lets through (text with options and
// prefixes, numbers, dates in a pinned locale, booleans, nulls, precedence) and where the
// parser reports a malformed expression.
#include "db/EDBEngineError.h"
#include "db/FilterExpression.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>
#include <QTime>

using namespace qb;

// Registering the flags type lets it serve as a QTest data column and be read back with QFETCH in
// matchesRecord.
Q_DECLARE_METATYPE(qb::TFilterOptions)

namespace {

// The order of the fields fixes their indexes: CIUDAD 0, EDAD 1, Fecha de alta 2, SALDO 3, ACTIVO
// 4, HORA 5, MOMENTO 6, FOTO 7, NOMBRE 8, GRANDE 9. sampleRecord, the r[i] edits and the expected
// referencedFields depend on this order.
QVector<FieldDef> tableFields()
{
    // Only the name and type are set; every other FieldDef member keeps its default.
    auto f = [](const char* name, TFieldType t) {
        FieldDef d;
        d.name = QString::fromUtf8(name);
        d.type = t;
        return d;
    };
    return {f("CIUDAD", ftString), f("EDAD", ftInteger), f("Fecha de alta", ftDate),
            f("SALDO", ftFloat), f("ACTIVO", ftBoolean), f("HORA", ftTime),
            f("MOMENTO", ftDateTime), f("FOTO", ftBlob), f("NOMBRE", ftString),
            f("GRANDE", ftLargeint)};
}

// One record as a dBASE table delivers it: text padded with blanks.
RecordValues sampleRecord()
{
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly. The "large int" rows pass
    // only if this value is compared as a 64-bit integer.
    return {QStringLiteral("Loja      "), 18, QDate(2021, 3, 5), 12.5, true, QTime(10, 30),
            QDateTime(QDate(2021, 3, 5), QTime(10, 30)), QByteArray("\x89PNG"),
            QStringLiteral("O'Brien"), QVariant(qint64(9007199254740993LL))};
}

// Both ways of asking must agree; the answer of the two.
bool evaluate(const FilterExpression& e, const RecordValues& record)
{
    // The first call reads values through an index accessor and the second passes the record
    // itself. qFatal stops the whole run if they disagree, instead of failing one row.
    const bool byFunction = e.matches([&record](int i) { return record.value(i); });
    const bool byRecord = e.matches(record);
    if (byFunction != byRecord)
        qFatal("matches() overloads disagree");
    return byRecord;
}

} // namespace

class TestFilterExpression : public QObject {
    Q_OBJECT
private slots:
    // Pinning es_ES makes dates read as d/M/yy and uses a decimal comma. cleanupTestCase restores
    // the system locale afterwards.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::system()); }

    void matchesRecord_data()
    {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<TFilterOptions>("options");
        QTest::addColumn<bool>("expected");
        // With no options, comparisons are case-sensitive and a trailing '*' marks a prefix.
        const TFilterOptions none;
        const TFilterOptions ci = foCaseInsensitive;
        const TFilterOptions whole = foNoPartialCompare;

        // names, brackets, quotes; padded values compare trimmed
        QTest::newRow("bare name, padded value") << "CIUDAD = 'Loja'" << none << true;
        QTest::newRow("name case-insensitive") << "ciudad = 'Loja'" << none << true;
        QTest::newRow("bracket name with blanks") << "[Fecha de alta] = '05/03/2021'" << none << true;
        // Trailing blanks are ignored on both sides, but a leading blank is kept, so ' Loja' does
        // not equal 'Loja'.
        QTest::newRow("trailing blanks of constant") << "CIUDAD = 'Loja  '" << none << true;
        QTest::newRow("leading blanks count") << "CIUDAD = ' Loja'" << none << false;
        QTest::newRow("doubled quote") << "NOMBRE = 'O''Brien'" << none << true;
        QTest::newRow("double-quoted constant") << "NOMBRE = \"O'Brien\"" << none << true;
        QTest::newRow("filter window output")
            << "([CIUDAD] = 'Loja') AND ([EDAD] >= '18') AND ([EDAD] <= '30')" << none << true;
        // An expression that is only blanks lets every record through.
        QTest::newRow("blank expression") << "   " << none << true;

        // case option and prefixes
        QTest::newRow("case-sensitive by default") << "CIUDAD = 'LOJA'" << none << false;
        QTest::newRow("case-insensitive option") << "CIUDAD = 'LOJA'" << ci << true;
        // Ignoring case, 'loja' sorts after 'lb' because 'o' comes after 'b' at the second
        // character.
        QTest::newRow("case-insensitive ordering") << "CIUDAD > 'lb'" << ci << true;
        QTest::newRow("prefix") << "CIUDAD = 'Lo*'" << none << true;
        QTest::newRow("prefix of whole value") << "CIUDAD = 'Loja*'" << none << true;
        QTest::newRow("prefix not matching") << "CIUDAD = 'Lox*'" << none << false;
        QTest::newRow("prefix longer than value") << "CIUDAD = 'Lojas*'" << none << false;
        QTest::newRow("prefix ignoring case") << "CIUDAD = 'lO*'" << ci << true;
        QTest::newRow("prefix, case matters") << "CIUDAD = 'lO*'" << none << false;
        // With foNoPartialCompare the star is literal, so 'Lo*' is compared against 'Loja' as a
        // whole value.
        QTest::newRow("star literal with whole values") << "CIUDAD = 'Lo*'" << whole << false;
        QTest::newRow("<> prefix: starts with") << "CIUDAD <> 'Lo*'" << none << false;
        QTest::newRow("<> prefix: does not start") << "CIUDAD <> 'Qu*'" << none << true;
        QTest::newRow("<> star literal") << "CIUDAD <> 'Lo*'" << whole << true;
        // A prefix works as a range over the words it starts: <= 'L*' includes 'Loja' and > 'L*'
        // excludes it.
        QTest::newRow("<= prefix covers its words") << "CIUDAD <= 'L*'" << none << true;
        QTest::newRow("> prefix excludes its words") << "CIUDAD > 'L*'" << none << false;
        QTest::newRow("text ordering") << "CIUDAD < 'Lojb'" << none << true;

        // numbers: quoted constants in the field's type, numeric order, exact large ints
        QTest::newRow("'18' against integer") << "EDAD = '18'" << none << true;
        QTest::newRow("unquoted number") << "EDAD = 18" << none << true;
        // Compared as numbers, 18 < 9 is false. Compared as text, "18" < "9" would be true.
        QTest::newRow("numeric not textual order") << "EDAD < '9'" << none << false;
        QTest::newRow("int against fraction") << "EDAD > 17.5" << none << true;
        QTest::newRow("negative constant") << "EDAD > -3.5" << none << true;
        QTest::newRow("float equality") << "SALDO = 12.5" << none << true;
        // '12,5' is read with the decimal comma of the pinned es_ES locale.
        QTest::newRow("decimal comma of locale") << "SALDO = '12,5'" << none << true;
        QTest::newRow("constant on the left") << "'20' > EDAD" << none << true;
        QTest::newRow("constant on the left, false") << "18 < EDAD" << none << false;
        QTest::newRow("large int exact") << "GRANDE = 9007199254740993" << none << true;
        // 2^53 must not equal 2^53 + 1. A comparison through double would make these two equal.
        QTest::newRow("large int neighbour") << "GRANDE = '9007199254740992'" << none << false;
        QTest::newRow("field vs field numbers") << "SALDO < EDAD" << none << true;
        // A number against a text field compares as text: "Loja" > "18" because 'L' sorts after
        // '1'.
        QTest::newRow("number vs text field as text") << "CIUDAD > 18" << none << true;

        // dates and times (locale pinned to es_ES: d/M/yy)
        QTest::newRow("two-digit year") << "[Fecha de alta] = '5/3/21'" << none << true;
        QTest::newRow("ISO date") << "[Fecha de alta] = '2021-03-05'" << none << true;
        QTest::newRow("chronological order") << "[Fecha de alta] > '28/02/2021'" << none << true;
        // 5 March is after 4 March, so <= gives false.
        QTest::newRow("date upper bound") << "[Fecha de alta] <= '04/03/2021'" << none << false;
        QTest::newRow("time equality") << "HORA = '10:30'" << none << true;
        // As times, 10:30 < 9:00 is false. As text, "10:30" < "9:00" would be true.
        QTest::newRow("time order") << "HORA < '9:00'" << none << false;
        QTest::newRow("datetime equality") << "MOMENTO = '05/03/2021 10:30'" << none << true;
        // A bare date compares as earlier than 10:30 on that same day.
        QTest::newRow("datetime vs bare date") << "MOMENTO > '2021-03-05'" << none << true;
        QTest::newRow("datetime ISO T") << "MOMENTO < '2021-03-05T10:30:01'" << none << true;
        QTest::newRow("datetime vs date field") << "MOMENTO > [Fecha de alta]" << none << true;

        // booleans
        QTest::newRow("bool T") << "ACTIVO = 'T'" << none << true;
        // The Spanish word Sí is accepted as true, and 'no' as false.
        QTest::newRow("bool Sí") << "ACTIVO = 'Sí'" << none << true;
        QTest::newRow("bool no") << "ACTIVO = 'no'" << none << false;
        QTest::newRow("bool unquoted 1") << "ACTIVO = 1" << none << true;
        // False sorts below true.
        QTest::newRow("false < true") << "ACTIVO > 'F'" << none << true;

        // logic and precedence
        QTest::newRow("AND before OR (left)") << "CIUDAD = 'X' AND EDAD = 1 OR EDAD = 18" << none << true;
        QTest::newRow("AND before OR (right)") << "EDAD = 18 OR EDAD = 1 AND CIUDAD = 'X'" << none << true;
        // NOT binds tighter than AND: (NOT false) AND false gives false. NOT applied to the whole
        // conjunction would give true.
        QTest::newRow("NOT before AND") << "NOT EDAD = 1 AND CIUDAD = 'X'" << none << false;
        QTest::newRow("NOT of group") << "NOT (EDAD = 18 AND CIUDAD = 'X')" << none << true;
        QTest::newRow("parentheses override") << "CIUDAD = 'X' AND (EDAD = 1 OR EDAD = 18)" << none << false;
        QTest::newRow("lower-case keywords") << "edad = 18 and not ciudad = 'X' or edad = 1" << none << true;
        QTest::newRow("IS NULL on a value") << "EDAD IS NULL" << none << false;
        // IS NOT NULL is allowed on the blob field, even though comparing it with '=' is rejected
        // (see the "binary field" row).
        QTest::newRow("IS NOT NULL") << "FOTO is not null" << none << true;
    }
    void matchesRecord()
    {
        QFETCH(QString, expr);
        QFETCH(TFilterOptions, options);
        QFETCH(bool, expected);
        const auto e = FilterExpression::parse(expr, tableFields(), options);
        QCOMPARE(evaluate(*e, sampleRecord()), expected);
    }

    // Every value here is null. Every comparison is false, including <> and field against field,
    // and NOT simply inverts that false to true.
    void nullValues_data()
    {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<bool>("expected");
        QTest::newRow("=") << "CIUDAD = 'Loja'" << false;
        QTest::newRow("<>") << "CIUDAD <> 'Loja'" << false;
        QTest::newRow("prefix <>") << "CIUDAD <> 'Lo*'" << false;
        QTest::newRow("ordering") << "EDAD < 100" << false;
        QTest::newRow("field vs field") << "SALDO <> EDAD" << false;
        QTest::newRow("NOT of a false comparison") << "NOT CIUDAD = 'Loja'" << true;
        QTest::newRow("IS NULL") << "CIUDAD IS NULL" << true;
        QTest::newRow("IS NOT NULL") << "[Fecha de alta] IS NOT NULL" << false;
    }
    void nullValues()
    {
        QFETCH(QString, expr);
        QFETCH(bool, expected);
        const auto e = FilterExpression::parse(expr, tableFields(), {});
        // RecordValues(n) holds n default QVariants, each of them null.
        QCOMPARE(evaluate(*e, RecordValues(tableFields().size())), expected);
        // A record shorter than the field list reads as nulls too.
        QCOMPARE(e->matches(RecordValues()), expected);
    }

    void onlyOneSideNull()
    {
        RecordValues r = sampleRecord();
        // Index 3 is SALDO. A single null side makes <> false, while with both values present 18
        // <> 12.5 is true.
        r[3] = QVariant();
        const auto e = FilterExpression::parse(QStringLiteral("EDAD <> SALDO"), tableFields(), {});
        QVERIFY(!evaluate(*e, r));
        QVERIFY(evaluate(*e, sampleRecord()));
    }

    // Positions are 1-based and count characters. In "CIUDAD = 'Ñandú' AND X = 1", X is character
    // 22; counting UTF-8 bytes would give 24, because Ñ and ú take two bytes each.
    void malformed_data()
    {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("problem");
        QTest::newRow("unknown field") << "CIUDADX = 'Loja'" << 1 << "el campo 'CIUDADX' no existe";
        QTest::newRow("unknown field later, after non-ASCII")
            << "CIUDAD = 'Ñandú' AND X = 1" << 22 << "el campo 'X' no existe";
        QTest::newRow("unknown bracket field") << "[Fecha alta] > '1/1/2020'" << 1 << "no existe";
        // The expression is 11 characters long, so the missing value is reported at 12, one past
        // the end.
        QTest::newRow("missing value") << "[CIUDAD] = " << 12 << "se esperaba un valor";
        // The second '=' is character 7, and it is rejected where a value should start.
        QTest::newRow("doubled operator") << "EDAD == 18" << 7 << "se esperaba un valor";
        QTest::newRow("missing operator") << "EDAD 18" << 6 << "operador de comparación";
        // The error sits one past the end (10), and the message names the position of the open
        // parenthesis (1).
        QTest::newRow("unclosed parenthesis") << "(EDAD = 1" << 10 << "del abierto en la posición 1";
        QTest::newRow("unclosed inner parenthesis") << "((EDAD = 1) OR EDAD = 2" << 24 << "paréntesis";
        QTest::newRow("extra closing parenthesis") << "EDAD = 1)" << 9 << "sin paréntesis de apertura";
        // The unexpected CIUDAD starts at character 10.
        QTest::newRow("trailing garbage") << "EDAD = 1 CIUDAD" << 10 << "se esperaba AND, OR";
        QTest::newRow("dangling AND") << "EDAD = 1 AND" << 13 << "se esperaba una condición";
        QTest::newRow("leading AND") << "AND EDAD = 1" << 1 << "se esperaba una condición";
        QTest::newRow("empty group") << "()" << 2 << "se esperaba una condición";
        // An unterminated quote is reported at the opening quote, not at the end of the text.
        QTest::newRow("unterminated quote") << "CIUDAD = 'Loja" << 10 << "comilla";
        QTest::newRow("unterminated bracket") << "[Fecha de alta = 1" << 1 << "corchete";
        QTest::newRow("empty brackets") << "[ ] = 1" << 1 << "vacío";
        QTest::newRow("invalid character") << "EDAD # 3" << 6 << "carácter no válido '#'";
        QTest::newRow("not a number") << "EDAD = 'abc'" << 8 << "no es un número";
        // On a numeric field the star is not a prefix marker, so '1*' fails as a number.
        QTest::newRow("prefix on a number") << "EDAD = '1*'" << 8 << "no es un número";
        QTest::newRow("impossible date") << "[Fecha de alta] = '31/02/2021'" << 19 << "no es una fecha";
        // An unquoted number is not taken as a date.
        QTest::newRow("number as date") << "[Fecha de alta] = 20210305" << 19 << "no es una fecha";
        QTest::newRow("bad time") << "HORA = '25:00'" << 8 << "no es una hora";
        QTest::newRow("bad datetime") << "MOMENTO = 'ayer'" << 11 << "fecha y hora";
        QTest::newRow("bad boolean") << "ACTIVO = 'quizá'" << 10 << "valor lógico";
        QTest::newRow("no field") << "'a' = 'b'" << 1 << "ningún campo";
        QTest::newRow("IS NULL on constant") << "'a' IS NULL" << 1 << "solo se aplica a campos";
        // "EDAD IS NOT 5": the 5 at character 13 stands where NULL is required.
        QTest::newRow("IS NOT without NULL") << "EDAD IS NOT 5" << 13 << "se esperaba NULL";
        QTest::newRow("binary field") << "FOTO = 'x'" << 1 << "binario";
        // Incompatible field types are reported at the operator, character 6.
        QTest::newRow("incompatible fields") << "EDAD = CIUDAD" << 6 << "no se puede comparar";
        // Both deep-nesting errors point at the 201st level: 200 '(' put the next one at 201, and
        // 200 copies of "NOT " take 800 characters, so the next NOT starts at 801.
        QTest::newRow("nesting too deep") << QString(300, u'(') + "EDAD = 1" << 201 << "anidados";
        QTest::newRow("NOT chain too deep")
            << QStringLiteral("NOT ").repeated(300) + "EDAD = 1" << 801 << "anidados";
    }
    void malformed()
    {
        QFETCH(QString, expr);
        QFETCH(int, position);
        QFETCH(QString, problem);
        try {
            FilterExpression::parse(expr, tableFields(), {});
            QFAIL("no error for a malformed expression");
        } catch (const EDBEngineError& e) {
            // Every message starts with this fixed Spanish prefix carrying the position. The rows
            // check only the prefix and a fragment of the text.
            const QString prefix = QStringLiteral("Filtro no válido en la posición %1: ").arg(position);
            QVERIFY2(e.message().startsWith(prefix), qPrintable(e.message()));
            QVERIFY2(e.message().contains(problem), qPrintable(e.message()));
        }
    }

    // The full message is compared exactly here, so changes to its wording show up in one place.
    void messageWording()
    {
        try {
            FilterExpression::parse(QStringLiteral("[CIUDAD] = "), tableFields(), {});
            QFAIL("no error");
        } catch (const EDBEngineError& e) {
            QCOMPARE(e.message(), QStringLiteral("Filtro no válido en la posición 12: se esperaba un valor"));
        }
    }

    void referencedFields()
    {
        const auto e = FilterExpression::parse(
            QStringLiteral("saldo IS NULL OR ([Fecha de alta] > '1/1/2020' AND EDAD < 5) OR EDAD = 1"),
            tableFields(), {});
        // The result is ascending with no repeats: SALDO 3, Fecha de alta 2 and EDAD 1 (used
        // twice) give {1, 2, 3}.
        QCOMPARE(e->referencedFields(), (QVector<int>{1, 2, 3}));
        QVERIFY(!e->matchesAll());
        // A null QString parses like a blank one: it has no fields and matches every record.
        const auto blank = FilterExpression::parse(QString(), tableFields(), {});
        QVERIFY(blank->referencedFields().isEmpty());
        QVERIFY(blank->matchesAll());
    }

    // Dates are read in the default locale, so another pinned locale changes their meaning.
    void dateFollowsDefaultLocale()
    {
        // These two are parsed under en_US and evaluated after es_ES is restored. '03/05/2021'
        // still means 5 March, so the date is fixed when the expression is parsed.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const auto us = FilterExpression::parse(QStringLiteral("[Fecha de alta] = '03/05/2021'"),
                                                tableFields(), {});
        const auto usShort = FilterExpression::parse(QStringLiteral("[Fecha de alta] = '3/5/21'"),
                                                     tableFields(), {});
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        QVERIFY(evaluate(*us, sampleRecord()));
        QVERIFY(evaluate(*usShort, sampleRecord()));
        // Parsed under es_ES, the same text means 3 May 2021 and no longer matches.
        const auto es = FilterExpression::parse(QStringLiteral("[Fecha de alta] = '03/05/2021'"),
                                                tableFields(), {});
        QVERIFY(!evaluate(*es, sampleRecord()));
    }

    // Values of unusual but possible types: numbers as text, dates as date-times.
    void toleratesValueTypes()
    {
        RecordValues r = sampleRecord();
        // "18" as text still equals the number 18. A date-time at 23:59 still equals the date
        // 5/3/2021. 12.5f is exactly 12.5. The integer 42 matches the text '42'.
        r[1] = QStringLiteral("18");
        r[2] = QDateTime(QDate(2021, 3, 5), QTime(23, 59));
        r[3] = 12.5f;
        r[8] = QVariant(42);
        const auto e = FilterExpression::parse(
            QStringLiteral("EDAD = 18 AND [Fecha de alta] = '5/3/2021' AND SALDO = 12.5 AND NOMBRE = '42'"),
            tableFields(), {});
        QVERIFY(evaluate(*e, r));
        // Text that is not a number makes the comparison false instead of raising an error.
        r[1] = QStringLiteral("dieciocho");
        QVERIFY(!evaluate(*e, r));
    }
};

QTEST_GUILESS_MAIN(TestFilterExpression)
#include "tst_filter_expression.moc"
