// An export read by another program: sqlite3's .import (.mode csv, .separator "|") must get
// back exactly the values written, quotes, separators, line breaks, accents and a character
// outside Windows-1252 (which makes the file UTF-8) included.
#include "db/TTable.h"
#include "transfer/TextExport.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::transfer;

class TestExportPeer : public QObject {
    Q_OBJECT
private slots:
    void sqliteImportReadsTheSameValues()
    {
        const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        QVERIFY2(!sqlite.isEmpty(), "sqlite3 is not installed (scripts/install-deps.sh installs it)");
        const QStringList values = {
            QStringLiteral("a|b"), QStringLiteral("\"Pepe\" el grande"), QStringLiteral("uno\r\ndos"),
            QStringLiteral("solo\nLF"), QStringLiteral("solo\rCR"), QStringLiteral("O'Brien"),
            QStringLiteral("'; DROP TABLE x; --"), QStringLiteral("á ñ €"), QStringLiteral("Ωmega"),
            QStringLiteral("dentro \"comillas\""), QString(),
        };
        QTemporaryDir dir;
        TTable t;
        t.setDatabaseName(dir.path());
        t.setTableName(QStringLiteral("PEER.DBF"));
        t.setCodePage(65001);
        t.CreateTable({{QStringLiteral("N"), ftInteger, 6, 0, false, {}}, {QStringLiteral("TEXTO"), ftMemo, 0, 0, false, {}}});
        t.Open();
        for (int i = 0; i < values.size(); ++i) {
            t.Append();
            t.setFieldValue(0, i + 1);
            if (!values[i].isNull()) t.setFieldValue(1, values[i]);
            t.Post();
        }
        const TextExportResult r = exportToText(t, TextExportOptions{});
        QVERIFY(r.utf8);

        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(sqlite, {QStringLiteral("peer.sqlite")});
        p.write(QStringLiteral("CREATE TABLE t(n, texto);\n.mode csv\n.separator \"|\"\n.import '%1' t\n"
                               ".mode list\n.separator \"\\t\"\nSELECT n, hex(texto) FROM t ORDER BY rowid;\n")
                    .arg(r.path).toUtf8());
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(30000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const QStringList rows = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), values.size());
        for (int i = 0; i < values.size(); ++i) {
            QStringList cols = rows[i].split(QLatin1Char('\t'));
            QCOMPARE(cols.size(), 2);
            // The first value carries the byte-order mark sqlite3 keeps; the rest are exact.
            QCOMPARE(cols[0].remove(QChar(0xFEFF)), QString::number(i + 1));
            QCOMPARE(QByteArray::fromHex(cols[1].toLatin1()), values[i].toUtf8());
        }
    }
};

QTEST_GUILESS_MAIN(TestExportPeer)
#include "tst_export_peer.moc"
