// .docx and .odt letters merged on their XML: placeholders split over runs and spans, in a
// table and a header; values escaped with breaks, tabs and blanks as elements; every other
// entry of the package copied unchanged, an OpenDocument "mimetype" first and stored.
#include "printing/LetterTemplate.h"
#include "printing/OfficePackage.h"
#include "printing/PrintError.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;

namespace {

QString fixture(const char* name) { return QStringLiteral(QB_TEST_SOURCE_DIR "/printing/letters/") + name; }

QHash<QString, OfficeEntry> byName(const QList<OfficeEntry>& entries)
{
    QHash<QString, OfficeEntry> map;
    for (const OfficeEntry& e : entries) map.insert(e.name, e);
    return map;
}

// Every entry of `merged` but `changed` holds the template's bytes, in the same order.
void compareUntouched(const QList<OfficeEntry>& original, const QList<OfficeEntry>& merged, const QStringList& changed)
{
    QCOMPARE(merged.size(), original.size());
    const auto before = byName(original);
    for (const OfficeEntry& e : merged) {
        QVERIFY2(before.contains(e.name), qPrintable(e.name));
        if (changed.contains(e.name)) continue;
        QVERIFY2(e.data == before[e.name].data, qPrintable(e.name));
        QCOMPARE(e.stored, before[e.name].stored);
    }
}

} // namespace

class TestOfficeMerge : public QObject {
    Q_OBJECT
private slots:
    void docx();
    void odt();
    void damagedPackage();
};

void TestOfficeMerge::docx()
{
    QTemporaryDir dir;
    const QString out = dir.filePath("uno.docx");
    const auto letter = LetterTemplate::load(fixture("carta.docx"), {"NOMBRE", "CIUDAD"});
    QCOMPARE(letter->placeholderCount(), 3);
    letter->writeMerged({QStringLiteral("Peña & <Hijos>\x01"), QStringLiteral("Lima\r\nPerú\tSur")}, out);

    const QList<OfficeEntry> merged = OfficePackage::entries(out);
    compareUntouched(OfficePackage::entries(fixture("carta.docx")), merged,
                     {"word/document.xml", "word/header1.xml"});
    const auto parts = byName(merged);
    const QString doc = QString::fromUtf8(parts["word/document.xml"].data);
    // Split over three runs: the value in the first (bold) run, the rest cut, markup kept.
    QVERIFY2(doc.contains(QStringLiteral(
                 "<w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">Peña &amp; &lt;Hijos&gt;</w:t></w:r>"
                 "<w:proofErr w:type=\"spellStart\"/><w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\"></w:t></w:r>"
                 "<w:r><w:t xml:space=\"preserve\">,</w:t>")),
             qPrintable(doc));
    // In a table cell, with a line break and a tab as elements.
    QVERIFY2(doc.contains(QStringLiteral("<w:t xml:space=\"preserve\">Ciudad: Lima</w:t><w:br/>"
                                         "<w:t xml:space=\"preserve\">Perú</w:t><w:tab/>"
                                         "<w:t xml:space=\"preserve\">Sur</w:t>")),
             qPrintable(doc));
    // Across a tab, and an unknown name: left as written.
    QVERIFY(doc.contains(QStringLiteral("<w:t>&lt;&lt;CIU</w:t></w:r><w:r><w:tab/><w:t>DAD&gt;&gt; &lt;&lt;XYZ&gt;&gt;</w:t>")));
    const QString header = QString::fromUtf8(parts["word/header1.xml"].data);
    QVERIFY2(header.contains(QStringLiteral("<w:t xml:space=\"preserve\">Peña &amp; &lt;Hijos&gt;</w:t>")), qPrintable(header));
}

void TestOfficeMerge::odt()
{
    QTemporaryDir dir;
    const QString out = dir.filePath("uno.odt");
    const auto letter = LetterTemplate::load(fixture("carta.odt"), {"NOMBRE", "CIUDAD", "ciudad"});
    QCOMPARE(letter->outputSuffix(), QStringLiteral("odt"));
    letter->writeMerged({QStringLiteral("Ana   María\tX"), QStringLiteral("Cusco\nPerú"), QStringLiteral("no")}, out);

    const QList<OfficeEntry> merged = OfficePackage::entries(out);
    QCOMPARE(merged.first().name, QStringLiteral("mimetype"));
    QVERIFY(merged.first().stored);
    QCOMPARE(merged.first().data, QByteArray("application/vnd.oasis.opendocument.text"));
    compareUntouched(OfficePackage::entries(fixture("carta.odt")), merged, {"content.xml"});
    const QString content = QString::fromUtf8(byName(merged)["content.xml"].data);
    QVERIFY2(content.contains(QStringLiteral(
                 "Estimada <text:span text:style-name=\"T1\">Ana <text:s text:c=\"2\"/>María<text:tab/>X</text:span>"
                 "<text:span text:style-name=\"T2\"></text:span>:</text:p>")),
             qPrintable(content));
    QVERIFY2(content.contains(QStringLiteral("Ciudad: Cusco<text:line-break/>Perú y &lt;&lt;XYZ&gt;&gt;.")),
             qPrintable(content));
}

void TestOfficeMerge::damagedPackage()
{
    QTemporaryDir dir;
    QFile bad(dir.filePath("roto.docx"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("PK\x03\x04 esto no es un documento");
    bad.close();
    try {
        LetterTemplate::load(bad.fileName(), {"NOMBRE"});
        QFAIL("a damaged package was accepted");
    } catch (const PrintError& e) {
        QVERIFY2(e.message().contains(bad.fileName()), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestOfficeMerge)
#include "tst_office_merge.moc"
