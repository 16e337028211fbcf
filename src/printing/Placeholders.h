// Finding "<<NAME>>" placeholders in the visible text of a template: names are matched
// without regard to case against a data set's field names (the first field of a name wins);
// a placeholder whose name is no field is left where it is.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace qb {

// The field names of a data set, looked up without regard to case.
class FieldNameIndex {
public:
    explicit FieldNameIndex(const QStringList& fieldNames);
    // Index of the first field of that name in the list given, or -1.
    int indexOf(const QString& name) const;
    const QStringList& names() const { return m_names; }

private:
    QStringList m_names;
    QHash<QString, int> m_byKey;
};

struct PlaceholderMatch {
    qsizetype first = 0;   // position of the first "<"
    qsizetype last = 0;    // position of the last ">" (inclusive)
    int field = -1;
};

// Placeholders of known fields in text, left to right, never overlapping. A name holds no
// "<", ">" or control character and is at most 128 characters long.
QList<PlaceholderMatch> findPlaceholders(const QString& text, const FieldNameIndex& fields);

} // namespace qb
