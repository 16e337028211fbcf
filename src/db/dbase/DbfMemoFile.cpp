// Reading and appending memos in .DBT and .FPT files. Every offset taken from the file is
// checked against its size before use, so damaged pointers and truncated files give
// "no value" instead of out-of-bounds reads.
#include "db/dbase/DbfMemoFile.h"

#include <QFile>
#include <cstring>

namespace qb {

namespace {

// Little-endian 32-bit read, used for dBASE block numbers and dBASE IV memo lengths; be32 below is
// the FoxPro big-endian counterpart. Callers check that p+4 lies inside the file first.
quint32 le32(const uchar* p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }
quint32 be32(const uchar* p) { return quint32(p[3]) | quint32(p[2]) << 8 | quint32(p[1]) << 16 | quint32(p[0]) << 24; }
// Store v at p in little- or big-endian byte order; each writes exactly four bytes.
void putLe32(char* p, quint32 v) { for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xFF); }
void putBe32(char* p, quint32 v) { for (int i = 0; i < 4; ++i) p[3 - i] = char((v >> (8 * i)) & 0xFF); }

// The FPT header area: read() rejects block numbers whose offset falls below it, and
// nextFreeBlock() never returns one.
constexpr qint64 kFptHeader = 512;

} // namespace

bool DbfMemoFile::open(const QString& path, Kind kind, bool writable, QStringList* warnings, QString* error)
{
    m_path = path;
    m_kind = kind;
    if (!m_file.open(path, writable, error))
        return false;
    const uchar* d = m_file.data();
    const qint64 size = m_file.size();
    if (kind == Kind::Fpt) {
        // The FPT block size is big-endian at bytes 6-7, so 0x02 0x00 gives 512. A file too short
        // to hold it falls back to 64.
        m_blockSize = size >= 8 ? (int(d[6]) << 8 | int(d[7])) : 64;
        if (m_blockSize == 0) {
            m_blockSize = 64;
            if (warnings) warnings->append(QStringLiteral("El archivo memo %1 no indica el tamaño de bloque: se usa 64").arg(path));
        }
        if (size < kFptHeader && warnings)
            warnings->append(QStringLiteral("El archivo memo %1 está truncado (cabecera incompleta): los memos se leen vacíos").arg(path));
    } else {
        m_blockSize = 512;
        // Only dBASE IV-style files carry a block size, little-endian at bytes 20-21; values under
        // 64 are ignored and 512 is kept.
        if (kind == Kind::DbtIV && size >= 22) {
            const int bs = int(d[20]) | int(d[21]) << 8;
            if (bs >= 64)
                m_blockSize = bs;
        }
        if (size < 24 && warnings)
            warnings->append(QStringLiteral("El archivo memo %1 está truncado (cabecera incompleta): los memos se leen vacíos").arg(path));
    }
    return true;
}

std::optional<QByteArray> DbfMemoFile::read(quint32 block, bool* isText) const
{
    if (isText) *isText = true;
    const uchar* d = m_file.data();
    const qint64 size = m_file.size();
    // Block 0 holds the header, so it means no memo; append() returns 0 only on failure.
    if (!d || block == 0)
        return std::nullopt;
    const qint64 start = qint64(block) * m_blockSize;
    if (m_kind == Kind::Fpt) {
        // The 8-byte type and length prefix must lie inside the file, and the length is checked
        // against what remains after it, so a damaged length cannot read past the end.
        if (start < kFptHeader || start + 8 > size)
            return std::nullopt;
        const quint32 type = be32(d + start);
        const quint32 len = be32(d + start + 4);
        if (qint64(len) > size - start - 8)
            return std::nullopt;
        // Type 1 is text; any other type is returned as bytes with *isText false.
        if (isText) *isText = type == 1;
        return QByteArray(reinterpret_cast<const char*>(d + start + 8), qsizetype(len));
    }
    if (start < 8 || start >= size)
        return std::nullopt;
    // dBASE IV blocks start FF FF 08 00, and the stored length counts those 8 header bytes, so a
    // 100-byte memo stores 108.
    if (start + 8 <= size && d[start] == 0xFF && d[start + 1] == 0xFF && d[start + 2] == 0x08 && d[start + 3] == 0x00) {
        const quint32 len = le32(d + start + 4);
        if (len < 8 || qint64(len) - 8 > size - start - 8)
            return std::nullopt;
        return QByteArray(reinterpret_cast<const char*>(d + start + 8), qsizetype(len - 8));
    }
    // dBASE III: the text runs to the first 0x1A (dBASE writes two, FoxBASE one).
    const void* end = std::memchr(d + start, 0x1A, size_t(size - start));
    // Without a terminator the memo runs to the end of the file.
    const qint64 len = end ? static_cast<const uchar*>(end) - (d + start) : size - start;
    return QByteArray(reinterpret_cast<const char*>(d + start), qsizetype(len));
}

quint32 DbfMemoFile::nextFreeBlock() const
{
    // The first block past the end of the file. The header's next-free number is not
    // trusted: a stale one would make a new memo overwrite an old one, and a damaged one
    // could place the memo terabytes away in a sparse file. Blocks past the end are free.
    const qint64 used = std::max<qint64>(m_file.size(), m_kind == Kind::Fpt ? kFptHeader : m_blockSize);
    // Rounds up to whole blocks: a 1500-byte file with 512-byte blocks gives 3; an empty FPT with
    // 64-byte blocks counts as its 512-byte header and gives 8. The result is at least 1, so it
    // never equals the no-memo value 0.
    return quint32(std::min<qint64>((used + m_blockSize - 1) / m_blockSize, 0xFFFFFFFFLL));
}

quint32 DbfMemoFile::append(const QByteArray& data, bool isText, QString* error)
{
    const quint32 block = nextFreeBlock();
    QByteArray buf;
    // FPT memos get a big-endian type (1 text, 2 binary) and byte length; dBASE IV gets the FF FF
    // 08 00 mark and a length that includes those 8 bytes; dBASE III gets only two 0x1A
    // terminators.
    if (m_kind == Kind::Fpt) {
        buf.resize(8);
        putBe32(buf.data(), isText ? 1 : 2);
        putBe32(buf.data() + 4, quint32(data.size()));
        buf += data;
    } else if (m_kind == Kind::DbtIV) {
        buf.resize(8);
        buf[0] = char(0xFF); buf[1] = char(0xFF); buf[2] = 0x08; buf[3] = 0x00;
        putLe32(buf.data() + 4, quint32(data.size() + 8));
        buf += data;
    } else {
        buf = data;
        buf.append("\x1A\x1A", 2);
    }
    // Example: a 100-byte dBASE III memo becomes 102 bytes, which is one 512-byte block, and the
    // rest of that block is filled with 0x1A; the other kinds pad with zeros.
    const qint64 blocks = (buf.size() + m_blockSize - 1) / m_blockSize;
    // Refused when the block after the memo would not fit the 32-bit next-free field.
    if (qint64(block) + blocks > 0xFFFFFFFFLL) {
        if (error) *error = QStringLiteral("el archivo memo está lleno");
        return 0;
    }
    buf.resize(qsizetype(blocks * m_blockSize), m_kind == Kind::DbtIII ? '\x1A' : '\0');
    if (!m_file.write(qint64(block) * m_blockSize, buf.constData(), buf.size(), error))
        return 0;
    // Data first, then the header: a kill in between leaves an unreferenced block.
    char hdr[4];
    // The header's next-free field at offset 0 is written in the file's own byte order.
    const quint32 next = quint32(block + blocks);
    if (m_kind == Kind::Fpt)
        putBe32(hdr, next);
    else
        putLe32(hdr, next);
    if (!m_file.write(0, hdr, 4, error))
        return 0;
    return block;
}

QByteArray DbfMemoFile::emptyHeader(Kind kind, int blockSize, const QByteArray& tableName)
{
    if (kind == Kind::Fpt) {
        // The FPT header is 512 bytes rounded up to whole blocks, and its next-free number is that
        // many blocks: 64-byte blocks give 512 bytes and 8, 1000-byte blocks give 1000 bytes and
        // 1.
        QByteArray h(qsizetype(((kFptHeader + blockSize - 1) / blockSize) * blockSize), '\0');
        putBe32(h.data(), quint32(h.size() / blockSize));
        h[6] = char((blockSize >> 8) & 0xFF);
        h[7] = char(blockSize & 0xFF);
        return h;
    }
    // A .DBT header is exactly one block, with next-free block 1.
    QByteArray h(blockSize, '\0');
    putLe32(h.data(), 1);
    if (kind == Kind::DbtIV) {
        // Copies at most 8 bytes of the table name, with no terminator when it is longer; the
        // block size goes little-endian at bytes 20-21, where open() reads it back.
        std::memcpy(h.data() + 8, tableName.left(8).constData(), size_t(std::min<qsizetype>(8, tableName.size())));
        h[18] = 0x02;
        h[19] = 0x01;
        h[20] = char(blockSize & 0xFF);
        h[21] = char((blockSize >> 8) & 0xFF);
    } else {
        h[16] = 0x03;
    }
    return h;
}

bool DbfMemoFile::createEmpty(const QString& path, Kind kind, int blockSize, const QByteArray& tableName,
                              QString* error)
{
    // Truncates any existing file at path; error text comes from QFile, not from errno.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error) *error = f.errorString();
        return false;
    }
    const QByteArray h = emptyHeader(kind, blockSize, tableName);
    if (f.write(h) != h.size()) {
        if (error) *error = f.errorString();
        return false;
    }
    f.close();
    return true;
}

} // namespace qb
