// The text display window: the rich-text writer against a golden document, the plain-text
// encodings (Windows-1252 CR LF, UTF-8 with BOM), the save by extension through the dialog
// seam, tab expansion, record text, printing to PDF (title, rendered page), and the about box.
#include "db/TQuery.h"
#include "db/TTable.h"
#include "printing/ProgramPrinter.h"
#include "recordwindows/DisplayTextFile.h"
#include "recordwindows/TfrmAboutBox.h"
#include "recordwindows/TfrmTextDisplay.h"
#include "recordwindows/TextPrintout.h"
#include "printing/TextMetrics.h"
#include "ui/ScriptedDialogService.h"
#include "util/AppInfo.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace qb;

namespace {

// Returns the text "<missing>" when the file can't be opened, so a comparison against expected
// bytes fails with a visible value instead of comparing against empty bytes.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestTextDisplay : public QObject {
    Q_OBJECT
private slots:
    // The Spanish locale is set once for every test: it gives the decimal comma that recordText
    // expects ("12,5") and the short date "1/8/10" that aboutBox checks.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    // Each row pairs an input string with the RTF body expected between the fixed header and the
    // closing "\par }" that richText appends.
    void richText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("body");
        // Backslash and braces are RTF control characters, so each one is escaped with a
        // backslash.
        QTest::newRow("reserved") << QStringLiteral("a\\b{c}") << QByteArray("a\\\\b\\{c\\}");
        QTest::newRow("accents and euro") << QStringLiteral("Año €5 ¿sí?") << QByteArray("A\\'f1o \\'805 \\'bfs\\'ed?");
        QTest::newRow("outside cp1252") << QStringLiteral("x\u0394y") << QByteArray("x\\u916?y");
        QTest::newRow("above 32767") << QStringLiteral("\uFB01") << QByteArray("\\u-1279?");
        // A tab becomes \tab followed by a space, and both CR LF and a lone LF end a paragraph
        // with \par plus CR LF.
        QTest::newRow("tab and lines") << QStringLiteral("a\tb\r\nc\nd") << QByteArray("a\\tab b\\par\r\nc\\par\r\nd");
        // Control characters other than tab and line breaks are dropped from the body.
        QTest::newRow("control dropped") << QStringLiteral("a\x01" "b") << QByteArray("ab");
    }
    void richText()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, body);
        const QByteArray doc = RichTextDocument(text);
        // The header fixes code page 1252, a single Courier New font and size 20 (\fs counts half
        // points, so 10 points). Only the body changes from row to row.
        const QByteArray head("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern\\fcharset0 Courier New;}}\r\n"
                              "\\uc1\\pard\\f0\\fs20 ");
        QCOMPARE(doc, head + body + "\\par\r\n}\r\n");
    }

    void plainText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // Text whose characters all fit Windows-1252 is written in that code page, with each lone
        // LF turned into CR LF.
        QTest::newRow("cp1252 crlf") << QStringLiteral("Núñez €\nB") << QByteArray("N\xfa\xf1" "ez \x80\r\nB");
        // An existing CR LF is kept as it is, not turned into CR CR LF.
        QTest::newRow("keeps crlf") << QStringLiteral("a\r\nb") << QByteArray("a\r\nb");
        // With Ω, which Windows-1252 lacks, the text goes out as UTF-8 behind a byte-order mark,
        // still with CR LF line ends.
        QTest::newRow("utf8 bom") << QStringLiteral("Ω ñ\nz") << QByteArray("\xEF\xBB\xBF\xCE\xA9 \xC3\xB1\r\nz");
    }
    void plainText()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(PlainTextBytes(text), bytes);
    }

    // "Grabar" by extension, the dialog's request, and a failed write reported, old file kept.
    void saveByExtension()
    {
        QTemporaryDir dir;
        // Each answerSaveFile queues the path that the window's next save dialog returns, and
        // lastRequest records what the window asked for.
        ScriptedDialogService seam;
        TfrmTextDisplay w;
        w.ShowLines(QStringLiteral("T"), {QStringLiteral("Peña\tx")}, false, false);
        // Extension matching ignores case, so "b.RTF" is written as RTF, while "c.txt" and the
        // unknown "d.dat" get plain text.
        for (const char* name : {"a.rtf", "b.RTF", "c.txt", "d.dat"}) {
            const QString path = dir.filePath(QLatin1String(name));
            seam.answerSaveFile(path);
            w.sbtnSaveFileClick();
            const bool rich = QByteArray(name).toLower().endsWith(".rtf");
            QCOMPARE(readAll(path).startsWith("{\\rtf1"), rich);
            // The plain file keeps the tab and has no line break after its single line.
            if (!rich) QCOMPARE(readAll(path), QByteArray("Pe\xf1" "a\tx"));
        }
        // The request checked here comes from the last save in the loop. The filter is a
        // pipe-separated list of description and pattern pairs.
        const auto req = seam.lastRequest().file;
        QCOMPARE(req.defaultSuffix, QStringLiteral("TXT"));
        QCOMPARE(req.filter, QStringLiteral("Archivo texto (*.txt)|*.txt|Archivo de texto enriquecido (*.rtf)|*.rtf|"
                                            "Todos los archivos|*.*"));
        QCOMPARE(req.directory, DefaultSaveFolder());

        // The "missing" subfolder was never created, so the write fails and the window must report
        // it in a message box, answered here with OK.
        seam.answerSaveFile(dir.filePath(QStringLiteral("missing/x.txt")));
        seam.answerButton(QMessageBox::Ok);
        w.sbtnSaveFileClick();
        QCOMPARE(seam.lastRequest().kind, ScriptedDialogService::Kind::Message);
        QVERIFY(seam.lastRequest().text.contains(QStringLiteral("No se pudo grabar el archivo")));
        // problems() stays empty only if every dialog the window opened had a scripted answer.
        QVERIFY(seam.problems().isEmpty());
    }

    void showLinesExpandsTabs()
    {
        TfrmTextDisplay w;
        // The last two arguments turn on tab expansion with the given separator: "a" takes one
        // column and nine spaces follow, so "b" starts at column 10.
        w.ShowLines(QStringLiteral("Errores"), {QStringLiteral("a\tb"), QStringLiteral("c")}, false, false, true, QChar(9));
        QCOMPARE(w.text(), QStringLiteral("a         b\nc"));
        QVERIFY(w.redtTextView->isReadOnly());
        QCOMPARE(w.windowTitle(), QStringLiteral("Errores"));
        // Any character can act as the separator, and '|' gives the same padding. The third
        // argument, true here, leaves the view editable.
        w.ShowLines(QStringLiteral("E"), {QStringLiteral("a|b")}, true, false, true, QLatin1Char('|'));
        QCOMPARE(w.text(), QStringLiteral("a         b"));
        QVERIFY(!w.redtTextView->isReadOnly());
        QVERIFY(!w.accepted());
        // BitBtn1Click records the acceptance and hides the window.
        w.BitBtn1Click();
        QVERIFY(w.accepted());
        QVERIFY(!w.isVisible());
    }

    // Modal: the answer is known when the window closes.
    void modalAccepted()
    {
        TfrmTextDisplay w;
        // With the fourth argument true, ShowLines runs modally and returns only when the window
        // closes. The click is therefore queued on a timer that fires inside that loop, and
        // ShowLines returns the acceptance.
        QTimer::singleShot(50, &w, [&w] { w.BitBtn1->click(); });
        QVERIFY(w.ShowLines(QStringLiteral("M"), {QStringLiteral("x")}, true, true));
        // reject closes the window the other way, so ShowLines returns false.
        QTimer::singleShot(50, &w, [&w] { w.reject(); });
        QVERIFY(!w.ShowLines(QStringLiteral("M"), {QStringLiteral("x")}, true, true));
    }

    void recordText()
    {
        QTemporaryDir dir;
        TQuery q;
        // The database name is the empty temporary folder; the SELECT reads only literals, so no
        // table is needed.
        q.setDatabaseName(dir.path());
        q.SQL() = {QStringLiteral("SELECT 'Ana' AS NOMBRE, 12.5 AS SALDO")};
        q.Open();
        TfrmTextDisplay w;
        // Each field becomes one "NAME: value" line, and the number follows the Spanish default
        // locale, so 12.5 shows as 12,5.
        w.ShowRecordText(QStringLiteral("Registro de X"), q);
        QCOMPARE(w.text(), QStringLiteral("NOMBRE: Ana\nSALDO: 12,5"));
        QVERIFY(w.isVisible());
        // Unlike the modal ShowLines case, the record window is shown without being modal.
        QVERIFY(!w.isModal());
        // A screenshot is saved only when QB_SHOTS names a folder.
        if (qEnvironmentVariableIsSet("QB_SHOTS")) w.grab().save(qEnvironmentVariable("QB_SHOTS") + "/text-display.png");
    }

    // Print to PDF: the title names the job, every line is on the page (long ones wrapped).
    void printToPdf()
    {
        QTemporaryDir dir;
        ScriptedDialogService seam;
        // programPrinter returns one shared printer. Its format, file name and layout are set here
        // so the result depends neither on earlier tests nor on the machine.
        QPrinter& printer = programPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The file name is cleared first so the later check shows the PDF path came from the save
        // dialog and was not left on the shared printer.
        printer.setOutputFileName(QString());
        printer.setPageLayout(PageSetup::defaultLayout()); // the machine's own paper differs
        const QString pdf = dir.filePath(QStringLiteral("t.pdf"));
        seam.answerSaveFile(pdf);
        TfrmTextDisplay w;
        // The 200-letter line is wider than the page and must wrap, and the 120 numbered lines
        // force a second page.
        QStringList lines{QStringLiteral("Liquidación"), QString(200, QLatin1Char('W'))};
        for (int i = 0; i < 120; ++i) lines << QStringLiteral("Línea %1").arg(i);
        w.ShowLines(QStringLiteral("P"), lines, false, false);
        w.sbtnPrintFileClick();
        QVERIFY(seam.problems().isEmpty());
        // On failure the last dialog text is printed, which holds the window's error message if it
        // showed one.
        QVERIFY2(QFile::exists(pdf), qPrintable(seam.lastRequest().text));
        QVERIFY(printer.outputFileName().isEmpty());   // asked for this job only

        // pdfinfo, pdftotext and pdftoppm are external programs and must be on the PATH.
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY(info.waitForFinished());
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(out.contains(QRegularExpression(QStringLiteral("Title:\\s+Liquidación Detallada - \\d"))), qPrintable(out));
        // Every line printed: as many pages as the layout of the text on that paper (more than one).
        const QList<Page> pages = LayoutTextPages(lines.join(QLatin1Char('\n')),
                                                  PageSetup::fromLayout(PageSetup::defaultLayout(), false),
                                                  TextPrintFont());
        // LayoutTextPages lays out the same text on the same paper with the same font as the
        // print, so its page count is the count pdfinfo must report.
        QVERIFY(pages.size() >= 2);
        QVERIFY2(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages.size()))), qPrintable(out));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished());
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        // Finding both the first and the last numbered line shows the text reached the last page.
        QVERIFY2(printed.contains(QStringLiteral("Línea 0")) && printed.contains(QStringLiteral("Línea 119")), qPrintable(printed.left(200)));

        // The wrapped line keeps all 200 letters, none off the page.
        const QStringList first = pages.at(0).texts();
        // Page 0's pieces start with "Liquidación", then the wrapped pieces of the long line, then
        // "Línea 0". An index above 2 for "Línea 0" proves the long line took at least two pieces.
        const qsizetype next = first.indexOf(QStringLiteral("Línea 0"));
        QVERIFY(next > 2);
        // Joining pieces 1 through next - 1 must give back all 200 letters.
        QCOMPARE(first.mid(1, next - 1).join(QString()), lines.at(1));
        for (const QString& piece : first)
            QVERIFY(TextMetrics::shared().width(TextPrintFont(), piece)
                    <= PageSetup::fromLayout(PageSetup::defaultLayout(), false).pageWidth());

        QProcess render;
        // Only page 1 is rendered, at 50 dpi, to page-1.png in the temporary folder.
        render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"),
                                                  QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                  QStringLiteral("1"), pdf, dir.filePath(QStringLiteral("page"))});
        QVERIFY(render.waitForFinished());
        QImage page(dir.filePath(QStringLiteral("page-1.png")));
        QVERIFY(!page.isNull());
        int dark = 0;
        // Counts pixels darker than mid-grey. More than 500 shows that text was drawn on the page.
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) dark += qGray(page.pixel(x, y)) < 128;
        QVERIFY(dark > 500);
        if (qEnvironmentVariableIsSet("QB_SHOTS")) page.save(qEnvironmentVariable("QB_SHOTS") + "/print-page1.png");
    }

    void aboutBox()
    {
        // The version and release date set here are what the box's first label shows.
        AppInfo().Version = QStringLiteral("3.77");
        AppInfo().ReleaseDate = QDate(2010, 8, 1);
        QList<int> draws;
        TfrmAboutBox box;
        // The random source records each range n it is asked for, and answers 0 on the third draw
        // and 7 on every other.
        box.setRandomSource([&draws](int n) { draws << n; return draws.size() == 3 ? 0 : 7; });
        QCOMPARE(box.windowTitle(), QStringLiteral("Acerca de"));
        QCOMPARE(box.lblAppInfo0->text(), QStringLiteral("Versión 3.77 [%1]").arg(QLocale().toString(QDate(2010, 8, 1), QLocale::ShortFormat)));
        // Pins the Spanish short date as day/month/two-digit year, so the expected label above is
        // known.
        QCOMPARE(QLocale().toString(QDate(2010, 8, 1), QLocale::ShortFormat), QStringLiteral("1/8/10"));
        box.show();
        // The click centres the picture on the clicked point and starts the animation timer.
        box.FormClick(QPoint(150, 120));
        QVERIFY(box.imgAnim->isVisible());
        QCOMPARE(box.imgAnim->geometry().center(), QPoint(150, 120));
        QVERIFY(box.tmrAnim->isActive());
        // Each tick advances the frame by one from 0. After the tenth tick the box is expected to
        // be flying, with an 800 ms interval.
        for (int k = 0; k < 10; ++k) {
            QCOMPARE(box.frame(), k);
            box.tmrAnimTimer();
        }
        QVERIFY(box.flying());
        QCOMPARE(box.tmrAnim->interval(), 800);
        if (qEnvironmentVariableIsSet("QB_SHOTS")) box.grab().save(qEnvironmentVariable("QB_SHOTS") + "/about-flying.png");
        const QPoint before = box.imgAnim->pos();
        box.tmrAnimTimer();
        // While flying, each tick moves the picture by (3, -6) and sets the interval to 100 ms.
        QCOMPARE(box.imgAnim->pos(), before + QPoint(3, -6));
        QCOMPARE(box.tmrAnim->interval(), 100);
        box.tmrAnimTimer();
        box.tmrAnimTimer();   // third draw answers 0: back to frame mode, backward from 9
        QVERIFY(!box.flying());
        // All three flight ticks drew with a range of 100, and the third answer, 0, ended the
        // flight.
        QCOMPARE(draws, QList<int>({100, 100, 100}));
        QCOMPARE(box.frame(), 9);
        QCOMPARE(box.direction(), -1);
        // Ten ticks take the frame from 9 back to 0. Then the direction turns forward and the
        // interval becomes 2000 ms.
        for (int k = 9; k >= 0; --k) box.tmrAnimTimer();
        QCOMPARE(box.direction(), 1);
        QCOMPARE(box.tmrAnim->interval(), 2000);
        // A click on the picture while not flying hides it; OK stops the timer with the box.
        box.imgAnimClick();
        QVERIFY(!box.imgAnim->isVisible());
        QVERIFY(!box.tmrAnim->isActive());
        // A new click on the form shows the picture and starts the timer again.
        box.FormClick(QPoint(40, 40));
        QVERIFY(box.tmrAnim->isActive());
        if (qEnvironmentVariableIsSet("QB_SHOTS")) {
            for (int k = 0; k < 5; ++k) box.tmrAnimTimer();
            box.grab().save(qEnvironmentVariable("QB_SHOTS") + "/about.png");
        }
        box.btnOKClick();
        QVERIFY(!box.tmrAnim->isActive());
        QVERIFY(!box.isVisible());
    }

    void sharedInstanceOutlivesOpener()
    {
        // The opener is a separate top-level widget, and deleting it must leave the shared window
        // alive.
        auto* opener = new QWidget;
        TfrmTextDisplay* w = TfrmTextDisplay::instance();
        // instance returns the same window on every call.
        QCOMPARE(TfrmTextDisplay::instance(), w);
        w->ShowLines(QStringLiteral("x"), {QStringLiteral("y")}, false, false);
        delete opener;
        QCOMPARE(TfrmTextDisplay::instance(), w);
        // The shared window has no parent, so destroying another widget does not take it along.
        QVERIFY(w->parent() == nullptr);
        // The window is closed so it isn't left on screen after the test.
        w->close();
    }
};

QTEST_MAIN(TestTextDisplay)
#include "tst_text_display.moc"
