// Splitting texts: parts before and after a separator, token taking, delimited fields,
// keyed values in a list, and menu accelerators ("&"). Positions are 1-based, 0 = none.
#pragma once

#include <QString>

namespace qb {

// a when flag is true, else b.
QString ChooseStr(bool flag, const QString& a, const QString& b);

// The part before (after) the first occurrence of separator; the whole text when it does
// not occur (an empty separator never occurs).
QString TextBefore(const QString& text, const QString& separator);
QString TextAfter(const QString& text, const QString& separator);

// Takes the part before the first separator as the token and removes it and the separator
// from text; without a separator the whole text is the token and text becomes empty.
QString TakeToken(QString& text, const QString& separator);

// 1-based position of the n-th occurrence of c in text; 0 for n <= 0, -1 when there are
// fewer than n occurrences.
int NthCharPos(int n, const QString& text, QChar c);

// The index-th (0-based) field of text split at c; the whole text for a negative index,
// empty when the field does not exist.
QString DelimitedField(int index, const QString& text, QChar c);

// The value of key in a list such as "Alfa=1; beta=2" (delimiter ";", separator "="):
// the first entry, leading blanks removed, that starts with the trimmed key and the
// separator, without regard to case; empty when no entry matches.
QString KeyedValueOf(const QString& list, const QString& key, const QString& delimiter,
                     const QString& separator);

// Position of the first "&" when it is not followed by another "&"; 0 otherwise.
int AcceleratorPos(const QString& caption);
// "&&" becomes "&"; every other "&" is removed.
QString StripAccelerators(const QString& caption);

} // namespace qb
