// The report being designed: the model, the file it came from and the undo stack through
// which every change passes. No widgets: the scene, the inspector and the window edit the
// design only through edit(), so each change can be undone and marks the report modified.
#pragma once

#include "reports/ReportModel.h"

#include <QObject>
#include <QUndoStack>
#include <functional>

namespace qb::reportdesigner {

class ReportDocument : public QObject {
    Q_OBJECT
public:
    explicit ReportDocument(QObject* parent = nullptr);

    // Reads `fileName`; false with `error` set (the reader's reason) and nothing changed.
    bool load(const QString& fileName, QString& error);
    // Starts on `design` as if read from `fileName` (not written until saved).
    void reset(const reports::ReportDesign& design, const QString& fileName);
    // Writes the design to the remembered file; false with `error` set.
    bool save(QString& error);

    const reports::ReportDesign& design() const { return m_design; }
    const QString& fileName() const { return m_fileName; }
    QUndoStack* undoStack() { return &m_undo; }
    bool isModified() const { return !m_undo.isClean(); }

    // Applies `change` to a copy of the design and, when the copy differs, pushes it as one
    // undoable step named `text`. Answers whether anything changed.
    bool edit(const QString& text, const std::function<void(reports::ReportDesign&)>& change);
    // Replaces the design without an undo step (used by the undo commands themselves).
    void setDesign(const reports::ReportDesign& design);

signals:
    // The design changed (an edit, an undo or redo, a load).
    void changed();

private:
    reports::ReportDesign m_design;
    QString m_fileName;
    QUndoStack m_undo;
};

} // namespace qb::reportdesigner
