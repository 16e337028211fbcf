// Undo and redo of a design change: the stored design is put back whole.
#include "reportdesigner/DesignEditCommand.h"
#include "reportdesigner/ReportDocument.h"

namespace qb::reportdesigner {

DesignEditCommand::DesignEditCommand(ReportDocument* document, const QString& text, reports::ReportDesign before,
                                     reports::ReportDesign after)
    : QUndoCommand(text), m_document(document), m_before(std::move(before)), m_after(std::move(after))
{
}

void DesignEditCommand::undo() { m_document->setDesign(m_before); }

void DesignEditCommand::redo() { m_document->setDesign(m_after); }

} // namespace qb::reportdesigner
