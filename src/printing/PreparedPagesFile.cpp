// Writing and reading the prepared pages file.
#include "printing/PreparedPagesFile.h"
#include "printing/LiveSpool.h"
#include "printing/PrintError.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace qb {

namespace {

// The header is written raw, before the QDataStream, so a reader can check it with a plain read of
// its 8 bytes.
const QByteArray Magic("QBPAGES\n");

QString shown(const QString& fileName) { return QDir::toNativeSeparators(fileName); }

PrintError readError(const QString& fileName, const QString& reason)
{
    return PrintError(QStringLiteral("No se puede abrir el archivo de páginas %1: %2").arg(shown(fileName), reason));
}

} // namespace

void PreparedPagesFile::save(const PageSource& pages, const QString& fileName)
{
    QSaveFile file(fileName);
    // One error serves every failing step. The QSaveFile is then never committed, so an earlier
    // file stays as it was.
    const PrintError failed(QStringLiteral("No se puede escribir el archivo %1").arg(shown(fileName)));
    if (!file.open(QIODevice::WriteOnly)) throw failed;
    file.write(Magic);
    QDataStream out(&file);
    // Fixing the stream version keeps the encoding the same whatever Qt the program runs on.
    out.setVersion(QDataStream::Qt_6_0);
    const PageSetup& s = pages.setup();
    out << Version << s.paper << s.printable << s.landscape << qint32(pages.pageCount());
    // Writing stops at the first stream error; the check below then throws.
    for (int i = 0; i < pages.pageCount() && out.status() == QDataStream::Ok; ++i) out << pages.page(i);
    if (out.status() != QDataStream::Ok || !file.commit()) throw failed;
}

std::unique_ptr<LiveSpool> PreparedPagesFile::load(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) throw readError(fileName, file.errorString());
    return read(file, fileName);
}

std::unique_ptr<LiveSpool> PreparedPagesFile::read(QIODevice& file, const QString& fileName)
{
    if (file.read(Magic.size()) != Magic)
        throw readError(fileName, QStringLiteral("no es un archivo de páginas preparadas"));
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 version = 0;
    in >> version;
    // A newer version is refused before anything else is read, since what follows it may differ.
    // Version 0, which a short read also leaves, falls to the damage check.
    if (in.status() == QDataStream::Ok && version > Version)
        throw readError(fileName, QStringLiteral("es de una versión más nueva del programa (%1)").arg(version));
    PageSetup setup;
    qint32 count = -1;
    in >> setup.paper >> setup.printable >> setup.landscape >> count;
    const PrintError damaged = readError(fileName, QStringLiteral("el archivo está dañado"));
    // The file is damaged when any read failed, the version is 0, the count is negative, the paper
    // is empty, or the printable area is not inside the paper.
    if (in.status() != QDataStream::Ok || version == 0 || count < 0 || setup.paper.isEmpty() ||
        !QRect(QPoint(), setup.paper).contains(setup.printable))
        throw damaged;
    // Pages go through the spool's own begin, add and end, so the result is a finished spool.
    auto spool = std::make_unique<LiveSpool>();
    spool->beginDocument(setup);
    for (qint32 i = 0; i < count; ++i) {
        Page page;
        in >> page;
        if (in.status() != QDataStream::Ok) throw damaged;
        spool->addPage(std::move(page));
    }
    // Bytes left after the counted pages also mean a damaged file.
    if (!in.atEnd()) throw damaged;
    spool->endDocument();
    return spool;
}

} // namespace qb
