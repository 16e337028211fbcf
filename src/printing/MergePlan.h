// A template prepared for merging: the bytes of one document part cut at its placeholders.
// Merging a record joins the pieces with each slot's value written in the part's own form
// (RTF, WordprocessingML, OpenDocument or plain text), so values are never searched again.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace qb {

struct MergeSlot {
    enum Form : quint8 { Rtf, Docx, Odt, PlainUtf8, Plain1252 };
    int field = -1;            // index into the record's values
    Form form = Rtf;
    int rtfSkip = 1;           // RTF: the \ucN in force at the slot
    bool rtfUnicodeOnly = false;   // RTF: a document code page other than 1252
};

class MergePlan {
public:
    // The part unchanged (no slots).
    explicit MergePlan(QByteArray whole = {}) { m_pieces.append(std::move(whole)); }

    // Appends template bytes followed by a slot.
    void addSlot(const QByteArray& before, const MergeSlot& slot);
    // Appends template bytes after the last slot.
    void appendBytes(const QByteArray& bytes) { m_pieces.last() += bytes; }

    qsizetype slotCount() const { return m_slots.size(); }
    const QList<MergeSlot>& slotList() const { return m_slots; }

    // The merged part; values[field] for each slot (a missing value counts as empty).
    QByteArray merge(const QStringList& values) const;

private:
    QList<QByteArray> m_pieces;   // always one more than m_slots
    QList<MergeSlot> m_slots;
};

// A value in the form a slot asks for.
QByteArray slotText(const QString& value, const MergeSlot& slot);

} // namespace qb
