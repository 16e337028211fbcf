// Paradox driver, writing: in-place edits, appends, deletions that close the gap in their
// block, emptying and creating tables. Every value is converted and checked before the first
// write; every block change is one write of the whole block, and the header counts are
// written after the blocks they describe.
#include "db/paradox/ParadoxDriver.h"

#include "db/CodePage.h"
#include "db/EDBEngineError.h"
#include "db/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <cstring>

namespace qb {

using namespace px;

namespace {

// Writes Paradox tables: it converts values into record bytes, rewrites records in place, appends
// into the last block or into a new or reused free block, deletes by closing the gap in a block,
// and empties and creates tables. encodeRecord runs every converter on an in-memory copy, so an
// invalid value throws before the file changes. Blob data longer than a field's leader is queued
// as PendingBlob, and storeBlobs writes it to the .MB file just before the record goes out.
// writeHeaderCounts rebuilds the header counts from m_recordPos, m_chain, m_fileBlocks,
// m_firstFree and m_autoInc. Tables with key fields accept only updates that leave key values
// unchanged.
constexpr int kCreateTableNameSize = 261; // Paradox 7 headers
constexpr int kMaxFieldNameLength = 25;

QString msg(const char* s) { return QString::fromUtf8(s); }

// Two-byte little-endian image of v, used to patch a lone next or prev pointer in a block header.
QByteArray le16Bytes(quint32 v)
{
    QByteArray b(2, '\0');
    putLe16(reinterpret_cast<uchar*>(b.data()), v);
    return b;
}

bool isTextValue(const QVariant& v)
{
    return v.metaType().id() == QMetaType::QString;
}

// Invalid, null, whitespace-only text and empty byte arrays are stored as a blank field; 0 and
// false are not empty.
bool isEmptyValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return true;
    if (isTextValue(v))
        return v.toString().trimmed().isEmpty();
    if (v.metaType().id() == QMetaType::QByteArray)
        return v.toByteArray().isEmpty();
    return false;
}


// The value converters of encodeField: each sets *out, or returns why the value is not of
// the field's kind (encodeField names the field). Texts are trimmed; numbers in texts may
// use the C or the system locale's decimal separator.
QString shown(const QVariant& v) { return v.toString().left(40); }

// Text is tried first as an integer literal, then as a system-locale double that must be whole.
// With a decimal-comma locale, "3,0" gives 3 and "3,5" is refused. Doubles get the same
// whole-number test, and other types go through toLongLong. The range is checked last.
QString integerOf(const QVariant& v, qint64 lo, qint64 hi, qint64* out)
{
    bool ok = false;
    qint64 n = 0;
    if (isTextValue(v)) {
        const QString s = v.toString().trimmed();
        n = s.toLongLong(&ok);
        if (!ok) {
            const double d = QLocale::system().toDouble(s, &ok);
            // Below 9.2e18 the value fits in qint64, whose maximum is about 9.22e18.
            ok = ok && std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18;
            n = ok ? qint64(d) : 0;
        }
    } else if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float) {
        const double d = v.toDouble();
        ok = std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18;
        n = ok ? qint64(d) : 0;
    } else {
        n = v.toLongLong(&ok);
    }
    if (!ok)
        return msg("\"%1\" no es un número entero").arg(shown(v));
    if (n < lo || n > hi)
        return msg("%1 está fuera del rango %2..%3").arg(n).arg(lo).arg(hi);
    *out = n;
    return {};
}

// C-locale parsing comes first and system-locale parsing second, and infinities and NaN are
// refused, so "1.5" and, in a decimal-comma locale, "1,5" both give 1.5.
QString realOf(const QVariant& v, double* out)
{
    bool ok = false;
    double d = 0;
    if (isTextValue(v)) {
        const QString s = v.toString().trimmed();
        d = s.toDouble(&ok);
        if (!ok)
            d = QLocale::system().toDouble(s, &ok);
    } else {
        d = v.toDouble(&ok);
    }
    if (!ok || !std::isfinite(d))
        return msg("\"%1\" no es un número").arg(shown(v));
    *out = d;
    return {};
}

// Text is upper-cased before matching, so "sí" matches "SÍ" and "no" matches "NO". Bools are taken
// as they are, and any other value must convert to a number, where nonzero means true.
QString logicalOf(const QVariant& v, bool* out)
{
    if (isTextValue(v)) {
        const QString s = v.toString().trimmed().toUpper();
        static const QStringList yes = {"T", "TRUE", "S", "SI", QStringLiteral("SÍ"), "Y", "YES", "V", "VERDADERO", "1"};
        static const QStringList no = {"F", "FALSE", "N", "NO", "FALSO", "0"};
        if (yes.contains(s))
            *out = true;
        else if (no.contains(s))
            *out = false;
        else
            return msg("\"%1\" no es un valor lógico").arg(shown(v));
        return {};
    }
    if (v.metaType().id() == QMetaType::Bool) {
        *out = v.toBool();
        return {};
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return msg("\"%1\" no es un valor lógico").arg(shown(v));
    *out = d != 0;
    return {};
}

// Takes a QDate, the date of a QDateTime, or text in ISO form or else the system short format. Any
// other type leaves the date invalid and is refused, as are day numbers below 1 and years after
// 9999.
QString dateOf(const QVariant& v, QDate* out)
{
    QDate d;
    if (v.metaType().id() == QMetaType::QDate)
        d = v.toDate();
    else if (v.metaType().id() == QMetaType::QDateTime)
        d = v.toDateTime().date();
    else if (isTextValue(v)) {
        const QString s = v.toString().trimmed();
        d = QDate::fromString(s, Qt::ISODate);
        if (!d.isValid())
            d = QLocale::system().toDate(s, QLocale::ShortFormat);
    }
    if (!d.isValid() || dayNumberFromDate(d) < 1 || d.year() > 9999)
        return msg("\"%1\" no es una fecha válida").arg(shown(v));
    *out = d;
    return {};
}

QString timeOf(const QVariant& v, QTime* out)
{
    QTime t;
    if (v.metaType().id() == QMetaType::QTime)
        t = v.toTime();
    else if (v.metaType().id() == QMetaType::QDateTime)
        t = v.toDateTime().time();
    else if (isTextValue(v)) {
        const QString s = v.toString().trimmed();
        // Text is tried first with milliseconds, then without.
        t = QTime::fromString(s, Qt::ISODateWithMs);
        if (!t.isValid())
            t = QTime::fromString(s, Qt::ISODate);
    }
    if (!t.isValid())
        return msg("\"%1\" no es una hora válida").arg(shown(v));
    *out = t;
    return {};
}

// *time stays as passed (midnight) for a date without time.
QString timestampOf(const QVariant& v, QDate* date, QTime* time)
{
    QDate d;
    QTime t = *time;
    if (v.metaType().id() == QMetaType::QDateTime) {
        d = v.toDateTime().date();
        t = v.toDateTime().time();
    } else if (v.metaType().id() == QMetaType::QDate) {
        d = v.toDate();
    } else if (isTextValue(v)) {
        const QString s = v.toString().trimmed();
        // Text is tried as ISO with milliseconds, then as "yyyy-MM-dd HH:mm:ss", then as a bare
        // date, which gives midnight.
        QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid())
            dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd"));
        d = dt.date();
        t = dt.time();
    }
    if (!d.isValid() || !t.isValid() || dayNumberFromDate(d) < 1 || d.year() > 9999)
        return msg("\"%1\" no es una fecha y hora válida").arg(shown(v));
    *date = d;
    *time = t;
    return {};
}

// Zero-padded text in the table's code page.
QString encodeAlpha(uchar* p, int size, const QVariant& v, bool empty, const TextCodec& codec)
{
    // Zeroing first pads shorter text with zeros and leaves an empty value all zero, which
    // scanRecord reads back as null.
    std::memset(p, 0, size_t(size));
    if (empty)
        return {};
    bool lossless = true;
    const QByteArray bytes = codec.encode(v.toString(), &lossless);
    if (!lossless)
        return msg("\"%1\" tiene caracteres que la página de códigos %2 no puede guardar")
            .arg(shown(v)).arg(codec.codePage());
    // The limit applies to the encoded bytes. Text that exactly fills the field has no terminating
    // zero, and the scan's length loop stops at f.size for that case.
    if (bytes.size() > size)
        return msg("el texto tiene %1 caracteres y el campo admite %2").arg(bytes.size()).arg(size);
    std::memcpy(p, bytes.constData(), size_t(bytes.size()));
    return {};
}

} // namespace

// Only the switch from bulk mode to normal mode with the file open does any work: pending bulk
// records are flushed, then the header is rewritten if its record count lags m_recordPos. If the
// flush throws, the header is still brought up to the records already placed before the error is
// rethrown.
void ParadoxDriver::setBulkMode(bool on)
{
    const bool was = m_bulk;
    TableDriver::setBulkMode(on);
    if (!was || on || !m_file.isOpen())
        return;
    try {
        flushBulk();
    } catch (const EDBEngineError&) {
        // The header counts the records of the blocks written before.
        if (m_headerRecords != qint64(m_recordPos.size()))
            writeHeaderCounts();
        throw;
    }
    if (m_headerRecords != qint64(m_recordPos.size()))
        writeHeaderCounts();
}

// True when the table is open and not read-only. For a keyed table that is writable, reason still
// receives the note that only non-key fields may change, so a non-empty reason alone does not mean
// refusal.
bool ParadoxDriver::isWritable(QString* reason) const
{
    QString why;
    if (!m_data)
        why = msg("la tabla no está abierta");
    else if (m_readOnly)
        why = m_readOnlyReason;
    if (reason)
        *reason = why.isEmpty() && m_keyFields > 0
            ? msg("tiene clave primaria (.PX): solo se pueden modificar los campos que no son clave")
            : why;
    return why.isEmpty();
}

void ParadoxDriver::requireWritable(const char* action) const
{
    QString why;
    if (!isWritable(&why))
        throw EDBEngineError(msg("No se puede %1 en la tabla %2: %3").arg(msg(action), m_path, why));
}

// Appending, deleting and emptying all change which records the primary index covers, so keyed
// tables refuse them outright.
void ParadoxDriver::refuseIfKeyed(const QString& action) const
{
    if (m_keyFields > 0)
        throw EDBEngineError(msg("La tabla %1 tiene clave primaria (.PX): no se puede %2 porque habría "
                                 "que reconstruir el índice primario; solo se pueden modificar los "
                                 "campos que no son clave.").arg(m_path, action));
}

// The view is re-synced before the result is checked, so this happens on failure as well.
void ParadoxDriver::writeAt(qint64 pos, const QByteArray& bytes)
{
    QString why;
    const bool written = m_file.write(pos, bytes.constData(), bytes.size(), &why);
    syncView();
    if (!written)
        throw EDBEngineError(msg("Error de escritura en la tabla %1: %2").arg(m_path, why));
}

// The third word is the offset of the block's last record, (records - 1) * recordSize, kept as a
// 16-bit two's-complement value. For example, with 30-byte records, 3 records store 60, and 0
// records, as used for freed blocks, store -30 (0xFFE2).
void ParadoxDriver::writeBlockHeader(quint32 block, quint32 next, quint32 prev, int records)
{
    QByteArray h(kBlockHeaderSize, '\0');
    uchar* p = reinterpret_cast<uchar*>(h.data());
    putLe16(p, next);
    putLe16(p + 2, prev);
    putLe16(p + 4, quint32(quint16(qint16((records - 1) * m_recordSize))));
    writeAt(blockStart(block), h);
}

void ParadoxDriver::writeHeaderCounts()
{
    // Starting from the current fixed part keeps every header field not set below unchanged.
    QByteArray h(reinterpret_cast<const char*>(m_data), hdr::FixedPartV3);
    uchar* p = reinterpret_cast<uchar*>(h.data());
    putLe32(p + hdr::NumRecords, quint32(m_recordPos.size()));
    putLe16(p + hdr::UsedBlocks, quint32(m_chain.size()));
    putLe16(p + hdr::FileBlocks, m_fileBlocks);
    putLe16(p + hdr::FirstBlock, m_chain.empty() ? 0 : m_chain.front());
    putLe16(p + hdr::LastBlock, m_chain.empty() ? 0 : m_chain.back());
    putLe16(p + hdr::MaxBlocks, m_fileBlocks);
    putLe16(p + hdr::FirstFreeBlock, m_firstFree);
    putLe32(p + hdr::AutoInc, m_autoInc);
    writeAt(0, h);
    // m_headerRecords lets setBulkMode tell whether the header is behind the in-memory record
    // list.
    m_headerRecords = qint64(m_recordPos.size());
}

// Each field is encoded over a copy of base, so bytes an encoder leaves alone keep base's content.
// The value count must equal the field count. Any throw leaves the file untouched because the
// record exists only in memory here.
QByteArray ParadoxDriver::encodeRecord(const RecordValues& values, const QByteArray& base,
                                       std::vector<PendingBlob>* blobs, bool appending) const
{
    if (values.size() != qsizetype(m_fields.size()))
        throw EDBEngineError(msg("No se puede escribir en la tabla %1: el registro tiene %2 valores y "
                                 "la tabla %3 campos").arg(m_path).arg(values.size()).arg(m_fields.size()));
    QByteArray rec = base;
    for (int i = 0; i < int(m_fields.size()); ++i)
        encodeField(reinterpret_cast<uchar*>(rec.data()) + m_fields[size_t(i)].offset, i,
                    values[i], blobs, appending);
    return rec;
}

// Each case either writes the field's bytes at p or sets why, and a non-empty why throws with the
// field's name. Codes without a case leave the base bytes as they are.
void ParadoxDriver::encodeField(uchar* p, int field, const QVariant& v,
                                std::vector<PendingBlob>* blobs, bool appending) const
{
    const Field& f = m_fields[size_t(field)];
    const bool empty = isEmptyValue(v);
    QString why;
    switch (f.code) {
    case CodeAlpha:
        why = encodeAlpha(p, f.size, v, empty, m_codec);
        break;
    case CodeShort: case CodeLong: case CodeAutoInc: {
        const int bytes = f.code == CodeShort ? 2 : 4;
        // If m_autoInc is 41, an empty autoincrement in an appended record gets 42; in an update,
        // an empty value clears the field to zero.
        if (empty) {
            // A new record's empty autoincrement takes the next number.
            if (f.code == CodeAutoInc && appending)
                writeFlippedInt(p, 4, qint64(m_autoInc) + 1);
            else
                std::memset(p, 0, size_t(bytes));
            break;
        }
        // Short accepts -32767..32767, long -2147483647..2147483647, and autoincrement
        // 1..2147483647.
        const qint64 lo = f.code == CodeAutoInc ? 1 : f.code == CodeShort ? -32767 : -2147483647;
        const qint64 hi = f.code == CodeShort ? 32767 : 2147483647;
        qint64 n = 0;
        why = integerOf(v, lo, hi, &n);
        if (why.isEmpty())
            writeFlippedInt(p, bytes, n);
        break;
    }
    case CodeMoney: case CodeNumber: {
        double d = 0;
        if (empty)
            std::memset(p, 0, 8);
        else if ((why = realOf(v, &d)).isEmpty())
            writeFlippedDouble(p, d);
        break;
    }
    case CodeBcd: {
        // The decimals come from the field definition; writeBcd returns false when the value does
        // not fit, and that becomes the error.
        const int decimals = m_fieldDefs[field].decimals;
        double d = 0;
        if (empty)
            std::memset(p, 0, kBcdSize);
        else if ((why = realOf(v, &d)).isEmpty() && !writeBcd(p, d, decimals))
            why = msg("%1 no cabe en un campo BCD con %2 decimales").arg(shown(v)).arg(decimals);
        break;
    }
    case CodeLogical: {
        bool b = false;
        if (empty)
            p[0] = 0;
        else if ((why = logicalOf(v, &b)).isEmpty())
            p[0] = b ? 0x81 : 0x80;
        break;
    }
    case CodeDate: {
        QDate d;
        if (empty)
            std::memset(p, 0, 4);
        else if ((why = dateOf(v, &d)).isEmpty())
            writeFlippedInt(p, 4, dayNumberFromDate(d));
        break;
    }
    case CodeTime: {
        QTime t;
        if (empty)
            std::memset(p, 0, 4);
        else if ((why = timeOf(v, &t)).isEmpty())
            writeFlippedInt(p, 4, t.msecsSinceStartOfDay());
        break;
    }
    case CodeTimestamp: {
        QDate d;
        // t starts at midnight, so a date-only value or text is stored at 00:00.
        QTime t(0, 0);
        if (empty)
            std::memset(p, 0, 8);
        else if ((why = timestampOf(v, &d, &t)).isEmpty())
            writeFlippedDouble(p, msFromTimestamp(d, t));
        break;
    }
    case CodeBytes: {
        // Shorter data is zero-padded; an empty value leaves the field all zero.
        std::memset(p, 0, size_t(f.size));
        const QByteArray bytes = empty ? QByteArray() : v.toByteArray();
        if (bytes.size() > f.size)
            why = msg("%1 bytes no caben en un campo de %2").arg(bytes.size()).arg(f.size);
        else
            std::memcpy(p, bytes.constData(), size_t(bytes.size()));
        break;
    }
    case CodeMemo: case CodeBlob: case CodeFmtMemo: case CodeOle: case CodeGraphic:
        why = encodeBlob(p, field, v, empty, blobs, appending);
        break;
    default:
        break;
    }
    if (!why.isEmpty())
        throw EDBEngineError(msg("Valor no válido para el campo %1 de la tabla %2: %3")
                                 .arg(m_fieldDefs[field].name, m_path, why));
}

// Memo and formatted memo text is encoded in the table's code page, while other blob kinds take
// raw bytes. A blob field holds f.leader bytes of inline data followed by a pointer: a 4-byte
// location, a 4-byte length and a 2-byte modifier, written by storeBlobs. Data no longer than the
// leader stays inline only; longer data is also queued in blobs for the .MB file.
QString ParadoxDriver::encodeBlob(uchar* p, int field, const QVariant& v, bool empty,
                                  std::vector<PendingBlob>* blobs, bool appending) const
{
    const Field& f = m_fields[size_t(field)];
    QByteArray data;
    if (!empty) {
        if (f.code == CodeMemo || f.code == CodeFmtMemo) {
            bool lossless = true;
            data = m_codec.encode(v.toString(), &lossless);
            if (!lossless)
                return msg("el texto tiene caracteres que la página de códigos %1 no puede guardar")
                    .arg(m_codec.codePage());
        } else {
            data = v.toByteArray();
        }
    }
    if (!appending) {
        // An unchanged blob keeps its place in the .MB file.
        const QVariant old = readBlob(p, f);
        const QByteArray oldBytes = old.isNull() ? QByteArray()
            : (old.metaType().id() == QMetaType::QString ? m_codec.encode(old.toString(), nullptr)
                                                          : old.toByteArray());
        // Identical content keeps the field bytes, and so the stored .MB location, as they are.
        // When both values are empty, the stored length must also be zero; otherwise the field is
        // cleared below.
        if (oldBytes == data && (!data.isEmpty() || le32(p + f.leader + 4) == 0))
            return {};
    }
    std::memset(p, 0, size_t(f.size));
    if (data.isEmpty())
        return {};
    // With a 10-byte leader, a 25-byte memo puts its first 10 bytes inline, stores length 25 and
    // is queued; an 8-byte memo is stored inline with length 8 and nothing is queued.
    std::memcpy(p, data.constData(), size_t(qMin<qsizetype>(data.size(), f.leader)));
    putLe32(p + f.leader + 4, quint32(data.size()));
    if (data.size() > f.leader) {
        if (!m_blobs)
            return msg("no hay archivo de memos (.MB) donde guardarlo");
        blobs->push_back({field, data});
    }
    return {};
}

// Appends each queued blob to the .MB file and writes the returned location, the length and the
// modifier into the record's pointer bytes. Callers run it only after every field has encoded,
// right before the record write.
void ParadoxDriver::storeBlobs(QByteArray& record, const std::vector<PendingBlob>& blobs)
{
    for (const PendingBlob& b : blobs) {
        const Field& f = m_fields[size_t(b.field)];
        quint16 mod = 0;
        const quint32 where = m_blobs->append(b.data, &mod);
        uchar* ptr = reinterpret_cast<uchar*>(record.data()) + f.offset + f.leader;
        putLe32(ptr, where);
        putLe32(ptr + 4, quint32(b.data.size()));
        putLe16(ptr + 8, mod);
    }
}

// Frees the .MB entries that record points to. It skips pointers with location 0, inline-only data
// (length not above the leader), and any location that keep still holds in the same field.
void ParadoxDriver::releaseBlobs(const uchar* record, const QByteArray* keep)
{
    if (!m_blobs)
        return;
    for (const Field& f : m_fields) {
        if (!isBlobCode(f.code))
            continue;
        const uchar* ptr = record + f.offset + f.leader;
        const quint32 where = le32(ptr);
        if (where == 0 || le32(ptr + 4) <= quint32(f.leader))
            continue;
        if (keep && le32(reinterpret_cast<const uchar*>(keep->constData()) + f.offset + f.leader) == where)
            continue;
        m_blobs->release(where);
    }
}

// Flushes any bulk work first, then encodes the new values over the record's current bytes. Key
// fields may differ in raw bytes only when they decode to the same value; otherwise the update
// throws before any write. Blobs are stored, the record is written, and then the old record's
// blobs that are no longer referenced are released.
void ParadoxDriver::updateRecord(qint64 phys, const RecordValues& values)
{
    requireWritable("modificar registros");
    flushBulk();
    if (phys < 0 || phys >= qint64(m_recordPos.size()))
        throw EDBEngineError(msg("No se puede modificar el registro %1 de la tabla %2: no existe")
                                 .arg(phys).arg(m_path));
    const qint64 pos = m_recordPos[size_t(phys)];
    // A copy is needed because writeAt re-syncs the mapped view that m_data points into.
    const QByteArray old(reinterpret_cast<const char*>(m_data + pos), m_recordSize);
    std::vector<PendingBlob> blobs;
    QByteArray rec = encodeRecord(values, old, &blobs, false);
    for (int i = 0; i < m_keyFields; ++i) {
        const Field& f = m_fields[size_t(i)];
        if (std::memcmp(rec.constData() + f.offset, old.constData() + f.offset, size_t(f.size)) == 0)
            continue;
        // Same value in other bytes (e.g. leftovers after an alpha's terminating zero): keep them.
        const QVariant before = decodeField(reinterpret_cast<const uchar*>(old.constData()), i);
        const QVariant after = decodeField(reinterpret_cast<const uchar*>(rec.constData()), i);
        // Both the decoded value and its nullness must match for the old key bytes to be restored.
        if (before == after && before.isNull() == after.isNull())
            std::memcpy(rec.data() + f.offset, old.constData() + f.offset, size_t(f.size));
        else
            throw EDBEngineError(msg("La tabla %1 tiene clave primaria (.PX): no se puede cambiar el "
                                     "campo clave %2 porque habría que reconstruir el índice primario.")
                                     .arg(m_path, m_fieldDefs[i].name));
    }
    storeBlobs(rec, blobs);
    writeAt(pos, rec);
    // The record is changed now: blobs it no longer points to that cannot be given back to
    // the blob file only stay allocated there.
    try {
        releaseBlobs(reinterpret_cast<const uchar*>(old.constData()), &rec);
    } catch (const EDBEngineError&) {
    }
}

// Keyed tables are refused. The record is encoded over zeros with appending set, so empty
// autoincrements take the next number. autoInc becomes the larger of m_autoInc and any
// autoincrement value in the record: 41 and a record holding 50 give 50. With bulk mode on and no
// free block, the record goes to bulkAppend; otherwise it goes into the last block if there is
// room, or else into a block taken from the free list or added at the file's end.
qint64 ParadoxDriver::appendRecord(const RecordValues& values)
{
    requireWritable("añadir registros");
    refuseIfKeyed(msg("añadir registros"));
    std::vector<PendingBlob> blobs;
    QByteArray rec = encodeRecord(values, QByteArray(m_recordSize, '\0'), &blobs, true);
    quint32 autoInc = m_autoInc;
    for (const Field& f : m_fields)
        if (f.code == CodeAutoInc && !isBlank(reinterpret_cast<const uchar*>(rec.constData()) + f.offset, 4))
            autoInc = qMax<quint32>(autoInc, quint32(readFlippedInt(reinterpret_cast<const uchar*>(rec.constData()) + f.offset, 4)));
    if (m_bulk && m_firstFree == 0) {
        bulkAppend(rec, blobs, autoInc);
        return qint64(m_recordPos.size()) - 1;
    }
    flushBulk();

    // Blocks hold whole records after their header. For example, if the block size minus the
    // header is 4090 bytes and records are 100 bytes, 40 fit.
    const int capacity = (m_blockSize - kBlockHeaderSize) / m_recordSize;
    const quint32 last = m_chain.empty() ? 0 : m_chain.back();
    // An empty chain counts as full, so the first record always takes a new block.
    const int inLast = last ? recordsInBlock(last) : capacity;
    quint32 block = last;
    quint32 reusedNextFree = 0;
    bool newBlock = inLast >= capacity;
    if (newBlock) {
        if (m_firstFree != 0) {
            block = m_firstFree;
            // A free block's first word links to the next free block; a link beyond the file's
            // blocks or back to itself is taken as the end of the list.
            reusedNextFree = le16(m_data + blockStart(block));
            if (reusedNextFree > m_fileBlocks || reusedNextFree == block)
                reusedNextFree = 0;
        } else {
            block = m_fileBlocks + 1;
            if (block > quint32(kMaxBlocks))
                throw EDBEngineError(msg("No se puede añadir registros a la tabla %1: la tabla está llena "
                                         "(%2 bloques)").arg(m_path).arg(kMaxBlocks));
        }
    }
    // Blob data reaches the .MB file before the record bytes that point to it.
    storeBlobs(rec, blobs);

    // The record counts once the header says so: until then each block write is undone
    // when a later write fails, so that a failed append leaves the table as it was.
    const size_t recordsBefore = m_recordPos.size(), chainBefore = m_chain.size();
    const quint32 fileBlocksBefore = m_fileBlocks, firstFreeBefore = m_firstFree, autoIncBefore = m_autoInc;
    std::vector<std::pair<qint64, QByteArray>> undo;
    // Saves the bytes the write will cover before writing them, clamped to the old file size, so a
    // write wholly past the old end saves nothing.
    auto undoableWrite = [&](qint64 at, const QByteArray& bytes) {
        const qint64 kept = std::clamp<qint64>(m_size - at, 0, bytes.size());
        undo.emplace_back(at, QByteArray(reinterpret_cast<const char*>(m_data + at), kept));
        ParadoxDriver::writeAt(at, bytes);
    };
    try {
        qint64 pos;
        if (!newBlock) {
            const qint64 start = blockStart(block);
            QByteArray image(reinterpret_cast<const char*>(m_data + start), m_blockSize);
            pos = start + kBlockHeaderSize + qint64(inLast) * m_recordSize;
            std::memcpy(image.data() + (pos - start), rec.constData(), size_t(m_recordSize));
            // With 3 records already in the block, the new one goes in slot 3 and the last-record
            // offset becomes 3 * recordSize.
            putLe16(reinterpret_cast<uchar*>(image.data()) + 4, quint32(quint16(qint16(inLast * m_recordSize))));
            undoableWrite(start, image);
        } else {
            QByteArray image(m_blockSize, '\0');
            uchar* b = reinterpret_cast<uchar*>(image.data());
            // The new block is the chain's end: no next block, prev is the old last block, and
            // offset 0 means one record.
            putLe16(b, 0);
            putLe16(b + 2, last);
            putLe16(b + 4, 0);
            std::memcpy(b + kBlockHeaderSize, rec.constData(), size_t(m_recordSize));
            const qint64 start = blockStart(block);
            undoableWrite(start, image);
            if (last)
                undoableWrite(blockStart(last), le16Bytes(block));
            pos = start + kBlockHeaderSize;
            // A block past the old end grows the file's block count; otherwise it came from the
            // free list, whose head moves on to the saved link.
            if (block > m_fileBlocks)
                m_fileBlocks = block;
            else
                m_firstFree = reusedNextFree;
            m_chain.push_back(block);
        }
        m_recordPos.push_back(pos);
        m_autoInc = autoInc;
        // In bulk mode the header is left for setBulkMode to write.
        if (!m_bulk)
            writeHeaderCounts();
    } catch (const EDBEngineError&) {
        // Saved bytes are restored newest first, so the oldest image of any range is restored
        // last. Write errors during the undo are ignored, the in-memory state is reset, and the
        // original error is rethrown.
        for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
            if (it->second.isEmpty()) continue; // past the old end: no block points there any more
            try {
                ParadoxDriver::writeAt(it->first, it->second);
            } catch (const EDBEngineError&) {
            }
        }
        m_recordPos.resize(recordsBefore);
        m_chain.resize(chainBefore);
        m_fileBlocks = fileBlocksBefore;
        m_firstFree = firstFreeBefore;
        m_autoInc = autoIncBefore;
        throw;
    }
    return qint64(m_recordPos.size()) - 1;
}

void ParadoxDriver::deleteRecord(qint64 phys)
{
    requireWritable("borrar registros");
    refuseIfKeyed(msg("borrar registros"));
    flushBulk();
    if (phys < 0 || phys >= qint64(m_recordPos.size()))
        throw EDBEngineError(msg("No se puede borrar el registro %1 de la tabla %2: no existe")
                                 .arg(phys).arg(m_path));
    const qint64 pos = m_recordPos[size_t(phys)];
    // Blocks are numbered from 1 after the header. For example, with a 2048-byte header and
    // 4096-byte blocks, pos 6200 is in block (6200 - 2048) / 4096 + 1 = 2.
    const quint32 block = quint32((pos - m_headerSize) / m_blockSize + 1);
    const qint64 start = blockStart(block);
    const int count = recordsInBlock(block);
    const int index = int((pos - start - kBlockHeaderSize) / m_recordSize);
    const QByteArray old(reinterpret_cast<const char*>(m_data + pos), m_recordSize);
    size_t ci = 0;
    while (ci < m_chain.size() && m_chain[ci] != block)
        ++ci;

    // The following records in the block slide down one slot, the freed last slot is zeroed, and
    // the last-record offset becomes (count - 2) * recordSize. For count 5 and index 1, records
    // 2..4 move, and so do the m_recordPos entries phys+1..phys+3. This relies on physical indexes
    // following the order of slots within a block.
    if (count > 1) {
        QByteArray image(reinterpret_cast<const char*>(m_data + start), m_blockSize);
        char* recs = image.data() + kBlockHeaderSize;
        std::memmove(recs + index * m_recordSize, recs + (index + 1) * m_recordSize,
                     size_t((count - 1 - index) * m_recordSize));
        std::memset(recs + (count - 1) * m_recordSize, 0, size_t(m_recordSize));
        putLe16(reinterpret_cast<uchar*>(image.data()) + 4, quint32(quint16(qint16((count - 2) * m_recordSize))));
        writeAt(start, image);
        for (int j = 1; j < count - index; ++j)
            m_recordPos[size_t(phys + j)] -= m_recordSize;
    } else {
        const quint32 prev = ci > 0 ? m_chain[ci - 1] : 0;
        const quint32 next = ci + 1 < m_chain.size() ? m_chain[ci + 1] : 0;
        // Removing the only record of the chain's first block when more blocks follow: the next
        // block's records are copied into this block, which keeps its place, and the next block is
        // freed.
        if (prev == 0 && next != 0) {
            // The chain's first block stays in place: the next block's records move into it.
            const int moved = recordsInBlock(next);
            const quint32 after = ci + 2 < m_chain.size() ? m_chain[ci + 2] : 0;
            QByteArray image(m_blockSize, '\0');
            uchar* b = reinterpret_cast<uchar*>(image.data());
            putLe16(b, after);
            putLe16(b + 2, 0);
            putLe16(b + 4, quint32(quint16(qint16((moved - 1) * m_recordSize))));
            std::memcpy(b + kBlockHeaderSize, m_data + blockStart(next) + kBlockHeaderSize,
                        size_t(moved * m_recordSize));
            writeAt(start, image);
            // The block after the freed one now has this block as its prev, in bytes 2..3.
            if (after)
                writeAt(blockStart(after) + 2, le16Bytes(block));
            // The freed block is pushed onto the free list: its next is the old free head, its
            // prev is 0 and its record count is 0.
            writeBlockHeader(next, m_firstFree, 0, 0);
            m_firstFree = next;
            m_chain.erase(m_chain.begin() + qsizetype(ci) + 1);
            // The moved records take consecutive slots from the block's start; their physical
            // indexes follow the deleted one.
            for (int j = 1; j <= moved; ++j)
                m_recordPos[size_t(phys + j)] = start + kBlockHeaderSize + qint64(j - 1) * m_recordSize;
        } else {
            // Otherwise the block is unlinked by joining prev and next, then pushed onto the free
            // list; if it was the only block, the chain becomes empty.
            if (prev)
                writeAt(blockStart(prev), le16Bytes(next));
            if (next)
                writeAt(blockStart(next) + 2, le16Bytes(prev));
            writeBlockHeader(block, m_firstFree, 0, 0);
            m_firstFree = block;
            m_chain.erase(m_chain.begin() + qsizetype(ci));
        }
    }
    // The header is written after the blocks it describes, and the blobs are released last.
    m_recordPos.erase(m_recordPos.begin() + phys);
    writeHeaderCounts();
    releaseBlobs(reinterpret_cast<const uchar*>(old.constData()), nullptr);
}

// Keyed tables are refused. The file is replaced by its header alone, with the record count and
// every block field zeroed; the autoincrement counter and the other header bytes stay as they
// were. The table is then reopened from the new file.
void ParadoxDriver::emptyTable()
{
    requireWritable("vaciar la tabla");
    refuseIfKeyed(msg("vaciar la tabla"));
    flushBulk();
    QByteArray head(reinterpret_cast<const char*>(m_data), m_headerSize);
    uchar* p = reinterpret_cast<uchar*>(head.data());
    putLe32(p + hdr::NumRecords, 0);
    for (int off : {hdr::UsedBlocks, hdr::FileBlocks, hdr::FirstBlock, hdr::LastBlock, hdr::MaxBlocks,
                    hdr::FirstFreeBlock})
        putLe16(p + off, 0);
    QString err;
    if (!replaceFileContents(m_path, head, &err))
        throw EDBEngineError(msg("No se puede vaciar la tabla %1: %2").arg(m_path, err));
    // The table is empty once its file is replaced: a blob file that cannot be emptied as
    // well only keeps blobs no record points to any more.
    if (m_blobs) replaceFileContents(m_blobPath, ParadoxBlobFile::emptyFileImage(), &err);
    open(m_path, false);
}

// ---------------------------------------------------------------------------------------
// Creating

void ParadoxDriver::create(const QString& filePath, const QVector<FieldDef>& fields)
{
    // Any open table is closed before validation, so a refused create also leaves the driver
    // closed.
    close();
    m_path = filePath;
    auto bad = [&](const QString& why) {
        throw EDBEngineError(msg("No se puede crear la tabla %1: %2").arg(filePath, why));
    };
    if (fields.isEmpty() || fields.size() > kMaxFields)
        bad(msg("una tabla Paradox tiene de 1 a %1 campos (se pidieron %2)").arg(kMaxFields).arg(fields.size()));
    // Code page 1252 is used unless m_codePageOverride is set; Roman-8 needs no CodePage entry.
    const int codePage = m_codePageOverride ? m_codePageOverride : 1252;
    if (codePage != kRoman8CodePage && !CodePage::forNumber(codePage))
        bad(msg("la página de códigos %1 no está disponible").arg(codePage));
    const TextCodec codec = TextCodec::forCodePage(codePage);

    // code and sizeByte are the pair written into the header's field array; name is already in the
    // table's code page.
    struct Spec {
        quint8 code;
        quint8 sizeByte;
        QByteArray name;
    };
    std::vector<Spec> specs;
    QSet<QString> names;
    int recordSize = 0;
    bool hasBlobs = false;
    for (const FieldDef& d : fields) {
        const QString name = d.name.trimmed();
        if (name.isEmpty())
            bad(msg("hay un campo sin nombre"));
        if (name.size() > kMaxFieldNameLength)
            bad(msg("el nombre de campo \"%1\" pasa de %2 caracteres").arg(name).arg(kMaxFieldNameLength));
        // Names are compared upper-cased, so "Total" and "TOTAL" count as the same field.
        if (names.contains(name.toUpper()))
            bad(msg("el campo \"%1\" está repetido").arg(name));
        names.insert(name.toUpper());
        bool lossless = true;
        const QByteArray encodedName = codec.encode(name, &lossless);
        // Names are stored zero-terminated, so an encoded zero byte, or a character the page
        // lacks, is refused.
        if (!lossless || encodedName.contains('\0'))
            bad(msg("el nombre de campo \"%1\" no se puede guardar en la página de códigos %2").arg(name).arg(codePage));

        // A requested size of 0 means dflt, and the result must lie in lo..hi. For example, a memo
        // of size 0 gets 10, and its size byte becomes 10 + kBlobPointerSize.
        auto sized = [&](int lo, int hi, int dflt) {
            const int s = d.size == 0 ? dflt : d.size;
            if (s < lo || s > hi)
                bad(msg("el campo \"%1\" admite un tamaño de %2 a %3 (se pidió %4)").arg(name).arg(lo).arg(hi).arg(d.size));
            return s;
        };
        Spec s{0, 0, encodedName};
        switch (d.type) {
        case ftString: case ftFixedChar: case ftWideString: case ftGuid:
            s.code = CodeAlpha; s.sizeByte = quint8(sized(1, 255, 0)); break;
        case ftSmallint: s.code = CodeShort; s.sizeByte = 2; break;
        case ftInteger: case ftWord: s.code = CodeLong; s.sizeByte = 4; break;
        case ftAutoInc: s.code = CodeAutoInc; s.sizeByte = 4; break;
        case ftFloat: case ftLargeint: s.code = CodeNumber; s.sizeByte = 8; break;
        case ftCurrency: s.code = CodeMoney; s.sizeByte = 8; break;
        case ftBCD: case ftFMTBcd:
            if (d.decimals < 0 || d.decimals > 32)
                bad(msg("el campo BCD \"%1\" admite de 0 a 32 decimales").arg(name));
            // For BCD the size byte holds the number of decimals, not a byte length; storedSize
            // gives the bytes the field takes.
            s.code = CodeBcd; s.sizeByte = quint8(d.decimals); break;
        case ftBoolean: s.code = CodeLogical; s.sizeByte = 1; break;
        case ftDate: s.code = CodeDate; s.sizeByte = 4; break;
        case ftTime: s.code = CodeTime; s.sizeByte = 4; break;
        case ftDateTime: case ftTimeStamp: s.code = CodeTimestamp; s.sizeByte = 8; break;
        case ftBytes: case ftVarBytes: s.code = CodeBytes; s.sizeByte = quint8(sized(1, 255, 0)); break;
        case ftMemo: case ftOraClob: s.code = CodeMemo; s.sizeByte = quint8(sized(1, 240, 10) + kBlobPointerSize); break;
        // Blob kinds store leader size plus pointer size; memos need a leader of at least 1 byte,
        // while the other blob kinds may have none.
        case ftFmtMemo: s.code = CodeFmtMemo; s.sizeByte = quint8(sized(0, 240, 0) + kBlobPointerSize); break;
        case ftBlob: case ftTypedBinary: case ftOraBlob:
            s.code = CodeBlob; s.sizeByte = quint8(sized(0, 240, 0) + kBlobPointerSize); break;
        case ftGraphic: s.code = CodeGraphic; s.sizeByte = quint8(sized(0, 240, 0) + kBlobPointerSize); break;
        case ftParadoxOle: case ftDBaseOle: s.code = CodeOle; s.sizeByte = quint8(sized(0, 240, 0) + kBlobPointerSize); break;
        default:
            bad(msg("el campo \"%1\" es de un tipo (%2) que una tabla Paradox no puede guardar")
                    .arg(name, fieldTypeName(d.type)));
        }
        hasBlobs = hasBlobs || isBlobCode(s.code);
        recordSize += storedSize(s.code, s.sizeByte);
        specs.push_back(s);
    }
    int blockKb = 4;
    // The smallest of 4, 8, 16 and 32 KB that holds one record plus the block header is chosen; a
    // 5000-byte record gets 8 KB, and if even 32 KB is too small the table is refused.
    for (int kb : {4, 8, 16, 32}) {
        blockKb = kb;
        if (recordSize + kBlockHeaderSize <= kb * 1024)
            break;
    }
    if (recordSize + kBlockHeaderSize > blockKb * 1024)
        bad(msg("el registro de %1 bytes es demasiado grande").arg(recordSize));

    // Header: fixed part, field array, table name and field name pointers, names, field
    // numbers and the sort order name.
    const int nf = int(specs.size());
    const SortOrderChoice sort = sortOrderForCodePage(codePage);
    QByteArray tail;
    for (const Spec& s : specs) {
        tail.append(char(s.code));
        tail.append(char(s.sizeByte));
    }
    // Zero bytes for the table name pointer and one 4-byte pointer per field.
    tail.append(QByteArray(4 + 4 * nf, '\0'));
    // The file name is cut to 260 bytes and zero-padded to kCreateTableNameSize.
    QByteArray tableName = codec.encode(QFileInfo(filePath).fileName(), nullptr).left(kCreateTableNameSize - 1);
    tableName.append(QByteArray(kCreateTableNameSize - tableName.size(), '\0'));
    tail.append(tableName);
    for (const Spec& s : specs) {
        tail.append(s.name);
        tail.append('\0');
    }
    const int fieldNumbersAt = hdr::FixedPartV4 + int(tail.size());
    for (int i = 0; i < nf; ++i)
        tail.append(le16Bytes(quint32(i + 1)));
    const int sortNameAt = hdr::FixedPartV4 + int(tail.size());
    tail.append(sort.name);
    tail.append('\0');
    const int used = hdr::FixedPartV4 + int(tail.size());
    // The header is rounded up to a multiple of 2048: 2100 bytes used gives 4096.
    const int headerSize = (used + 2047) / 2048 * 2048;

    QByteArray head(headerSize, '\0');
    uchar* h = reinterpret_cast<uchar*>(head.data());
    putLe16(h + hdr::RecordSize, quint32(recordSize));
    putLe16(h + hdr::HeaderSize, quint32(headerSize));
    h[hdr::FileType] = 2;
    h[hdr::BlockSizeKb] = uchar(blockKb);
    putLe16(h + hdr::NumFields, quint32(nf));
    putLe32(h + hdr::Encryption1, 0xFF00FF00u);
    h[hdr::SortOrder] = sort.byte;
    h[hdr::ChangeCount1] = 1;
    h[hdr::Version] = 0x0C;
    h[0x3E] = 0x1F;
    h[0x3F] = 0x0F;
    // The real header size stores the bytes actually used, before rounding.
    putLe16(h + hdr::RealHeaderSize, quint32(used));
    h[0x56] = 0x20;
    putLe16(h + hdr::VersionWord1, 0x010C);
    putLe16(h + hdr::VersionWord2, 0x010C);
    putLe16(h + hdr::HiFieldId, quint32(nf + 1));
    // Both the field-number and sort-order offsets are stored relative to VersionWord1.
    putLe16(h + hdr::FieldNumbersRel, quint32(fieldNumbersAt - hdr::VersionWord1));
    // Roman-8 is stored as code page 0.
    putLe16(h + hdr::CodePageWord, codePage == kRoman8CodePage ? 0 : quint32(codePage));
    h[0x6C] = 1;
    h[0x6D] = 1;
    putLe16(h + hdr::SortOrderIdRel, quint32(sortNameAt - hdr::VersionWord1));
    putLe16(h + 0x70, 1);
    std::memcpy(h + hdr::FixedPartV4, tail.constData(), size_t(tail.size()));

    const QFileInfo fi(filePath);
    // The blob file's suffix follows the case of the table's suffix (".db" gives ".mb", anything
    // else ".MB"), and an existing file is matched case-insensitively.
    const QString blobPath = resolveFileCaseInsensitive(
        fi.path(), fi.completeBaseName() + (fi.suffix() == fi.suffix().toLower() ? QStringLiteral(".mb") : QStringLiteral(".MB")));
    QString err;
    if (!replaceFileContents(filePath, head, &err))
        bad(err);
    if (hasBlobs && !replaceFileContents(blobPath, ParadoxBlobFile::emptyFileImage(), &err))
        bad(msg("archivo de memos %1: %2").arg(blobPath, err));
    // Files of the replaced table that would not match the new one: its indexes,
    // validity checks and (without blob fields) its blobs.
    static const QRegularExpression companion(
        QStringLiteral("^(PX|VAL|MB|X[0-9A-F]{2}|Y[0-9A-F]{2}|XG[0-9]|YG[0-9])$"),
        QRegularExpression::CaseInsensitiveOption);
    const QDir dir(fi.path());
    // Removes files with the same base name, compared case-insensitively, whose suffix matches the
    // pattern. The newly written .MB is kept, but without blob fields an old .MB is removed too.
    for (const QFileInfo& other : dir.entryInfoList(QDir::Files)) {
        if (other.completeBaseName().compare(fi.completeBaseName(), Qt::CaseInsensitive) != 0)
            continue;
        if (!companion.match(other.suffix()).hasMatch())
            continue;
        if (hasBlobs && other.absoluteFilePath() == QFileInfo(blobPath).absoluteFilePath())
            continue;
        QFile::remove(other.absoluteFilePath());
    }
    // Reopens the new table so the driver's state comes from the file just written.
    open(filePath, false);
}

} // namespace qb
