// One mouse drag in the designer, from press to release: moving the selected objects (into
// another band when dropped there), resizing an object by a handle, dragging a band's
// lower edge, or drawing a new object. It works on a copy of the design; the scene shows
// result() while the mouse moves and hands it to the undo stack on release.
#pragma once

#include "reportdesigner/GridSnap.h"
#include "reports/ReportModel.h"

#include <QPointF>
#include <QStringList>

namespace qb::reportdesigner {

class DragOperation {
public:
    enum class Kind { Move, Resize, BandEdge, Create };

    static DragOperation move(const reports::ReportDesign& design, const QStringList& names, const QPointF& start);
    static DragOperation resize(const reports::ReportDesign& design, const QString& name, int handle, const QPointF& start);
    static DragOperation bandEdge(const reports::ReportDesign& design, int band, const QPointF& start);
    static DragOperation create(const reports::ReportDesign& design, int band, reports::ObjectKind kind, const QPointF& start);

    // The mouse is at `point` (scene mm): result() follows.
    void update(const QPointF& point, const GridSnap& snap);
    // The mouse was released at `point`: a Create that did not move gets the default size.
    void finish(const QPointF& point, const GridSnap& snap);

    Kind kind() const { return m_kind; }
    const reports::ReportDesign& result() const { return m_result; }
    bool changed() const { return !(m_result == m_start); }
    // The name of the undo step.
    QString text() const;
    // Create: the new object's name (empty before it has been placed).
    const QString& createdName() const { return m_created; }

private:
    DragOperation(Kind kind, const reports::ReportDesign& design, const QPointF& start);
    void updateMove(const QPointF& delta, const GridSnap& snap);
    void updateResize(const QPointF& point, const GridSnap& snap);
    void updateCreate(const QPointF& point, const GridSnap& snap, bool useDefaultSize);

    Kind m_kind;
    reports::ReportDesign m_start;
    reports::ReportDesign m_result;
    QPointF m_startPoint;
    QStringList m_names;
    int m_band = -1;
    int m_handle = -1;
    reports::ObjectKind m_objectKind = reports::ObjectKind::Memo;
    QString m_created;
    bool m_moved = false;
};

} // namespace qb::reportdesigner
