// Order-preserving byte encodings of field values.
#include "db/OrderKey.h"

#include "db/SpanishCollation.h"
#include "db/ValueText.h"

#include <QDate>
#include <QDateTime>
#include <cstring>

namespace qb {

// Writes the 64 bits most significant byte first, so memcmp over these 8 bytes orders them as
// unsigned numbers.
static void appendU64(std::string& key, quint64 v)
{
    for (int i = 7; i >= 0; --i)
        key.push_back(char((v >> (i * 8)) & 0xFF));
}

static quint64 orderedDouble(double d)
{
    // Assigning 0.0 replaces the bits of -0.0 (which compares equal) with those of +0.0, so both
    // values get one key.
    if (d == 0.0) d = 0.0; // -0 equals +0
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    // A set sign bit means negative: inverting every bit reverses the order among negatives and
    // puts them below all positives, which get the sign bit set. Example: 1.0 (0x3FF0...) becomes
    // 0xBFF0..., -1.0 (0xBFF0...) becomes 0x400F..., so -1.0 sorts first.
    return (bits & 0x8000000000000000ULL) ? ~bits : (bits | 0x8000000000000000ULL);
}

// Flipping the sign bit maps the signed range onto unsigned order: -1 becomes 0x7FFF..., 0 becomes
// 0x8000....
static quint64 orderedInt(qint64 v) { return quint64(v) ^ 0x8000000000000000ULL; }

void appendOrderKey(std::string& key, const QVariant& value, TFieldType type, bool descending)
{
    // Where this value's key begins, so a descending order inverts only its bytes.
    const size_t start = key.size();
    if (!value.isValid() || value.isNull()) {
        // The 0x00 marker sorts below the 0x01 of every value, putting nulls first.
        key.push_back('\x00');
    } else {
        key.push_back('\x01');
        if (isNumericType(type) || type == ftBoolean) {
            appendU64(key, orderedDouble(value.toDouble()));
        } else if (type == ftDate) {
            appendU64(key, orderedInt(value.toDate().toJulianDay()));
        } else if (type == ftTime) {
            appendU64(key, orderedInt(value.toTime().msecsSinceStartOfDay()));
        } else if (type == ftDateTime || type == ftTimeStamp) {
            const QDateTime dt = value.toDateTime();
            // Days times 86,400,000 ms plus the milliseconds of the day gives one count for date
            // and time together.
            appendU64(key, orderedInt(dt.date().toJulianDay() * 86400000LL + dt.time().msecsSinceStartOfDay()));
        } else {
            const QString s = isBinaryType(type) ? QString::fromLatin1(value.toByteArray()) : value.toString();
            // Trailing spaces are dropped, so "ab" and "ab   " (a padded field) get the same key.
            qsizetype n = s.size();
            while (n > 0 && s.at(n - 1) == QLatin1Char(' ')) --n;
            appendSpanishKey(key, QStringView(s).first(n));
        }
    }
    // Each byte is inverted, the marker included, so nulls come after values in a descending
    // order.
    if (descending)
        for (size_t i = start; i < key.size(); ++i)
            key[i] = char(~static_cast<unsigned char>(key[i]));
}

} // namespace qb
