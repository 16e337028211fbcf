// quillbrook-cli export end to end: options, exit codes 0/1/2, the old file kept on a
// refusal, and Ctrl+C in the middle of a large export (exit 130, old file untouched).
#include "db/TTable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace qb;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A dBASE III table with one C(20) field and `records` records, written directly (fast).
void writeBigDbf(const QString& path, int records)
{
    QByteArray h(32, '\0');
    h[0] = 0x03;
    h[1] = 124; h[2] = 1; h[3] = 1;
    qToLittleEndian<quint32>(quint32(records), h.data() + 4);
    qToLittleEndian<quint16>(quint16(32 + 32 + 1), h.data() + 8);
    qToLittleEndian<quint16>(quint16(21), h.data() + 10);
    QByteArray f(32, '\0');
    memcpy(f.data(), "NOMBRE", 6);
    f[11] = 'C';
    f[16] = 20;
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(h + f + QByteArray(1, '\x0D'));
    QByteArray chunk;
    for (int i = 0; i < records; ++i) {
        chunk += ' ';
        chunk += QByteArray::number(i).leftJustified(20, ' ');
        if (chunk.size() > (1 << 20)) { out.write(chunk); chunk.clear(); }
    }
    chunk += '\x1A';
    out.write(chunk);
}

struct Run {
    int code;
    QString err;
};

Run runCli(const QStringList& args, const QString& cwd)
{
    QProcess p;
    p.setWorkingDirectory(cwd);
    p.start(QStringLiteral(QB_CLI_PATH), QStringList{QStringLiteral("export")} + args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TestExportCli : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        TTable t;
        t.setDatabaseName(m_dir.path());
        t.setTableName(QStringLiteral("CLIENTES.DBF"));
        t.CreateTable({{QStringLiteral("CODIGO"), ftInteger, 6, 0, false, {}},
                       {QStringLiteral("NOMBRE"), ftString, 20, 0, false, {}}});
        t.Open();
        const QStringList names{QStringLiteral("Zoe"), QStringLiteral("Ana|Mar"), QStringLiteral("Peña")};
        for (int i = 0; i < names.size(); ++i) {
            t.Append();
            t.setFieldValue(0, i + 1);
            t.setFieldValue(1, names[i]);
            t.Post();
        }
    }

    void runs_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("file");       // expected contents; "old" when kept
        QTest::addColumn<QString>("inStderr");
        QTest::newRow("defaults") << QStringList{"CLIENTES.DBF", "out.txt"} << 0
                                  << QByteArray("1|Zoe\r\n2|\"Ana|Mar\"\r\n3|Pe\xf1" "a\r\n") << "3 registros";
        QTest::newRow("fields, header, tab, filter")
            << QStringList{"CLIENTES.DBF", "out.txt", "--fields", "nombre,CODIGO", "--header", "--separator", "tab",
                           "--filter", "CODIGO > 1"}
            << 0 << QByteArray("[nombre\tCODIGO]\r\nAna|Mar\t2\r\nPe\xf1" "a\t3\r\n") << "2 registros";
        QTest::newRow("plain form") << QStringList{"CLIENTES.DBF", "out.txt", "--plain", "--fields", "NOMBRE"} << 0
                                    << QByteArray("Zoe\r\nAna Mar\r\nPe\xf1" "a\r\n") << "";
        QTest::newRow("utf-8 forced") << QStringList{"CLIENTES.DBF", "out.txt", "--encoding", "utf-8", "--fields", "NOMBRE",
                                                     "--filter", "CODIGO = 3"}
                                      << 0 << QByteArray("\xEF\xBB\xBFPe\xC3\xB1" "a\r\n") << "";
        QTest::newRow("sql") << QStringList{"--sql", "SELECT NOMBRE FROM CLIENTES WHERE CODIGO = 1", "out.txt",
                                            "--database", "."}
                             << 0 << QByteArray("Zoe\r\n") << "";
        QTest::newRow("refused sql") << QStringList{"--sql", "SELECT TELEFONO FROM CLIENTES", "out.txt", "--database", "."}
                                     << 1 << QByteArray("old") << "Error con la sentencia [SELECT TELEFONO FROM CLIENTES]";
        QTest::newRow("unknown field") << QStringList{"CLIENTES.DBF", "out.txt", "--fields", "CODIGO,TELEFONO"} << 1
                                       << QByteArray("old") << "TELEFONO";
        QTest::newRow("missing table") << QStringList{"NOHAY.DBF", "out.txt"} << 1 << QByteArray("old") << "NOHAY";
        QTest::newRow("quote separator") << QStringList{"CLIENTES.DBF", "out.txt", "--separator", "\""} << 1
                                         << QByteArray("old") << "separador";
        QTest::newRow("no file") << QStringList{"CLIENTES.DBF"} << 2 << QByteArray("old") << "uso:";
        QTest::newRow("long separator") << QStringList{"CLIENTES.DBF", "out.txt", "--separator", "ab"} << 2
                                        << QByteArray("old") << "uso:";
        QTest::newRow("bad encoding") << QStringList{"CLIENTES.DBF", "out.txt", "--encoding", "latin9"} << 2
                                      << QByteArray("old") << "uso:";
    }
    void runs()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QByteArray, file);
        QFETCH(QString, inStderr);
        const QString out = QDir(m_dir.path()).filePath(QStringLiteral("out.txt"));
        QFile::remove(out);
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        const Run r = runCli(args, m_dir.path());
        QVERIFY2(r.code == code, qPrintable(QStringLiteral("exit %1: %2").arg(r.code).arg(r.err)));
        QCOMPARE(readAll(out), file);
        QVERIFY2(r.err.contains(inStderr), qPrintable(r.err));
    }

    // Ctrl+C while the file is being written: exit 130, the old file as it was, no leftovers.
    void interruptKeepsTheOldFile()
    {
        QTemporaryDir dir;
        writeBigDbf(QDir(dir.path()).filePath(QStringLiteral("GRANDE.DBF")), 3000000);
        const QString out = QDir(dir.path()).filePath(QStringLiteral("salida.txt"));
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(QB_CLI_PATH), {QStringLiteral("export"), QStringLiteral("GRANDE.DBF"), QStringLiteral("salida.txt")});
        QVERIFY(p.waitForStarted());
        QElapsedTimer t;
        t.start();
        auto temps = [&] { return QDir(dir.path()).entryList({QStringLiteral(".salida.txt.*")}, QDir::Files | QDir::Hidden); };
        while (temps().isEmpty() && t.elapsed() < 30000) QTest::qWait(5);
        QVERIFY2(!temps().isEmpty(), "the export never started writing");
        ::kill(pid_t(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 130);
        QCOMPARE(readAll(out), QByteArray("old"));
        QVERIFY(temps().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestExportCli)
#include "tst_export_cli.moc"
