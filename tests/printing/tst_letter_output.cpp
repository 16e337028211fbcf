// The LibreOffice layer of letters, mostly against stand-in soffice and lp scripts
// (tests/support/fake-office, first on PATH): arguments, record order, batches, missing
// program, an exit 0 without output, a hang; text templates printed without LibreOffice;
// templates read again when changed; one real conversion when LibreOffice is installed.
#include "OutsideTool.h"
#include "printing/LetterJob.h"
#include "printing/LetterTemplate.h"
#include "printing/LibreOffice.h"
#include "printing/PrintError.h"
#include "printing/RunFolder.h"
#include "PdfProbe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// init puts this folder first on PATH, so the soffice and lp scripts found there win over any
// installed ones.
const QString kFakes = QStringLiteral(QB_TEST_SOURCE_DIR "/support/fake-office");

// Opening WriteOnly truncates, so each call replaces the whole file. A failed open is recorded
// against the running test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// setFileTime needs the file open first. Backdating lets a later write or touch count as newer.
void setModified(const QString& path, const QDateTime& time)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
}

// A missing log reads as an empty array, so calls() then returns an empty list.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The calls a fake logged: one list of arguments per call.
QList<QStringList> calls(const QString& log)
{
    // The log ends each call with a "--" line, and the list starts with one empty entry. For
    // example, "a\nb\n--\nc\n--\n" gives {{a,b},{c},{}}, and removeLast leaves {{a,b},{c}}. A
    // missing log gives {{}}, which becomes an empty list.
    QList<QStringList> list{{}};
    for (const QString& line : QString::fromUtf8(readFile(log)).split(u'\n', Qt::SkipEmptyParts)) {
        if (line == QLatin1String("--")) list.append(QStringList());
        else list.last().append(line);
    }
    list.removeLast();
    return list;
}

QString pdfText(const QString& pdf)
{
    // pdftotext writes the layout text to stdout ("-"), waiting at most 30 seconds. If it cannot
    // run, the text is empty and the order checks fail.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QList<QStringList> threeRecords()
{
    // Each record has a single value, matching the one NOMBRE field the tests load.
    return {{QStringLiteral("Peña")}, {QStringLiteral("Ñandú")}, {QStringLiteral("Françoise")}};
}

} // namespace

class TestLetterOutput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void argumentsBatchesAndPrinter();
    void pdfFileInRecordOrder();
    void failures_data();
    void failures();
    void textTemplateWithoutLibreOffice();
    void templateReadAgainWhenChanged();
    void otherKindsConvertedOnce();
    void realConversion();

private:
    // m_path is the PATH at startup, which cleanup restores after each test.
    QString m_path;
    // m_realSoffice is looked up before init changes PATH, so realConversion still knows whether a
    // real LibreOffice exists.
    QString m_realSoffice;
    // m_dir is shared by every test for the whole run, which is why init deletes the logs.
    QTemporaryDir m_dir;
    QString m_rtf;
};

void TestLetterOutput::initTestCase()
{
    m_path = qEnvironmentVariable("PATH");
    m_realSoffice = LibreOffice::program();
    m_rtf = m_dir.filePath("carta.rtf");
    writeFile(m_rtf, "{\\rtf1\\ansi\\deff0 Estimado <<NOMBRE>>:\\par}");
}

void TestLetterOutput::init()
{
    // PATH entries are joined with ':', so this setup assumes a Unix-like system.
    qputenv("PATH", (kFakes + u':' + m_path).toLocal8Bit());
    qputenv("FAKE_SOFFICE_LOG", m_dir.filePath("soffice.log").toLocal8Bit());
    qputenv("FAKE_LP_LOG", m_dir.filePath("lp.log").toLocal8Bit());
    // Every test starts in the default mode. Only failures sets FAKE_SOFFICE_MODE.
    qunsetenv("FAKE_SOFFICE_MODE");
    // Removing the logs makes calls() count only the current test's calls.
    QFile::remove(m_dir.filePath("soffice.log"));
    QFile::remove(m_dir.filePath("lp.log"));
}

void TestLetterOutput::cleanup()
{
    qputenv("PATH", m_path.toLocal8Bit());
    // failures sets a 1000 ms timeout, and this puts 0 back for the next test.
    LibreOffice::setTimeoutForTests(0);
}

void TestLetterOutput::argumentsBatchesAndPrinter()
{
    const auto letter = LetterTemplate::load(m_rtf, {"NOMBRE"});
    // The printer is "Oficina 2" with no output file, and the batch size is 2. Three records
    // therefore make two batches of 2 and 1, so soffice and lp are each called twice.
    printLetters(*letter, threeRecords(), {QStringLiteral("Oficina 2"), {}}, 2);

    const QList<QStringList> office = calls(m_dir.filePath("soffice.log"));
    QCOMPARE(office.size(), 2);   // one call per batch
    const QStringList& first = office[0];
    // The expected argument layout is: [0..1] flags, [2] profile, [3..4] --convert-to pdf, [5..6]
    // --outdir and a folder under runFolder(), then one merged RTF per record of the batch.
    QCOMPARE(first.mid(0, 2), QStringList({"--headless", "--norestore"}));
    QVERIFY(first[2].startsWith(QStringLiteral("-env:UserInstallation=file://") + runFolder()));
    QCOMPARE(first.mid(3, 2), QStringList({"--convert-to", "pdf"}));
    QCOMPARE(first[5], QStringLiteral("--outdir"));
    QVERIFY(first[6].startsWith(runFolder()));
    QCOMPARE(first.mid(7).size(), 2);
    QVERIFY(first[7].endsWith(QLatin1String("RptOutput-000001.rtf")));
    QVERIFY(first[8].endsWith(QLatin1String("RptOutput-000002.rtf")));
    QVERIFY(office[1].last().endsWith(QLatin1String("RptOutput-000003.rtf")));
    QVERIFY(first[7].startsWith(runFolder()));
    // Both batches use the same profile argument, so one profile serves the whole run.
    QCOMPARE(office[1][2], first[2]);   // one profile for the run

    const QList<QStringList> printed = calls(m_dir.filePath("lp.log"));
    QCOMPARE(printed.size(), 2);
    // The printer name goes to lp after -d.
    QCOMPARE(printed[0].mid(0, 2), QStringList({"-d", "Oficina 2"}));
    // The PDFs lp received are read from files next to its log, numbered by call: the first holds
    // records 1 and 2, the second record 3.
    const QString batch1 = m_dir.filePath("lp.log.1.pdf");
    QCOMPARE(pdfPageCount(batch1), 2);
    QVERIFY(pdfText(batch1).indexOf("RptOutput-000001") < pdfText(batch1).indexOf("RptOutput-000002"));
    QVERIFY(pdfText(m_dir.filePath("lp.log.2.pdf")).contains("RptOutput-000003"));
    // Nothing is left beside the template.
    QVERIFY(QDir(m_dir.path()).entryList({"RptOutput*", "carta.pdf"}, QDir::Files).isEmpty());
}

void TestLetterOutput::pdfFileInRecordOrder()
{
    const QString pdf = m_dir.filePath("cartas.pdf");
    const auto letter = LetterTemplate::load(m_rtf, {"NOMBRE"});
    // With an output file, the batches are joined into one three-page PDF in record order, and lp
    // is never called.
    printLetters(*letter, threeRecords(), {{}, pdf}, 2);
    QCOMPARE(pdfPageCount(pdf), 3);
    const QString text = pdfText(pdf);
    QVERIFY(text.indexOf("000001") < text.indexOf("000002") && text.indexOf("000002") < text.indexOf("000003"));
    QVERIFY(!QFileInfo::exists(m_dir.filePath("lp.log")));

    // The single letter is RptOutput.RTF in the run's folder, merged.
    printLetters(*letter, {{QStringLiteral("Peña")}}, {{}, pdf});
    QCOMPARE(pdfPageCount(pdf), 1);
    QCOMPARE(readFile(QDir(runFolder()).filePath("RptOutput.RTF")),
             QByteArray("{\\rtf1\\ansi\\deff0 Estimado Pe\\'f1a:\\par}"));
}

void TestLetterOutput::failures_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("message");
    // "missing" empties PATH. "empty" makes soffice exit 0 without a PDF. "hang" never finishes
    // and hits the 1 second timeout, which is why the message says 1 segundos.
    QTest::newRow("LibreOffice missing") << "missing" << LibreOffice::missingMessage();
    QTest::newRow("exit 0 without output") << "empty"
                                           << "LibreOffice no pudo convertir carta.rtf.\nError: source file could not be loaded";
    QTest::newRow("hang") << "hang" << "LibreOffice no terminó en 1 segundos al convertir carta.rtf; se detuvo.";
}

void TestLetterOutput::failures()
{
    QFETCH(QString, mode);
    QFETCH(QString, message);
    const QString pdf = m_dir.filePath("anterior.pdf");
    // The old PDF must keep its bytes, so a failed run never replaces an earlier output.
    writeFile(pdf, "%PDF-1.4 la carta de ayer");
    if (mode == QLatin1String("missing")) {
        // PATH then names only this folder, which has no soffice. The folder is deleted at the end
        // of the block, and that still leaves no soffice to find.
        QTemporaryDir empty;
        qputenv("PATH", empty.path().toLocal8Bit());
    } else {
        qputenv("FAKE_SOFFICE_MODE", mode.toLocal8Bit());
    }
    // With a 1000 ms timeout the hang case fails quickly, and the elapsed check below allows up to
    // 20 seconds.
    LibreOffice::setTimeoutForTests(1000);
    const auto letter = LetterTemplate::load(m_rtf, {"NOMBRE"});
    QElapsedTimer clock;
    clock.start();
    try {
        printLetters(*letter, threeRecords(), {{}, pdf});
        // Reaching this line means printLetters returned without throwing.
        QFAIL("no error");
    } catch (const PrintError& e) {
        QCOMPARE(e.message(), message);
    }
    QVERIFY(clock.elapsed() < 20000);
    QCOMPARE(readFile(pdf), QByteArray("%PDF-1.4 la carta de ayer"));
    // No failure may reach the printer command.
    QVERIFY(!QFileInfo::exists(m_dir.filePath("lp.log")));
}

void TestLetterOutput::textTemplateWithoutLibreOffice()
{
    const QString txt = m_dir.filePath("aviso.txt");
    // Merging decodes the text as Windows-1252 and keeps the CRLF line ends.
    writeFile(txt, "Se\xf1or <<NOMBRE>>\r\nsaldo pendiente.\r\n");   // Windows-1252
    const auto letter = LetterTemplate::load(txt, {"NOMBRE"});
    QCOMPARE(letter->mergedText({QStringLiteral("Ñandú")}), QStringLiteral("Señor Ñandú\r\nsaldo pendiente.\r\n"));
    const QString pdf = m_dir.filePath("aviso.pdf");
    printLetters(*letter, {{QStringLiteral("Ñandú")}, {QStringLiteral("Peña")}}, {{}, pdf});
    // A text template is printed without calling soffice, so its log is never created.
    QVERIFY(!QFileInfo::exists(m_dir.filePath("soffice.log")));
    QCOMPARE(pdfPageCount(pdf), 2);
    const QString text = pdfText(pdf);
    // Ñandú's page must come before Peña's, following the record order given.
    const qsizetype first = text.indexOf(QStringLiteral("Señor Ñandú"));
    QVERIFY2(first >= 0 && first < text.indexOf(QStringLiteral("Señor Peña")), qPrintable(text));
}

void TestLetterOutput::templateReadAgainWhenChanged()
{
    const QString path = m_dir.filePath("cambia.rtf");
    writeFile(path, "{\\rtf1 Hola <<NOMBRE>>}");
    // The file is backdated so the rewrite below gets a newer time.
    setModified(path, QDateTime::currentDateTime().addSecs(-60));
    const auto first = LetterTemplate::load(path, {"NOMBRE"});
    QCOMPARE(first->mergedBytes({"Ana"}), QByteArray("{\\rtf1 Hola Ana}"));
    // Comparing the returned pointers shows the same loaded template is handed back while the file
    // is unchanged.
    QCOMPARE(LetterTemplate::load(path, {"NOMBRE"}), first);   // unchanged: not read again

    // "Hola" and "Chao" have the same length, so only the newer time can show the change. The next
    // load must merge the new text.
    writeFile(path, "{\\rtf1 Chao <<NOMBRE>>}");                // same size, new time
    QCOMPARE(LetterTemplate::load(path, {"NOMBRE"})->mergedBytes({"Ana"}), QByteArray("{\\rtf1 Chao Ana}"));
}

void TestLetterOutput::otherKindsConvertedOnce()
{
    // The .doc file holds the bytes of the .odt fixture. It is converted once, so outputSuffix
    // reports "odt" and two placeholders are found.
    const QString doc = m_dir.filePath("carta.doc");   // the fake "converts" by copying
    QFile::remove(doc);
    QVERIFY(QFile::copy(QStringLiteral(QB_TEST_SOURCE_DIR "/printing/letters/carta.odt"), doc));
    setModified(doc, QDateTime::currentDateTime().addSecs(-60));
    const auto letter = LetterTemplate::load(doc, {"NOMBRE", "CIUDAD"});
    QCOMPARE(letter->outputSuffix(), QStringLiteral("odt"));
    QCOMPARE(letter->placeholderCount(), 2);
    // Loading with a different field list must not call soffice again, so the log still holds one
    // call, and that call mentions odt.
    LetterTemplate::load(doc, {"NOMBRE"});   // other fields: prepared again, not converted again
    QCOMPARE(calls(m_dir.filePath("soffice.log")).size(), 1);
    QVERIFY(calls(m_dir.filePath("soffice.log"))[0].contains("odt"));

    // Setting the time to now, newer than the 60-second backdate, forces a second conversion.
    setModified(doc, QDateTime::currentDateTime());
    LetterTemplate::load(doc, {"NOMBRE"});
    QCOMPARE(calls(m_dir.filePath("soffice.log")).size(), 2);
}

void TestLetterOutput::realConversion()
{
    QB_REQUIRE_TOOL(m_realSoffice.isEmpty(), "LibreOffice (soffice)");
    // The original PATH is restored, so the installed soffice does the conversion.
    qputenv("PATH", m_path.toLocal8Bit());
    const QString rtf = m_dir.filePath("real.rtf");
    // Bold markup splits the placeholder as <<NOM{\b BRE}>>, yet it must still merge. Ж is outside
    // Windows-1252 and must still reach the PDF after Ñandú.
    writeFile(rtf, "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Liberation Sans;}}\\f0\\fs24 "
                   "Estimada <<NOM{\\b BRE}>>:\\par Saludos.\\par}");
    const QString pdf = m_dir.filePath("real.pdf");
    const auto letter = LetterTemplate::load(rtf, {"NOMBRE"});
    printLetters(*letter, {{QStringLiteral("Peña y Ñandú")}, {QStringLiteral("Françoise Ж")}}, {{}, pdf});
    QCOMPARE(pdfPageCount(pdf), 2);
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("Estimada Peña y Ñandú:")), qPrintable(text));
    QVERIFY2(text.indexOf(QStringLiteral("Françoise Ж")) > text.indexOf(QStringLiteral("Ñandú")), qPrintable(text));
}

int main(int argc, char** argv)
{
    // The offscreen platform is used unless one is already set. It is set before QGuiApplication
    // is built, which is why main is written out instead of using QTEST_MAIN.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    TestLetterOutput test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_letter_output.moc"
