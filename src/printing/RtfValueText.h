// A field value written into an RTF document without losing characters: the companion of
// RtfEscape (util) for letters, where every character and line break must survive.
#pragma once

#include <QByteArray>
#include <QString>

namespace qb {

// "\", "{" and "}" get a backslash; printable ASCII is copied; with unicodeOnly off, other
// Windows-1252 characters become \'xx; every other character becomes \uN (N signed 16-bit,
// a surrogate pair as two \uN) followed by `skip` "?" fallbacks (a blank when skip is 0, the
// \ucN in force where the value goes). Line breaks (CR LF, LF or CR) become \line, tabs \tab;
// other control characters are dropped. unicodeOnly is for documents whose \ansicpg is not
// 1252, where \'xx would be read in another code page.
QByteArray RtfValueText(const QString& value, int skip = 1, bool unicodeOnly = false);

} // namespace qb
