// The order the field list window shows its names in: the extra entries ("&0".."&4",
// "&Date", "&Time") always first, in their own order; the field names after them either in
// field order or sorted without regard to case, so mixed-case names sit among the others.
#pragma once

#include <QStringList>

namespace qb {

class FieldListOrder {
public:
    // True for an extra entry (it starts with an ampersand; field names never do).
    static bool isExtra(const QString& name);
    // names as built (extras first) -> the order shown.
    static QStringList shown(const QStringList& names, bool sorted);
};

} // namespace qb
