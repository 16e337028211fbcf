// Loading, saving and editing the designed report through the undo stack.
#include "reportdesigner/ReportDocument.h"
#include "reportdesigner/DesignEditCommand.h"
#include "reports/ReportFile.h"

namespace qb::reportdesigner {

ReportDocument::ReportDocument(QObject* parent) : QObject(parent) {}

bool ReportDocument::load(const QString& fileName, QString& error)
{
    reports::ReportDesign design;
    // The design is read into a local, so a failed read leaves the current design, file name and
    // undo history as they were.
    if (!reports::ReportFile::read(fileName, design, error)) return false;
    reset(design, fileName);
    return true;
}

void ReportDocument::reset(const reports::ReportDesign& design, const QString& fileName)
{
    // The history is cleared first because its steps hold designs from before; the new design
    // starts out clean.
    m_undo.clear();
    m_fileName = fileName;
    m_design = design;
    emit changed();
}

bool ReportDocument::save(QString& error)
{
    if (!reports::ReportFile::write(m_fileName, m_design, error)) return false;
    m_undo.setClean();
    return true;
}

bool ReportDocument::edit(const QString& text, const std::function<void(reports::ReportDesign&)>& change)
{
    reports::ReportDesign after = m_design;
    change(after);
    // No step is pushed when both the design and its unsupported list compare equal, so a change
    // that alters nothing leaves undo and the modified mark alone.
    if (after == m_design && after.unsupported == m_design.unsupported) return false;
    // QUndoStack::push takes ownership of the command and runs its redo at once.
    m_undo.push(new DesignEditCommand(this, text, m_design, std::move(after)));
    return true;
}

void ReportDocument::setDesign(const reports::ReportDesign& design)
{
    m_design = design;
    emit changed();
}

} // namespace qb::reportdesigner
