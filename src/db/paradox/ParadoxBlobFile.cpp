// .MB reading and writing. Every offset that comes from a record or from the file itself is
// checked against the file size before it is used; new blobs always go into new blocks
// at the end of the file, and the header's modification count is written last.
#include "db/paradox/ParadoxBlobFile.h"

#include "db/EDBEngineError.h"
#include "db/paradox/ParadoxCrypt.h"
#include "db/paradox/ParadoxFormat.h"

#include <cstring>

namespace qb::px {

namespace {

constexpr int kSubBlockHeader = 12;
constexpr int kSubSlots = 64;
constexpr int kSingleHeader = 9;
constexpr quint8 kTypeSingle = 2;
constexpr quint8 kTypeSub = 3;
constexpr quint8 kTypeFree = 4;

QString mbError(const QString& path, const QString& problem)
{
    return QStringLiteral("Archivo de memos %1: %2").arg(path, problem);
}

} // namespace

ParadoxBlobFile::~ParadoxBlobFile()
{
    close();
}

void ParadoxBlobFile::open(const QString& path, bool readOnly, quint32 encryptionKey)
{
    close();
    m_path = path;
    m_readOnly = readOnly || encryptionKey != 0;
    m_file.setFileName(path);
    const QIODevice::OpenMode mode = m_readOnly ? QIODevice::ReadOnly
                                                : (QIODevice::ReadWrite | QIODevice::Unbuffered);
    if (!m_file.open(mode))
        throw EDBEngineError(mbError(path, QStringLiteral("no se puede abrir (%1)").arg(m_file.errorString())));
    if (m_file.size() < kBlockUnit) {
        m_file.close();
        throw EDBEngineError(mbError(path, QStringLiteral("archivo truncado (cabecera incompleta)")));
    }
    if (encryptionKey != 0) {
        m_buffer = m_file.readAll();
        m_file.close();
        decryptMbChunks(reinterpret_cast<uchar*>(m_buffer.data()), m_buffer.size(), encryptionKey);
        m_data = reinterpret_cast<const uchar*>(m_buffer.constData());
        m_size = m_buffer.size();
        return;
    }
    mapFile();
}

void ParadoxBlobFile::mapFile()
{
    if (m_map) {
        { m_guard.unwatch(); m_file.unmap(m_map); }
        m_map = nullptr;
    }
    m_size = m_file.size();
    m_map = m_file.map(0, m_size);
    if (m_map) {
        m_guard.watch(m_map, m_size);
        m_data = m_map;
        return;
    }
    m_file.seek(0);
    m_buffer = m_file.readAll();
    m_data = reinterpret_cast<const uchar*>(m_buffer.constData());
    m_size = m_buffer.size();
}

void ParadoxBlobFile::close()
{
    if (m_map)
        { m_guard.unwatch(); m_file.unmap(m_map); }
    m_map = nullptr;
    if (m_file.isOpen())
        m_file.close();
    m_buffer.clear();
    m_data = nullptr;
    m_size = 0;
}

std::optional<QByteArray> ParadoxBlobFile::read(quint32 offsetAndIndex, quint32 length) const
{
    if (!m_data)
        return std::nullopt;
    const quint32 index = offsetAndIndex & 0xFF;
    const qint64 block = qint64(offsetAndIndex & ~0xFFu);
    if (block < kBlockUnit || block + kSubBlockHeader + 5 * kSubSlots > m_size)
        return std::nullopt;
    const uchar* b = m_data + block;
    const qint64 blockBytes = qint64(le16(b + 1)) * kBlockUnit;
    if (index == 0xFF) {
        if (b[0] != kTypeSingle)
            return std::nullopt;
        if (qint64(length) > blockBytes - kSingleHeader || block + kSingleHeader + qint64(length) > m_size)
            return std::nullopt;
        return QByteArray(reinterpret_cast<const char*>(b + kSingleHeader), qsizetype(length));
    }
    if (b[0] != kTypeSub || index >= kSubSlots)
        return std::nullopt;
    const uchar* slot = b + kSubBlockHeader + 5 * index;
    const qint64 dataOffset = qint64(slot[0]) * 16;
    const qint64 chunks = slot[1];
    if (dataOffset < kSubBlockHeader + 5 * kSubSlots || chunks == 0 || qint64(length) > chunks * 16)
        return std::nullopt;
    if (dataOffset + qint64(length) > qMax<qint64>(blockBytes, kBlockUnit)
        || block + dataOffset + qint64(length) > m_size)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(b + dataOffset), qsizetype(length));
}

void ParadoxBlobFile::writeAt(qint64 pos, const QByteArray& bytes)
{
    if (!m_file.seek(pos) || m_file.write(bytes) != bytes.size())
        throw EDBEngineError(mbError(m_path, QStringLiteral("error de escritura (%1)").arg(m_file.errorString())));
}

quint32 ParadoxBlobFile::append(const QByteArray& data, quint16* modNumber)
{
    if (m_readOnly || !m_data)
        throw EDBEngineError(mbError(m_path, QStringLiteral("abierto solo para lectura")));
    const qint64 units = (qint64(kSingleHeader) + data.size() + kBlockUnit - 1) / kBlockUnit;
    if (units > 0xFFFF)
        throw EDBEngineError(mbError(m_path, QStringLiteral("un blob de %1 bytes no cabe en un bloque").arg(data.size())));
    const qint64 pos = (m_size + kBlockUnit - 1) / kBlockUnit * kBlockUnit;
    if (pos + units * kBlockUnit > qint64(0xFFFFF000u))
        throw EDBEngineError(mbError(m_path, QStringLiteral("el archivo de memos está lleno")));
    const quint16 mod = quint16(le16(m_data + 3) + 1);
    QByteArray block(units * kBlockUnit, '\0');
    uchar* b = reinterpret_cast<uchar*>(block.data());
    b[0] = kTypeSingle;
    putLe16(b + 1, quint32(units));
    putLe32(b + 3, quint32(data.size()));
    putLe16(b + 7, mod);
    std::memcpy(b + kSingleHeader, data.constData(), size_t(data.size()));
    writeAt(pos, block);
    uchar modBytes[2];
    putLe16(modBytes, mod);
    writeAt(3, QByteArray(reinterpret_cast<const char*>(modBytes), 2));
    mapFile();
    if (modNumber)
        *modNumber = mod;
    return quint32(pos) | 0xFF;
}

void ParadoxBlobFile::release(quint32 offsetAndIndex)
{
    if (m_readOnly || !m_data)
        return;
    const quint32 index = offsetAndIndex & 0xFF;
    const qint64 block = qint64(offsetAndIndex & ~0xFFu);
    if (block < kBlockUnit || block + kSubBlockHeader + 5 * kSubSlots > m_size)
        return;
    if (index == 0xFF) {
        if (m_data[block] == kTypeSingle)
            writeAt(block, QByteArray(1, char(kTypeFree)));
    } else if (m_data[block] == kTypeSub && index < kSubSlots) {
        writeAt(block + kSubBlockHeader + 5 * index, QByteArray(5, '\0'));
    }
}

QByteArray ParadoxBlobFile::emptyFileImage()
{
    // Header block as Paradox writes it: type 0, one 4 KiB unit, modification count 1,
    // then the fixed allocation parameters (4 KiB blocks, 16-byte chunks, 64 slots,
    // 2 KiB threshold between shared and single-blob blocks).
    static const uchar head[] = {
        0x00, 0x01, 0x00, 0x01, 0x00, 0x82, 0x73, 0x02, 0x00, 0x29, 0x00, 0x00, 0x10, 0x00,
        0x10, 0x00, 0x10, 0x40, 0x00, 0x00, 0x08,
    };
    QByteArray image(kBlockUnit, '\0');
    std::memcpy(image.data(), head, sizeof head);
    image[0x29] = char(0xA1);
    image[0x2A] = char(0x02);
    return image;
}

} // namespace qb::px
