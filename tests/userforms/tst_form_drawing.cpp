// Drawing user forms: Code 39 through zint (accepted and refused data, and a printed item
// read back by zbarimg from a 300-dpi rendering of its PDF), texts broken alike at 96 and
// 1200 dpi, what each kind puts on the page (error texts instead of exceptions, pictures
// found beside the form ignoring case, a crossed box for missing and metafile pictures,
// each picture drawn from one image), the screen's grid and page, and the every-kind sheet
// as PDF and PNG with the texts it must hold.
#include "RecordingDevice.h"
#include "printing/BarCode.h"
#include "printing/TextMetrics.h"
#include "userforms/FormDrawing.h"
#include "userforms/FormPictures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// Each cell is assigned to the next index from 0, so the list order is the item's column order;
// columns left out keep whatever a fresh FormItem holds.
FormItem row(std::initializer_list<QString> cells)
{
    FormItem item;
    int i = 0;
    for (const QString& c : cells) item[i++] = c;
    return item;
}

// The scale factors are device pixels per tenth of a millimetre: at 300 dpi one tenth is 300 / 254
// ≈ 1.18 pixels.
FormDrawContext printerContext(double dpi, const QString& folder = QString())
{
    FormDrawContext c;
    c.kx = c.ky = dpi / 254.0;
    c.formFolder = folder;
    return c;
}

// Runs the program synchronously, waiting at most 60 seconds, and returns only standard output
// decoded as UTF-8; standard error is never read, and the exit code is written only when a pointer
// is given.
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    if (exitCode) *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Draws the form on a PDF of the form's page size at 1200 dpi.
void printToPdf(const UserForm& form, const QString& path, FormDrawContext c)
{
    // The page takes the form's size in millimetres with zero margins, so the form's origin sits
    // on the page corner.
    QPdfWriter pdf(path);
    pdf.setResolution(1200);
    pdf.setPageSize(QPageSize(QSizeF(form.width(), form.height()), QPageSize::Millimeter));
    pdf.setPageMargins(QMarginsF());
    QPainter p(&pdf);
    // The caller's scale is overwritten because the writer is fixed at 1200 dpi: 1200 / 254 ≈ 4.72
    // units per tenth. The painter is destroyed before the writer, ending the page, so the PDF is
    // complete when this returns.
    c.kx = c.ky = 1200 / 254.0;
    DrawForm(p, form, c);
}

} // namespace

class TestFormDrawing : public QObject {
    Q_OBJECT
private slots:
    void code39Encoding_data();
    void code39Encoding();
    void printedBarCodeScansBack();
    void barCodeItemTexts_data();
    void barCodeItemTexts();
    void textBreaksAlikeAt96And1200Dpi();
    void textBreaksAtTheWidth_data();
    void textBreaksAtTheWidth();
    void picturesFoundOrCrossedOut();
    void screenClearsThePageAndDotsTheGrid();
    void everyKindSheet();

private:
    // One temporary directory serves every slot, so each test writes under its own names or
    // subfolder (barcode.*, pictures/, sheet/, every-kind.*) to keep them apart.
    QTemporaryDir m_dir;
};

void TestFormDrawing::code39Encoding_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("error");  // empty: accepted
    QTest::newRow("letters, digits, dash") << "AB-12" << "";
    QTest::newRow("lower case") << "ab-12" << "";
    QTest::newRow("every symbol") << " -.$/+%" << "";
    // For refused rows the error column is a code that must appear somewhere in the symbol's error
    // text.
    QTest::newRow("underscore") << "A_B" << "324";
    QTest::newRow("accent") << QString::fromUtf8("CAFÉ") << "324";
    QTest::newRow("empty") << "" << "778";
    // These two rows set the limit: 85 characters are accepted and 86 are refused.
    QTest::newRow("85 characters") << QString(85, 'A') << "";
    QTest::newRow("86 characters") << QString(86, 'A') << "323";
}

void TestFormDrawing::code39Encoding()
{
    QFETCH(QString, data);
    QFETCH(QString, error);
    const BarCodeSymbol s = encodeBarCode(data);
    QCOMPARE(s.ok, error.isEmpty());
    // Worked example for "AB-12": (5 + 2) × 13 − 1 + 20 = 110 modules, the −1 being the stop
    // character's missing trailing gap.
    if (s.ok) {
        // Code 39: 13 modules a character with its gap (wide bars twice the narrow), start and stop included, 10 a side quiet.
        QCOMPARE(s.modules, (data.size() + 2) * 13.0 - 1 + 20);
        // Lower-case input is folded to upper case rather than refused.
        QCOMPARE(s.readable, "*" + data.toUpper() + "*");
        // No bar may enter either 10-module quiet zone.
        for (const QRectF& bar : s.bars) QVERIFY(bar.left() >= 10 && bar.right() <= s.modules - 10);
    } else {
        QVERIFY2(s.error.contains(error), qPrintable(s.error));
    }
}

void TestFormDrawing::printedBarCodeScansBack()
{
    UserForm form;
    form.NewForm(100, 40);
    // The content has a blank, yet the scanner reads "AB-12". encodeBarCode alone keeps blanks, as
    // the "every symbol" row shows, so drawing the item must turn the blank into a dash first.
    form.AddItem(row({"2", "AB 12", "50", "50", "900", "250", "< Bar Code >", "24", "0", "0", "0"}));
    const QString pdf = m_dir.filePath("barcode.pdf");
    printToPdf(form, pdf, printerContext(1200));
    int rc = -1;
    // With -singlefile, pdftoppm writes exactly the prefix plus ".png", which is the name zbarimg
    // is given next.
    run("pdftoppm", {"-r", "300", "-png", "-singlefile", pdf, m_dir.filePath("barcode")}, &rc);
    QCOMPARE(rc, 0);
    // --raw prints only the decoded data; trimmed() then drops the trailing newline.
    const QString scanned = run("zbarimg", {"--quiet", "--raw", m_dir.filePath("barcode.png")}, &rc);
    QCOMPARE(rc, 0);
    QCOMPARE(scanned.trimmed(), "AB-12");
}

void TestFormDrawing::barCodeItemTexts_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("showFieldNames");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("bars and readable line") << "AB 12" << false << QStringList{"*AB-12*"};
    QTest::newRow("refused data") << "A_B" << false << QStringList{"ERR_BARCODE:A_B"};
    // Content of blanks only draws neither text nor bars.
    QTest::newRow("blank") << "   " << false << QStringList{};
    // With field names shown, the name is printed in angle brackets with only its first letter
    // upper case.
    QTest::newRow("field name shown") << "CODIGO" << true << QStringList{"<Codigo>"};
}

void TestFormDrawing::barCodeItemTexts()
{
    QFETCH(QString, content);
    QFETCH(bool, showFieldNames);
    QFETCH(QStringList, texts);
    UserForm form;
    form.NewForm(100, 40);
    // The first cell is "1" only for the field-name row, and "2" otherwise.
    form.AddItem(row({showFieldNames ? "1" : "2", content, "50", "50", "900", "250", "< Bar Code >", "24", "0", "0", "0"}));
    // 1200 × 480 pixels at 300 dpi is 4 × 1.6 inches, enough for the 100 × 40 mm page (about 1181
    // × 472 pixels).
    RecordingDevice device(300, QSize(1200, 480));
    QPainter p(&device);
    FormDrawContext c = printerContext(300);
    c.screen = showFieldNames;
    c.showFieldNames = showFieldNames;
    DrawForm(p, form, c);
    p.end();
    QCOMPARE(device.textList(), texts);
    // More than 20 shapes counts as drawn bars. "*AB-12*" is seven Code 39 characters of five bars
    // each, 35 shapes, while error and field-name rows must stay at 20 or fewer.
    const bool bars = texts.size() == 1 && texts[0].startsWith('*');
    QCOMPARE(device.shapes > 20, bars);
}

void TestFormDrawing::textBreaksAlikeAt96And1200Dpi()
{
    UserForm form;
    form.NewForm(100, 60);
    const QString text = "Recibimos de nuestro estimado cliente la suma indicada por concepto de servicios prestados";
    form.AddItem(row({"2", text, "100", "100", "400", "400", "Arial", "11", "0", "0", "2"}));
    QList<QStringList> lines;
    QList<QList<double>> ys;
    for (int dpi : {96, 1200}) {
        // A device of 4 × 3 inches holds the 100 × 60 mm page at either resolution.
        RecordingDevice device(dpi, QSize(dpi * 4, dpi * 3));
        QPainter p(&device);
        DrawForm(p, form, printerContext(dpi));
        p.end();
        lines << device.textList();
        QList<double> y;
        // Positions are rescaled to 1200-dpi units so the two runs compare; a y of 10 at 96 dpi
        // becomes 125.
        for (const RecordedText& t : device.texts) y << t.pos.y() * 1200 / dpi;
        ys << y;
    }
    // At least three lines proves the text really broke, not just fitted.
    QVERIFY2(lines[0].size() >= 3, qPrintable(lines[0].join('|')));
    // Rejoining with single blanks rebuilds the text, so breaks fall only at blanks and no word is
    // lost or split.
    QCOMPARE(lines[0].join(' '), text);
    QCOMPARE(lines[1], lines[0]);
    // The allowed gap of 12.5 units is one 96-dpi pixel.
    for (int i = 0; i < ys[0].size(); ++i) QVERIFY(qAbs(ys[0][i] - ys[1][i]) < 1200.0 / 96);
}

void TestFormDrawing::textBreaksAtTheWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("measured");  // the item is just wide enough for this text
    QTest::addColumn<int>("slack");         // tenths of a millimetre added to that width
    QTest::addColumn<QStringList>("lines");
    // Leading, trailing and repeated blanks collapse to single blanks between words.
    QTest::newRow("fits: blanks collapse") << "  Pérez   Núñez  " << "Pérez Núñez" << 0 << QStringList{"Pérez Núñez"};
    // One tenth less than "Pérez Núñez García" needs sends its last word to a second line.
    QTest::newRow("a tenth short") << "Pérez Núñez García" << "Pérez Núñez García" << -1
                                   << QStringList{"Pérez Núñez", "García"};
    // "\r\n" counts as one break and the lone "\r" as another, which leaves an empty line between
    // the paragraphs.
    QTest::newRow("paragraphs") << "Pérez Núñez\r\n\rOrtiz" << "Pérez Núñez" << 0
                                << QStringList{"Pérez Núñez", "", "Ortiz"};
    // A word wider than the item is kept whole on its own line instead of being cut.
    QTest::newRow("a word wider than the item") << "Castañeda Ortiz" << "Ortiz" << 0
                                                << QStringList{"Castañeda", "Ortiz"};
}

void TestFormDrawing::textBreaksAtTheWidth()
{
    QFETCH(QString, text);
    QFETCH(QString, measured);
    QFETCH(int, slack);
    QFETCH(QStringList, lines);
    PrintFont font;
    font.family = QStringLiteral("Arial");
    font.pointSize = 10;
    // The narrowest width in tenths whose 300-dpi reference holds the measured text.
    const int units = TextMetrics::shared().width(font, measured);
    // Worked example: if units were 118, 99 tenths gives 99 × 300 / 254 ≈ 116.93 → 117, too small,
    // and 100 tenths gives 118.11 → 118. The width is then 100 tenths before slack.
    int tenths = 1;
    while (TextMetrics::roundHalfEven(tenths * 300.0 / 254.0) < units) ++tenths;
    QCOMPARE(breakFormText(text, font, tenths + slack), lines);
}

void TestFormDrawing::picturesFoundOrCrossedOut()
{
    const QString folder = m_dir.filePath("pictures");
    QVERIFY(QDir().mkpath(folder));
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    QVERIFY(logo.save(folder + "/logo.bmp"));
    QVERIFY(logo.save(folder + "/Foto.JPEG", "JPEG"));
    QFile wmf(folder + "/dibujo.wmf");
    // The four bytes only need to make a file with the .wmf name; drawing must refuse it as a
    // metafile.
    QVERIFY(wmf.open(QIODevice::WriteOnly) && wmf.write("\xD7\xCD\xC6\x9A") == 4);
    wmf.close();
    QFile broken(folder + "/roto.png");
    // A file named .png whose content is plain text, so finding it succeeds but reading the image
    // fails.
    QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("no es png") == 9);
    broken.close();

    UserForm form;
    form.NewForm(100, 100);
    // Only the file name counts: the folder in the path is dropped, and "LOGO.BMP" matches
    // logo.bmp regardless of case.
    form.AddItem(row({"3", "C:\\Logos\\LOGO.BMP", "10", "10", "200", "100"}));
    // "foto.jpeg" likewise finds the file saved as Foto.JPEG.
    form.AddItem(row({"3", "foto.jpeg", "10", "200", "200", "100"}));
    form.AddItem(row({"3", "C:\\Logos\\DIBUJO.WMF", "300", "10", "300", "200"}));
    form.AddItem(row({"3", "falta.bmp", "300", "300", "300", "200"}));
    form.AddItem(row({"3", "roto.png", "10", "500", "300", "200"}));
    // A text item placed after the failing pictures checks that drawing carries on past them.
    form.AddItem(row({"2", "sigue", "10", "800", "300", "60", "Arial", "10"}));
    form.AddItem(row({"3", "c:\\logos\\logo.bmp", "10", "900", "200", "50"}));
    RecordingDevice device(300, QSize(1200, 1200));
    QPainter p(&device);
    // One FormPictures over the folder is kept in the context across both DrawForm calls, so
    // loaded images can be reused between drawings.
    FormPictures pictures(folder);
    FormDrawContext c = printerContext(300);
    c.pictures = &pictures;
    DrawForm(p, form, c);
    DrawForm(p, form, c);
    p.end();
    // logo, photo, logo again: two drawings, one image per file.
    QCOMPARE(device.images.size(), 6);
    // Three drawn items over two drawings make six images, but only two distinct values, one per
    // picture file.
    QCOMPARE(QSet<qint64>(device.images.begin(), device.images.end()).size(), 2);
    const QString all = device.textList().join(' ');
    QVERIFY2(all.contains("DIBUJO.WMF los metarchivos de Windows no se pueden mostrar"), qPrintable(all));
    QVERIFY2(all.contains("falta.bmp no se encuentra el archivo"), qPrintable(all));
    QVERIFY2(all.contains("roto.png no se puede leer la imagen"), qPrintable(all));
    // The text appears once per drawing, so neither pass stopped early.
    QCOMPARE(device.textList().count("sigue"), 2);
}

void TestFormDrawing::screenClearsThePageAndDotsTheGrid()
{
    UserForm form;
    form.setGrid(5.0, 10.0);
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::green);
    FormDrawContext c;
    c.kx = c.ky = 0.4;  // 4 pixels a millimetre: grid steps of 20 and 40 pixels
    c.screen = true;
    c.showGrid = true;
    {
        QPainter p(&image);
        // Before NewForm there is no page, so the green fill must stay untouched.
        DrawForm(p, form, c);  // no page yet: nothing
    }
    QCOMPARE(image.pixelColor(10, 10), QColor(Qt::green));
    // A 50 × 30 mm page at 4 pixels a millimetre covers pixels 0–199 across and 0–119 down.
    form.NewForm(50, 30);
    {
        QPainter p(&image);
        DrawForm(p, form, c);
    }
    // (20, 40) is the dot at i = 1, j = 1, and (180, 80) the one at i = 9, j = 2.
    QCOMPARE(image.pixelColor(20, 40), QColor(255, 0, 0));
    QCOMPARE(image.pixelColor(180, 80), QColor(255, 0, 0));
    // x = 20 is on a grid column but y = 20 is not a multiple of 40, so the page's white shows.
    QCOMPARE(image.pixelColor(20, 20), QColor(Qt::white));
    QCOMPARE(image.pixelColor(1, 40), QColor(Qt::white));  // i and j start at 1
    QCOMPARE(image.pixelColor(198, 118), QColor(Qt::white));
    QCOMPARE(image.pixelColor(0, 50), QColor(Qt::black));  // the page's edge
    QCOMPARE(image.pixelColor(199, 50), QColor(Qt::black));
    QCOMPARE(image.pixelColor(100, 119), QColor(Qt::black));
    // The clearing stops at the page, leaving the green outside.
    QCOMPARE(image.pixelColor(200, 50), QColor(Qt::green));  // outside the page
}

void TestFormDrawing::everyKindSheet()
{
    const QString folder = m_dir.filePath("sheet");
    QVERIFY(QDir().mkpath(folder));
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(QColor(30, 120, 200));
    QPainter(&picture).fillRect(10, 10, 50, 30, Qt::yellow);
    QVERIFY(picture.save(folder + "/logo.bmp") && picture.save(folder + "/foto.jpg") && picture.save(folder + "/icono.png"));
    QFile wmf(folder + "/dibujo.wmf");
    QVERIFY(wmf.open(QIODevice::WriteOnly) && wmf.write("\xD7\xCD\xC6\x9A") == 4);
    wmf.close();
    UserForm form;
    form.NewForm(190, 130);
    // "&0" below prints the first of these variables, "Sucursal Centro", as the expected texts
    // show.
    form.SetVariables({"Sucursal Centro", "Caja 2", "Turno A"});
    const QList<FormItem> items = {
        row({"4", "Borde", "20", "20", "1860", "1260", "", "5", "1", "-1"}),
        row({"2", "Recibo de caja", "100", "80", "1000", "100", "Times New Roman", "20", "1", "8388608", "0"}),
        row({"1", "&0", "1100", "80", "700", "60", "Arial", "10", "2", "0", "1"}),
        row({"2", "Derecha subrayada", "1100", "160", "700", "60", "Arial", "10", "4", "0", "1"}),
        row({"2", "Un texto largo que se parte en varias líneas dentro de su rectángulo, centrado", "100", "220", "600", "250", "Arial", "11", "0", "0", "2"}),
        row({"1", "=2^3^2;I", "750", "220", "300", "60", "Courier New", "10", "3", "255", "0"}),
        row({"1", "=1/0", "750", "300", "500", "60", "Courier New", "10", "0", "255", "0"}),
        row({"1", "NOMBRE", "750", "380", "500", "60", "Arial", "10", "0", "0", "0"}),
        row({"3", "C:\\Logos\\LOGO.BMP", "1300", "220", "250", "170"}),
        row({"3", "FOTO.JPG", "1580", "220", "250", "170"}),
        row({"3", "icono.png", "1300", "420", "250", "170"}),
        row({"3", "C:\\Logos\\dibujo.wmf", "1580", "420", "250", "170"}),
        row({"3", "falta.bmp", "1300", "620", "530", "170"}),
        row({"4", "Rectangulo", "100", "520", "250", "150", "", "3", "0", "-1"}),
        row({"4", "Rectangulo", "400", "520", "250", "150", "", "10", "1", "12632256"}),
        row({"4", "Circulo", "700", "520", "250", "150", "", "5", "2", "65535"}),
        row({"4", "Circulo", "1000", "520", "250", "150", "", "1", "2", "-1"}),
        row({"4", "Borde", "100", "720", "1100", "0", "", "5", "3", "-1"}),
        row({"2", "AB 12", "100", "800", "900", "250", "< Bar Code >", "24", "0", "0", "0"}),
        row({"2", "A_B", "1100", "850", "700", "80", "< Bar Code >", "24", "0", "0", "0"}),
        row({"2", "Cursiva y negrilla", "100", "1100", "800", "80", "Arial", "14", "3", "32768", "0"}),
    };
    for (const FormItem& item : items) form.AddItem(item);
    FormDrawContext c = printerContext(1200, folder);
    const QString pdf = m_dir.filePath("every-kind.pdf");
    printToPdf(form, pdf, c);
    int rc = -1;
    // The 150-dpi PNG is only checked for being non-empty; it mostly serves for keeping the sheet.
    run("pdftoppm", {"-r", "150", "-png", "-singlefile", pdf, m_dir.filePath("every-kind")}, &rc);
    QCOMPARE(rc, 0);
    QVERIFY(QFileInfo(m_dir.filePath("every-kind.png")).size() > 0);
    // simplified() folds pdftotext's line breaks into single blanks, so the expected texts match
    // across lines.
    const QString text = run("pdftotext", {"-raw", pdf, "-"}).simplified();
    // "=2^3^2" must give 512, that is 2^(3^2) = 2^9, so powers group from the right; (2^3)^2 would
    // give 64.
    for (const char* expected : {"Recibo de caja", "Sucursal Centro", "Derecha subrayada", "512",
                                 "ERR_EXPR:<=1/0>", "ERR:<Nombre>", "*AB-12*", "ERR_BARCODE:A_B",
                                 "los metarchivos de Windows no se pueden mostrar", "falta.bmp no se encuentra"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(expected + (" not in: " + text)));
    // Three pictures, each stored once.
    const QString images = run("pdfimages", {"-list", pdf});
    // The pattern matches table rows with a page number, an image number and the type "image".
    // Only the three readable files (logo, photo, icon) count; the metafile and the missing file
    // draw none.
    QCOMPARE(images.count(QRegularExpression("\\n\\s*\\d+\\s+\\d+\\s+image")), 3);
    // The designer's picture of the same sheet: 96 dpi at zoom 1.5, names, areas and grid shown.
    FormDrawContext screen = c;
    // 96 / 254 × 1.5 ≈ 0.567 pixels per tenth.
    screen.kx = screen.ky = 96 / 254.0 * 1.5;
    screen.screen = screen.showFieldNames = screen.showItemAreas = screen.showGrid = true;
    // 1900 tenths × 0.567 ≈ 1077.2, giving 1078 pixels across, and 1300 × 0.567 ≈ 737.0, giving
    // 738 down. The extra pixel leaves room for the page's last row and column.
    QImage designer(int(190 * 10 * screen.kx) + 1, int(130 * 10 * screen.ky) + 1, QImage::Format_RGB32);
    designer.fill(Qt::darkGray);
    {
        QPainter p(&designer);
        DrawForm(p, form, screen);
    }
    const int step = qRound(screen.kx * 10 * form.gridX());
    // The point one step across and two steps down is checked as a red grid dot.
    QCOMPARE(designer.pixelColor(step, step * 2), QColor(255, 0, 0));
    // A point near the far corner is white, so the designer view clears the whole page over the
    // dark gray fill.
    QCOMPARE(designer.pixelColor(designer.width() - 4, designer.height() - 4), QColor(Qt::white));
    if (qEnvironmentVariableIsSet("QB_KEEP_FORM_SHEET")) {
        const QString keep = qEnvironmentVariable("QB_KEEP_FORM_SHEET");
        // Old copies are removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(keep + ".pdf");
        QFile::remove(keep + ".png");
        QFile::copy(pdf, keep + ".pdf");
        QFile::copy(m_dir.filePath("every-kind.png"), keep + ".png");
        designer.save(keep + "-screen.png");
    }
}

// QTEST_MAIN supplies main(), and the .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(TestFormDrawing)
#include "tst_form_drawing.moc"
