// The byte-level scan: values handed over without QVariants, the conversions to and from
// value()'s QVariants, the byte-to-UTF-8 table of single-byte pages, and the walk over a
// data set's rows.
#include "db/RecordScan.h"

#include "db/TDataSet.h"
#include "db/TTable.h"

#include <QDateTime>
#include <cstring>

namespace qb {

void ScanValue::setOwnedText(std::string&& text)
{
    // The string is moved into `buffer` and `data` points into it, so the text stays valid only
    // until `buffer` is next assigned by another setter.
    buffer = std::move(text);
    setText(buffer.data(), qsizetype(buffer.size()));
}

void setTextFromString(ScanValue& v, const QString& text)
{
    // The UTF-8 bytes are copied into `buffer` because `u` is destroyed when the function returns.
    const QByteArray u = text.toUtf8();
    v.buffer.assign(u.constData(), size_t(u.size()));
    v.setText(v.buffer.data(), qsizetype(v.buffer.size()));
}

void ScanValue::setVariant(const QVariant& value)
{
    // Invalid and null QVariants both become Null, and toVariant() gives back an invalid QVariant
    // for either.
    if (!value.isValid() || value.isNull()) {
        kind = Null;
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
        kind = Int;
        i = value.toInt();
        return;
    case QMetaType::LongLong:
        kind = LargeInt;
        i = value.toLongLong();
        return;
    case QMetaType::Double:
        kind = Real;
        d = value.toDouble();
        return;
    case QMetaType::Bool:
        kind = Bool;
        i = value.toBool() ? 1 : 0;
        return;
    case QMetaType::QDate:
        kind = Date;
        // Stored as a Julian day so that toVariant() can rebuild the same date with
        // QDate::fromJulianDay.
        i = value.toDate().toJulianDay();
        return;
    case QMetaType::QTime:
        kind = Time;
        ms = value.toTime().msecsSinceStartOfDay();
        return;
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // Only UTC and local time can be rebuilt from the `utc` flag, so any other time spec falls
        // through to Other and keeps the whole QVariant.
        if (dt.timeSpec() != Qt::UTC && dt.timeSpec() != Qt::LocalTime) break;
        kind = DateTime;
        utc = dt.timeSpec() == Qt::UTC;
        i = dt.date().toJulianDay();
        ms = dt.time().msecsSinceStartOfDay();
        return;
    }
    case QMetaType::QString:
        setTextFromString(*this, value.toString());
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        // Copied into `buffer` because `b` is local, and `data` then points at the owned copy.
        buffer.assign(b.constData(), size_t(b.size()));
        kind = Bytes;
        data = buffer.data();
        size = qsizetype(buffer.size());
        return;
    }
    default:
        break;
    }
    // Any type not handled above, or a date-time with another spec, is kept as the QVariant
    // itself.
    kind = Other;
    other = value;
}

QVariant ScanValue::toVariant() const
{
    switch (kind) {
    case Null: return {};
    // Narrowed back to int because Int is only set from a QMetaType::Int value, so toVariant()
    // keeps the original type.
    case Int: return int(i);
    case LargeInt: return qint64(i);
    case Real: return d;
    case Bool: return i != 0;
    case Date: return QDate::fromJulianDay(i);
    case Time: return QTime::fromMSecsSinceStartOfDay(int(ms));
    case DateTime:
        return QDateTime(QDate::fromJulianDay(i), QTime::fromMSecsSinceStartOfDay(int(ms)),
                         utc ? Qt::UTC : Qt::LocalTime);
    case Text: return QString::fromUtf8(data, size);
    case Bytes: return QByteArray(data, size);
    case Other: return other;
    }
    return {};
}

void Utf8ByteTable::convert(const char* b, qsizetype n, ScanValue& v) const
{
    qsizetype ascii = 0;
    if (m_asciiSame) {
        // The ASCII prefix is measured eight bytes at a time, and a word with any high bit set
        // ends that loop, leaving the byte loop to find the exact first non-ASCII byte; for
        // example, with 3 plain bytes the word loop is skipped and the byte loop reaches ascii ==
        // n.
        while (ascii + 8 <= n) {
            quint64 w;
            std::memcpy(&w, b + ascii, 8);
            if (w & 0x8080808080808080ULL) break;
            ascii += 8;
        }
        while (ascii < n && static_cast<unsigned char>(b[ascii]) < 0x80) ++ascii;
        if (ascii == n) {
            // An all-ASCII text points straight at the caller's bytes with no copy, so it stays
            // valid only as long as those bytes do.
            v.setText(b, n);
            return;
        }
    }
    std::string& out = v.buffer;
    // The checked ASCII prefix is copied as is, and each later byte is appended as its table entry
    // of m_len[c] bytes (at most 4).
    out.assign(b, size_t(ascii));
    for (qsizetype k = ascii; k < n; ++k) {
        const auto c = static_cast<unsigned char>(b[k]);
        out.append(m_bytes[c], m_len[c]);
    }
    v.setText(out.data(), qsizetype(out.size()));
}

void TableDriver::scanRecord(qint64 phys, const int* fields, int n, ScanValue* out) const
{
    // This scanRecord goes through value() and setVariant for each field, so the scanned values
    // equal value() exactly.
    for (int k = 0; k < n; ++k) out[k].setVariant(value(phys, fields[k]));
}

RecordScan::RecordScan(TDataSet& dataSet, std::vector<int> fields)
    : m_dataSet(dataSet), m_fields(std::move(fields))
{
    if (m_fields.empty())
        for (int f = 0; f < dataSet.FieldCount(); ++f) m_fields.push_back(f);
    m_values.resize(m_fields.size());
    m_table = qobject_cast<TTable*>(&dataSet);
    // A record in edit reads from the edit buffer: the row walk gives that.
    if (m_table && m_table->State() == dsBrowse) m_driver = m_table->Driver();
}

bool RecordScan::next()
{
    ++m_row;
    if (m_driver) {
        const qint64 phys = m_table->GetBookmarkOfRow(m_row);
        // A negative bookmark marks the row past the last.
        if (phys < 0) return false;
        m_driver->scanRecord(phys, m_fields.data(), int(m_fields.size()), m_values.data());
        return true;
    }
    // The row count is read once, at the first call without a driver, and kept for the rest of the
    // walk.
    if (m_rows < 0) m_rows = m_dataSet.rowCount();
    if (m_row >= m_rows) return false;
    for (size_t k = 0; k < m_fields.size(); ++k) m_values[k].setVariant(m_dataSet.rowValue(m_row, m_fields[k]));
    return true;
}

} // namespace qb
