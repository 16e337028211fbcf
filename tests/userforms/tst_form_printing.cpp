// Printing user forms to PDF: copies placed row by row over as many sheets as the records
// need (read back per page with pdftotext), a field placed at margin + copy origin + cell
// (pdftotext -bbox), the refusals and questions before a job, a failing record that leaves
// no half PDF and keeps the old file, a long job whose table pages do not pile up in the
// process, and the options window.
#include "db/EDBEngineError.h"
#include "db/TDataSet.h"
#include "db/TTable.h"
#include "ui/ScriptedDialogService.h"
#include "userforms/FormPictures.h"
#include "userforms/FormPrinting.h"
#include "userforms/PrintUserForm.h"
#include "userforms/TfrmUserFormPrint.h"
#include "userforms/UserForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace qb;

namespace {

// 72 points per inch divided by 25.4 mm per inch gives about 2.835 points per millimetre; it
// converts pdftotext's point coordinates to mm.
constexpr double kPointsPerMm = 72.0 / 25.4;

// Waits up to 60 s and returns only standard output. If the program cannot start or prints
// nothing, the result is empty, which callers see as no match.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString& pdf)
{
    // pdfinfo prints a "Pages: N" line; -1 means no such line was found, for example when the PDF
    // was never written.
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The record names on a page in reading order (layout mode keeps rows as lines).
QStringList recordsOnPage(const QString& pdf, int page)
{
    // -f and -l limit the output to the one page, and "-" sends the text to stdout; every REG
    // followed by two digits is collected in text order.
    const QString text = run("pdftotext", {"-layout", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
    QStringList out;
    auto it = QRegularExpression(QStringLiteral("REG\\d\\d")).globalMatch(text);
    while (it.hasNext()) out << it.next().captured(0);
    return out;
}

QStringList names(int first, int last)
{
    QStringList out;
    // For example, names(1, 4) gives REG01 to REG04; first > last gives an empty list, which is
    // how R0.DBF ends up with no records.
    for (int i = first; i <= last; ++i) out << QStringLiteral("REG%1").arg(i, 2, 10, QLatin1Char('0'));
    return out;
}

// A 90 x 60 mm form: the record's name 10 mm right and 5 mm down of its corner.
UserForm nameForm()
{
    UserForm form;
    form.NewForm(90, 60);
    // The second cell is the field shown, NOMBRE. Positions are in tenths of a millimetre: 100 and
    // 50 are the 10 mm and 5 mm above, so the 600 by 80 box is 60 by 8 mm. The font is Arial 12.
    form.AddItem({"1", "NOMBRE", "100", "50", "600", "80", "Arial", "12", "0", "0", "0"});
    return form;
}

// An A4 portrait PDF printer whose printable area starts 10 mm in from the left and top.
void setUpPdf(QPrinter& printer, const QString& file)
{
    // With all four margins at 10 mm, the position test adds 10 to both expected coordinates.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
}

// A data set of `rows` records whose reading fails at row `failAt` (0-based).
class FailingDataSet : public TDataSet {
public:
    FailingDataSet(qint64 rows, qint64 failAt) : m_rows(rows), m_failAt(failAt) {}

protected:
    // Offers the same single NOMBRE string field, 10 wide, that nameForm prints and the R*.DBF
    // tables hold.
    void internalOpen(QVector<FieldDef>& fields) override { fields = {{QStringLiteral("NOMBRE"), ftString, 10, 0, false, {}}}; }
    void internalClose() override {}
    qint64 internalRowCount() override { return m_rows; }
    bool internalRowExists(qint64 row) override
    {
        // Reading row failAt throws EDBEngineError with this text, which the printing error
        // message repeats; any other row exists while it is in 0 to rows-1.
        if (row == m_failAt) throw EDBEngineError(QStringLiteral("registro dañado"));
        return row >= 0 && row < m_rows;
    }
    // Row r reads as REG with r + 1 in two digits, so the names match those of the R*.DBF tables.
    QVariant internalValue(qint64 row, int) override { return QStringLiteral("REG%1").arg(row + 1, 2, 10, QLatin1Char('0')); }
    // The data set cannot be changed: posting returns -1 and deleting does nothing.
    bool internalCanModify(QString*) const override { return false; }
    qint64 internalPost(qint64, const RecordValues&) override { return -1; }
    void internalDelete(qint64) override {}
    // Bookmarks are the row numbers themselves, so the two methods are exact inverses.
    TBookmark internalBookmark(qint64 row) const override { return row; }
    qint64 internalRowOfBookmark(TBookmark b) override { return b; }

private:
    qint64 m_rows, m_failAt;
};

// Kilobytes of the mappings of files named `fileName` resident in this process (the "Rss:"
// lines of /proc/self/smaps).
qint64 mappedResidentKb(const QString& fileName)
{
    // Returns -1 when /proc/self/smaps cannot be opened, for example outside Linux; the test
    // treats that as a failure.
    QFile f(QStringLiteral("/proc/self/smaps"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // The leading '/' keeps a path to a file such as XANCHA.DBF from matching ANCHA.DBF; the
    // comparison is case-sensitive.
    const QByteArray suffix = '/' + QFile::encodeName(fileName);
    qint64 kb = 0;
    bool inside = false;
    for (const QByteArray& line : f.readAll().split('\n')) {
        // A mapping's first line starts with its address range, its fields with "Name:".
        const QByteArray first = line.left(line.indexOf(' '));
        // A header line sets whether the following field lines belong to a wanted mapping. For
        // example, "Rss:    2048 kB" becomes "2048 kB" after mid(4) and trimming, and its first
        // word adds 2048.
        if (!first.endsWith(':'))
            inside = line.trimmed().endsWith(suffix);
        else if (inside && first == "Rss:")
            kb += line.mid(4).trimmed().split(' ').value(0).toLongLong();
    }
    return kb;
}

} // namespace

class TestFormPrinting : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void copiesFillSheetsRowByRow_data();
    void copiesFillSheetsRowByRow();
    void fieldPlacedAtMarginOriginAndCell_data();
    void fieldPlacedAtMarginOriginAndCell();
    void checksBeforeTheJob_data();
    void checksBeforeTheJob();
    void failingRecordLeavesNoHalfPdf();
    void longJobGivesTablePagesBack();
    void optionsWindow();
    void formsCommand_data();
    void formsCommand();

private:
    void openTable(TTable& table, const QString& name);
    // Holds R8.DBF, R10.DBF and R0.DBF, every PDF written by the tests, ANCHA.DBF and the saved
    // form.
    QTemporaryDir m_dir;
};

void TestFormPrinting::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Creates tables with 8, 10 and 0 records named REG01 onward; R0.DBF stays empty because
    // names(1, 0) is empty.
    for (int n : {8, 10, 0}) {
        TTable t;
        t.setDatabaseName(m_dir.path());
        t.setTableName(QStringLiteral("R%1.DBF").arg(n));
        t.CreateTable({{QStringLiteral("NOMBRE"), ftString, 10, 0, false, {}}});
        t.Open();
        for (const QString& name : names(1, n)) {
            t.Append();
            t.setFieldValue(0, name);
            t.Post();
        }
        t.Close();
    }
}

void TestFormPrinting::openTable(TTable& table, const QString& name)
{
    table.setDatabaseName(m_dir.path());
    table.setTableName(name);
    table.Open();
}

void TestFormPrinting::copiesFillSheetsRowByRow_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("across");
    QTest::addColumn<int>("down");
    QTest::addColumn<QList<QStringList>>("pages");
    // 2 x 2 puts 4 copies on a sheet, so 10 records fill sheets of 4, 4 and 2; 2 x 4 gives 8 and
    // then 2.
    QTest::newRow("10 records 2x2") << "R10.DBF" << 2 << 2
                                    << QList<QStringList>{names(1, 4), names(5, 8), names(9, 10)};
    QTest::newRow("10 records 2x4") << "R10.DBF" << 2 << 4 << QList<QStringList>{names(1, 8), names(9, 10)};
    QTest::newRow("8 records fill one sheet") << "R8.DBF" << 2 << 4 << QList<QStringList>{names(1, 8)};
    QTest::newRow("one a sheet") << "R8.DBF" << 1 << 1
                                 << QList<QStringList>{{"REG01"}, {"REG02"}, {"REG03"}, {"REG04"},
                                                       {"REG05"}, {"REG06"}, {"REG07"}, {"REG08"}};
}

void TestFormPrinting::copiesFillSheetsRowByRow()
{
    QFETCH(QString, table);
    QFETCH(int, across);
    QFETCH(int, down);
    QFETCH(QList<QStringList>, pages);
    TTable t;
    openTable(t, table);
    const QString pdf = m_dir.filePath(QStringLiteral("sheets-%1x%2-%3.pdf").arg(across).arg(down).arg(table));
    QPrinter printer(QPrinter::HighResolution);
    setUpPdf(printer, pdf);
    FormPrintOptions o;
    o.testOnly = false;
    o.across = across;
    o.down = down;
    FormPictures pictures;
    // The returned count must equal both the pages pdfinfo reports and the number of expected
    // lists. Each page must then read back in row-major order, e.g. REG01 REG02 on the first line.
    QCOMPARE(printFormCopies(nameForm(), &t, printer, o, pictures), int(pages.size()));
    QCOMPARE(pdfPages(pdf), int(pages.size()));
    for (int i = 0; i < pages.size(); ++i) QCOMPARE(recordsOnPage(pdf, i + 1), pages[i]);
    // After the job the table is at Eof with its controls enabled again, and the printer keeps the
    // output file name it was given.
    QVERIFY(t.Eof());
    QVERIFY(!t.ControlsDisabled());
    QCOMPARE(printer.outputFileName(), pdf);
}

void TestFormPrinting::fieldPlacedAtMarginOriginAndCell_data()
{
    QTest::addColumn<bool>("testOnly");
    QTest::addColumn<int>("leftMargin");
    QTest::addColumn<int>("topMargin");
    QTest::addColumn<QString>("record");
    QTest::addColumn<double>("xMm");  // the copy's corner from the printable area's corner
    QTest::addColumn<double>("yMm");
    QTest::newRow("test copy, margins 10 and 20") << true << 10 << 20 << "REG01" << 10.0 << 20.0;
    // At 2 x 4 record 4 is index 3, which is row 1 and column 1 counted from 0, giving 90 mm (one
    // form width) and 60 mm (one height). Record 7 is index 6, which is row 3 and column 0: 3*60 +
    // 3 = 183 mm down and 5 mm across.
    QTest::newRow("record 4: row 2, column 2") << false << 0 << 0 << "REG04" << 90.0 << 60.0;
    QTest::newRow("record 7 with margins") << false << 5 << 3 << "REG07" << 5.0 << 183.0;
}

void TestFormPrinting::fieldPlacedAtMarginOriginAndCell()
{
    QFETCH(bool, testOnly);
    QFETCH(int, leftMargin);
    QFETCH(int, topMargin);
    QFETCH(QString, record);
    QFETCH(double, xMm);
    QFETCH(double, yMm);
    TTable t;
    openTable(t, QStringLiteral("R10.DBF"));
    const QString pdf = m_dir.filePath(QStringLiteral("bbox-%1.pdf").arg(record));
    QPrinter printer(QPrinter::HighResolution);
    setUpPdf(printer, pdf);
    FormPrintOptions o;
    o.testOnly = testOnly;
    o.leftMargin = leftMargin;
    o.topMargin = topMargin;
    o.across = 2;
    o.down = 4;
    FormPictures pictures;
    printFormCopies(nameForm(), &t, printer, o, pictures);
    if (testOnly) QCOMPARE(t.RecNo(), 1);  // a test copy leaves the record where it was

    // -bbox writes one word element per word, with coordinates in points from the page's top-left
    // corner.
    const QString html = run("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    const auto m = QRegularExpression(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" "
                                                     "yMax=\"([\\d.]+)\">%1</word>").arg(record)).match(html);
    QVERIFY2(m.hasMatch(), qPrintable(html));
    // Page margin 10 mm + copy corner + the cell (10 mm, 5 mm); the 12-point line is 0.5 mm
    // taller than the word's box at most.
    const double x = m.captured(1).toDouble() / kPointsPerMm;
    const double top = m.captured(2).toDouble() / kPointsPerMm;
    QVERIFY2(qAbs(x - (10 + xMm + 10)) <= 0.5, qPrintable(QString::number(x)));
    QVERIFY2(qAbs(top - (10 + yMm + 5)) <= 0.5, qPrintable(QString::number(top)));
}

void TestFormPrinting::checksBeforeTheJob_data()
{
    QTest::addColumn<QString>("table");   // empty: none open
    QTest::addColumn<int>("across");
    QTest::addColumn<bool>("missingPicture");
    QTest::addColumn<QString>("message"); // part of the message or question asked first
    QTest::addColumn<int>("answer");      // to that question; NoButton: it is a message
    QTest::addColumn<int>("pages");       // 0: no PDF written
    // A zero count and an empty or missing table each stop the job with a single message. The two
    // questions print only on Yes: 3 x 4 gives 12 copies a sheet, so 10 records fill 1 page; at 2
    // x 4 they fill 2.
    QTest::newRow("count 0") << "R10.DBF" << 0 << false << "mayor que 0" << int(QMessageBox::NoButton) << 0;
    QTest::newRow("empty table") << "R0.DBF" << 2 << false << "no tiene registros" << int(QMessageBox::NoButton) << 0;
    QTest::newRow("no table open") << "" << 2 << false << "No hay una tabla abierta" << int(QMessageBox::NoButton) << 0;
    QTest::newRow("3 across do not fit, No") << "R10.DBF" << 3 << false << "caben 2 a lo ancho y 4 a lo alto"
                                             << int(QMessageBox::No) << 0;
    QTest::newRow("3 across do not fit, Yes") << "R10.DBF" << 3 << false << "Los formatos no caben en la hoja"
                                              << int(QMessageBox::Yes) << 1;  // 12 a sheet
    QTest::newRow("missing picture, No") << "R10.DBF" << 2 << true << "LOGO.JPG: no se encuentra" << int(QMessageBox::No) << 0;
    QTest::newRow("missing picture, Yes") << "R10.DBF" << 2 << true << "¿Imprimir con un recuadro" << int(QMessageBox::Yes) << 2;
}

void TestFormPrinting::checksBeforeTheJob()
{
    QFETCH(QString, table);
    QFETCH(int, across);
    QFETCH(bool, missingPicture);
    QFETCH(QString, message);
    QFETCH(int, answer);
    QFETCH(int, pages);
    TTable t;
    if (!table.isEmpty()) openTable(t, table);
    UserForm form = nameForm();
    // A picture item (kind "3") whose file cannot be found leads to the question about printing a
    // box in its place.
    if (missingPicture) form.AddItem({"3", "C:\\Logos\\LOGO.JPG", "700", "50", "150", "150", "", "", "", "", ""});
    // Each data row writes its own PDF, named after the data tag with spaces turned into
    // underscores.
    const QString pdf = m_dir.filePath(QStringLiteral("checks-%1.pdf").arg(QTest::currentDataTag()).replace(' ', '_'));
    QPrinter printer(QPrinter::HighResolution);
    setUpPdf(printer, pdf);
    FormPrintOptions o;
    o.testOnly = false;
    o.across = across;
    o.down = 4;

    ScriptedDialogService script;
    // The script answers the single dialog expected, which is a question answered by the row's
    // button or a message closed with Ok.
    if (answer != QMessageBox::NoButton) script.answerButton(QMessageBox::StandardButton(answer));
    else script.answerButton(QMessageBox::Ok);
    // Returns true only when a PDF was printed. Exactly one dialog must have been asked, questions
    // must carry the Question icon, and a PDF must exist only on success.
    QCOMPARE(printUserFormWith(nullptr, form, &t, printer, o, m_dir.path()), pages > 0);
    QVERIFY(script.problems().isEmpty());
    QCOMPARE(script.requests().size(), 1);
    QVERIFY2(script.requests().first().text.contains(message), qPrintable(script.requests().first().text));
    if (answer != QMessageBox::NoButton) QCOMPARE(script.requests().first().icon, QMessageBox::Question);
    QCOMPARE(QFile::exists(pdf), pages > 0);
    if (pages) QCOMPARE(pdfPages(pdf), pages);
    // Holds on every path, including the table that was never opened.
    QVERIFY(!t.ControlsDisabled());
}

void TestFormPrinting::failingRecordLeavesNoHalfPdf()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("copias.pdf");
    {
        // Places an earlier PDF at the target path so the test can show that a failed job leaves
        // its bytes untouched.
        QFile old(pdf);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("el PDF anterior");
    }
    // 20 records at 2 x 4 span three sheets, and the failure comes while the second sheet is being
    // filled, after the first is drawn.
    FailingDataSet data(20, 11);
    data.Open();
    QPrinter printer(QPrinter::HighResolution);
    setUpPdf(printer, pdf);
    FormPrintOptions o;
    o.testOnly = false;
    o.across = 2;
    o.down = 4;

    ScriptedDialogService script;
    script.answerButton(QMessageBox::Ok);
    QVERIFY(!printUserFormWith(nullptr, nameForm(), &data, printer, o, QString()));
    QCOMPARE(script.requests().size(), 1);
    // The failure is reported once as a Critical message naming the record and the engine's text.
    QCOMPARE(script.requests().first().icon, QMessageBox::Critical);
    QCOMPARE(script.requests().first().text, "Error al imprimir el registro 11: registro dañado");
    QFile old(pdf);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("el PDF anterior"));
    // Listing hidden files as well shows that no leftover file of any kind stays beside
    // copias.pdf.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"copias.pdf"});
    QCOMPARE(printer.outputFileName(), pdf);
    QVERIFY(!data.ControlsDisabled());
}

// 4,000 records of 2,001 bytes (an 8 MB table file) printed 2 x 4 a sheet: every record is
// printed, also around the points where the job gives the pages read so far back, and at the
// end no more than about 2 MB of the table's mapping is resident (the whole file without that).
void TestFormPrinting::longJobGivesTablePagesBack()
{
    constexpr int kRecords = 4000;
    TTable t;
    t.setDatabaseName(m_dir.path());
    t.setTableName(QStringLiteral("ANCHA.DBF"));
    QVector<FieldDef> fields;
    // Eight 250-byte string fields make up the 2,001-byte records: 2,000 data bytes plus the
    // deletion flag.
    for (int i = 0; i < 8; ++i) fields.append({QStringLiteral("CAMPO%1").arg(i), ftString, 250, 0, false, {}});
    fields[0].name = QStringLiteral("NOMBRE");
    t.CreateTable(fields);
    t.Open();
    t.BeginChangeRun();
    for (int i = 1; i <= kRecords; ++i) {
        t.Append();
        t.setFieldValue(0, QStringLiteral("W%1").arg(i));
        t.setFieldValue(7, QStringLiteral("fin"));
        t.Post();
    }
    t.EndChangeRun();
    t.Close();

    // The table is closed and opened again before printing.
    openTable(t, QStringLiteral("ANCHA.DBF"));
    const QString pdf = m_dir.filePath(QStringLiteral("ancha.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    setUpPdf(printer, pdf);
    FormPrintOptions o;
    o.testOnly = false;
    o.across = 2;
    o.down = 4;
    FormPictures pictures;
    // 4000 records at 8 a sheet give 500 sheets.
    QCOMPARE(printFormCopies(nameForm(), &t, printer, o, pictures), kRecords / 8);
    const qint64 resident = mappedResidentKb(QStringLiteral("ANCHA.DBF"));
    // The limit is 3 MB (3,072 kB), well under the roughly 8 MB the whole file would take. A
    // result of -1 also fails.
    QVERIFY2(resident >= 0 && resident < 3 * 1024, qPrintable(QStringLiteral("%1 kB resident").arg(resident)));
    QCOMPARE(pdfPages(pdf), kRecords / 8);
    // Records 1017-1032 around the first give-back, and the last sheet.
    for (int page : {128, 129, kRecords / 8}) {
        const QString text = run("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
        // Page p holds records (p-1)*8+1 to p*8; for p = 128 that is 1017 to 1024. The trailing
        // newline stops W1 from matching inside W1017.
        for (int r = (page - 1) * 8 + 1; r <= page * 8; ++r)
            QVERIFY2(text.contains(QStringLiteral("W%1\n").arg(r)), qPrintable(QStringLiteral("W%1 on page %2").arg(r).arg(page)));
    }
}

void TestFormPrinting::optionsWindow()
{
    TfrmUserFormPrint dialog;
    ScriptedDialogService script;
    script.answerButton(QMessageBox::Ok);
    // A zero-delay single shot runs once Execute's event loop has started, so the dialog is
    // already shown. Test printing starts checked, so the counts panel is hidden until the box is
    // unchecked, and the dialog grows only after pending events are processed.
    QTimer::singleShot(0, &dialog, [&] {
        QVERIFY(!dialog.panCounts->isVisible());
        const int shortHeight = dialog.height();
        dialog.chkTestPrint->setChecked(false);
        QVERIFY(dialog.panCounts->isVisible() && dialog.panCounts->isEnabled());
        QApplication::processEvents();
        QVERIFY(dialog.height() > shortHeight);
        const QString shots = qEnvironmentVariable("QB_SCREENSHOT_DIR");
        // A screenshot is saved only when QB_SCREENSHOT_DIR is set.
        if (!shots.isEmpty()) QVERIFY(dialog.grab().save(QDir(shots).filePath("form-print-options.png")));
        QTest::keyClicks(dialog.medWidthCount, "x");  // not a digit: refused by the box
        // The box refuses a typed "x" and keeps its starting value "1".
        QCOMPARE(dialog.medWidthCount->text(), "1");
        dialog.medWidthCount->setText("0");
        dialog.medLeftMargin->setText("  12 ");
        dialog.medTopMargin->setText("");
        // A zero count shows the "mayor que 0" message, which the script closes with Ok, and the
        // dialog stays open; the later click with 3 is accepted.
        dialog.btnPrint->click();                      // count 0: refused, stays open
        QVERIFY(dialog.isVisible());
        dialog.medWidthCount->setText("3");
        dialog.btnPrint->click();
    });
    QVERIFY(dialog.Execute());
    QCOMPARE(script.requests().size(), 1);
    QVERIFY(script.requests().first().text.contains("mayor que 0"));
    const FormPrintOptions o = dialog.options();
    // Surrounding spaces are ignored ("  12 " gives 12) and an empty margin reads as 0. The height
    // count keeps its starting 1, and cut lines come back on since nothing here clears them.
    QCOMPARE(o.leftMargin, 12);
    QCOMPARE(o.topMargin, 0);
    QCOMPARE(o.across, 3);
    QCOMPARE(o.down, 1);
    QVERIFY(!o.testOnly && o.cutLines);
}

void TestFormPrinting::formsCommand_data()
{
    QTest::addColumn<QStringList>("args");     // FORM and DIR stand for the form and the folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");      // part of stderr; empty: none expected
    QTest::addColumn<QList<QStringList>>("pages");
    // Rows show the per-sheet count is case-insensitive (2X2) and a table can be given as a name
    // plus --database. Refusals exit with 1 and a malformed --per-sheet exits with 2 and prints
    // usage.
    QTest::newRow("2 x 4 per sheet") << QStringList{"FORM", "DIR/R10.DBF", "--per-sheet", "2x4", "--pdf"} << 0 << ""
                                     << QList<QStringList>{names(1, 8), names(9, 10)};
    QTest::newRow("database and table name") << QStringList{"FORM", "R8.DBF", "--database", "DIR", "--per-sheet", "2X2", "--pdf"}
                                             << 0 << "" << QList<QStringList>{names(1, 4), names(5, 8)};
    // Eight empty lists fix the page count at 8 but skip reading any page.
    QTest::newRow("one a sheet by default") << QStringList{"FORM", "DIR/R8.DBF", "--pdf"} << 0 << ""
                                            << QList<QStringList>(8);
    QTest::newRow("count 0") << QStringList{"FORM", "DIR/R10.DBF", "--per-sheet", "0x4", "--pdf"} << 1 << "mayor que 0"
                             << QList<QStringList>{};
    QTest::newRow("not fitting") << QStringList{"FORM", "DIR/R10.DBF", "--per-sheet", "3x4", "--pdf"} << 1
                                 << "caben 2 a lo ancho y 4 a lo alto" << QList<QStringList>{};
    QTest::newRow("empty table") << QStringList{"FORM", "DIR/R0.DBF", "--pdf"} << 1 << "no tiene registros"
                                 << QList<QStringList>{};
    QTest::newRow("missing table") << QStringList{"FORM", "DIR/NADA.DBF", "--pdf"} << 1 << "NADA" << QList<QStringList>{};
    QTest::newRow("damaged form") << QStringList{"DIR/R8.DBF", "DIR/R8.DBF", "--pdf"} << 1 << "Forma de Usuario"
                                  << QList<QStringList>{};
    QTest::newRow("bad per-sheet") << QStringList{"FORM", "DIR/R8.DBF", "--per-sheet", "2", "--pdf"} << 2 << "uso:"
                                   << QList<QStringList>{};
}

void TestFormPrinting::formsCommand()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(QList<QStringList>, pages);
    const QString formFile = m_dir.filePath("NOMBRES.duf");
    QString error;
    // The form is saved again for every row, so each run of the command reads the same
    // NOMBRES.duf.
    QVERIFY2(nameForm().SaveForm(formFile, &error), qPrintable(error));
    const QString pdf = m_dir.filePath(QStringLiteral("cli-%1.pdf").arg(QTest::currentDataTag()).replace(' ', '_'));
    // FORM becomes the saved form's path and every DIR becomes the temporary folder. The "forms"
    // subcommand goes first and the output PDF last.
    for (QString& a : args) {
        if (a == u"FORM") a = formFile;
        a.replace(QLatin1String("DIR"), m_dir.path());
    }
    args.prepend("forms");
    args << pdf;
    QProcess p;
    p.start(QStringLiteral(QB_CLI_PATH), args);
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), exitCode);
    QVERIFY2(err.contains(message), qPrintable(err));
    // A PDF must exist exactly when the exit code is 0.
    QCOMPARE(QFile::exists(pdf), exitCode == 0);
    if (exitCode) return;
    QCOMPARE(pdfPages(pdf), int(pages.size()));
    for (int i = 0; i < pages.size(); ++i)
        if (!pages[i].isEmpty()) QCOMPARE(recordsOnPage(pdf, i + 1), pages[i]);
}

QTEST_MAIN(TestFormPrinting)
#include "tst_form_printing.moc"
