// Report expressions on a small fixture: precedence, null, IF laziness, aggregates asked of
// the context, user functions with unevaluated arguments, display masks under pinned
// locales, and the positions of syntax errors.
#include "reports/Expression.h"

#include <QDate>
#include <QtTest>

using namespace qb::reports;

namespace {

// Variables, one data link "Clientes" with one record, and a user function DOBLE(x) that
// evaluates its argument here; BOOM() fails, so evaluating it shows a branch was taken.
class FixtureContext : public EvalContext {
public:
    // N is null, and SALDO exists both as a variable and as a field, so the rows can show which
    // one wins.
    QHash<QString, QVariant> vars{{"X", 10}, {"Y", 3}, {"S", "abc"}, {"N", QVariant()},
                                  {"D", QDate(2024, 2, 28)}, {"SALDO", 99}};
    // Keys are upper case because lookups upper-case the name, so "año" finds "AÑO".
    QHash<QString, QVariant> fields{{"NOMBRE", "Ana"}, {"SALDO", 1234.5}, {"CIUDAD", "Quito"},
                                    {"AÑO", 2020}, {"NOTA", QVariant()}};
    // This is the C locale by default; memoText replaces it with each row's locale.
    QLocale loc{QLocale::C};
    // Each call is recorded as name(args joined by "|"), so tests can check the argument texts as
    // they were received.
    QStringList userCalls;

    // Names are matched case-insensitively. Returning false means the name is unknown here.
    bool variable(const QString& name, QVariant& value) override
    {
        const auto it = vars.constFind(name.toUpper());
        if (it == vars.constEnd()) return false;
        value = *it;
        return true;
    }
    bool field(const QString& link, const QString& name, QVariant& value) override
    {
        // Only a bare field (empty link) or a field of "Clientes", in any letter case, is served.
        if (!link.isEmpty() && link.compare("Clientes", Qt::CaseInsensitive) != 0) return false;
        const auto it = fields.constFind(name.toUpper());
        if (it == fields.constEnd()) return false;
        value = *it;
        return true;
    }
    QLocale locale() const override { return loc; }
    // Fixed counters, so "page counters" can expect "Pag. 4 de 9".
    qint64 pageNumber() override { return 4; }
    QVariant totalPages() override { return 9; }
    // Returns a marker text built from kind, argument text and band instead of a value. This shows
    // which aggregate the context was asked for.
    QVariant aggregate(const AggregateCall& call) override
    {
        return QStringLiteral("agg%1:%2:%3").arg(int(call.kind)).arg(call.argument.text(), call.band);
    }
    // DOBLE parses and evaluates its first argument text in this context and doubles it. BOOM
    // throws. Marca is accepted with the result left unset. Any other name returns false.
    bool userFunction(const QString& name, const QStringList& args, QVariant& result) override
    {
        userCalls << name + "(" + args.join('|') + ")";
        if (name.compare("DOBLE", Qt::CaseInsensitive) == 0) {
            result = Expression::parse(args.value(0)).evaluate(*this).toDouble() * 2;
            return true;
        }
        if (name.compare("BOOM", Qt::CaseInsensitive) == 0) throw ExprError("BOOM falló");
        return name.compare("Marca", Qt::CaseInsensitive) == 0;
    }
};

} // namespace

class TestReportExpressions : public QObject {
    Q_OBJECT
private slots:
    void memoText_data();
    void memoText();
    void errors_data();
    void errors();
    void userFunctionGetsTextsAndAggregatesTheirBand();
    void statements();
};

// Each row: a memo text, a display format, the locale, and the text expected.
void TestReportExpressions::memoText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");

    QTest::newRow("literal only") << "Total general" << "" << "C" << "Total general";
    // Subtraction groups from the left, so 2 - 3 - 4 is -5. "div" truncates 7 / 2 to 3, while "/"
    // gives 3.5.
    QTest::newRow("precedence") << "[1 + 2 * 3] [(1 + 2) * 3] [2 - 3 - 4] [7 div 2] [7 mod 3] [7 / 2]" << "" << "C" << "7 9 -5 3 1 3.5";
    // "X = 10 or N" is True even though N is null.
    QTest::newRow("unary and comparisons") << "[-X + 1] [not 1 > 2] [X >= 10 and Y < 3] [X = 10 or N]" << "" << "C" << "-9 True False True";
    // A doubled quote stands for one quote, and the number 10 joins the text as "10".
    QTest::newRow("text join and quotes") << "['it''s ' + S + ' ' + X]" << "" << "C" << "it's abc 10";
    // A bracket inside quotes does not close the expression, and [S] nested in an expression reads
    // S.
    QTest::newRow("bracket inside quotes and nested") << "<['[x]' + [S]]>" << "" << "C" << "<[x]abc>";
    // Arithmetic, comparison and negation with null all give null, which prints empty, so only "|"
    // remains.
    QTest::newRow("null propagates") << "[N + 1][N * 2][N = 1][-N]|" << "" << "C" << "|";
    QTest::newRow("null in IF condition is false") << "[IF(N, 'y', 'n')]" << "" << "C" << "n";
    // BOOM() and 1 div 0 sit in branches that are not taken, so they are never evaluated.
    QTest::newRow("IF evaluates only the chosen branch") << "[IF(X > 5, 'big', BOOM())] [IF(False, 1 div 0, 2)]" << "" << "C" << "big 2";
    // A bare SALDO finds the variable (99) before the field. The qualified forms read the field.
    QTest::newRow("variable before field") << "[SALDO] [Clientes.SALDO] [Clientes.\"SALDO\"]" << "" << "C" << "99 1234.5 1234.5";
    QTest::newRow("bare field, case and accents") << "[nombre] [año] [Clientes.\"Año\"]" << "" << "C" << "Ana 2020 2020";
    QTest::newRow("page counters") << "Pag. [PAGE#] de [TOTALPAGES]" << "" << "C" << "Pag. 4 de 9";
    // COPY and POS count from 1: 'Quillbrook' from 2 for 4 gives "uill". POS gives 0 when the text
    // is absent.
    QTest::newRow("text functions") << "[COPY('Quillbrook', 2, 4)] [LENGTH(S)] [POS('b', S)] [POS('z', S)] [UPPERCASE(Ciudad)] [LOWERCASE('ÑU')] [TRIM('  a ')]" << "" << "C" << "uill 3 2 0 QUITO ñu a";
    // INT truncates toward zero. ROUND takes halves away from zero, so 2.5 gives 3 and -2.5 gives
    // -3.
    QTest::newRow("number functions") << "[INT(-7.8)] [ROUND(2.5)] [ROUND(-2.5)] [ABS(-3)] [STR(X)]" << "" << "C" << "-7 3 -3 3 10";
    // 2024 is a leap year, so D + 1 is 29/02. Subtracting dates gives days: 1 March − 28 February
    // = 2.
    QTest::newRow("dates") << "[D + 1] [FORMATDATETIME('dd/mm/yyyy', D)] [STRTODATE('2024-03-01') - D]" << "" << "C" << "29/02/2024 28/02/2024 2";
    // "mm" is the month and "nn" the minutes.
    QTest::newRow("date mask with minutes") << "[FORMATDATETIME('yyyy-mm-dd hh:nn', STRTODATE('2024-03-01'))]" << "" << "C" << "2024-03-01 00:00";
    QTest::newRow("mask es_EC") << "[Clientes.SALDO]" << "#,##0.00" << "es_EC" << "1.234,50";
    QTest::newRow("mask de_DE") << "[Clientes.SALDO]" << "#,##0.00" << "de_DE" << "1.234,50";
    QTest::newRow("mask en_US literal") << "[Clientes.SALDO]" << "$ #,##0.00" << "en_US" << "$ 1,234.50";
    // Optional decimals vanish when zero, so 2 prints as "2".
    QTest::newRow("mask optional decimals") << "[1234.5] [2]" << "0.##" << "de_DE" << "1234,5 2";
    // The second section is used for negatives, and it prints without the minus sign.
    QTest::newRow("mask sections negative") << "[-1234.5]" << "#,##0.00;(#,##0.00)" << "en_US" << "(1,234.50)";
    QTest::newRow("mask sections zero") << "[0]" << "#,##0.00;(#,##0.00);'cero'" << "en_US" << "cero";
    // With one section, the minus sign is put before the padded digits.
    QTest::newRow("mask one section negative") << "[-5]" << "000" << "C" << "-005";
    // -0.001 rounds to 0.00, so the zero section "-" is chosen.
    QTest::newRow("mask rounds to zero") << "[-0.001]" << "0.00;(0.00);-" << "C" << "-";
    QTest::newRow("FORMATFLOAT uses locale") << "[FORMATFLOAT('#,##0.0', 1234567.25)]" << "" << "es_EC" << "1.234.567,3";
    // A number mask is ignored for a date, which keeps its usual form.
    QTest::newRow("number mask leaves dates alone") << "[D]" << "#,##0.00" << "C" << "28/02/2024";
    QTest::newRow("date mask on a date") << "[D]" << "dd mmm yyyy" << "es_EC" << "28 feb 2024";
    // Without a mask, a float still uses the locale's decimal comma.
    QTest::newRow("plain float in locale") << "[X / 4]" << "" << "de_DE" << "2,5";
}

void TestReportExpressions::memoText()
{
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    FixtureContext ctx;
    ctx.loc = QLocale(locale);
    const MemoText memo = MemoText::parse(text);
    QCOMPARE(memo.evaluate(ctx, format, ctx.loc), expected);
}

// Each row: an expression, the position a syntax error names (-1: the error comes while
// evaluating) and a part of the message.
void TestReportExpressions::errors_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown name") << "X + FALTA" << -1 << "Nombre desconocido: FALTA";
    QTest::newRow("unknown link field") << "Clientes.\"NADA\"" << -1 << "Campo desconocido";
    QTest::newRow("division by zero") << "X / (Y - 3)" << -1 << "División por cero";
    QTest::newRow("div by zero") << "X div 0" << -1 << "División por cero";
    QTest::newRow("failing user function") << "1 + BOOM()" << -1 << "BOOM falló";
    QTest::newRow("unknown function") << "NOEXISTE(1)" << -1 << "Función desconocida: NOEXISTE";
    QTest::newRow("type mismatch") << "S * 2" << -1 << "Se esperaba un número";
    // The position is counted from 0: 11 is where the fourth argument starts.
    QTest::newRow("fourth user argument") << "F(1, 2, 3, 4)" << 11 << "tres argumentos";
    // 4 is the end of the text, where an operand was expected.
    QTest::newRow("missing operand") << "1 + " << 4 << "termina antes";
    // 4 is the opening quote that is never closed.
    QTest::newRow("unclosed text") << "S + 'abc" << 4 << "comilla";
    QTest::newRow("stray token") << "(1 + 2))" << 7 << "')'";
    QTest::newRow("bad character") << "X ? 1" << 2 << "?";
    // 11 is the closing parenthesis reached after only two arguments.
    QTest::newRow("builtin arity") << "COPY('a', 1)" << 11 << "COPY lleva 3";
    QTest::newRow("IF needs three parts") << "IF(X, 1)" << 7 << "','";
    // Aggregate arguments are parsed with the expression, so 8, the ")", is a parse error.
    QTest::newRow("aggregate argument error") << "SUM(X + )" << 8 << "termina antes";
}

void TestReportExpressions::errors()
{
    QFETCH(QString, expr);
    QFETCH(int, position);
    QFETCH(QString, message);
    FixtureContext ctx;
    try {
        const Expression e = Expression::parse(expr);
        // Rows with a position must already have thrown in parse, so reaching this line requires
        // -1.
        QCOMPARE(position, -1);   // parsed: the error must come from evaluating
        e.evaluate(ctx);
        QFAIL("no error");
    } catch (const ExprError& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        // Evaluation errors carry position -1.
        QCOMPARE(e.position(), position);
    }
}

void TestReportExpressions::userFunctionGetsTextsAndAggregatesTheirBand()
{
    FixtureContext ctx;
    // The handler gets the argument texts as written and evaluates them in this context.
    QCOMPARE(Expression::parse("DOBLE(X + (Y * 2)) + 1").evaluate(ctx).toDouble(), 33.0);
    QCOMPARE(ctx.userCalls, QStringList{"DOBLE(X + (Y * 2))"});
    ctx.userCalls.clear();
    Expression::parse("Marca('a,b', [x], 3)").evaluate(ctx);
    // The quoted comma does not split the arguments, and "[x]" is passed unevaluated.
    QCOMPARE(ctx.userCalls, QStringList{"Marca('a,b'|[x]|3)"});

    const Expression e = Expression::parse("SUM(Clientes.SALDO * 2, Datos) + COUNT() + MAX(X)");
    // Aggregates come in written order. The second SUM argument names the band, COUNT() has an
    // empty argument, and each call gets its own id.
    const auto aggs = e.aggregates();
    QCOMPARE(aggs.size(), 3);
    QCOMPARE(aggs[0]->kind, AggregateCall::Sum);
    QCOMPARE(aggs[0]->argument.text(), "Clientes.SALDO * 2");
    QCOMPARE(aggs[0]->band, "Datos");
    QVERIFY(aggs[1]->argument.isEmpty());
    QVERIFY(aggs[0]->id != aggs[1]->id && aggs[1]->id != aggs[2]->id);
    QVERIFY(!e.usesTotalPages());
    // TOTALPAGES is found even inside an IF branch.
    QVERIFY(Expression::parse("IF(PAGE# = 1, TOTALPAGES, 0)").usesTotalPages());
}

void TestReportExpressions::statements()
{
    FixtureContext ctx;
    QHash<QString, QVariant> set;
    auto assign = [&](const QString& n, const QVariant& v) { set[n] = v; };
    // X * 2 + Y = 23, stored through the assign callback.
    runStatement("Total := X * 2 + Y", ctx, assign);
    QCOMPARE(set.value("Total").toInt(), 23);
    runStatement("DOBLE(4)", ctx, assign);   // run for its effect
    QCOMPARE(ctx.userCalls.last(), "DOBLE(4)");
    try {
        runStatement("Total := X +", ctx, assign);
        QFAIL("no error");
    } catch (const ExprError& e) {
        // The text is 12 characters long, and the error is placed at its end, where the operand is
        // missing.
        QCOMPARE(e.position(), 12);
    }
}

QTEST_GUILESS_MAIN(TestReportExpressions)
#include "tst_report_expressions.moc"
