// The designer's undo step: restores the kept form state on undo and redo.
#include "userformsui/FormSnapshotCommand.h"

#include <utility>

namespace qb {

FormSnapshotCommand::FormSnapshotCommand(const QString& text, FormSnapshot before, FormSnapshot after, Apply apply)
    : QUndoCommand(text), m_before(std::move(before)), m_after(std::move(after)), m_apply(std::move(apply))
{
}

void FormSnapshotCommand::undo()
{
    m_apply(m_before);
}

void FormSnapshotCommand::redo()
{
    if (m_done) {
        m_done = false;
        return;
    }
    m_apply(m_after);
}

} // namespace qb
