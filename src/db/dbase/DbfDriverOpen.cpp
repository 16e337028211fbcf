// Opening dBASE tables: header and field descriptors of every supported version, the
// columns' layout and types, the choice of code page and the memo file. Nothing here
// allocates in proportion to the record count, and every read is bounded by the mapped file
// size, so damaged headers cannot cause huge allocations or stray reads.
#include "db/dbase/DbfDriver.h"

#include "db/CodePage.h"
#include "db/EDBEngineError.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cstring>

namespace qb {

namespace {

// Length of the database backlink that a Visual FoxPro header carries after its 0x0D terminator;
// parseHeader uses it only to decide when a header is too short to hold it.
constexpr int kVfpBacklink = 263;

// Little-endian readers over raw header bytes; callers must make sure that 2 or 4 bytes are in
// range.
quint32 le16(const uchar* p) { return quint32(p[0]) | quint32(p[1]) << 8; }
quint32 le32(const uchar* p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }

// Visual FoxPro proper (0x30..0x32) turns on _NullFlags bits, field flags and the 8-byte 'B'
// double; the wider Fox family also decides whether openMemo looks for an .fpt first.
bool isVfpVersion(quint8 v) { return v == 0x30 || v == 0x31 || v == 0x32; }
bool isFoxVersion(quint8 v) { return isVfpVersion(v) || v == 0xF5 || v == 0xFB || v == 0xE5; }

// Gives "name (0xNN)" with two upper-case hex digits, e.g. 0x8B gives "dBASE IV with memo (0x8B)"
// and 0x07 gives "unknown dBASE variant (0x07)".
QString versionName(quint8 v)
{
    const char* name = nullptr;
    switch (v) {
    case 0x02: name = "FoxBASE / dBASE II"; break;
    case 0x03: name = "dBASE III+ without memo"; break;
    case 0x04: name = "dBASE 7 without memo"; break;
    case 0x05: name = "dBASE 5 without memo"; break;
    case 0x30: name = "Visual FoxPro"; break;
    case 0x31: name = "Visual FoxPro with autoincrement"; break;
    case 0x32: name = "Visual FoxPro with varchar/varbinary"; break;
    case 0x43: case 0x63: name = "dBASE IV SQL"; break;
    case 0x83: name = "dBASE III+ with memo"; break;
    case 0x8B: name = "dBASE IV with memo"; break;
    case 0x8C: name = "dBASE 7 with memo"; break;
    case 0xCB: name = "dBASE IV SQL with memo"; break;
    case 0xE5: name = "HiPer-Six with SMT memo"; break;
    case 0xF5: name = "FoxPro 2.x with memo"; break;
    case 0xFB: name = "FoxBASE"; break;
    default: return QStringLiteral("unknown dBASE variant (0x%1)").arg(QString::number(v, 16).toUpper().rightJustified(2, QLatin1Char('0')));
    }
    return QStringLiteral("%1 (0x%2)").arg(QLatin1String(name), QString::number(v, 16).toUpper().rightJustified(2, QLatin1Char('0')));
}

// Must list the same bytes as versionName; any other byte still opens, but parseHeader adds a
// warning and treats it as dBASE III.
bool isKnownVersion(quint8 v)
{
    switch (v) {
    case 0x02: case 0x03: case 0x04: case 0x05: case 0x30: case 0x31: case 0x32: case 0x43:
    case 0x63: case 0x83: case 0x8B: case 0x8C: case 0xCB: case 0xE5: case 0xF5: case 0xFB:
        return true;
    default:
        return false;
    }
}

// dBASE 7 names its language driver ("DB437US0", "DBWINWE0") instead of using byte 29.
int codePageFromDriverName(const QByteArray& name)
{
    // Any "DBWIN..." name maps to 1252. Otherwise the three characters after "DB" are read as a
    // number, e.g. "DB437US0" gives 437. Only 437..874 is accepted, and 0 means no match.
    if (name.startsWith("DBWIN"))
        return 1252;
    if (name.size() >= 5 && name.startsWith("DB")) {
        bool ok = false;
        const int cp = name.mid(2, 3).toInt(&ok);
        if (ok && cp >= 437 && cp <= 874)
            return cp;
    }
    return 0;
}

// 1: valid UTF-8 holding at least one multi-byte sequence; 0: plain ASCII; -1: not UTF-8.
int utf8Kind(const uchar* p, qint64 n)
{
    // Any invalid or truncated sequence gives -1 at once. Otherwise the result rises from 0 to 1
    // at the first multi-byte sequence.
    int result = 0;
    for (qint64 i = 0; i < n;) {
        const uchar c = p[i];
        if (c < 0x80) { ++i; continue; }
        int extra = 0;
        // Lead bytes 0xC0/0xC1 and those above 0xF4 are rejected, so those overlong two-byte forms
        // and code points past the Unicode range count as not UTF-8.
        if ((c & 0xE0) == 0xC0 && c >= 0xC2) extra = 1;
        else if ((c & 0xF0) == 0xE0) extra = 2;
        else if ((c & 0xF8) == 0xF0 && c <= 0xF4) extra = 3;
        else return -1;
        // The sequence occupies p[i..i+extra], so it must end before n; a lead byte whose
        // continuations fall off the end rejects the whole span.
        if (i + extra >= n)
            return -1;
        for (int k = 1; k <= extra; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return -1;
        result = 1;
        i += extra + 1;
    }
    return result;
}

} // namespace

// Builds the user-facing open error, always naming the table path; throwOpen is its only caller
// here.
QString DbfDriver::fail(const QString& problem) const
{
    return QStringLiteral("No se puede abrir la tabla %1: %2").arg(m_path, problem);
}

void DbfDriver::throwOpen(const QString& problem) const
{
    // The message is built before close() runs, so it describes the failure. The const_cast lets
    // const helpers leave the driver closed before the exception propagates.
    const QString msg = fail(problem);
    const_cast<DbfDriver*>(this)->close();
    throw EDBEngineError(msg);
}

void DbfDriver::open(const QString& filePath, bool readOnly)
{
    // Reopening resets everything, so columns, warnings and the memo from a previous table cannot
    // leak into this one.
    close();
    m_path = resolvePathCaseInsensitive(filePath);
    m_readOnly = readOnly;

    QString err;
    bool writable = !readOnly;
    const QFileInfo fi(m_path);
    // A file without any write permission bit, or one QFileInfo reports as unwritable, is opened
    // read-only with a reason instead of failing the open.
    const bool noWriteBits = !(fi.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
    if (writable && fi.exists() && (noWriteBits || !fi.isWritable())) {
        writable = false;
        m_notWritableReason = QStringLiteral("el archivo %1 es de sólo lectura").arg(m_path);
    }
    // If the writable mapping fails, a read-only mapping is tried. Only when that also fails does
    // the open throw, and it reports the first error.
    if (!m_file.open(m_path, writable, &err)) {
        if (writable && m_file.open(m_path, false, nullptr)) {
            m_notWritableReason = QStringLiteral("no se puede escribir en %1: %2").arg(m_path, err);
        } else {
            throwOpen(err);
        }
    }
    // An explicit read-only request overrides any earlier reason, so isWritable reports the
    // caller's choice instead of a file problem.
    m_readOnly = readOnly;
    if (readOnly)
        m_notWritableReason = QStringLiteral("la tabla está abierta sólo para lectura");

    const uchar* d = m_file.data();
    const qint64 size = m_file.size();
    if (size < 1)
        throwOpen(QStringLiteral("archivo vacío"));
    // A first byte of 0x02 selects the fixed dBASE II layout; every other byte goes through the
    // general header parser, even unknown ones.
    if (d[0] == 0x02)
        parseDbase2Header(d, size);
    else
        parseHeader(d, size);
    // Must run after header parsing, because finishColumns is what sets m_hasMemoFields.
    openMemo();
}

void DbfDriver::parseDbase2Header(const uchar* d, qint64 size)
{
    // FoxBASE / dBASE II: 8-byte header, up to 32 descriptors of 16 bytes, 0x0D, and the
    // records at byte 521.
    constexpr int kHeader = 521;
    // 521 is the 8-byte prefix, 32 descriptors of 16 bytes and the 0x0D terminator (8 + 512 + 1).
    if (size < kHeader)
        throwOpen(QStringLiteral("archivo truncado (cabecera incompleta)"));
    m_version = 0x02;
    m_dbase2 = true;
    m_level7 = false;
    m_vfp = false;
    // dBASE II keeps a 16-bit record count at bytes 1-2 and the record length at bytes 6-7.
    m_headerRecordCount = le16(d + 1);
    m_headerLength = kHeader;
    const int recordLength = int(le16(d + 6));
    QVector<QByteArray> names;
    // At most 32 descriptors fit, because the last one starts at 504 and ends at 520. A 0x0D or
    // NUL name byte ends the list earlier.
    for (int pos = 8; pos + 16 <= kHeader - 1 && d[pos] != 0x0D && d[pos] != 0x00; pos += 16) {
        const uchar* fd = d + pos;
        names.append(QByteArray(reinterpret_cast<const char*>(fd), int(strnlen(reinterpret_cast<const char*>(fd), 11))));
        Column c;
        c.type = char(fd[11]);
        c.length = fd[12];
        c.decimals = fd[15];
        m_columns.append(c);
    }
    // With no language-driver byte, chooseCodePage skips both the byte lookup and the UTF-8
    // sniffing, so only an override, a .cpg file or the default apply.
    m_ldid = 0;
    chooseCodePage(d, size);
    finishColumns(names, recordLength, false);
    // Set after parsing so that it always wins: these tables stay read-only whatever open()
    // decided.
    m_notWritableReason = QStringLiteral("las tablas FoxBASE / dBASE II (0x02) sólo se pueden leer");
}

void DbfDriver::parseHeader(const uchar* d, qint64 size)
{
    if (size < 32)
        throwOpen(QStringLiteral("archivo truncado (cabecera incompleta)"));
    m_version = d[0];
    // dBASE 7 (level 7) uses a 68-byte prefix, 48-byte descriptors with 32-byte names, and
    // big-endian binary numbers.
    m_level7 = m_version == 0x04 || m_version == 0x8C;
    m_vfp = isVfpVersion(m_version);
    if (!isKnownVersion(m_version))
        m_warnings.append(QStringLiteral("Versión de tabla desconocida (0x%1): se lee como dBASE III")
                              .arg(m_version, 2, 16, QLatin1Char('0')));
    // Header count at bytes 4-7, header length at 8-9, record length at 10-11 and language-driver
    // byte at 29. countRecords later checks the count against the file size.
    m_headerRecordCount = le32(d + 4);
    m_headerLength = le16(d + 8);
    const int recordLength = int(le16(d + 10));
    m_ldid = d[29];

    const int descStart = m_level7 ? 68 : 32;
    const int descSize = m_level7 ? 48 : 32;
    // The header must reach at least one byte past the descriptor start, where the terminator of
    // an empty field list would sit.
    if (m_headerLength < descStart + 1)
        throwOpen(QStringLiteral("longitud de cabecera no válida (%1 bytes)").arg(m_headerLength));
    // Once this check passes, every descriptor read below stays inside the mapped file because the
    // loop is bounded by m_headerLength.
    if (m_headerLength > size)
        throwOpen(QStringLiteral("archivo truncado (la cabecera declara %1 bytes y el archivo tiene %2)")
                      .arg(m_headerLength).arg(size));
    if (m_level7)
        m_ldName = QByteArray(reinterpret_cast<const char*>(d + 32), int(strnlen(reinterpret_cast<const char*>(d + 32), 32)));

    QVector<QByteArray> names;
    int pos = descStart;
    bool terminated = false;
    // The descriptor list ends at 0x0D (a proper end), at a descriptor that would run past the
    // header, or at a NUL first name byte. The last two cases produce the "not terminated"
    // warning.
    while (pos < m_headerLength) {
        if (d[pos] == 0x0D) {
            terminated = true;
            break;
        }
        if (pos + descSize > m_headerLength)
            break;
        if (d[pos] == 0x00)
            break;
        const uchar* fd = d + pos;
        const int nameLen = m_level7 ? 32 : 11;
        names.append(QByteArray(reinterpret_cast<const char*>(fd), int(strnlen(reinterpret_cast<const char*>(fd), size_t(nameLen)))));
        Column c;
        if (m_level7) {
            c.type = char(fd[32]);
            c.length = fd[33];
            c.decimals = fd[34];
        } else {
            c.type = char(fd[11]);
            // For pre-7 tables the length and decimals sit at bytes 16 and 17; Visual FoxPro adds
            // its field flags at byte 18.
            c.length = fd[16];
            c.decimals = fd[17];
            c.flags = m_vfp ? fd[18] : 0;
        }
        m_columns.append(c);
        pos += descSize;
    }
    if (!terminated && !names.isEmpty())
        m_warnings.append(QStringLiteral("La cabecera no termina en 0x0D: se toman %1 campos").arg(names.size()));
    // pos is where the 0x0D sits, so pos + 1 + kVfpBacklink is the header length a complete VFP
    // header needs. The check runs only when a whole first record fits after the header.
    if (m_vfp && terminated && m_headerLength < pos + 1 + kVfpBacklink && recordLength > 0 &&
        m_headerLength + recordLength <= size) {
        // A Visual FoxPro header too short for its database backlink is still readable
        // when records follow it; when the first "record" is nothing but zero bytes, the
        // header no longer describes where the data is.
        const uchar* first = d + m_headerLength;
        bool allZero = true;
        for (int i = 0; i < recordLength && allZero; ++i)
            allZero = first[i] == 0;
        if (allZero)
            throwOpen(QStringLiteral("cabecera dañada (la longitud de cabecera no corresponde a los datos)"));
    }
    // The code page is chosen before finishColumns, because uniqueColumnName decodes the raw field
    // names with it.
    chooseCodePage(d, size);
    finishColumns(names, recordLength, m_vfp);
}

void DbfDriver::finishColumns(const QVector<QByteArray>& rawNames, int recordLength, bool vfp)
{
    // The order matters. The record length is settled before placement, which clamps to it. Null
    // bits use the placed offsets, and counting needs the final record length and columns.
    m_recordLength = settleRecordLength(recordLength);
    placeColumns();
    const QVector<int> visible = lendNullBits(vfp);
    QVector<Column> columns;
    QSet<QString> used;
    for (int idx : visible) {
        Column c = m_columns[idx];
        // The FIELDn fallback number counts visible columns only, so a hidden _NullFlags column
        // does not use up a number.
        const QString name = uniqueColumnName(rawNames[idx], int(columns.size()) + 1, used);
        const FieldDef def = describeColumn(c, name, vfp);
        if (c.storage == Storage::Memo)
            m_hasMemoFields = true;
        if (c.length == 0 && c.storage != Storage::Unknown)
            m_warnings.append(QStringLiteral("El campo %1 tiene longitud 0: se lee vacío").arg(name));
        columns.append(c);
        m_fieldDefs.append(def);
    }
    // From here on, m_columns holds only visible columns, so a field index addresses both
    // m_columns and m_fieldDefs.
    m_columns = columns;
    countRecords();
}

int DbfDriver::settleRecordLength(int recordLength)
{
    // Clipper and FoxPro store long character lengths with the decimals byte as the high
    // byte; that reading is kept only when the record length agrees with it.
    int plain = 1;
    int wide = 1;
    for (const Column& c : std::as_const(m_columns)) {
        plain += c.length;
        // Level 7 is excluded, so there wide always equals plain and useWide stays false. The loop
        // below then never touches level-7 columns.
        wide += c.type == 'C' && !m_level7 ? c.length + (c.decimals << 8) : c.length;
    }
    // Example: one C field with length 16 and decimals 1 gives plain = 17 and wide = 1 + 16 + 256
    // = 273. A header record length of 273 selects the wide reading (length 272), while 17 keeps
    // the plain one.
    const bool useWide = wide != plain && (wide == recordLength || (recordLength == 0 && wide <= 0xFFFF));
    if (useWide) {
        for (Column& c : m_columns)
            if (c.type == 'C') {
                c.length += c.decimals << 8;
                c.decimals = 0;
            }
    }
    const int needed = useWide ? wide : plain;
    if (recordLength == 0) {
        if (!m_columns.isEmpty())
            m_warnings.append(QStringLiteral("La cabecera declara una longitud de registro 0: se usa %1").arg(needed));
        // The result is never below 1, so countRecords can divide by it even for a table without
        // fields.
        return std::max(needed, 1);
    }
    if (recordLength < needed && needed <= 0xFFFF) {
        // Fields are stored back to back, so their lengths say where records start.
        m_warnings.append(QStringLiteral("La longitud de registro de la cabecera (%1) es menor que la suma de "
                                         "los campos (%2): se usa %2").arg(recordLength).arg(needed));
        return needed;
    }
    // A header length larger than the fields' sum is kept as is; the bytes after the last field
    // are never read as a field.
    return recordLength;
}

void DbfDriver::placeColumns()
{
    // Contiguous after the deletion flag, clamped to the record.
    int offset = 1;
    for (Column& c : m_columns) {
        // Offsets count the deletion flag byte. Example: record length 10 with fields of 5 and 8
        // gives offsets 1 and 6, and the second field is cut to 4 bytes. Any later field gets
        // offset 10 and length 0.
        c.offset = std::min(offset, m_recordLength);
        c.length = std::max(0, std::min(c.length, m_recordLength - c.offset));
        offset += c.length;
    }
}

QVector<int> DbfDriver::lendNullBits(bool vfp)
{
    QVector<int> visible;
    int bit = 0;
    for (int i = 0; i < m_columns.size(); ++i) {
        Column& c = m_columns[i];
        // Type '0' is the hidden _NullFlags column. The first one found gives the location of the
        // flag bytes, and it is dropped from the visible list.
        if (c.type == '0') {
            if (m_nullFlagsOffset < 0) {
                m_nullFlagsOffset = c.offset;
                m_nullFlagsLength = c.length;
            }
            continue;
        }
        // Bits are handed out in descriptor order, a null bit before a length bit. Example: a
        // nullable C field gets bit 0, then a nullable V field gets null bit 1 and length bit 2.
        if (vfp && (c.flags & 0x02))
            c.nullBit = bit++;
        if (vfp && (c.type == 'V' || c.type == 'Q'))
            c.varBit = bit++;
        visible.append(i);
    }
    // Without a _NullFlags column there is nowhere to read bits from, so every column is marked as
    // having none.
    if (m_nullFlagsOffset < 0)
        for (Column& c : m_columns)
            c.nullBit = c.varBit = -1;
    return visible;
}

QString DbfDriver::uniqueColumnName(const QByteArray& rawName, int number, QSet<QString>& used)
{
    // Blank or all-space names become FIELDn. Comparison is case-insensitive: a second "Name"
    // beside "NAME" becomes "Name_2", or "Name_3" if that is taken too.
    QString name = m_codePage->decode(rawName).trimmed();
    if (name.isEmpty())
        name = QStringLiteral("FIELD%1").arg(number);
    if (used.contains(name.toUpper())) {
        int n = 2;
        QString unique;
        do
            unique = QStringLiteral("%1_%2").arg(name).arg(n++);
        while (used.contains(unique.toUpper()));
        m_warnings.append(QStringLiteral("Nombre de campo repetido %1: el segundo se llama %2").arg(name, unique));
        name = unique;
    }
    used.insert(name.toUpper());
    return name;
}

FieldDef DbfDriver::describeColumn(Column& c, const QString& name, bool vfp)
{
    FieldDef def;
    def.name = name;
    def.nativeType = QString(QLatin1Char(c.type));
    // Binary kinds need a minimum byte width. A shorter field is kept visible but becomes Unknown
    // with a warning, and its value reads as empty.
    auto fixed = [&](Storage s, int bytes, TFieldType t) {
        if (c.length >= bytes) {
            c.storage = s;
            def.type = t;
        } else {
            c.storage = Storage::Unknown;
            m_warnings.append(QStringLiteral("El campo %1 (%2) tiene una longitud no válida (%3)")
                                  .arg(name, def.nativeType).arg(c.length));
        }
    };
    auto memo = [&](bool binary, TFieldType t) {
        c.storage = Storage::Memo;
        c.binaryMemo = binary;
        def.type = t;
    };
    switch (c.type) {
    case 'C':
        c.storage = Storage::Text;
        def.type = ftString;
        def.size = c.length;
        break;
    case 'N': case 'F':
        c.storage = Storage::Number;
        def.size = c.length;
        def.decimals = c.decimals;
        // Nine digits, sign included, always fit a 32-bit int, and four always fit a 16-bit
        // smallint. Longer fields or any decimals give a double.
        c.integerResult = c.decimals == 0 && c.length <= 9;
        def.type = !c.integerResult ? ftFloat : c.length <= 4 ? ftSmallint : ftInteger;
        break;
    case 'D':
        c.storage = Storage::Date;
        def.type = ftDate;
        break;
    case 'L':
        c.storage = Storage::Logical;
        def.type = ftBoolean;
        break;
    case 'M': {
        const bool binary = vfp && (c.flags & 0x04);
        memo(binary, binary ? ftBlob : ftMemo);
        break;
    }
    case 'G': memo(true, ftDBaseOle); break;
    case 'P': memo(true, ftGraphic); break;
    case 'W': memo(true, ftBlob); break;
    // 'B' is an 8-byte little-endian double in Visual FoxPro but a binary memo in the other
    // versions.
    case 'B':
        if (vfp) {
            fixed(Storage::DoubleLE, 8, ftFloat);
            def.decimals = c.decimals;
        } else {
            memo(true, ftBlob);
        }
        break;
    // Level 7 stores integers, doubles and '@' timestamps big-endian (BDE layout); the other
    // versions use little-endian and the Julian date-time layout.
    case 'I': fixed(m_level7 ? Storage::Int32BE : Storage::Int32LE, 4, ftInteger); break;
    case '+': fixed(m_level7 ? Storage::Int32BE : Storage::Int32LE, 4, ftAutoInc); break;
    case 'Y': fixed(Storage::Currency, 8, ftCurrency); break;
    case 'O': fixed(m_level7 ? Storage::DoubleBE : Storage::DoubleLE, 8, ftFloat); break;
    case 'T': fixed(Storage::JulianDateTime, 8, ftDateTime); break;
    case '@': fixed(m_level7 ? Storage::BdeTimestamp : Storage::JulianDateTime, 8, ftTimeStamp); break;
    case 'V':
        c.storage = Storage::VarText;
        def.type = ftString;
        // For V and Q the declared length is the maximum. The actual length of a shorter value
        // depends on the column's varBit.
        def.size = c.length;
        break;
    case 'Q':
        c.storage = Storage::VarBinary;
        def.type = ftVarBytes;
        def.size = c.length;
        break;
    default:
        c.storage = Storage::Unknown;
        def.type = ftUnknown;
        m_warnings.append(QStringLiteral("El campo %1 es de un tipo desconocido ('%2'): se lee vacío")
                              .arg(name, def.nativeType));
        break;
    }
    return def;
}

void DbfDriver::countRecords()
{
    // Records the file really holds: a header count beyond the data is cut down, and
    // bytes after the last counted record (end marker, junk) are ignored.
    const qint64 available = (m_file.size() - m_headerLength) / m_recordLength;
    m_count = m_headerRecordCount;
    if (m_columns.isEmpty()) {
        if (m_headerRecordCount > 0)
            m_warnings.append(QStringLiteral("La tabla no tiene campos: no se leen registros"));
        m_count = 0;
    } else if (m_count > available) {
        m_warnings.append(QStringLiteral("La cabecera declara %1 registros, pero el archivo sólo contiene %2")
                              .arg(m_headerRecordCount).arg(available));
        m_count = std::max<qint64>(available, 0);
    }
}

void DbfDriver::chooseCodePage(const uchar* d, qint64 size)
{
    // Sources are tried in order, first one wins: caller override, .cpg file, language-driver
    // byte, dBASE 7 driver name, UTF-8 sniffing, then 1252.
    int cp = 0;
    const QString hex = QStringLiteral("0x") + QString::number(m_ldid, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    if (m_codePageOverride > 0) {
        cp = m_codePageOverride;
        m_codePageSource = QStringLiteral("set by caller");
    }
    if (!cp) {
        const QFileInfo fi(m_path);
        const QString cpg = resolveFileCaseInsensitive(fi.path(), fi.completeBaseName() + QStringLiteral(".cpg"));
        QFile f(cpg);
        if (f.exists() && f.open(QIODevice::ReadOnly)) {
            // Only the first 256 bytes of the .cpg file are read. An unrecognised .cpg gives a
            // warning and lets the later sources decide.
            const QString text = QString::fromLatin1(f.read(256));
            cp = CodePage::fromCpgText(text);
            if (cp)
                m_codePageSource = QStringLiteral(".cpg file");
            else
                m_warnings.append(QStringLiteral("No se reconoce el código de página del archivo %1 (\"%2\")")
                                      .arg(cpg, text.trimmed()));
        }
    }
    if (!cp && m_ldid) {
        cp = CodePage::fromLanguageDriver(m_ldid);
        if (cp)
            m_codePageSource = QStringLiteral("language driver %1").arg(hex);
    }
    if (!cp && !m_ldName.isEmpty()) {
        cp = codePageFromDriverName(m_ldName);
        if (cp)
            m_codePageSource = QStringLiteral("language driver %1").arg(QString::fromLatin1(m_ldName));
    }
    if (!cp && m_ldid) {
        // An unknown language-driver byte: some writers mark UTF-8 tables this way. Look at
        // the field names and the first records; valid UTF-8 with non-ASCII text decides.
        int kind = 0;
        // A -1 sticks, and otherwise the larger result is kept, so a single non-UTF-8 name or
        // record rules out UTF-8 for the whole table.
        auto merge = [&kind](int k) { kind = (kind < 0 || k < 0) ? -1 : std::max(kind, k); };
        const int descStart = m_level7 ? 68 : 32;
        const int descSize = m_level7 ? 48 : 32;
        const int nameLen = m_level7 ? 32 : 11;
        const qint64 nameEnd = std::min<qint64>(m_headerLength, size);
        for (qint64 p = descStart; p + nameLen <= nameEnd && d[p] != 0x0D; p += descSize)
            merge(utf8Kind(d + p, qint64(strnlen(reinterpret_cast<const char*>(d + p), size_t(nameLen)))));
        // The record length is read straight from the header because m_recordLength is not settled
        // yet. At most 64 records are examined, skipping each deletion flag byte.
        const int recLen = std::max(int(le16(d + 10)), 1);
        const qint64 end = std::min<qint64>(size, m_headerLength + qint64(recLen) * 64);
        for (qint64 p = m_headerLength; p + recLen <= end && kind >= 0; p += recLen)
            merge(utf8Kind(d + p + 1, recLen - 1));
        // Pure ASCII leaves kind at 0 and decides nothing, so such tables fall through to the 1252
        // default.
        if (kind == 1) {
            cp = 65001;
            m_codePageSource = QStringLiteral("UTF-8 text (unknown language driver %1)").arg(hex);
        }
    }
    if (!cp) {
        cp = 1252;
        m_codePageSource = QStringLiteral("default");
    }
    m_codePage = CodePage::forNumber(cp);
    if (!m_codePage) {
        m_warnings.append(QStringLiteral("El código de página %1 no está disponible: se usa Windows-1252").arg(cp));
        m_codePage = CodePage::windows1252();
        cp = 1252;
        m_codePageSource += QStringLiteral(", unavailable: default");
    }
    m_codePageNumber = cp;
    m_utf8Page = nullptr;
    // Builds the byte-to-UTF-8 table that utf8Text uses: one length byte and up to 3 UTF-8 bytes
    // per high byte.
    if (m_codePage->isSingleByte()) {
        for (int b = 0x80; b < 0x100; ++b) {
            const char byte = char(b);
            const QByteArray u = m_codePage->decode(&byte, 1).toUtf8();
            // If any byte needs more than 3 UTF-8 bytes, the table is left half-filled and
            // m_utf8Page stays null, which turns off the utf8Text shortcut for this table.
            if (u.size() > 3)
                return;
            m_utf8[b - 0x80][0] = char(u.size());
            std::memcpy(m_utf8[b - 0x80] + 1, u.constData(), size_t(u.size()));
        }
        m_utf8Page = m_codePage;
    }
}

void DbfDriver::openMemo()
{
    if (!m_hasMemoFields)
        return;
    const QFileInfo fi(m_path);
    // Fox versions prefer an .fpt memo. Other versions take a .dbt if it exists and only then fall
    // back to an .fpt.
    const bool fox = isFoxVersion(m_version);
    const QString base = fi.completeBaseName();
    const QString fpt = resolveFileCaseInsensitive(fi.path(), base + QStringLiteral(".fpt"));
    const QString dbt = resolveFileCaseInsensitive(fi.path(), base + QStringLiteral(".dbt"));
    QString path;
    DbfMemoFile::Kind kind = DbfMemoFile::Kind::Fpt;
    // The .dbt layout is the dBASE III kind for 0x03, 0x83 and dBASE II, and the dBASE IV kind for
    // every other version.
    const DbfMemoFile::Kind dbtKind = m_version == 0x83 || m_version == 0x03 || m_dbase2
                                          ? DbfMemoFile::Kind::DbtIII : DbfMemoFile::Kind::DbtIV;
    if (fox && QFileInfo::exists(fpt)) {
        path = fpt;
    } else if (QFileInfo::exists(dbt)) {
        path = dbt;
        kind = dbtKind;
    } else if (QFileInfo::exists(fpt)) {
        path = fpt;
    }
    // When no memo file exists, the path reported is the one the version would expect.
    m_memoPath = path.isEmpty() ? (fox ? fpt : dbt) : path;
    if (path.isEmpty()) {
        m_warnings.append(QStringLiteral("No se encuentra el archivo memo %1: los memos se leen vacíos").arg(m_memoPath));
        // Each fallback sets a reason only if none exists yet, so an earlier read-only reason is
        // kept.
        if (m_notWritableReason.isEmpty())
            m_notWritableReason = QStringLiteral("falta el archivo memo %1").arg(m_memoPath);
        return;
    }
    QString err;
    // The memo is opened writable only when the table mapping is writable. If that fails, a
    // read-only memo open is tried before memos are given up.
    const bool writable = m_file.isWritable();
    if (!m_memo.open(path, kind, writable, &m_warnings, &err)) {
        if (writable && m_memo.open(path, kind, false, &m_warnings, nullptr)) {
            if (m_notWritableReason.isEmpty())
                m_notWritableReason = QStringLiteral("no se puede escribir en el archivo memo %1: %2").arg(path, err);
        } else {
            m_warnings.append(QStringLiteral("No se puede abrir el archivo memo %1 (%2): los memos se leen vacíos").arg(path, err));
            if (m_notWritableReason.isEmpty())
                m_notWritableReason = QStringLiteral("no se puede abrir el archivo memo %1").arg(path);
        }
    }
}

TableInfo DbfDriver::info() const
{
    TableInfo t;
    t.format = QStringLiteral("dBASE");
    t.version = versionName(m_version);
    t.codePage = m_codePageNumber;
    t.codePageSource = m_codePageSource;
    // This reports the count stored in the header, which can exceed the record count the driver
    // actually uses (physicalCount).
    t.headerRecordCount = m_headerRecordCount;
    return t;
}


} // namespace qb
