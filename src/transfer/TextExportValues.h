// The text of one field value in an export file, and the quoting of a value on its line.
// Numbers are in the locale's form, ungrouped and exact; dates carry a four-digit year so
// that they read back; binary values are upper-case hexadecimal; null is an empty text.
#pragma once

#include "db/TableDriver.h"

#include <QLocale>
#include <QString>

namespace qb::transfer {

// The locale's short date format with the year widened to four digits ("d/M/yy" -> "d/M/yyyy").
QString exportDateFormat(const QLocale& locale = QLocale());

// The value as written in an export file (before quoting).
QString exportValueText(const QVariant& value, const FieldDef& def, const QLocale& locale = QLocale());

// The value as placed on a line. Quoted form: a value holding the separator, a CR or an
// LF, or starting with '"', is enclosed in quotes with its quotes doubled and its line
// breaks kept. Plain form: the separator becomes a blank and each CR LF the replacement text.
QString quoteExportValue(const QString& text, QChar separator);
QString plainExportValue(const QString& text, QChar separator, const QString& lineBreak);

} // namespace qb::transfer
