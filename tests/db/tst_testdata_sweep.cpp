// Every table file of the third-party test data, damaged ones included, either opens
// through TTable and reads every value of every record, or fails with an EDBEngineError
// that names the file. Nothing crashes, and nothing is written to the files. The byte-level
// scan reads the same records with exactly the values the cursor gives.
#include "db/EDBEngineError.h"
#include "db/RecordScan.h"
#include "db/TTable.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QTest>

using namespace qb;

class TestTestdataSweep : public QObject {
    Q_OBJECT
private slots:
    // The data folder is walked recursively, and any file whose suffix is dbf or db in any case
    // becomes a row named by its relative path.
    void everyFile_data()
    {
        QTest::addColumn<QString>("path");
        int n = 0;
        QDirIterator it(QStringLiteral(QB_TESTDATA), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            const QString ext = QFileInfo(p).suffix().toLower();
            if (ext == QLatin1String("dbf") || ext == QLatin1String("db")) {
                QTest::newRow(qPrintable(QDir(QStringLiteral(QB_TESTDATA)).relativeFilePath(p))) << p;
                ++n;
            }
        }
        // Fails outright when the data folder is missing, instead of passing with no rows.
        QVERIFY2(n > 50, "test data not found");
    }

    void everyFile()
    {
        QFETCH(QString, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A SHA-256 of the whole file, compared at the end, proves that nothing was written, even
        // after a failed open.
        const QByteArray before = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
        f.close();

        TTable t;
        t.setDatabaseName(QFileInfo(path).absolutePath());
        t.setTableName(QFileInfo(path).fileName());
        try {
            t.Open();
            const qint64 count = t.RecordCount();
            qint64 seen = 0;
            // The display and string conversions run only to decode every value; their results are
            // discarded.
            for (t.First(); !t.Eof(); t.Next()) {
                for (int i = 0; i < t.FieldCount(); ++i) {
                    t.Fields(i)->DisplayText();
                    t.Fields(i)->AsString();
                }
                ++seen;
            }
            QCOMPARE(seen, count);

            RecordScan scan(t);
            qint64 scanned = 0;
            // The scan and the cursor step together until the scan runs out. The Eof check catches
            // a scan that yields extra records, and the count check after the loop catches one
            // that stops early.
            for (t.First(); scan.next(); t.Next(), ++scanned) {
                QVERIFY(!t.Eof());
                for (int i = 0; i < t.FieldCount(); ++i) {
                    const QVariant expected = t.fieldValue(i);
                    const QVariant got = scan.value(i).toVariant();
                    const QString where = QStringLiteral("record %1, field %2").arg(scanned + 1).arg(t.Fields(i)->FieldName());
                    // Both the type and the value must match, so a number read as text counts as a
                    // difference.
                    QVERIFY2(got.typeId() == expected.typeId() && got == expected,
                             qPrintable(where + QStringLiteral(": scan ") + got.toString() + QStringLiteral(" / value ") +
                                        expected.toString()));
                }
            }
            QCOMPARE(scanned, count);
            t.Close();
        } catch (const EDBEngineError& e) {
            QVERIFY2(e.message().contains(QFileInfo(path).fileName(), Qt::CaseInsensitive),
                     qPrintable(QStringLiteral("message does not name the file: ") + e.message()));
        }
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256), before);
    }
};

QTEST_GUILESS_MAIN(TestTestdataSweep)
#include "tst_testdata_sweep.moc"
