// One undoable change of the report design: the design before and after it. Designs are
// small, so keeping both whole gives exact undo for every kind of change with one command.
#pragma once

#include "reports/ReportModel.h"

#include <QUndoCommand>

namespace qb::reportdesigner {

class ReportDocument;

class DesignEditCommand : public QUndoCommand {
public:
    DesignEditCommand(ReportDocument* document, const QString& text, reports::ReportDesign before,
                      reports::ReportDesign after);
    void undo() override;
    void redo() override;

private:
    ReportDocument* m_document;
    reports::ReportDesign m_before, m_after;
};

} // namespace qb::reportdesigner
