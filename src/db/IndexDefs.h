// Named secondary orders of a table file (such as USER_SORT), kept beside the table in a
// small text file "<table file name>.qix" (see docs/formats/orders.md). The order itself
// is built in memory when a data set follows it; the file holds only the definitions.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace qb {

struct IndexDef {
    QString name;        // e.g. "USER_SORT"; compared without regard to case
    QStringList fields;  // column names, most significant first
    bool descending = false;
};

class IndexDefs {
public:
    // Path of the definitions file of a table file.
    static QString definitionsPath(const QString& tablePath);
    // Definitions of a table; empty when there is no file. A damaged file raises
    // EDBEngineError naming it.
    static QVector<IndexDef> load(const QString& tablePath);
    // EDBEngineError when a name cannot be an order's name in the file: empty, blanks at
    // either end, '[', ']', '=', ';' or control characters (line breaks, tabs ...).
    static void checkName(const QString& name);
    // Adds a definition; EDBEngineError when the name exists already or is not valid.
    static void add(const QString& tablePath, const IndexDef& def);
    // Removes a definition; EDBEngineError when it does not exist.
    static void remove(const QString& tablePath, const QString& name);
    // Removes the definitions file (when the table is dropped or replaced).
    static void removeAll(const QString& tablePath);
    static bool find(const QString& tablePath, const QString& name, IndexDef* out);

private:
    static void save(const QString& tablePath, const QVector<IndexDef>& defs);
};

} // namespace qb
