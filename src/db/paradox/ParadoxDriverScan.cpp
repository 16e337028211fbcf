// The byte-level scan of Paradox tables: alpha, numbers, dates, times and logicals decoded
// straight from the record bytes, blobs and the rarer types through decodeField(); every
// value equal to value()'s.
#include "db/paradox/ParadoxDriver.h"

#include "db/MapGuard.h"

namespace qb {

using namespace px;

// Decodes the chosen fields of one physical record into ScanValue slots, out[k] taking field
// fields[k]. A record or field index out of range yields null rather than an error. Alpha,
// integer, real, date, time and logical fields are read straight from the record bytes; other
// codes go through decodeField and are stored as variants. For a single-byte code page, alpha text
// is converted through m_scanUtf8, a per-byte table built from m_codec that is rebuilt only when
// the codec's page changes.
void ParadoxDriver::scanRecord(qint64 phys, const int* fields, int n, ScanValue* out) const
{
    if (phys < 0 || phys >= qint64(m_recordPos.size())) {
        for (int k = 0; k < n; ++k) out[k].setNull();
        return;
    }
    const uchar* rec = recordAt(phys);
    // The volatile reads of the record's first and last byte are always performed even though
    // their values are discarded, and the vanished-file check comes after them.
    static_cast<void>(*static_cast<const volatile uchar*>(rec));
    static_cast<void>(*static_cast<const volatile uchar*>(rec + m_recordSize - 1));
    if (m_file.vanished()) MapGuard::fail(m_path);
    if (m_scanUtf8Page != m_codec.codePage() && m_codec.isSingleByte()) {
        m_scanUtf8.build([this](const char* b) { return m_codec.decode(b, 1); });
        m_scanUtf8Page = m_codec.codePage();
    }
    // Multi-byte code pages never use the table: their text is decoded whole by m_codec.
    const bool byTable = m_scanUtf8Page == m_codec.codePage() && m_codec.isSingleByte();
    for (int k = 0; k < n; ++k) {
        ScanValue& v = out[k];
        const int field = fields[k];
        if (field < 0 || field >= int(m_fields.size())) {
            v.setNull();
            continue;
        }
        const Field& f = m_fields[size_t(field)];
        const uchar* p = rec + f.offset;
        switch (f.code) {
        case CodeAlpha: {
            // Text ends at the first zero byte or at the field size. For example, a size-10 field
            // holding "ABC" then zeros gives len 3, and an all-zero field is null.
            int len = 0;
            while (len < f.size && p[len] != 0) ++len;
            if (len == 0) v.setNull();
            else if (byTable) m_scanUtf8.convert(reinterpret_cast<const char*>(p), len, v);
            else setTextFromString(v, m_codec.decode(reinterpret_cast<const char*>(p), len));
            break;
        }
        case CodeShort: case CodeLong: case CodeAutoInc: {
            const int size = f.code == CodeShort ? 2 : 4;
            if (isBlank(p, size)) {
                v.setNull();
            } else {
                v.kind = ScanValue::Int;
                v.i = int(readFlippedInt(p, size));
            }
            break;
        }
        case CodeMoney: case CodeNumber:
            if (isBlank(p, 8)) {
                v.setNull();
            } else {
                v.kind = ScanValue::Real;
                v.d = readFlippedDouble(p);
            }
            break;
        case CodeDate: {
            // A blank field or day number 0 gives an invalid QDate and so null; a valid date is
            // kept as its Julian day in v.i.
            const qint64 days = isBlank(p, 4) ? 0 : readFlippedInt(p, 4);
            const QDate d = days ? dateFromDayNumber(days) : QDate();
            if (!d.isValid()) {
                v.setNull();
            } else {
                v.kind = ScanValue::Date;
                v.i = d.toJulianDay();
            }
            break;
        }
        case CodeTime: {
            // Blank becomes -1, so it joins out-of-range values in the null branch; valid times
            // are 0..86399999 ms.
            const qint64 ms = isBlank(p, 4) ? -1 : readFlippedInt(p, 4);
            if (ms < 0 || ms >= 86400000) {
                v.setNull();
            } else {
                v.kind = ScanValue::Time;
                v.ms = ms;
            }
            break;
        }
        case CodeLogical:
            // A zero byte is null; otherwise any of the low seven bits set means true, so 0x81 is
            // true and 0x80 false.
            if (p[0] == 0) {
                v.setNull();
            } else {
                v.kind = ScanValue::Bool;
                v.i = (p[0] & 0x7F) != 0;
            }
            break;
        default:
            v.setVariant(decodeField(rec, field));
            if (m_blobs && m_blobs->vanished()) MapGuard::fail(m_blobs->path());
            break;
        }
    }
}

} // namespace qb
