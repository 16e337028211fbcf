// quillbrook-cli end to end: info, cat (plain and CSV), copy between formats, and the
// non-zero exit with the engine's message on stderr when something fails.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestCli : public QObject {
    Q_OBJECT

    struct Result { int code; QByteArray out; QByteArray err; };

    // Runs the program built at QB_CLI_PATH with these arguments and waits up to 60 seconds. The
    // result holds the exit code, or -1 when the run did not finish in time and -2 when it did not
    // exit normally, plus everything written to standard output and standard error.
    static Result run(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral(QB_CLI_PATH), args);
        // A timed-out run gives no output, so any check on the text fails rather than waiting
        // longer.
        if (!p.waitForFinished(60000)) return {-1, {}, {}};
        // Both streams are read only after the process has ended, when all of its output is
        // already buffered.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2, p.readAllStandardOutput(), p.readAllStandardError()};
    }

    // QB_TESTDATA and "/" are joined at compile time as adjacent literals, and the relative path
    // is appended at run time.
    static QString data(const char* rel) { return QStringLiteral(QB_TESTDATA "/") + QLatin1String(rel); }

private slots:
    void info()
    {
        const Result r = run({QStringLiteral("info"), data("dbf/albfernandez-javadbf/provincias_es.dbf")});
        QCOMPARE(r.code, 0);
        // The info output must give the format, the record count, the code page number, and each
        // field's name together with its type name.
        QVERIFY(r.out.contains("Formato: dBASE"));
        QVERIFY(r.out.contains("Registros: 52"));
        QVERIFY(r.out.contains("1252"));
        QVERIFY(r.out.contains("Texto_Alt") && r.out.contains("ftString"));
    }

    void csvFollowsRfc4180()
    {
        // Dates in ISO form, logical values true/false, '.' decimals, nulls empty, memos quoted.
        const Result r = run({QStringLiteral("cat"), QStringLiteral("--csv"), data("dbf/DANS-dbf-lib/dbase3plus/cars/cars.dbf")});
        QCOMPARE(r.code, 0);
        // Records end in "\r\n", so splitting on '\n' leaves a '\r' at the end of each line, which
        // the expected header therefore includes.
        const QList<QByteArray> lines = r.out.split('\n');
        QCOMPARE(lines.value(0), QByteArray("NAME,YEAR,SEDAN,PROD_DATE,CC,DESCR\r"));
        QVERIFY2(lines.value(1).startsWith("PASSAT,0,false,1977-01-01,0.000,\"THIS IS A DESCRIPTION OF PASSAT,"), lines.value(1).constData());
        // The memos hold line breaks inside quotes; the records still start on their own line.
        QVERIFY(r.out.contains("\r\nPOLO,2000,false,1901-12-03,333.444,"));
        QVERIFY(r.out.contains("\r\nJETTA,1990,true,1990-02-12,999.999,"));
        // The last record has every field null: six empty fields give five commas, followed by the
        // closing "\r\n".
        QVERIFY(r.out.endsWith("\r\n,,,,,\r\n"));
    }

    void limitAndPlainText()
    {
        const Result r = run({QStringLiteral("cat"), data("dbf/albfernandez-javadbf/provincias_es.dbf"), QStringLiteral("--limit"), QStringLiteral("3")});
        QCOMPARE(r.code, 0);
        // trimmed() drops the final line break, so the split has no empty last element. Four lines
        // are expected for a limit of 3.
        const QList<QByteArray> lines = r.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 4);
        // The check is on decoded text, so the table's code page must be converted to UTF-8 on
        // output.
        QVERIFY(QString::fromUtf8(r.out).contains(QStringLiteral("Álava")));
    }

    void copyBetweenFormats()
    {
        QTemporaryDir dir;
        const QString dbf = data("dbf/albfernandez-javadbf/provincias_es.dbf");
        const QString txt = dir.filePath(QStringLiteral("PROV.TXT"));
        const QString db = dir.filePath(QStringLiteral("PROV.DB"));
        const QString back = dir.filePath(QStringLiteral("BACK.DBF"));
        // The three copies chain dBASE to text, text to the .DB format, and that back to dBASE, so
        // the final table has passed through every writer involved.
        QCOMPARE(run({QStringLiteral("copy"), dbf, txt}).code, 0);
        QCOMPARE(run({QStringLiteral("copy"), txt, db}).code, 0);
        QCOMPARE(run({QStringLiteral("copy"), db, back}).code, 0);
        const Result a = run({QStringLiteral("cat"), QStringLiteral("--csv"), dbf});
        const Result b = run({QStringLiteral("cat"), QStringLiteral("--csv"), back});
        // Names may change case (dBASE stores them upper-case); the records must not change.
        QCOMPARE(b.out.toUpper().left(a.out.indexOf('\n')), a.out.toUpper().left(a.out.indexOf('\n')));
        // Everything from the first line break on, which is the records, must match byte for byte.
        QCOMPARE(b.out.mid(b.out.indexOf('\n')), a.out.mid(a.out.indexOf('\n')));
    }

    void failuresExitNonZero_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("expected");
        // Each row gives the arguments and a piece that standard error must contain: the file name
        // for failures on a table, or the usage text for an unknown command.
        QTest::newRow("missing table") << QStringList{QStringLiteral("info"), QStringLiteral("/nonexistent/X.DBF")} << QByteArray("X.DBF");
        QTest::newRow("unknown format") << QStringList{QStringLiteral("cat"), QStringLiteral("/tmp/x.xls")} << QByteArray("x.xls");
        QTest::newRow("damaged file") << QStringList{QStringLiteral("cat"), data("dbf/DANS-dbf-lib/dbase3plus/tableExceptions/EMPTY.DBF")} << QByteArray("EMPTY.DBF");
        QTest::newRow("usage") << QStringList{QStringLiteral("frobnicate")} << QByteArray("uso:");
    }
    void failuresExitNonZero()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, expected);
        const Result r = run(args);
        // Codes -1 and -2 from run() fail here too, so a hang or a crash does not pass as a
        // refusal.
        QVERIFY(r.code > 0);
        QVERIFY2(r.err.contains(expected), r.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
