// The report designer driven offscreen: opening and saving a report file, and refusing a
// damaged one with the reader's reason.
#include "reportdesigner/ReportDocument.h"
#include "reportdesigner/TfrmReportDesigner.h"
#include "reports/ReportFile.h"
#include "ui/ScriptedDialogService.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::reports;

namespace {

// A report with one object of every kind and the properties set away from their defaults.
ReportDesign richDesign()
{
    ReportDesign d = ReportFile::blank();
    d.page.landscape = true;
    d.page.marginLeft = 15;
    d.variables << ReportVariable{QStringLiteral("Empresa"), QStringLiteral("'ACME'")};
    ReportBand& data = d.bands[1];
    data.dataLink = QStringLiteral("CLIENTES");
    data.printIf = QStringLiteral("SALDO > 0");
    data.beforePrint << QStringLiteral("Total := Total + 1");
    const ObjectKind kinds[] = {ObjectKind::Memo, ObjectKind::Line, ObjectKind::Rectangle, ObjectKind::RoundRect,
                                ObjectKind::Ellipse, ObjectKind::Picture, ObjectKind::CheckBox, ObjectKind::BarCode};
    double x = 0;
    for (ObjectKind k : kinds) {
        ReportObject o;
        o.kind = k;
        o.name = QStringLiteral("obj%1").arg(int(k));
        o.rect = QRectF(x, 0.5, 12.25, 5);
        o.text = k == ObjectKind::Memo ? QStringLiteral("[NOMBRE] y [SALDO]") : QStringLiteral("ACTIVO");
        o.font.bold = k == ObjectKind::Memo;
        o.frame.left = o.frame.bottom = k == ObjectKind::Memo;
        o.fill = k == ObjectKind::Rectangle ? 0xffeeeeeeu : kNoColor;
        o.displayFormat = k == ObjectKind::Memo ? QStringLiteral("#,##0.00") : QString();
        o.pictureFile = k == ObjectKind::Picture ? QStringLiteral("logo.png") : QString();
        o.barcodeType = k == ObjectKind::BarCode ? 8 : 20;
        data.objects.push_back(o);
        x += 14;
    }
    return d;
}

QString writeDesign(const QTemporaryDir& dir, const QString& name, const ReportDesign& d)
{
    const QString path = dir.filePath(name);
    QString error;
    if (!ReportFile::write(path, d, error)) qFatal("%s", qPrintable(error));
    return path;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestReportDesigner : public QObject {
    Q_OBJECT
private slots:
    void openThenSaveKeepsTheReport();
    void damagedFileOpensNothing_data();
    void damagedFileOpensNothing();
};

void TestReportDesigner::openThenSaveKeepsTheReport()
{
    QTemporaryDir dir;
    const ReportDesign original = richDesign();
    const QString path = writeDesign(dir, QStringLiteral("rico.frf"), original);
    const QByteArray before = bytesOf(path);

    TfrmReportDesigner designer;
    QVERIFY(designer.openFile(path));
    QCOMPARE(designer.document()->design(), original);
    QVERIFY(!designer.document()->isModified());
    QFile::remove(path);   // the save must write the file again, not leave the old one
    QVERIFY(designer.save());
    QVERIFY(designer.wasSaved());

    ReportDesign reread;
    QString error;
    QVERIFY2(ReportFile::read(path, reread, error), qPrintable(error));
    QCOMPARE(reread, original);
    QCOMPARE(bytesOf(path), before);
}

void TestReportDesigner::damagedFileOpensNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("xml roto") << QByteArray("<?xml version=\"1.0\"?>\n<report format=\"quillbrook-report\" version=\"1\">\n<band")
                              << QStringLiteral("línea");
    QTest::newRow("binario") << QByteArray("FRF\x01\x02\x03", 6) << QStringLiteral("binario");
    QTest::newRow("vacío") << QByteArray() << QStringLiteral("vacío");
    QTest::newRow("versión nueva")
        << QByteArray("<report format=\"quillbrook-report\" version=\"9\"/>") << QStringLiteral("versión más nueva");
}

void TestReportDesigner::damagedFileOpensNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("roto.frf"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    ScriptedDialogService dialogs;
    dialogs.answerButton(QMessageBox::Ok);
    QVERIFY(!TfrmReportDesigner::Design(path, {}, nullptr, nullptr));   // returns at once: nothing opened
    QCOMPARE(dialogs.countOf(ScriptedDialogService::Kind::Message), 1);
    const QString shown = dialogs.lastRequest().text;
    QVERIFY2(shown.contains(path) && shown.contains(reason), qPrintable(shown));
    QCOMPARE(bytesOf(path), content);   // the file is left as it was
}

QTEST_MAIN(TestReportDesigner)
#include "tst_report_designer.moc"
