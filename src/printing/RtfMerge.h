// Preparing an RTF template for merging: placeholders are found in the visible text even
// when braces, formatting control words or line breaks of the file sit between their
// characters, but not across \par, \tab, \cell, a printed symbol or a destination. The
// value takes the place (and formatting) of the first "<"; the markup in between stays, so
// groups still balance; every other byte is kept as it was.
#pragma once

#include "printing/MergePlan.h"
#include "printing/Placeholders.h"

namespace qb {

// PrintError when the bytes are not an RTF document ("{\rtf" at the start).
MergePlan prepareRtfTemplate(const QByteArray& rtf, const FieldNameIndex& fields);

} // namespace qb
