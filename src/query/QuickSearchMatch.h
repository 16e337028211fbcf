// Whether a value is the one quick search looks for: the typed text equals, ignoring case
// and surrounding blanks, the value's grid text, its editor text or its plain text. The
// typed text is read once per search, so most values are compared without being turned
// into text (integers, logical values, dates) or with one text at most.
#pragma once

#include "db/TableDriver.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QVariant>

namespace qb {

class QuickSearchMatch {
public:
    QuickSearchMatch(const QString& wanted, const FieldDef& def, const QLocale& locale = QLocale());
    // True when `value` (not null) shows as the wanted text.
    bool operator()(const QVariant& value) const;
    // The rule itself: every text compared (used for values of unusual kinds).
    bool anyText(const QVariant& value) const;

private:
    QString m_wanted;
    FieldDef m_def;
    QLocale m_locale;
    bool m_memoWord = false;           // the wanted text is the grid's "(MEMO)"
    bool m_isInteger = false;          // the wanted text is an integer as written by QString::number
    qint64 m_integer = 0;
    bool m_true = false, m_false = false;
    bool m_asciiDigits = false;        // the locale writes numbers with 0-9
    QDate m_gridDate, m_isoDate;       // dates whose grid or ISO text is the wanted text
    bool m_localNumber = false, m_defaultNumber = false, m_plainNumber = false;
    double m_local = 0, m_default = 0, m_plain = 0;   // the wanted text read as a number (locale, default locale, C)
};

} // namespace qb
