// Paradox driver, opening and reading: header, field list, code page, decryption, the index
// of every record's place in the chain of blocks, the .MB blob file, and decoding values.
// Writing (in-place edits, appends, deletions, emptying and creating tables) is in
// ParadoxDriverWrite.cpp.
#include "db/paradox/ParadoxDriver.h"

#include "db/CodePage.h"
#include "db/EDBEngineError.h"
#include "db/paradox/ParadoxCrypt.h"

#include <QFileInfo>
#include <QSet>

namespace qb {

using namespace px;

namespace {

// Milliseconds in a day; decodeField() treats a stored time outside 0 to 86399999 as null.
constexpr qint64 kMsPerDay = 86400000;

// Decodes as UTF-8 so that the accented Spanish text of the messages comes through unchanged.
QString msg(const char* s) { return QString::fromUtf8(s); }

} // namespace

ParadoxDriver::ParadoxDriver() = default;

ParadoxDriver::~ParadoxDriver()
{
    // close() ends bulk mode before the file is released, so destroying the driver still writes
    // the held block images and the header counts.
    close();
}

void ParadoxDriver::releaseReadPages()
{
    m_file.releasePages();
    // m_blobs is null when the table has no blob fields or its .MB could not be opened.
    if (m_blobs) m_blobs->releasePages();
}

void ParadoxDriver::fail(const QString& problem) const
{
    // Every problem found while opening becomes one EDBEngineError naming the table; being
    // [[noreturn]], the `if (...) fail(...)` checks never fall through.
    throw EDBEngineError(QStringLiteral("No se puede abrir la tabla %1: %2").arg(m_path, problem));
}

void ParadoxDriver::close()
{
    // Bulk mode is ended first because the held block images and the header counts are only
    // written there. Errors are swallowed because close() also runs from the destructor and from
    // open()'s catch block.
    if (m_bulk) {
        try {
            setBulkMode(false);
        } catch (...) {
            // The header keeps the counts written before; the table still opens.
        }
    }
    if (m_blobs)
        m_blobs->close();
    // From here on, every member goes back to the state of a driver that has never been opened;
    // m_path is left as is.
    m_blobs.reset();
    m_file.close();
    m_decrypted.clear();
    m_data = nullptr;
    m_size = 0;
    m_readOnly = true;
    m_readOnlyReason.clear();
    m_fieldDefs.clear();
    m_fields.clear();
    m_warnings.clear();
    m_recordSize = m_headerSize = m_blockSize = 0;
    m_fileType = m_version = 0;
    m_keyFields = 0;
    m_encryption = 0;
    m_headerRecords = 0;
    m_autoInc = 0;
    m_fileBlocks = m_firstFree = 0;
    m_hasAutoInc = false;
    // With no table open, the codec falls back to code page 1252.
    m_codec = TextCodec::forCodePage(1252);
    m_codePageSource.clear();
    m_recordPos.clear();
    m_chain.clear();
    // Swapping with an empty string frees the buffer; clear() would keep the capacity, which
    // flushBulk() keeps on purpose during bulk mode.
    std::string().swap(m_bulkBlocks);
    m_bulkFirst = m_bulkLinkFrom = 0;
    m_hasBlobFields = false;
    m_blobFileMissing = false;
    m_blobPath.clear();
}

// ---------------------------------------------------------------------------------------
// Opening

void ParadoxDriver::open(const QString& filePath, bool readOnly)
{
    // Reopening starts from a clean state, so nothing from the previous table survives.
    close();
    m_path = filePath;
    try {
        // Unless read-only was asked for, a writable mapping is tried first. If it fails, the
        // table is still opened read-only below, and the reason is kept for isWritable().
        m_readOnly = readOnly;
        QString why;
        if (readOnly) {
            m_readOnlyReason = msg("la tabla se abrió solo para lectura");
        } else if (!m_file.open(filePath, true, &why)) {
            m_readOnly = true;
            m_readOnlyReason = msg("el archivo %1 no admite escritura (%2)").arg(filePath, why);
        }
        if (!m_file.isOpen() && !m_file.open(filePath, false, &why))
            fail(msg("no se puede abrir el archivo (%1)").arg(why));
        // m_data and m_size must come from the mapping before any header byte is read.
        syncView();
        parseHeader();
        // Decryption must happen before indexRecords(), because the next pointers and record
        // counts it follows are inside the encrypted blocks.
        if (m_encryption != 0)
            decryptBlocks();
        indexRecords();
        openBlobFile();
        // A nonzero write-protect byte in the header makes the table read-only, even when it was
        // opened for writing.
        if (m_data[hdr::WriteProtected] != 0 && !m_readOnly) {
            m_readOnly = true;
            m_readOnlyReason = msg("la tabla está protegida contra escritura");
        }
    } catch (...) {
        // m_path is kept across the cleanup so that filePath() still names the table that failed.
        const QString path = m_path;
        close();
        m_path = path;
        throw;
    }
}

void ParadoxDriver::syncView()
{
    // Once an encrypted table has been decrypted, m_data must keep pointing at the copy and not at
    // the mapping.
    if (!m_decrypted.isEmpty())
        return;
    m_data = m_file.data();
    m_size = m_file.size();
}

void ParadoxDriver::parseHeader()
{
    // The fixed v3 part must be present before any header field is read; the longer v4 part is
    // checked further down, once the version is known.
    if (m_size < hdr::FixedPartV3)
        fail(msg("archivo truncado (cabecera incompleta, %1 bytes)").arg(m_size));
    const uchar* h = m_data;
    m_recordSize = le16(h + hdr::RecordSize);
    m_headerSize = le16(h + hdr::HeaderSize);
    m_fileType = h[hdr::FileType];
    const int blockKb = h[hdr::BlockSizeKb];
    m_headerRecords = qint32(le32(h + hdr::NumRecords));
    m_version = h[hdr::Version];

    // Type 1 is rejected. Type 0 is a keyed table (it gets m_keyFields below) and type 2 is an
    // unkeyed one.
    if (m_fileType == 1)
        fail(msg("es un índice primario (.PX), no una tabla de datos"));
    if (m_fileType != 0 && m_fileType != 2)
        fail(msg("no es una tabla Paradox de datos (tipo de archivo %1)").arg(m_fileType));
    if (m_version < 3)
        fail(msg("versión de archivo desconocida (0x%1)").arg(m_version, 2, 16, QLatin1Char('0')));
    // Versions above 0x0C are still read, with the Paradox 7 layout, but a warning is recorded.
    if (m_version > 0x0C)
        m_warnings << msg("versión de archivo 0x%1 desconocida: se lee como Paradox 7")
                          .arg(m_version, 2, 16, QLatin1Char('0'));
    // The block size byte counts KiB, so m_blockSize is between 1024 and 32768.
    if (blockKb < 1 || blockKb > 32)
        fail(msg("tamaño de bloque no válido (%1 KiB)").arg(blockKb));
    m_blockSize = blockKb * 1024;

    // A version byte of 5 or more selects the longer fixed part and the Encryption2 key word.
    const bool v4 = m_version >= 5;
    const int fixed = v4 ? hdr::FixedPartV4 : hdr::FixedPartV3;
    if (m_headerSize < fixed)
        fail(msg("tamaño de cabecera no válido (%1 bytes)").arg(m_headerSize));
    if (m_headerSize > m_size)
        fail(msg("archivo truncado (la cabecera ocupa %1 bytes y el archivo tiene %2)")
                 .arg(m_headerSize).arg(m_size));
    const int numFields = qint16(le16(h + hdr::NumFields));
    if (numFields < 1 || numFields > kMaxFields)
        fail(msg("número de campos no válido (%1)").arg(numFields));
    // Each field has two bytes (type code and size) right after the fixed part, and all of them
    // must fit inside the header.
    if (fixed + 2 * numFields > m_headerSize)
        fail(msg("los %1 campos no caben en una cabecera de %2 bytes").arg(numFields).arg(m_headerSize));
    if (m_recordSize < 1)
        fail(msg("tamaño de registro no válido (%1)").arg(m_recordSize));
    // A block must hold its header plus at least one record, or the record capacity used
    // everywhere else would be zero.
    if (m_recordSize + kBlockHeaderSize > m_blockSize)
        fail(msg("registros de %1 bytes no caben en bloques de %2 bytes").arg(m_recordSize).arg(m_blockSize));

    m_encryption = v4 ? le32(h + hdr::Encryption2) : le32(h + hdr::Encryption1);
    m_autoInc = le32(h + hdr::AutoInc);
    m_firstFree = le16(h + hdr::FirstFreeBlock);
    if (m_fileType == 0)
        m_keyFields = qBound(1, int(qint16(le16(h + hdr::KeyFields))), numFields);

    // Offsets accumulate in field order. For example, an alpha field of 10 bytes followed by a
    // long gets offsets 0 and 10, and a record size of 14.
    int offset = 0;
    bool unknownType = false;
    for (int i = 0; i < numFields; ++i) {
        const quint8 code = h[fixed + 2 * i];
        const quint8 sizeByte = h[fixed + 2 * i + 1];
        int size = storedSize(code, sizeByte);
        // storedSize() gives 0 for a type it cannot size. A known type with such a size byte, or
        // any size byte of 0, is fatal. An unknown type keeps its size byte as its width and reads
        // as null.
        if (size == 0) {
            if (engineType(code) != ftUnknown || sizeByte == 0)
                fail(msg("el campo %1 (tipo %2) tiene un tamaño no válido (%3)")
                         .arg(i + 1).arg(typeLetter(code)).arg(sizeByte));
            size = sizeByte;
            unknownType = true;
            m_warnings << msg("el campo %1 tiene un tipo desconocido (0x%2): se lee como nulo")
                              .arg(i + 1).arg(code, 2, 16, QLatin1Char('0'));
        }
        Field f;
        f.code = code;
        f.size = size;
        f.offset = offset;
        // The leader is the part of the field before the 10-byte pointer. A 20-byte memo field,
        // for example, has a leader of 10.
        f.leader = isBlobCode(code) ? size - kBlobPointerSize : 0;
        m_fields.push_back(f);
        offset += size;
        m_hasBlobFields = m_hasBlobFields || isBlobCode(code);
        m_hasAutoInc = m_hasAutoInc || code == CodeAutoInc;
    }
    // If the field sizes do not add up to the record size, every offset would be read at the wrong
    // place.
    if (offset != m_recordSize)
        fail(msg("el tamaño de registro (%1) no coincide con la suma de los campos (%2)")
                 .arg(m_recordSize).arg(offset));
    // Records with fields of unknown layout cannot be re-encoded, so such a table is only read.
    if (unknownType && !m_readOnly) {
        m_readOnly = true;
        m_readOnlyReason = msg("la tabla tiene campos de un tipo desconocido");
    }

    // The names come after the type bytes, 4 more bytes, 4 bytes per field and the table name
    // area, which is 261 bytes from version 0x0C on and 79 before.
    const int tableNameSize = m_version >= 0x0C ? 261 : 79;
    readFieldNames(fixed + 2 * numFields + 4 + 4 * numFields + tableNameSize);
}

void ParadoxDriver::readFieldNames(int namesStart)
{
    QList<QByteArray> raw;
    qint64 pos = namesStart;
    bool incomplete = false;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        qint64 end = pos;
        // Names are stored one after another, each ending with a NUL. One that runs past the
        // header gives an empty name, and every later name does too, because pos jumps to the end.
        while (end < m_headerSize && m_data[end] != 0)
            ++end;
        if (pos >= m_headerSize || end >= m_headerSize) {
            incomplete = true;
            raw << QByteArray();
            pos = m_headerSize;
            continue;
        }
        raw << QByteArray(reinterpret_cast<const char*>(m_data + pos), qsizetype(end - pos));
        pos = end + 1;
    }
    if (incomplete)
        m_warnings << msg("la cabecera no contiene todos los nombres de campo");
    // pos is now just past the last name; chooseCodePage() uses it as the lowest place a sort
    // order name can start.
    chooseCodePage(int(pos));

    QSet<QString> seen;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const Field& f = m_fields[i];
        FieldDef d;
        d.name = m_codec.decode(raw[qsizetype(i)].constData(), raw[qsizetype(i)].size());
        // Empty names and names already used (compared in upper case) become Campo plus the
        // 1-based position. For example, fields "id" and "ID" end up as "id" and "Campo2".
        if (d.name.isEmpty() || seen.contains(d.name.toUpper()))
            d.name = QStringLiteral("Campo%1").arg(i + 1);
        seen.insert(d.name.toUpper());
        d.type = engineType(f.code);
        d.nativeType = typeLetter(f.code);
        // The size byte is read again because Field keeps the stored width; for BCD the byte holds
        // the number of decimals instead.
        const quint8 sizeByte = m_data[(m_version >= 5 ? hdr::FixedPartV4 : hdr::FixedPartV3) + 2 * int(i) + 1];
        switch (f.code) {
        case CodeAlpha: case CodeBytes: d.size = f.size; break;
        case CodeBcd: d.size = 32; d.decimals = qMin<int>(sizeByte, 32); break;
        case CodeMoney: d.decimals = 2; break;
        // Blob fields report their leader length as their size; other fixed-width types report 0.
        default: d.size = isBlobCode(f.code) ? f.leader : 0; break;
        }
        m_fieldDefs << d;
    }
}

void ParadoxDriver::chooseCodePage(int namesEnd)
{
    // A code page chosen by the caller wins over the header. An unknown number only adds a
    // warning, and Roman-8 is exempt from the lookup.
    if (m_codePageOverride != 0) {
        if (m_codePageOverride != kRoman8CodePage && !CodePage::forNumber(m_codePageOverride))
            m_warnings << msg("la página de códigos %1 no está disponible: se usa 1252").arg(m_codePageOverride);
        m_codec = TextCodec::forCodePage(m_codePageOverride);
        m_codePageSource = QStringLiteral("set by caller");
        return;
    }
    // From version 5 on, the order of choice is the header's code page word (only if nonzero and
    // known), then the sort order name, then 1252.
    if (m_version >= 5) {
        const int word = le16(m_data + hdr::CodePageWord);
        if (word != 0 && CodePage::forNumber(word)) {
            m_codec = TextCodec::forCodePage(word);
            m_codePageSource = QStringLiteral("header code page (0x6A)");
            return;
        }
        // The sort order name follows the field numbers; 0x6E gives its place.
        qint64 pos = hdr::VersionWord1 + qint64(le16(m_data + hdr::SortOrderIdRel));
        if (pos < namesEnd || pos >= m_headerSize)
            pos = namesEnd + 2 * qint64(m_fields.size());
        QByteArray name;
        for (qint64 i = pos; i < m_headerSize && i < pos + 32 && m_data[i] != 0; ++i)
            name.append(char(m_data[i]));
        if (const int cp = codePageFromSortOrderName(name); cp != 0) {
            m_codec = TextCodec::forCodePage(cp);
            m_codePageSource = QStringLiteral("sort order %1").arg(QString::fromLatin1(name));
            return;
        }
        if (word != 0)
            m_warnings << msg("la página de códigos %1 de la cabecera no está disponible: se usa 1252").arg(word);
        m_codec = TextCodec::forCodePage(1252);
        m_codePageSource = QStringLiteral("default");
        return;
    }
    // Before version 5, only the sort order byte can give the code page; code page 437 is used if
    // it is not recognised.
    const quint8 sortOrder = m_data[hdr::SortOrder];
    if (const int cp = codePageFromSortOrderByte(sortOrder); cp != 0) {
        m_codec = TextCodec::forCodePage(cp);
        m_codePageSource = QStringLiteral("sort order 0x%1").arg(sortOrder, 2, 16, QLatin1Char('0'));
        return;
    }
    m_codec = TextCodec::forCodePage(437);
    m_codePageSource = QStringLiteral("default");
}

void ParadoxDriver::decryptBlocks()
{
    // A private, decrypted copy: encrypted tables are read-only.
    QByteArray copy(reinterpret_cast<const char*>(m_data), qsizetype(m_size));
    uchar* d = reinterpret_cast<uchar*>(copy.data());
    // Whole blocks only, counted from the end of the header. For example, a 2048-byte header,
    // 4096-byte blocks and a file of 2048 + 3 × 4096 + 100 bytes gives 3 decrypted blocks; the
    // last 100 bytes are left as they are.
    const qint64 blocks = (m_size - m_headerSize) / m_blockSize;
    for (qint64 b = 0; b < blocks; ++b)
        decryptDbBlock(d + m_headerSize + b * m_blockSize, m_blockSize, m_encryption, quint32(b + 1));
    m_decrypted = copy;
    m_data = reinterpret_cast<const uchar*>(m_decrypted.constData());
    m_readOnly = true;
    m_readOnlyReason = msg("la tabla está cifrada: solo se puede leer");
}

qint64 ParadoxDriver::blockStart(quint32 block) const
{
    // Block 1 starts right after the header. With a 2048-byte header and 2048-byte blocks, block 3
    // starts at 2048 + 2 × 2048 = 6144.
    return m_headerSize + qint64(block - 1) * m_blockSize;
}

int ParadoxDriver::recordsInBlock(quint32 block) const
{
    // The word at offset 4 is the byte offset of the last record in the block; a negative value
    // means an empty block. With 14-byte records, a value of 28 means 3 records. The result is
    // capped at the block's capacity.
    const qint16 add = qint16(le16(m_data + blockStart(block) + 4));
    if (add < 0)
        return 0;
    return qMin(add / m_recordSize + 1, (m_blockSize - kBlockHeaderSize) / m_recordSize);
}

void ParadoxDriver::indexRecords()
{
    // A trailing partial block is reported and not indexed, and the block count is capped at
    // kMaxBlocks.
    const qint64 dataBytes = m_size - m_headerSize;
    const qint64 blocksInFile = dataBytes / m_blockSize;
    if (dataBytes % m_blockSize != 0)
        m_warnings << msg("el archivo termina con un bloque incompleto (%1 bytes)").arg(dataBytes % m_blockSize);
    m_fileBlocks = quint32(qMin<qint64>(blocksInFile, kMaxBlocks));
    bool damaged = false;

    quint32 block = le16(m_data + hdr::FirstBlock);
    // If the header counts records but names no first block, reading starts at block 1 and the
    // table is marked damaged.
    if (block == 0 && m_headerRecords > 0 && m_fileBlocks > 0) {
        m_warnings << msg("la cabecera no indica el primer bloque: se lee desde el bloque 1");
        block = 1;
        damaged = true;
    }
    const qint64 capacity = (m_blockSize - kBlockHeaderSize) / m_recordSize;
    if (m_headerRecords > 0)
        m_recordPos.reserve(size_t(qMin<qint64>(m_headerRecords, m_fileBlocks * capacity)));
    // Indexed by block number from 1 to m_fileBlocks; a block reached twice ends the walk as a
    // cycle.
    std::vector<char> visited(size_t(m_fileBlocks) + 1, 0);
    while (block != 0) {
        if (block > m_fileBlocks) {
            m_warnings << msg("la cadena de bloques apunta al bloque %1, fuera del archivo (%2 bloques)")
                              .arg(block).arg(m_fileBlocks);
            damaged = true;
            break;
        }
        if (visited[block]) {
            m_warnings << msg("la cadena de bloques vuelve al bloque %1 (ciclo)").arg(block);
            damaged = true;
            break;
        }
        visited[block] = 1;
        m_chain.push_back(block);
        const qint64 start = blockStart(block);
        const qint16 add = qint16(le16(m_data + start + 4));
        qint64 count = add < 0 ? 0 : add / m_recordSize + 1;
        if (count > capacity) {
            m_warnings << msg("el bloque %1 declara %2 registros pero solo caben %3")
                              .arg(block).arg(count).arg(capacity);
            damaged = true;
            count = capacity;
        }
        for (qint64 i = 0; i < count; ++i)
            m_recordPos.push_back(start + kBlockHeaderSize + i * m_recordSize);
        // The first word of a block is its next pointer; 0 ends the chain.
        block = le16(m_data + start);
    }
    // A record count that differs from the header only gives a warning; it does not mark the table
    // as damaged.
    if (m_headerRecords != qint64(m_recordPos.size()))
        m_warnings << msg("la cabecera indica %1 registros y los bloques contienen %2")
                          .arg(m_headerRecords).arg(m_recordPos.size());
    // A free-list head that is out of range, or that is a block of the data chain, is dropped so
    // that appends cannot reuse a block holding records.
    if (m_firstFree > m_fileBlocks || (m_firstFree != 0 && visited[m_firstFree]))
        m_firstFree = 0;
    // Any damage found in the chain makes the table read-only, and the reason quotes the last
    // warning.
    if (damaged && !m_readOnly) {
        m_readOnly = true;
        m_readOnlyReason = msg("la tabla está dañada (%1)").arg(m_warnings.last());
    }
}

void ParadoxDriver::openBlobFile()
{
    if (!m_hasBlobFields)
        return;
    const QFileInfo fi(m_path);
    // The .MB is looked up next to the .DB, with the same complete base name and ignoring case.
    m_blobPath = resolveFileCaseInsensitive(fi.path(), fi.completeBaseName() + QStringLiteral(".MB"));
    if (!QFileInfo::exists(m_blobPath)) {
        // Without the .MB, blobs that fit in their leader still read; longer ones read as null
        // (readBlob() finds no m_blobs). The table becomes read-only.
        m_blobFileMissing = true;
        m_warnings << msg("no se encuentra el archivo de memos %1: los memos y blobs que no caben en el "
                          "registro se leen como nulos").arg(m_blobPath);
        if (!m_readOnly) {
            m_readOnly = true;
            m_readOnlyReason = msg("falta el archivo de memos %1").arg(m_blobPath);
        }
        return;
    }
    m_blobs = std::make_unique<ParadoxBlobFile>();
    try {
        // The table's encryption key is passed so an encrypted .MB is decrypted too. An open
        // failure is handled like a missing file, with the error text as warning and reason.
        m_blobs->open(m_blobPath, m_readOnly, m_encryption);
    } catch (const EDBEngineError& e) {
        m_blobs.reset();
        m_blobFileMissing = true;
        m_warnings << e.message();
        if (!m_readOnly) {
            m_readOnly = true;
            m_readOnlyReason = e.message();
        }
    }
}

TableInfo ParadoxDriver::info() const
{
    TableInfo t;
    t.format = QStringLiteral("Paradox");
    t.version = versionName(m_version);
    t.codePage = m_codec.codePage();
    t.codePageSource = m_codePageSource;
    t.headerRecordCount = m_headerRecords;
    return t;
}

// ---------------------------------------------------------------------------------------
// Reading values

QVariant ParadoxDriver::value(qint64 phys, int field) const
{
    // A record or field out of range reads as null instead of failing.
    if (phys < 0 || phys >= qint64(m_recordPos.size()) || field < 0 || field >= int(m_fields.size()))
        return {};
    // recordAt() also returns records that bulk mode still holds only in memory.
    const uchar* rec = recordAt(phys);
    // Touched before use: a page another program cut off the file reads as zeros, reported here.
    static_cast<void>(*static_cast<const volatile uchar*>(rec));
    static_cast<void>(*static_cast<const volatile uchar*>(rec + m_recordSize - 1));
    if (m_file.vanished()) MapGuard::fail(m_path);
    const QVariant v = decodeField(rec, field);
    // The .MB is checked after decoding because only readBlob() touches its pages.
    if (m_blobs && m_blobs->vanished()) MapGuard::fail(m_blobs->path());
    return v;
}

QVariant ParadoxDriver::decodeField(const uchar* rec, int field) const
{
    const Field& f = m_fields[size_t(field)];
    const uchar* p = rec + f.offset;
    switch (f.code) {
    case CodeAlpha: {
        // An alpha value ends at its first NUL or at the field width; an all-NUL field is null, so
        // empty text and null are the same.
        int n = 0;
        while (n < f.size && p[n] != 0)
            ++n;
        if (n == 0)
            return {};
        return m_codec.decode(reinterpret_cast<const char*>(p), n);
    }
    case CodeShort:
        // All-zero bytes are the null value of the numeric types, which is also what
        // appendScanned() writes for null.
        if (isBlank(p, 2))
            return {};
        return int(readFlippedInt(p, 2));
    case CodeLong: case CodeAutoInc:
        if (isBlank(p, 4))
            return {};
        return int(readFlippedInt(p, 4));
    case CodeMoney: case CodeNumber:
        if (isBlank(p, 8))
            return {};
        return readFlippedDouble(p);
    case CodeDate: {
        if (isBlank(p, 4))
            return {};
        // A day number that gives no valid date reads as null.
        const QDate d = dateFromDayNumber(readFlippedInt(p, 4));
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case CodeTime: {
        if (isBlank(p, 4))
            return {};
        const qint64 ms = readFlippedInt(p, 4);
        if (ms < 0 || ms >= kMsPerDay)
            return {};
        return QTime::fromMSecsSinceStartOfDay(int(ms));
    }
    case CodeTimestamp: {
        if (isBlank(p, 8))
            return {};
        const QDateTime dt = timestampFromMs(readFlippedDouble(p));
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case CodeLogical:
        // A zero byte is null; otherwise the low seven bits give the value, so 0x80 is false and
        // 0x81 is true.
        if (p[0] == 0)
            return {};
        return (p[0] & 0x7F) != 0;
    case CodeBcd: {
        const auto d = readBcd(p);
        return d ? QVariant(*d) : QVariant();
    }
    case CodeBytes:
        if (isBlank(p, f.size))
            return {};
        return QByteArray(reinterpret_cast<const char*>(p), f.size);
    case CodeMemo: case CodeBlob: case CodeFmtMemo: case CodeOle: case CodeGraphic:
        return readBlob(p, f);
    // Fields of unknown type, kept by parseHeader(), always read as null.
    default:
        return {};
    }
}

QVariant ParadoxDriver::readBlob(const uchar* p, const Field& f) const
{
    const uchar* ptr = p + f.leader;
    // After the leader come a 4-byte offset-and-index word and a 4-byte length; a length of 0
    // means null.
    const quint32 where = le32(ptr);
    const quint32 length = le32(ptr + 4);
    if (length == 0)
        return {};
    QByteArray bytes;
    // A blob no longer than the leader lives entirely in the record. With a leader of 10 and a
    // length of 7, it is the first 7 bytes of the field.
    if (length <= quint32(f.leader)) {
        bytes = QByteArray(reinterpret_cast<const char*>(p), qsizetype(length));
    } else {
        if (!m_blobs)
            return {};
        // A pointer that does not lead to a valid blob of that length gives nullopt, which reads
        // as null.
        auto stored = m_blobs->read(where, length);
        if (!stored)
            return {};
        bytes = *stored;
    }
    // Memo and formatted memo bytes are decoded as text with the table's code page; the other blob
    // types stay raw bytes.
    if (f.code == CodeMemo || f.code == CodeFmtMemo)
        return m_codec.decode(bytes.constData(), bytes.size());
    return bytes;
}

} // namespace qb
