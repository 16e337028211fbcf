// The geometry of each kind of drag, snapped to the grid.
#include "reportdesigner/DragOperation.h"
#include "reportdesigner/DesignEdits.h"
#include "reportdesigner/DesignLayout.h"

#include <QSizeF>

namespace qb::reportdesigner {

using namespace reports;

namespace {
// Below this distance (mm) a press and release count as a click.
constexpr double kClick = 0.5;
}

// m_start stays fixed for the whole drag, and each update recomputes m_result from it rather than
// from the previous position.
DragOperation::DragOperation(Kind kind, const ReportDesign& design, const QPointF& start)
    : m_kind(kind), m_start(design), m_result(design), m_startPoint(start)
{
}

DragOperation DragOperation::move(const ReportDesign& design, const QStringList& names, const QPointF& start)
{
    DragOperation op(Kind::Move, design, start);
    op.m_names = names;
    return op;
}

DragOperation DragOperation::resize(const ReportDesign& design, const QString& name, int handle, const QPointF& start)
{
    DragOperation op(Kind::Resize, design, start);
    op.m_names = QStringList{name};
    op.m_handle = handle;
    return op;
}

DragOperation DragOperation::bandEdge(const ReportDesign& design, int band, const QPointF& start)
{
    DragOperation op(Kind::BandEdge, design, start);
    op.m_band = band;
    return op;
}

DragOperation DragOperation::create(const ReportDesign& design, int band, ObjectKind kind, const QPointF& start)
{
    DragOperation op(Kind::Create, design, start);
    op.m_band = band;
    op.m_objectKind = kind;
    return op;
}

QString DragOperation::text() const
{
    switch (m_kind) {
    case Kind::Move: return QStringLiteral("Mover");
    case Kind::Resize: return QStringLiteral("Cambiar tamaño");
    case Kind::BandEdge: return QStringLiteral("Altura de banda");
    case Kind::Create: return QStringLiteral("Agregar %1").arg(objectKindCaption(m_objectKind));
    }
    return {};
}

void DragOperation::update(const QPointF& point, const GridSnap& snap)
{
    // m_moved latches once either axis has moved 0.5 mm, and stays true even if the mouse returns
    // to the start.
    const QPointF delta = point - m_startPoint;
    if (qAbs(delta.x()) >= kClick || qAbs(delta.y()) >= kClick) m_moved = true;
    switch (m_kind) {
    case Kind::Move:
        // Until then Move and Resize leave the result equal to the start, so a plain click reports
        // no change and makes no undo step.
        if (m_moved) updateMove(delta, snap);
        break;
    case Kind::Resize:
        if (m_moved) updateResize(point, snap);
        break;
    case Kind::BandEdge: {
        if (!m_moved) break;
        const DesignLayout layout(m_start);
        // The height is the pointer's distance below the band's top in the start layout: with the
        // top at 40 and y = 62.34 on a 1 mm grid it becomes 22, never below 0.
        m_result.bands[m_band].height = qMax(0.0, snap.snap(point.y() - layout.bandTop(m_band)));
        break;
    }
    case Kind::Create:
        updateCreate(point, snap, false);
        break;
    }
}

void DragOperation::finish(const QPointF& point, const GridSnap& snap)
{
    // The last position is applied first; a Create that never moved then gets the default size at
    // the press point.
    update(point, snap);
    if (m_kind == Kind::Create && !m_moved) updateCreate(point, snap, true);
}

void DragOperation::updateMove(const QPointF& delta, const GridSnap& snap)
{
    const DesignLayout layout(m_start);
    // Starting again from m_start each time makes the moves absolute rather than cumulative.
    m_result = m_start;
    // Each object keeps its offset from the drag's start; its new top-left decides its band.
    for (const QString& name : m_names) {
        const ObjectRef from = locateObject(m_start, name);
        if (!from.isValid()) continue;
        const QRectF scene = layout.objectRect(from.band, from.object);
        // x is snapped in scene mm, while the target band is chosen from the unsnapped top; a top
        // outside every band keeps the object in its own band.
        double x = snap.snap(scene.left() + delta.x());
        const double sceneTop = scene.top() + delta.y();
        int to = layout.bandAt(sceneTop);
        if (to < 0) to = from.band;
        double y = snap.snap(sceneTop - layout.bandTop(to));
        // Objects cannot go left of the margin or above their band's top; no limit applies to the
        // right or below.
        x = qMax(0.0, x);
        y = qMax(0.0, y);
        // The object is looked up in m_result because earlier names moved between bands can shift
        // the indices.
        const ObjectRef now = locateObject(m_result, name);
        ReportObject object = m_result.bands[now.band].objects[now.object];
        object.rect.moveTopLeft(QPointF(x, y));
        if (to == now.band) {
            m_result.bands[now.band].objects[now.object] = object;
        } else {
            // An object changing band is appended to the new band's list, after the objects
            // already there.
            m_result.bands[now.band].objects.erase(m_result.bands[now.band].objects.begin() + now.object);
            m_result.bands[to].objects.push_back(object);
        }
    }
}

void DragOperation::updateResize(const QPointF& point, const GridSnap& snap)
{
    // Only the first name is resized.
    const ObjectRef ref = locateObject(m_start, m_names.value(0));
    if (!ref.isValid()) return;
    const DesignLayout layout(m_start);
    const double top = layout.bandTop(ref.band);
    const QPointF p(qMax(0.0, snap.snap(point.x())), qMax(0.0, snap.snap(point.y() - top)));
    QRectF r = m_start.bands[ref.band].objects[ref.object].rect;
    double left = r.left(), right = r.right(), upper = r.top(), lower = r.bottom();
    const int h = m_handle;
    // Corner handles move two sides and edge handles one: with handle 4 on (10,5)-(30,15) and the
    // pointer at band-relative (25,20), the rect becomes (10,5)-(25,20).
    if (h == 0 || h == 6 || h == 7) left = p.x();
    if (h == 2 || h == 3 || h == 4) right = p.x();
    if (h == 0 || h == 1 || h == 2) upper = p.y();
    if (h == 4 || h == 5 || h == 6) lower = p.y();
    // Dragged past the opposite side: the sides swap, sizes never go negative.
    r = QRectF(QPointF(qMin(left, right), qMin(upper, lower)), QPointF(qMax(left, right), qMax(upper, lower)));
    m_result = m_start;
    m_result.bands[ref.band].objects[ref.object].rect = r;
}

void DragOperation::updateCreate(const QPointF& point, const GridSnap& snap, bool useDefaultSize)
{
    // m_created is cleared too, so each update leaves at most one new object in the result.
    m_result = m_start;
    m_created.clear();
    // Below the click distance nothing is drawn, unless finish asks for the default size.
    if (!m_moved && !useDefaultSize) return;
    const DesignLayout layout(m_start);
    const double top = layout.bandTop(m_band);
    // The anchor is the press point, band-relative, snapped and clamped to 0.
    const QPointF a(qMax(0.0, snap.snap(m_startPoint.x())), qMax(0.0, snap.snap(m_startPoint.y() - top)));
    QRectF r;
    if (useDefaultSize) {
        r = QRectF(a, defaultObjectSize(m_objectKind));
    } else {
        const QPointF b(qMax(0.0, snap.snap(point.x())), qMax(0.0, snap.snap(point.y() - top)));
        // The corners are normalised, so dragging up or to the left also gives a positive size.
        r = QRectF(QPointF(qMin(a.x(), b.x()), qMin(a.y(), b.y())), QPointF(qMax(a.x(), b.x()), qMax(a.y(), b.y())));
    }
    // The returned name is what createdName reports and what the scene selects after release.
    m_created = addObject(m_result, m_band, m_objectKind, r);
}

} // namespace qb::reportdesigner
