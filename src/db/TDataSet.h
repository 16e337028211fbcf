// The data set: a cursor over records with fields, navigation, editing, bookmarks and
// locate. TTable (table files) and TQuery (SQL results) implement its protected hooks;
// windows, grids and operations use only this interface.
#pragma once

#include "db/TField.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

namespace qb {

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

enum TLocateOption { loCaseInsensitive = 0x1, loPartialKey = 0x2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)

// A remembered record: its row key in the data set (physical record for tables).
using TBookmark = qint64;
constexpr TBookmark kNoBookmark = -1;

class TDataSet : public QObject {
    Q_OBJECT
public:
    explicit TDataSet(QObject* parent = nullptr);
    ~TDataSet() override;

    void Open();
    void Close();
    bool Active() const { return m_state != dsInactive; }
    void setActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return m_state; }

    // Navigation. Eof()/Bof() stand for the EOF/BOF flags (EOF is a C macro).
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty();
    // 1-based position of the current record in the data set's order; 0 when none.
    qint64 RecNo();
    // Moves to the record at 1-based position `recNo` in the current order.
    void setRecNo(qint64 recNo);
    qint64 RecordCount();
    // Moves by `rows` (negative: backwards); returns the rows actually moved.
    qint64 MoveBy(qint64 rows);

    int FieldCount() const { return int(m_fields.size()); }
    TField* Fields(int index) const;             // nullptr when out of range
    TField* FieldByName(const QString& name) const; // EDBEngineError when missing
    TField* FindField(const QString& name) const;   // nullptr when missing
    QStringList FieldNames() const;

    // Editing. Post writes the edit buffer; Cancel drops it. Delete removes the current
    // record. Each raises EDBEngineError when the data set cannot be modified.
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    bool CanModify() const;
    // Whether a field of the record in edit or insert state was set since Edit/Insert.
    bool Modified() const { return m_modified; }
    // The row in edit state (0-based), -1 when none (browse, or a new record in insert).
    qint64 editRow() const { return m_state == dsEdit ? m_editRow : -1; }

    void DisableControls() { ++m_disableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }
    // For walks that do much work per record (form printing), every thousand records or so:
    // memory held for the records read so far (a table file's mapped pages) is given back and
    // read again when needed, so the walk's footprint does not grow with the table. Cursor,
    // values and edits are not affected. Does nothing where nothing is held.
    virtual void ReleaseReadPages() {}

    TBookmark GetBookmark() const;
    // Returns to a bookmarked record; EDBEngineError when it no longer exists.
    void GotoBookmark(TBookmark bookmark);
    void FreeBookmark(TBookmark) {}
    bool BookmarkValid(TBookmark bookmark);

    // Finds the first record (in the current order) whose fields, a ';'-separated list,
    // equal the values (one value, or a QVariantList with one per field). Moves there and
    // answers true; answers false and stays when none matches.
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = {});

    // Row-level access for grids (0-based row in the current order); does not move the cursor.
    qint64 rowCount() { return Active() ? internalRowCount() : 0; }
    QVariant rowValue(qint64 row, int field);
    qint64 currentRow() const { return m_row; }

    // The value of a field of the current record (edit buffer while editing).
    QVariant fieldValue(int field);
    void setFieldValue(int field, const QVariant& value);

signals:
    void afterOpen();
    void beforeClose();
    void afterScroll();
    void afterInsert();
    void afterPost();
    void afterDelete();
    void afterCancel();
    void stateChanged();
    // Rows were added, removed or reordered, or the data set was reopened.
    void dataChanged();
    // The values of one row changed (0-based row in the current order).
    void rowChanged(qint64 row);

protected:
    // Hooks for implementations. Rows are 0-based positions in the current order.
    virtual void internalOpen(QVector<FieldDef>& fields) = 0;
    virtual void internalClose() = 0;
    virtual qint64 internalRowCount() = 0;
    // Whether a row exists (lets implementations avoid counting to answer Eof).
    virtual bool internalRowExists(qint64 row) { return row >= 0 && row < internalRowCount(); }
    virtual QVariant internalValue(qint64 row, int field) = 0;
    virtual bool internalCanModify(QString* reason) const = 0;
    // Writes a record: row >= 0 updates that row, row < 0 inserts. Returns the row the
    // record occupies afterwards (-1 when it is no longer visible, e.g. filtered out).
    virtual qint64 internalPost(qint64 row, const RecordValues& values) = 0;
    virtual void internalDelete(qint64 row) = 0;
    virtual TBookmark internalBookmark(qint64 row) const = 0;
    virtual qint64 internalRowOfBookmark(TBookmark bookmark) = 0; // -1 when gone
    // Default values for a new record (autoincrement, defaults).
    virtual void internalInitRecord(RecordValues& values) { Q_UNUSED(values); }

    // For implementations: drop the cursor to the first row after the rows changed.
    void resetCursor();
    void setCurrentRow(qint64 row);
    void notifyDataChanged();
    void checkActive() const;
    void checkBrowse();
    // For implementations whose field types are learnt while rows arrive: a field's new definition.
    void setFieldDef(int index, const FieldDef& def);

private:
    void setState(TDataSetState s);
    void rebuildFields(const QVector<FieldDef>& defs);

    TDataSetState m_state = dsInactive;
    std::vector<std::unique_ptr<TField>> m_fields;
    qint64 m_row = -1;        // current row, -1 when empty
    bool m_eof = true;
    bool m_bof = true;
    int m_disableCount = 0;
    bool m_pendingNotify = false;
    RecordValues m_buffer;    // edit/insert buffer
    qint64 m_editRow = -1;
    bool m_modified = false;
};

} // namespace qb

Q_DECLARE_OPERATORS_FOR_FLAGS(qb::TLocateOptions)
