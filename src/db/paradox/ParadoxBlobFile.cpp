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

// A shared block: a 12-byte header, then a table of 64 five-byte slots, so its data cannot start
// before byte 332.
constexpr int kSubBlockHeader = 12;
constexpr int kSubSlots = 64;
// A single-blob block has a 9-byte header: type, length in units, blob size, modification number.
constexpr int kSingleHeader = 9;
constexpr quint8 kTypeSingle = 2;
constexpr quint8 kTypeSub = 3;
constexpr quint8 kTypeFree = 4;

// Prefixes each error with the file's path.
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
    // Encrypted files are never written: the file is opened read-only and append() refuses.
    m_readOnly = readOnly || encryptionKey != 0;
    QString why;
    if (!m_file.open(path, !m_readOnly, &why))
        throw EDBEngineError(mbError(path, QStringLiteral("no se puede abrir (%1)").arg(why)));
    // A file smaller than one block unit cannot hold the header whose modification count append()
    // reads.
    if (m_file.size() < kBlockUnit) {
        m_file.close();
        throw EDBEngineError(mbError(path, QStringLiteral("archivo truncado (cabecera incompleta)")));
    }
    if (encryptionKey != 0) {
        // Decrypted in a private copy. The cut-short check is taken before the file is closed, and
        // from then on data() and size() serve m_decrypted.
        m_decrypted = QByteArray(reinterpret_cast<const char*>(m_file.data()), qsizetype(m_file.size()));
        const bool cut = m_file.vanished();
        m_file.close();
        if (cut)
            MapGuard::fail(path);
        decryptMbChunks(reinterpret_cast<uchar*>(m_decrypted.data()), m_decrypted.size(), encryptionKey);
    }
}

void ParadoxBlobFile::close()
{
    m_file.close();
    m_decrypted.clear();
}

const uchar* ParadoxBlobFile::data() const
{
    // Only encrypted files have a non-empty decrypted copy; otherwise the mapping is read
    // directly.
    return m_decrypted.isEmpty() ? m_file.data() : reinterpret_cast<const uchar*>(m_decrypted.constData());
}

qint64 ParadoxBlobFile::size() const
{
    return m_decrypted.isEmpty() ? m_file.size() : m_decrypted.size();
}

std::optional<QByteArray> ParadoxBlobFile::read(quint32 offsetAndIndex, quint32 length) const
{
    const uchar* const bytes = data();
    const qint64 fileSize = size();
    if (!bytes)
        return std::nullopt;
    // The low byte is the slot index, or 0xFF for a single-blob block; the rest is the block's
    // byte offset, a multiple of 256.
    const quint32 index = offsetAndIndex & 0xFF;
    const qint64 block = qint64(offsetAndIndex & ~0xFFu);
    // Requiring room for a whole slot table, even for single blocks, lets the header and any slot
    // be read without further checks.
    if (block < kBlockUnit || block + kSubBlockHeader + 5 * kSubSlots > fileSize)
        return std::nullopt;
    const uchar* b = bytes + block;
    // The block's length in units is little-endian at byte 1.
    const qint64 blockBytes = qint64(le16(b + 1)) * kBlockUnit;
    if (index == 0xFF) {
        if (b[0] != kTypeSingle)
            return std::nullopt;
        if (qint64(length) > blockBytes - kSingleHeader || block + kSingleHeader + qint64(length) > fileSize)
            return std::nullopt;
        return QByteArray(reinterpret_cast<const char*>(b + kSingleHeader), qsizetype(length));
    }
    if (b[0] != kTypeSub || index >= kSubSlots)
        return std::nullopt;
    const uchar* slot = b + kSubBlockHeader + 5 * index;
    // A slot holds the data offset and length in 16-byte chunks: slot bytes 0x15, 0x02 point at
    // byte 336 with room for 32 bytes. Data placed inside the slot table is rejected.
    const qint64 dataOffset = qint64(slot[0]) * 16;
    const qint64 chunks = slot[1];
    if (dataOffset < kSubBlockHeader + 5 * kSubSlots || chunks == 0 || qint64(length) > chunks * 16)
        return std::nullopt;
    // A length field of 0 still allows one unit, and the data must also end inside the file.
    if (dataOffset + qint64(length) > qMax<qint64>(blockBytes, kBlockUnit)
        || block + dataOffset + qint64(length) > fileSize)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(b + dataOffset), qsizetype(length));
}

void ParadoxBlobFile::writeAt(qint64 pos, const QByteArray& bytes)
{
    QString why;
    if (!m_file.write(pos, bytes.constData(), bytes.size(), &why))
        throw EDBEngineError(mbError(m_path, QStringLiteral("error de escritura (%1)").arg(why)));
}

quint32 ParadoxBlobFile::append(const QByteArray& blob, quint16* modNumber)
{
    if (m_readOnly || !data())
        throw EDBEngineError(mbError(m_path, QStringLiteral("abierto solo para lectura")));
    // Units include the 9-byte header; the block's 16-bit length field caps them at 0xFFFF.
    const qint64 units = (qint64(kSingleHeader) + blob.size() + kBlockUnit - 1) / kBlockUnit;
    if (units > 0xFFFF)
        throw EDBEngineError(mbError(m_path, QStringLiteral("un blob de %1 bytes no cabe en un bloque").arg(blob.size())));
    // New blocks go at the first unit boundary at or past the end of the file, never into freed
    // space.
    const qint64 pos = (size() + kBlockUnit - 1) / kBlockUnit * kBlockUnit;
    // Keeps the block's offset within the returned 32-bit value, whose low byte carries the index.
    if (pos + units * kBlockUnit > qint64(0xFFFFF000u))
        throw EDBEngineError(mbError(m_path, QStringLiteral("el archivo de memos está lleno")));
    // The header's modification count at byte 3 plus one, wrapping at 65536; the new block is
    // stamped with the same value.
    const quint16 mod = quint16(le16(data() + 3) + 1);
    QByteArray block(units * kBlockUnit, '\0');
    uchar* b = reinterpret_cast<uchar*>(block.data());
    b[0] = kTypeSingle;
    putLe16(b + 1, quint32(units));
    putLe32(b + 3, quint32(blob.size()));
    putLe16(b + 7, mod);
    std::memcpy(b + kSingleHeader, blob.constData(), size_t(blob.size()));
    writeAt(pos, block);
    uchar modBytes[2];
    putLe16(modBytes, mod);
    // The count is written after the block, so a failure in between leaves an unreferenced block
    // and the old count.
    writeAt(3, QByteArray(reinterpret_cast<const char*>(modBytes), 2));
    if (modNumber)
        *modNumber = mod;
    // Index 0xFF marks a single-blob block; read() also needs the blob length to fetch it.
    return quint32(pos) | 0xFF;
}

void ParadoxBlobFile::release(quint32 offsetAndIndex)
{
    // Does nothing when the file is read-only or when the reference does not match a block of the
    // expected type.
    if (m_readOnly || !data())
        return;
    const quint32 index = offsetAndIndex & 0xFF;
    const qint64 block = qint64(offsetAndIndex & ~0xFFu);
    if (block < kBlockUnit || block + kSubBlockHeader + 5 * kSubSlots > size())
        return;
    if (index == 0xFF) {
        // A single block is freed by changing only its type byte; a shared slot is freed by
        // zeroing its five bytes, which read() then rejects as zero chunks.
        if (data()[block] == kTypeSingle)
            writeAt(block, QByteArray(1, char(kTypeFree)));
    } else if (data()[block] == kTypeSub && index < kSubSlots) {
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
    // The image is exactly one block unit, the minimum size open() accepts.
    QByteArray image(kBlockUnit, '\0');
    std::memcpy(image.data(), head, sizeof head);
    image[0x29] = char(0xA1);
    image[0x2A] = char(0x02);
    return image;
}

} // namespace qb::px
