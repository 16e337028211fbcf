// Cursor, editing and locate logic shared by every data set.
#include "db/TDataSet.h"

#include "db/EDBEngineError.h"
#include "db/ValueText.h"

namespace qb {

TDataSet::TDataSet(QObject* parent) : QObject(parent) {}

TDataSet::~TDataSet() = default;

void TDataSet::checkActive() const
{
    if (m_state == dsInactive)
        throw EDBEngineError(QStringLiteral("Operación no permitida: el conjunto de datos está cerrado"));
}

// Any pending edit or insert is posted before the cursor moves, so navigation commits changes, and
// an error from Post stops the move with the cursor where it was.
void TDataSet::checkBrowse()
{
    if (m_state == dsEdit || m_state == dsInsert)
        Post();
}

// The modified flag is cleared on every call, even when the state stays the same; stateChanged is
// emitted only on a real change.
void TDataSet::setState(TDataSetState s)
{
    m_modified = false;
    if (m_state == s) return;
    m_state = s;
    emit stateChanged();
}

// Every TField is recreated, so TField pointers taken before a reopen no longer refer to the
// current fields.
void TDataSet::rebuildFields(const QVector<FieldDef>& defs)
{
    m_fields.clear();
    for (int i = 0; i < defs.size(); ++i)
        m_fields.push_back(std::make_unique<TField>(this, i, defs[i]));
}

void TDataSet::setFieldDef(int index, const FieldDef& def)
{
    if (index >= 0 && index < int(m_fields.size())) m_fields[size_t(index)]->m_def = def;
}

// The order matters: the implementation supplies the field definitions, the fields are built from
// them, and the state becomes browse before First, because First would throw while the data set is
// inactive.
void TDataSet::Open()
{
    if (Active()) return;
    QVector<FieldDef> defs;
    internalOpen(defs);
    rebuildFields(defs);
    setState(dsBrowse);
    First();
    emit afterOpen();
    notifyDataChanged();
}

// beforeClose is emitted while the data set is still active; an unposted edit buffer is dropped,
// not written.
void TDataSet::Close()
{
    if (!Active()) return;
    emit beforeClose();
    m_buffer.clear();
    m_editRow = -1;
    internalClose();
    m_row = -1;
    m_eof = m_bof = true;
    setState(dsInactive);
    notifyDataChanged();
}

// A negative row sets both Eof and Bof, and then afterScroll is not emitted.
void TDataSet::setCurrentRow(qint64 row)
{
    m_row = row;
    m_eof = m_bof = row < 0;
    if (row >= 0 && m_disableCount == 0)
        emit afterScroll();
}

// Bof is always set, and no signal is emitted; callers send their own notifications.
void TDataSet::resetCursor()
{
    if (internalRowExists(0)) {
        m_row = 0;
        m_eof = false;
    } else {
        m_row = -1;
        m_eof = true;
    }
    m_bof = true;
}

void TDataSet::First()
{
    checkActive();
    checkBrowse();
    resetCursor();
    if (m_row >= 0 && m_disableCount == 0) emit afterScroll();
}

// At the last row the cursor stays and only Eof is set: with 3 rows at row 2, Next leaves row 2
// with Eof true.
void TDataSet::Next()
{
    checkActive();
    checkBrowse();
    if (m_row >= 0 && internalRowExists(m_row + 1)) {
        ++m_row;
        m_bof = false;
        m_eof = false;
        if (m_disableCount == 0) emit afterScroll();
    } else {
        m_eof = true;
    }
}

// At row 0 the cursor stays and only Bof is set.
void TDataSet::Prior()
{
    checkActive();
    checkBrowse();
    if (m_row > 0) {
        --m_row;
        m_bof = false;
        m_eof = false;
        if (m_disableCount == 0) emit afterScroll();
    } else {
        m_bof = true;
    }
}

// Eof is set even though the cursor is on a record; for an empty set the row becomes -1, and with
// one row Bof is set too.
void TDataSet::Last()
{
    checkActive();
    checkBrowse();
    const qint64 n = internalRowCount();
    m_row = n - 1;
    m_eof = true;
    m_bof = n <= 1;
    if (m_row >= 0 && m_disableCount == 0) emit afterScroll();
}

// A record being inserted counts, so a data set in insert state is never empty.
bool TDataSet::IsEmpty()
{
    if (!Active()) return true;
    if (m_state == dsInsert) return false;
    return !internalRowExists(0);
}

qint64 TDataSet::RecNo()
{
    if (!Active() || m_state == dsInsert) return 0;
    return m_row + 1;
}

// A position outside 1..row count is ignored without an error.
void TDataSet::setRecNo(qint64 recNo)
{
    checkActive();
    checkBrowse();
    if (recNo >= 1 && internalRowExists(recNo - 1)) {
        m_row = recNo - 1;
        m_eof = m_bof = false;
        if (m_disableCount == 0) emit afterScroll();
    }
}

qint64 TDataSet::RecordCount()
{
    if (!Active()) return 0;
    return internalRowCount();
}

// Only steps that land on a record are counted: with 5 rows at row 3, MoveBy(3) moves to row 4,
// the next step only sets Eof, the loop stops, and 1 is returned.
qint64 TDataSet::MoveBy(qint64 rows)
{
    qint64 moved = 0;
    while (rows > 0 && !Eof()) { Next(); if (!Eof()) { ++moved; } --rows; }
    while (rows < 0 && !Bof()) { Prior(); if (!Bof()) { --moved; } ++rows; }
    return moved;
}

TField* TDataSet::Fields(int index) const
{
    return index >= 0 && index < int(m_fields.size()) ? m_fields[size_t(index)].get() : nullptr;
}

// The name is trimmed and compared without case; the first matching field wins.
TField* TDataSet::FindField(const QString& name) const
{
    const QString n = name.trimmed();
    for (const auto& f : m_fields)
        if (f->FieldName().compare(n, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& name) const
{
    if (TField* f = FindField(name))
        return f;
    throw EDBEngineError(QStringLiteral("Campo '%1' no encontrado").arg(name));
}

QStringList TDataSet::FieldNames() const
{
    QStringList names;
    for (const auto& f : m_fields) names << f->FieldName();
    return names;
}

bool TDataSet::CanModify() const
{
    return Active() && internalCanModify(nullptr);
}

static void requireModify(bool canModify, const QString& reason)
{
    if (!canModify)
        throw EDBEngineError(reason.isEmpty()
            ? QStringLiteral("No se puede modificar un conjunto de datos de solo lectura")
            : reason);
}

// An edit or insert already under way is kept as it is; with no current record Edit becomes an
// Insert. The buffer starts as a copy of the stored values.
void TDataSet::Edit()
{
    checkActive();
    if (m_state == dsEdit || m_state == dsInsert) return;
    QString reason;
    requireModify(internalCanModify(&reason), reason);
    if (m_row < 0) {
        Insert();
        return;
    }
    m_buffer.resize(FieldCount());
    for (int i = 0; i < FieldCount(); ++i)
        m_buffer[i] = internalValue(m_row, i);
    m_editRow = m_row;
    setState(dsEdit);
}

// A pending edit is posted first; the new buffer gets the implementation's defaults through
// internalInitRecord.
void TDataSet::Insert()
{
    checkActive();
    checkBrowse();
    QString reason;
    requireModify(internalCanModify(&reason), reason);
    m_buffer = RecordValues(FieldCount());
    internalInitRecord(m_buffer);
    m_editRow = -1;
    setState(dsInsert);
    emit afterInsert();
}

void TDataSet::Append() { Insert(); }

// The buffer and state are cleared only after internalPost returns, so when it throws the data set
// stays in edit or insert state with its values, and the caller can still Cancel
// (TBatchMove::appendAll does this).
void TDataSet::Post()
{
    checkActive();
    if (m_state != dsEdit && m_state != dsInsert) return;
    const qint64 before = m_state == dsEdit ? m_editRow : -1;
    const qint64 row = internalPost(before, m_buffer);
    const bool inserted = m_state == dsInsert;
    m_buffer.clear();
    m_editRow = -1;
    setState(dsBrowse);
    // A record that is no longer visible keeps the old cursor unless that row vanished, in which
    // case the cursor drops to the first row.
    if (row >= 0) {
        m_row = row;
        m_eof = m_bof = false;
    } else if (!internalRowExists(m_row)) {
        resetCursor();
    }
    emit afterPost();
    // A new record, or one that moved or left the view, changes the rows; otherwise only
    // its own row changed.
    if (inserted || row < 0 || row != before) notifyDataChanged();
    else if (m_disableCount == 0) emit rowChanged(m_row);
}

// Nothing is written and the data set need not be checked as active; an insert simply vanishes.
void TDataSet::Cancel()
{
    if (m_state != dsEdit && m_state != dsInsert) return;
    const qint64 reverted = m_state == dsEdit ? m_editRow : -1;
    m_buffer.clear();
    m_editRow = -1;
    setState(dsBrowse);
    emit afterCancel();
    // Grids showed the edit buffer in that row: it is the stored record again.
    if (reverted >= 0 && m_disableCount == 0) emit rowChanged(reverted);
}

void TDataSet::Delete()
{
    checkActive();
    // Deleting an unsaved new record means discarding it; an edit is discarded before the stored
    // record is deleted.
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    if (m_state == dsEdit) Cancel();
    if (m_row < 0 || !internalRowExists(m_row))
        throw EDBEngineError(QStringLiteral("No se puede realizar esta operación en un conjunto de datos vacío"));
    QString reason;
    requireModify(internalCanModify(&reason), reason);
    internalDelete(m_row);
    // When the deleted row was the last, the cursor moves to the new last row: deleting row 2 of 3
    // leaves row 1; deleting the only row leaves row -1 with Eof and Bof set.
    if (!internalRowExists(m_row)) {
        const qint64 n = internalRowCount();
        m_row = n - 1;
        m_eof = m_bof = n == 0;
    }
    emit afterDelete();
    notifyDataChanged();
}

// Calls nest; only the outermost enable sends the one deferred dataChanged, followed by
// afterScroll when there is a current record.
void TDataSet::EnableControls()
{
    if (m_disableCount > 0) --m_disableCount;
    if (m_disableCount == 0 && m_pendingNotify) {
        m_pendingNotify = false;
        emit dataChanged();
        if (m_row >= 0) emit afterScroll();
    }
}

// While controls are disabled, any number of changes collapses into one pending notification.
void TDataSet::notifyDataChanged()
{
    if (m_disableCount > 0) {
        m_pendingNotify = true;
        return;
    }
    emit dataChanged();
}

TBookmark TDataSet::GetBookmark() const
{
    if (!Active() || m_row < 0) return kNoBookmark;
    return internalBookmark(m_row);
}

// kNoBookmark is a no-op; a bookmark whose record is gone throws and leaves the cursor unchanged.
void TDataSet::GotoBookmark(TBookmark bookmark)
{
    checkActive();
    checkBrowse();
    if (bookmark == kNoBookmark) return;
    const qint64 row = internalRowOfBookmark(bookmark);
    if (row < 0)
        throw EDBEngineError(QStringLiteral("Registro no encontrado: el marcador ya no es válido"));
    m_row = row;
    m_eof = m_bof = false;
    if (m_disableCount == 0) emit afterScroll();
}

bool TDataSet::BookmarkValid(TBookmark bookmark)
{
    return Active() && bookmark != kNoBookmark && internalRowOfBookmark(bookmark) >= 0;
}

// The row in edit shows its unposted buffer; a record being inserted has no row and is not
// returned here.
QVariant TDataSet::rowValue(qint64 row, int field)
{
    if (!Active() || field < 0 || field >= FieldCount()) return QVariant();
    if (m_state == dsEdit && row == m_editRow) return m_buffer.value(field);
    return internalValue(row, field);
}

QVariant TDataSet::fieldValue(int field)
{
    if (field < 0 || field >= FieldCount()) return QVariant();
    if (m_state == dsEdit || m_state == dsInsert) return m_buffer.value(field);
    if (m_state == dsInactive || m_row < 0) return QVariant();
    return internalValue(m_row, field);
}

// An out-of-range field index is ignored; the value is coerced to the field's type and rejected
// with an error when it does not convert.
void TDataSet::setFieldValue(int field, const QVariant& value)
{
    if (m_state != dsEdit && m_state != dsInsert)
        throw EDBEngineError(QStringLiteral("El conjunto de datos no está en modo de edición o inserción"));
    TField* f = Fields(field);
    if (!f) return;
    bool ok = true;
    const QVariant v = coerceValue(value, f->DataType(), &ok);
    if (!ok)
        throw EDBEngineError(QStringLiteral("'%1' no es un valor válido para el campo %2")
                                 .arg(value.toString(), f->FieldName()));
    m_buffer[field] = v;
    m_modified = true;
}

// The search always scans from row 0 in the current order, not from the cursor, and any pending
// edit is posted first.
bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    checkActive();
    checkBrowse();
    const QStringList names = keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.isEmpty())
        throw EDBEngineError(QStringLiteral("Locate: no se indicaron campos"));
    QVariantList values;
    // A single field with a non-list value is wrapped; "Name;City" needs a QVariantList of exactly
    // two values.
    if (names.size() == 1 && keyValues.typeId() != QMetaType::QVariantList)
        values << keyValues;
    else
        values = keyValues.toList();
    if (values.size() != names.size())
        throw EDBEngineError(QStringLiteral("Locate: %1 campos y %2 valores").arg(names.size()).arg(values.size()));

    struct Key { int field; TFieldType type; QVariant value; QString text; bool isText; };
    std::vector<Key> keys;
    for (int i = 0; i < names.size(); ++i) {
        TField* f = FieldByName(names[i]);
        Key k{f->Index(), f->DataType(), QVariant(), QString(), false};
        // String and memo keys are compared as text; others are converted to the field's type
        // once, before the scan.
        k.isText = isStringType(k.type) || isMemoType(k.type);
        if (k.isText) {
            k.text = values[i].toString();
        } else {
            bool ok = true;
            k.value = coerceValue(values[i], k.type, &ok);
            if (!ok)
                throw EDBEngineError(QStringLiteral("'%1' no es un valor válido para el campo %2")
                                         .arg(values[i].toString(), f->FieldName()));
        }
        keys.push_back(k);
    }
    const Qt::CaseSensitivity cs = options.testFlag(loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool partial = options.testFlag(loPartialKey);
    for (qint64 row = 0; internalRowExists(row); ++row) {
        bool match = true;
        for (const Key& k : keys) {
            const QVariant v = internalValue(row, k.field);
            if (k.isText) {
                // A null stored text matches only an empty key.
                if (!v.isValid() || v.isNull()) { match = k.text.isEmpty(); }
                else {
                    QString s = v.toString();
                    while (s.endsWith(QLatin1Char(' '))) s.chop(1);
                    match = partial ? s.startsWith(k.text, cs) : s.compare(k.text, cs) == 0;
                }
            } else {
                const bool vn = !v.isValid() || v.isNull();
                const bool kn = !k.value.isValid() || k.value.isNull();
                // A null value matches only a null key; otherwise the values are compared by the
                // field's type.
                match = (vn || kn) ? vn == kn : compareValues(v, k.value, k.type) == 0;
            }
            if (!match) break;
        }
        if (match) {
            m_row = row;
            m_eof = m_bof = false;
            if (m_disableCount == 0) emit afterScroll();
            return true;
        }
    }
    return false;
}

} // namespace qb
