// Quick search's comparison (see QuickSearchMatch.h). Each shortcut gives the answer of
// anyText(): a string's three texts are its plain text, an integer's are its digits, a
// logical value's and a date's come from few values known in advance, and a number can
// only show as the wanted text when it lies near the number that text reads as.
#include "query/QuickSearchMatch.h"

#include "db/GridText.h"
#include "util/Windows1252.h"

#include <cmath>

namespace qb {

QuickSearchMatch::QuickSearchMatch(const QString& wanted, const FieldDef& def, const QLocale& locale)
    : m_wanted(wanted), m_def(def), m_locale(locale)
{
    using cp1252::equalsIgnoreCase;
    m_memoWord = equalsIgnoreCase(wanted, QStringLiteral("(MEMO)"));
    bool ok = false;
    m_integer = wanted.toLongLong(&ok);
    m_isInteger = ok && QString::number(m_integer) == wanted;
    m_true = equalsIgnoreCase(wanted, logicalText(true)) || equalsIgnoreCase(wanted, QVariant(true).toString());
    m_false = equalsIgnoreCase(wanted, logicalText(false)) || equalsIgnoreCase(wanted, QVariant(false).toString());
    m_asciiDigits = locale.zeroDigit() == QLatin1String("0");
    const QString pattern = gridDatePattern(locale);
    const QDate grid = QDate::fromString(wanted, pattern);
    if (grid.isValid() && equalsIgnoreCase(locale.toString(grid, pattern), wanted)) m_gridDate = grid;
    const QDate iso = QDate::fromString(wanted, Qt::ISODate);
    if (iso.isValid() && equalsIgnoreCase(QVariant(iso).toString(), wanted)) m_isoDate = iso;
    m_local = locale.toDouble(wanted, &m_localNumber);
    m_default = QLocale().toDouble(wanted, &m_defaultNumber);   // grids show numbers in it
    m_plain = wanted.toDouble(&m_plainNumber);
}

bool QuickSearchMatch::anyText(const QVariant& value) const
{
    using cp1252::equalsIgnoreCase;
    if (!value.isValid() || value.isNull()) return false;
    return equalsIgnoreCase(gridText(value, m_def, m_locale).trimmed(), m_wanted)
        || equalsIgnoreCase(editorText(value, m_def, m_locale).trimmed(), m_wanted)
        || equalsIgnoreCase(value.toString().trimmed(), m_wanted);
}

bool QuickSearchMatch::operator()(const QVariant& value) const
{
    using cp1252::equalsIgnoreCase;
    const TFieldType t = m_def.type;
    const int id = value.typeId();
    if (isStringType(t)) return equalsIgnoreCase(value.toString().trimmed(), m_wanted);
    if (isMemoType(t)) {
        if (m_memoWord) return true;   // the grid shows every memo so
        const QString text = value.toString();
        if (equalsIgnoreCase(text.trimmed(), m_wanted)) return true;
        return text.contains(QLatin1String("\r\n"))
            && equalsIgnoreCase(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed(), m_wanted);
    }
    if (isIntegerType(t) && (id == QMetaType::Int || id == QMetaType::LongLong))
        return m_isInteger && value.toLongLong() == m_integer;
    if (t == ftBoolean && id == QMetaType::Bool) return value.toBool() ? m_true : m_false;
    if (t == ftDate && id == QMetaType::QDate && m_asciiDigits) {
        const QDate d = value.toDate();
        if (d.year() >= 1 && d.year() <= 9999)
            return (m_gridDate.isValid() && d == m_gridDate) || (m_isoDate.isValid() && d == m_isoDate);
    }
    if ((t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd) && id == QMetaType::Double) {
        const double d = value.toDouble();
        if (std::isfinite(d)) {
            // Every text of the number reads back within half its last shown digit.
            const double tolerance = std::pow(10.0, -(m_def.decimals > 0 ? m_def.decimals : 2)) + 1e-9 * std::fabs(d);
            if (!(m_localNumber && std::fabs(d - m_local) <= tolerance)
                && !(m_defaultNumber && std::fabs(d - m_default) <= tolerance)
                && !(m_plainNumber && std::fabs(d - m_plain) <= tolerance))
                return false;
        }
    }
    return anyText(value);
}

} // namespace qb
