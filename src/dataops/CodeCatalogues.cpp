// The two catalogue walks: one pass over the rows in the table's current order (no cursor
// moves, no query per record), each level's state kept in small arrays; the parent ids
// written through the table's batch change so a failure leaves every record as it was.
#include "dataops/CodeCatalogues.h"

#include "db/EDBEngineError.h"
#include "db/FieldType.h"
#include "db/TField.h"
#include "db/TTable.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace qb {

namespace {

// Levels past six are ignored; the remembered array below gets one slot more so that it can be
// indexed from 1 to 6.
constexpr int kMaxLevels = 6;
// The summary lists at most this many notes and gives only a count for the rest.
constexpr int kListedNotes = 50;

QString missingField(const QString& name)
{
    return QStringLiteral("La tabla no tiene el campo \"%1\".").arg(name);
}

QString rowText(TDataSet& table, qint64 row, int field)
{
    return table.rowValue(row, field).toString().trimmed();
}

} // namespace

// One pass keeps the last text and node number of each of the three levels, so a node is numbered
// only when its level's text differs from the row before.
bool BuildCie10Tree(TDataSet& table, Cie10Tree& tree, QString* error)
{
    const QStringList names = {QStringLiteral("N1"), QStringLiteral("N2"), QStringLiteral("N3"), QStringLiteral("consecutiv")};
    std::array<int, 4> fields{};
    for (int i = 0; i < 4; ++i) {
        const TField* f = table.FindField(names[i]);
        if (!f) {
            if (error) *error = missingField(names[i]);
            return false;
        }
        fields[i] = f->Index();
    }
    QString nodes, items;
    std::array<QString, 3> lastText;
    std::array<int, 3> node = {-1, -1, -1};
    int counter = 0;
    const qint64 rows = table.rowCount();
    for (qint64 row = 0; row < rows; ++row) {
        for (int level = 0; level < 3; ++level) {
            const QString text = rowText(table, row, fields[level]);
            // lastText starts empty, so an empty text on the first row opens no node and that
            // level's node stays -1.
            if (text == lastText[level]) continue;
            ++counter;
            lastText[level] = text;
            node[level] = counter;
            // The level above may still be -1 if it never had a text, and the node line then
            // carries -1 as its parent.
            const int parent = level == 0 ? 0 : node[level - 1];
            // Example: a row A/A1/x gives nodes 1|0|A, 2|1|A1 and 3|2|x. A following row A/A2/x
            // skips A, gives 4|1|A2, clears level 3, then gives 5|4|x.
            nodes += QString::number(counter) + QLatin1Char('|') + QString::number(parent) + QLatin1Char('|') + text
                     + QLatin1Char('\n');
            // A new text here opens a new branch: the deeper levels start again.
            for (int deeper = level + 1; deeper < 3; ++deeper) {
                lastText[deeper].clear();
                node[deeper] = -1;
            }
        }
        // Every row yields an item line tied to the current level-3 node, which is -1 when no
        // level-3 text has appeared.
        items += QString::number(node[2]) + QLatin1Char('|') + rowText(table, row, fields[3]) + QLatin1Char('\n');
    }
    tree.nodes = std::move(nodes);
    tree.items = std::move(items);
    return true;
}

int ParseCatalogueLevels(const QString& text)
{
    bool ok = false;
    const int levels = text.trimmed().toInt(&ok);
    // Text such as "0", "-2" or "abc" gives 0.
    return ok && levels > 0 ? levels : 0;
}

QString ParentAssignment::summary() const
{
    QString text = QStringLiteral("Registros con raiz asignada: %1 de %2").arg(written).arg(records);
    if (notes.isEmpty()) return text;
    text += QStringLiteral("\n\nRegistros a revisar: %1\n").arg(notes.size());
    text += notes.mid(0, kListedNotes).join(QLatin1Char('\n'));
    if (notes.size() > kListedNotes) text += QStringLiteral("\n... y %1 más").arg(notes.size() - kListedNotes);
    return text;
}

bool AssignCatalogueParents(TTable& table, int levels, ParentAssignment& result, QString* error)
{
    // A levels value of 0 or less gives no level fields, so every record has level 0 and nothing
    // is written.
    const int used = std::min(levels, kMaxLevels);
    std::vector<int> levelFields;
    for (int k = 1; k <= used; ++k) {
        const TField* f = table.FindField(QStringLiteral("N%1").arg(k));
        if (!f) {
            if (error) *error = missingField(QStringLiteral("N%1").arg(k));
            return false;
        }
        levelFields.push_back(f->Index());
    }
    const TField* idField = table.FindField(QStringLiteral("id"));
    const TField* parentField = table.FindField(QStringLiteral("raiz"));
    // Both fields are checked before any batch is built, so an error returns with nothing written.
    for (const auto& [field, name] : {std::pair{idField, "id"}, std::pair{parentField, "raiz"}}) {
        if (!field) {
            if (error) *error = missingField(QLatin1String(name));
            return false;
        }
        if (!isNumericType(field->DataType())) {
            if (error) *error = QStringLiteral("El campo \"%1\" no es numérico.").arg(QLatin1String(name));
            return false;
        }
    }
    const int id = idField->Index();
    const int parent = parentField->Index();

    RecordBatch batch;
    batch.reads.assign(table.FieldCount(), false);
    batch.writes.assign(table.FieldCount(), false);
    for (int f : levelFields) batch.reads[f] = true;
    batch.reads[id] = true;
    batch.reads[parent] = true; // a record left as it is keeps its own value
    batch.writes[parent] = true;

    ParentAssignment work;
    // Slot 0 is never set.
    std::array<std::optional<qint64>, kMaxLevels + 1> remembered; // by level, 1-based
    batch.change = [&](qint64 recNo, RecordValues& values) {
        int level = 0;
        // The search runs from the deepest level upward, so the first filled field found decides
        // the level.
        for (int k = used; k >= 1; --k) {
            if (!values[levelFields[k - 1]].toString().trimmed().isEmpty()) {
                level = k;
                break;
            }
        }
        // The record's values are left as read, so its "raiz" keeps its old value.
        if (level == 0) return;
        const qint64 own = values[id].toLongLong();
        qint64 up = 0;
        // Level 1 keeps up at 0.
        if (level > 1) {
            if (remembered[level - 1]) {
                up = *remembered[level - 1];
            } else {
                work.notes << QStringLiteral("Registro %1 (id %2): sin registro de nivel %3 antes, raiz 0")
                                  .arg(recNo).arg(own).arg(level - 1);
            }
        }
        // Example: a level-1 record with id 7 followed by a level-2 record with id 7 gives up ==
        // own, so that record is noted and left unchanged.
        if (level > 1 && up == own) {
            work.notes << QStringLiteral("Registro %1 (id %2): id repetido, sería su propia raiz; no se cambió")
                              .arg(recNo).arg(own);
        } else {
            values[parent] = up;
            ++work.written;
        }
        // The id is remembered even when the record was not written. Clearing the deeper slots
        // stops a later deeper record from taking a parent from a closed branch.
        remembered[level] = own;
        for (int deeper = level + 1; deeper <= kMaxLevels; ++deeper) remembered[deeper].reset();
    };
    // The lambda fills work by reference, and result is assigned only after ChangeRecords returns,
    // so an exception from it leaves result untouched.
    work.records = table.ChangeRecords(batch);
    result = std::move(work);
    return true;
}

} // namespace qb
