// Flat classification tables turned into trees, walked once in the table's current order:
// the three-level diagnosis catalogue as numbered node and item lines, and the parent id
// "raiz" of every record of a catalogue of up to six levels, written all or none.
#pragma once

#include <QString>
#include <QStringList>

namespace qb {

class TDataSet;
class TTable;

// Node lines "node|parent|text" (parent 0 at level 1, -1 when the level above never had a
// text) and item lines "level-3 node|consecutiv", each text ending with a line break.
struct Cie10Tree {
    QString nodes;
    QString items;
};

// Reads "N1", "N2", "N3" and "consecutiv" (trimmed) from the first record. A new text at a
// level starts a node there and starts the deeper levels again as at the first record.
// False, with the message in *error and nothing read, when a field is missing.
bool BuildCie10Tree(TDataSet& table, Cie10Tree& tree, QString* error);

// The number of levels typed for "Actividades": 1 or more (more than 6 work as 6), 0 when
// the text is not a positive whole number.
int ParseCatalogueLevels(const QString& text);

struct ParentAssignment {
    qint64 records = 0;       // records of the table walked
    qint64 written = 0;       // records given a "raiz"
    QStringList notes;        // records worth a look, one line each
    // The closing message: the records given a parent and the notes (at most 50 listed).
    QString summary() const;
};

// Gives every record shown (filter and order as they are) the id of its parent in "raiz":
// the record's level is its deepest filled "N1".."N<levels>"; its parent the id of the last
// earlier record of the level above in the same branch (0 at level 1; 0 and noted when
// there is none); then deeper levels start empty. A record with no level filled, or whose
// parent would be its own id, keeps its "raiz" (the latter noted). Fields are checked
// before anything is written: a missing field or a non-numeric "id" or "raiz" gives false
// with the message in *error. The write is all or none (EDBEngineError on failure).
bool AssignCatalogueParents(TTable& table, int levels, ParentAssignment& result, QString* error);

} // namespace qb
