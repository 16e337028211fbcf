// The .frf report file: every property written and read back the same, and files that must
// be refused (newer version, another program's binary report, damaged or invalid XML, a
// missing file) refused with the file and the reason named and the design left as it was.
#include "reports/ReportFile.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace qb::reports;

namespace {

// Fills the page setup, variables, a group header and footer, and one object of each of eight
// kinds, each with the same set of property values, so the round trip can compare every property.
ReportDesign everyProperty()
{
    ReportDesign d = ReportFile::blank();
    d.page = {"Carta", 215.9, 279.4, true, 12.5, 8, 7, 9};
    // The text holds &, < and > so the XML writer must escape it.
    d.variables = {{"Empresa", "'Ñandú & Cía <S.A.>'"}, {"Doble", "X * 2"}};
    ReportBand group;
    group.kind = BandKind::GroupHeader;
    group.name = "GrupoCiudad";
    group.condition = "Clientes.\"CIUDAD\"";
    group.beforePrint = {"Cuenta := 0", "Marca('a')"};
    ReportBand footer;
    footer.kind = BandKind::GroupFooter;
    footer.name = "PieCiudad";
    footer.group = "GrupoCiudad";
    footer.stretch = true;
    footer.printIf = "COUNT() > 1";
    // The second band of the blank design is the data band. The inserts below push it to index 2,
    // with the group before it and the footer after it.
    ReportBand& data = d.bands[1];
    data.dataLink = "Clientes";
    data.range = DataRange::Current;
    for (ObjectKind kind : {ObjectKind::Memo, ObjectKind::Line, ObjectKind::Rectangle, ObjectKind::RoundRect,
                            ObjectKind::Ellipse, ObjectKind::Picture, ObjectKind::CheckBox, ObjectKind::BarCode}) {
        ReportObject o;
        o.kind = kind;
        o.name = QString("obj%1").arg(int(kind));
        o.rect = QRectF(1.25, 0.5, 30, 4.75);
        // Holds a newline, XML special characters and the sequence that ends a CDATA section, so
        // the text survives only if escaped correctly.
        o.text = "Saldo: [SUM(Clientes.SALDO)]\n¬1¬línea 2 ]]> & <";
        o.font = {"Courier New", 9, true, true, true, 0xff112233};
        o.frame = {true, false, true, false, 0.5, 0xffff0000};
        o.fill = 0x80eeeeee;
        o.hAlign = HAlign::Right;
        o.vAlign = VAlign::Bottom;
        o.wordWrap = false;
        o.stretch = true;
        o.rightToLeft = true;
        o.displayFormat = "#,##0.00;(#,##0.00)";
        o.printIf = "Clientes.SALDO <> 0";
        o.beforePrint = {"Total := Total + 1"};
        o.lineWidth = 0.4;
        if (kind == ObjectKind::RoundRect) o.cornerRadius = 3;
        if (kind == ObjectKind::Picture) {
            o.pictureFile = "logo.png";
            o.keepAspect = false;
        }
        if (kind == ObjectKind::BarCode) o.barcodeType = 8;
        data.objects.push_back(o);
    }
    d.bands.insert(d.bands.begin() + 1, group);
    d.bands.insert(d.bands.begin() + 3, footer);
    return d;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    // Returns an empty path when the file cannot be fully written, which the caller checks.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
    return path;
}

} // namespace

class TestReportFile : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
    void refused_data();
    void refused();
    void objectsNotBuiltLoadWithWarning();
};

void TestReportFile::roundTrip()
{
    QTemporaryDir dir;
    const ReportDesign design = everyProperty();
    const QString path = dir.filePath("INFORME.frf");
    QString error;
    QVERIFY2(ReportFile::write(path, design, error), qPrintable(error));
    ReportDesign back;
    QVERIFY2(ReportFile::read(path, back, error), qPrintable(error));
    QVERIFY(back == design);
    QVERIFY(back.unsupported.isEmpty());
    // Written again over the old file: same bytes, no temporary file left beside it.
    QVERIFY(ReportFile::write(path, back, error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Writing is deterministic: the design read back serializes exactly like the original.
    QCOMPARE(f.readAll(), ReportFile::toBytes(design));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"INFORME.frf"});
}

void TestReportFile::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // Each row edits the serialized blank design, so only the named fault is present.
    const QByteArray good = ReportFile::toBytes(ReportFile::blank());

    QTest::newRow("newer version") << QByteArray(good).replace("version=\"1\"", "version=\"7\"") << "versión más nueva";
    QTest::newRow("binary report of another program")
        << QByteArray("\x13\x00\x00\x00\x02\x09\x00\x00\x00\x00\x00\x00\x00\x01\x01", 15) << "binario";
    // Cutting the text in half breaks the XML, and the error names the line.
    QTest::newRow("truncated XML") << good.left(good.size() / 2) << "línea";
    QTest::newRow("not our root") << QByteArray("<?xml version=\"1.0\"?><html/>") << "no es un informe";
    QTest::newRow("empty") << QByteArray() << "vacío";
    QTest::newRow("bad number") << QByteArray(good).replace("height=\"12\"", "height=\"doce\"") << "height";
    QTest::newRow("footer of no group")
        << QByteArray(good).replace("kind=\"PageFooter\"", "kind=\"GroupFooter\" group=\"Nada\"") << "pie de grupo";
    // Renaming "Pie" to "Datos" gives two bands the same name.
    QTest::newRow("same band twice") << QByteArray(good).replace("name=\"Pie\"", "name=\"Datos\"") << "dos bandas";
}

void TestReportFile::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = writeFile(dir, "MALO.frf", bytes);
    QVERIFY(!path.isEmpty());
    // The design is filled beforehand, so the test can check that a failed read leaves it
    // untouched.
    ReportDesign design = everyProperty();
    QString error;
    QVERIFY(!ReportFile::read(path, design, error));
    QVERIFY2(error.startsWith(path + ": ") && error.contains(reason), qPrintable(error));
    QVERIFY(design == everyProperty());

    QVERIFY(!ReportFile::read(dir.filePath("NOESTA.frf"), design, error));
    // A missing file gets this exact message.
    QCOMPARE(error, dir.filePath("NOESTA.frf") + ": el archivo no existe");
}

void TestReportFile::objectsNotBuiltLoadWithWarning()
{
    QByteArray bytes = ReportFile::toBytes(ReportFile::blank());
    // The unknown objects go before the first closing band tag. The read still succeeds and lists
    // them as "name (kind)".
    bytes.insert(bytes.indexOf("</band>"), "<object kind=\"OLE\" name=\"Hoja\" x=\"0\" y=\"0\" width=\"5\" height=\"5\"><text>x</text></object>"
                             "<object kind=\"Chart\" name=\"Torta\"/>");
    ReportDesign d;
    QString error;
    QVERIFY2(ReportFile::readBytes(bytes, "CON_OLE.frf", d, error), qPrintable(error));
    QCOMPARE(d.unsupported, (QStringList{"Hoja (OLE)", "Torta (Chart)"}));
    // The rest of the blank design still loads beside the skipped objects.
    QCOMPARE(d.findObject("memTitulo")->text, "[Título]");
}

QTEST_GUILESS_MAIN(TestReportFile)
#include "tst_report_file.moc"
