// Joining a prepared template with one record's values.
#include "printing/MergePlan.h"
#include "printing/RtfValueText.h"
#include "printing/XmlValueText.h"
#include "util/Windows1252.h"

namespace qb {

// The bytes are added to the current last piece, then a new empty piece opens, so there is always
// one more piece than slots. E.g. a fresh plan given addSlot("A", s) holds pieces ["A", ""] and
// one slot.
void MergePlan::addSlot(const QByteArray& before, const MergeSlot& slot)
{
    m_pieces.last() += before;
    m_slots.append(slot);
    m_pieces.append(QByteArray());
}

QByteArray slotText(const QString& value, const MergeSlot& slot)
{
    switch (slot.form) {
    case MergeSlot::Rtf: return RtfValueText(value, slot.rtfSkip, slot.rtfUnicodeOnly);
    case MergeSlot::Docx: return DocxValueText(value);
    case MergeSlot::Odt: return OdtValueText(value);
    case MergeSlot::PlainUtf8: return value.toUtf8();
    case MergeSlot::Plain1252: return cp1252::encode(value);
    }
    return {};
}

// Reserves the template's bytes plus 64 per slot, then writes piece i followed by slot i's text
// for each slot, and ends with the last piece.
QByteArray MergePlan::merge(const QStringList& values) const
{
    QByteArray out;
    qsizetype size = 0;
    for (const QByteArray& p : m_pieces) size += p.size();
    out.reserve(size + 64 * m_slots.size());
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        out += m_pieces[i];
        const int f = m_slots[i].field;
        // A field index of -1, or one past the end of values, merges as an empty string in the
        // slot's form.
        out += slotText(f >= 0 && f < values.size() ? values[f] : QString(), m_slots[i]);
    }
    out += m_pieces.last();
    return out;
}

} // namespace qb
