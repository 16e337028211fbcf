// The mapped file under the dBASE and Paradox drivers: after every write, in place or growing
// the file (within the mapping's reserve, past it, or leaving a gap), its bytes read the same
// through data() as from the disk, whether the file is mapped or, when the system refuses to
// map it, kept in memory; pages given back after a walk leave no trace in the process and
// lose no byte written through the mapping; and opening reports why a file cannot be used.
#include "db/MappedFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>
#include <sys/mman.h>

using namespace qb;

namespace {

// While set, mapping a file fails as on a file system without mmap (anonymous mappings pass).
bool g_refuseFileMaps = false;

} // namespace

extern "C" void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset)
{
    using Mmap = void* (*)(void*, size_t, int, int, int, off_t);
    static const auto real = reinterpret_cast<Mmap>(dlsym(RTLD_NEXT, "mmap"));
    if (g_refuseFileMaps && fd >= 0 && !(flags & MAP_ANONYMOUS)) {
        errno = ENODEV;
        return MAP_FAILED;
    }
    return real(addr, length, prot, flags, fd, offset);
}

class TestMappedFile : public QObject {
    Q_OBJECT
private slots:
    void writesReadBack_data();
    void writesReadBack();
    void openRefusals_data();
    void openRefusals();
    void releasedPagesKeepTheBytes_data();
    void releasedPagesKeepTheBytes();
    void cleanup() { g_refuseFileMaps = false; }
};

namespace {

QByteArray pattern(qsizetype n, char seed)
{
    QByteArray b(n, '\0');
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char(seed + i % 61);
    return b;
}

QByteArray onDisk(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QByteArray viewed(const MappedFile& file)
{
    return file.data() ? QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size())) : QByteArray();
}

// Kilobytes of the mapping that starts at `start` resident in this process (its "Rss:" in
// /proc/self/smaps), -1 when no mapping starts there.
qint64 residentKb(const void* start)
{
    QFile f(QStringLiteral("/proc/self/smaps"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray head = QByteArray::number(quintptr(start), 16) + '-';
    bool inside = false;
    for (const QByteArray& line : f.readAll().split('\n')) {
        // A mapping's first line starts with its address range, its fields with "Name:".
        const QByteArray first = line.left(line.indexOf(' '));
        if (!first.endsWith(':'))
            inside = line.startsWith(head);
        else if (inside && first == "Rss:")
            return line.mid(4).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

void TestMappedFile::writesReadBack_data()
{
    QTest::addColumn<bool>("mapped");
    QTest::addColumn<int>("inPlace");
    using W = MappedFile::InPlaceWrites;
    QTest::newRow("mapped, in place through the mapping") << true << int(W::ThroughMapping);
    QTest::newRow("mapped, in place with pwrite") << true << int(W::SystemCall);
    QTest::newRow("in memory, in place asked through the mapping") << false << int(W::ThroughMapping);
    QTest::newRow("in memory, with pwrite") << false << int(W::SystemCall);
}

void TestMappedFile::writesReadBack()
{
    QFETCH(bool, mapped);
    QFETCH(int, inPlace);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("T.DAT"));
    QByteArray model = pattern(3000, 'a');
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(model);
    }
    g_refuseFileMaps = !mapped;
    MappedFile file{MappedFile::InPlaceWrites(inPlace)};
    QString error;
    QVERIFY2(file.open(path, true, &error), qPrintable(error));
    QCOMPARE(viewed(file), model);

    struct Step {
        const char* what;
        bool fromEnd; // offset counts from the file's end
        qint64 offset;
        QByteArray bytes;
    };
    const Step steps[] = {
        {"inside", false, 100, pattern(10, 'A')},
        {"over the end", false, 2990, pattern(20, 'K')},
        {"appended within the reserve", true, 0, pattern(5000, '0')},
        {"appended past the reserve", true, 0, pattern(3 << 20, 'm')},
        {"after a gap", true, 100, pattern(7, 'z')},
        {"inside after the growth", false, 1 << 20, pattern(4096, 'Q')},
    };
    for (const Step& s : steps) {
        const qint64 at = (s.fromEnd ? file.size() : 0) + s.offset;
        QVERIFY2(file.write(at, s.bytes.constData(), s.bytes.size(), &error), s.what);
        if (model.size() < at + s.bytes.size())
            model.append(QByteArray(qsizetype(at + s.bytes.size() - model.size()), '\0'));
        model.replace(qsizetype(at), s.bytes.size(), s.bytes);
        QVERIFY2(file.size() == model.size(), s.what);
        QVERIFY2(viewed(file) == model, s.what);
        QVERIFY2(onDisk(path) == model, s.what);
    }
    QVERIFY(!file.vanished());

    file.close();
    QVERIFY(file.open(path, false, &error));
    QCOMPARE(viewed(file), model);
    QVERIFY(!file.write(0, "x", 1, &error));
    QCOMPARE(error, QStringLiteral("archivo abierto sólo para lectura"));
    QCOMPARE(onDisk(path), model);
}

void TestMappedFile::openRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("error");
    QTest::newRow("missing file") << QStringLiteral("NADA.DBF") << false << QStringLiteral("el archivo no existe");
    QTest::newRow("folder, to read") << QStringLiteral("CARPETA") << false << QStringLiteral("no es un archivo normal");
    QTest::newRow("folder, to write") << QStringLiteral("CARPETA") << true << QStringLiteral("es una carpeta");
}

void TestMappedFile::openRefusals()
{
    QFETCH(QString, name);
    QFETCH(bool, writable);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("CARPETA")));
    MappedFile file;
    QString why;
    QVERIFY(!file.open(dir.filePath(name), writable, &why));
    QCOMPARE(why, error);
    QVERIFY(!file.isOpen());
    QVERIFY(!file.data());
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("NADA.DBF"))));
}

void TestMappedFile::releasedPagesKeepTheBytes_data()
{
    QTest::addColumn<bool>("mapped");
    QTest::newRow("mapped") << true;
    QTest::newRow("in memory") << false;
}

void TestMappedFile::releasedPagesKeepTheBytes()
{
    QFETCH(bool, mapped);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("T.DAT"));
    QByteArray model = pattern(2 << 20, 'a');
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(model);
    }
    g_refuseFileMaps = !mapped;
    MappedFile file; // in-place writes through the mapping: pages dirty in this process only
    QString error;
    QVERIFY2(file.open(path, true, &error), qPrintable(error));
    const uchar* data = file.data();
    const QByteArray bytes = pattern(5000, 'K');
    for (qint64 at : {qint64(10), qint64(1 << 20) - 7, model.size() - qint64(bytes.size())}) {
        QVERIFY(file.write(at, bytes.constData(), bytes.size(), &error));
        model.replace(qsizetype(at), bytes.size(), bytes);
    }
    QCOMPARE(viewed(file), model); // every page read
    if (mapped) QVERIFY2(residentKb(data) >= 2048, qPrintable(QString::number(residentKb(data))));

    file.releasePages();
    if (mapped) QCOMPARE(residentKb(data), 0);
    QCOMPARE(file.data(), data);
    QCOMPARE(viewed(file), model);
    QCOMPARE(onDisk(path), model);
    file.close();
    g_refuseFileMaps = false;
    QVERIFY(file.open(path, false, &error));
    QCOMPARE(viewed(file), model);
}

QTEST_GUILESS_MAIN(TestMappedFile)
#include "tst_mapped_file.moc"
