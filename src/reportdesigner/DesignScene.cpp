// Building the scene from the design and turning mouse and keys into design edits.
#include "reportdesigner/DesignScene.h"
#include "reportdesigner/BandItem.h"
#include "reportdesigner/DesignEdits.h"
#include "reportdesigner/DesignLayout.h"
#include "reportdesigner/ObjectItem.h"
#include "reportdesigner/ReportDocument.h"

#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>

namespace qb::reportdesigner {

using namespace reports;

// Connecting to the document's changed signal before the first rebuild means every later edit,
// undo or redo rebuilds the scene, and the bands show at once.
DesignScene::DesignScene(ReportDocument* document, QObject* parent) : QGraphicsScene(parent), m_document(document)
{
    setBackgroundBrush(QColor(0x9a, 0x9a, 0x9a));
    connect(document, &ReportDocument::changed, this, &DesignScene::documentChanged);
    rebuild();
}

const ReportDesign& DesignScene::shownDesign() const
{
    // A drag in progress holds its own copy of the design, so rebuilding during mouse moves shows
    // the preview while the document stays untouched until release.
    return m_drag ? m_drag->result() : m_document->design();
}

void DesignScene::selectObjects(const QStringList& names)
{
    m_selection.clear();
    // Names the design does not hold are dropped, and the stored name is the one the design's
    // object carries, not the one passed in.
    for (const QString& n : names)
        if (const ReportObject* o = m_document->design().findObject(n)) m_selection << o->name;
    // The current band follows the first selected object; when no first object is located, the
    // current band is kept.
    const ObjectRef first = locateObject(m_document->design(), m_selection.value(0));
    if (first.isValid()) m_currentBand = m_document->design().bands[first.band].name;
    rebuild();
    emit selectionChanged2();
}

void DesignScene::setCurrentBand(const QString& name)
{
    m_currentBand = name;
    rebuild();
    emit selectionChanged2();
}

void DesignScene::documentChanged()
{
    // Undo may take away what was selected.
    const ReportDesign& d = m_document->design();
    // The count is taken before pruning so that selectionChanged2 is emitted only when something
    // was actually dropped.
    const int before = int(m_selection.size());
    m_selection.erase(std::remove_if(m_selection.begin(), m_selection.end(),
                                     [&](const QString& n) { return !d.findObject(n); }),
                      m_selection.end());
    // An empty current band stays empty; a named one is cleared only when its band no longer
    // exists.
    const bool bandGone = !m_currentBand.isEmpty() && !d.findBand(m_currentBand);
    if (bandGone) m_currentBand.clear();
    rebuild();
    if (before != m_selection.size() || bandGone) emit selectionChanged2();
}

void DesignScene::rebuild()
{
    // Every item is deleted and recreated, on each document change, selection change and mouse
    // move of a drag.
    clear();
    const ReportDesign& d = shownDesign();
    const DesignLayout layout(d);
    for (int b = 0; b < int(d.bands.size()); ++b) {
        const ReportBand& band = d.bands[b];
        addItem(new BandItem(layout.bandRect(b), QStringLiteral("%1: %2").arg(bandCaption(band.kind), band.name), m_grid.step,
                             band.name.compare(m_currentBand, Qt::CaseInsensitive) == 0));
        for (const ReportObject& o : band.objects)
            addItem(new ObjectItem(o, layout.bandTop(b), m_baseFolder, m_selection.contains(o.name, Qt::CaseInsensitive),
                                   m_tolerance * 1.5));
    }
    // A 10 mm margin around the page plus 40 mm more below: a 190 × 100 mm layout gives the rect
    // (-10, -10, 210, 160).
    const double margin = 10;
    setSceneRect(QRectF(-margin, -margin, layout.pageWidth() + 2 * margin, layout.totalHeight() + 2 * margin + 40));
}

void DesignScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Other buttons neither change the selection nor reach the base class.
    if (event->button() != Qt::LeftButton) return;
    const QPointF p = event->scenePos();
    const ReportDesign& d = m_document->design();
    // Hit-testing uses the document's design, since no drag is active at a press.
    const DesignHit hit = DesignLayout(d).hitTest(p, m_tolerance, m_selection);
    if (hit.band >= 0) m_currentBand = d.bands[hit.band].name;
    // With a tool chosen, any hit inside a band starts a Create there, ahead of handles, objects
    // and edges.
    if (m_tool && hit.kind != DesignHit::None) {
        m_drag = DragOperation::create(d, hit.band, *m_tool, p);
    } else if (hit.kind == DesignHit::Handle) {
        m_drag = DragOperation::resize(d, d.bands[hit.band].objects[hit.object].name, hit.handle, p);
    } else if (hit.kind == DesignHit::Object) {
        const QString name = d.bands[hit.band].objects[hit.object].name;
        // Shift or Ctrl toggles the object; a plain click on an already selected object keeps the
        // whole group so it can be moved together.
        if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
            if (m_selection.contains(name)) m_selection.removeAll(name);
            else m_selection << name;
        } else if (!m_selection.contains(name)) {
            m_selection = QStringList{name};
        }
        // An object just toggled off starts no move.
        if (m_selection.contains(name)) m_drag = DragOperation::move(d, m_selection, p);
    } else if (hit.kind == DesignHit::BandEdge) {
        m_drag = DragOperation::bandEdge(d, hit.band, p);
    } else {
        // A press on a bare band or outside all bands clears the selection.
        m_selection.clear();
    }
    rebuild();
    emit selectionChanged2();
}

void DesignScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_drag) return;
    m_drag->update(event->scenePos(), m_grid);
    rebuild();
}

void DesignScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_drag || event->button() != Qt::LeftButton) return;
    // The drag is taken out of m_drag before the edit, because the edit's changed signal rebuilds
    // through shownDesign, which would otherwise still show the drag's result.
    DragOperation drag = std::move(*m_drag);
    m_drag.reset();
    drag.finish(event->scenePos(), m_grid);
    // A Create always drops the tool, even when nothing was placed; a placed object becomes the
    // whole selection.
    if (drag.kind() == DragOperation::Kind::Create) {
        m_tool.reset();
        if (!drag.createdName().isEmpty()) m_selection = QStringList{drag.createdName()};
    }
    if (drag.changed()) {
        const ReportDesign result = drag.result();
        m_document->edit(drag.text(), [&](ReportDesign& d) { d = result; });   // rebuilds through changed()
    } else {
        // An unchanged drag makes no undo step, but the scene must still be rebuilt now that
        // m_drag is empty.
        rebuild();
    }
    emit selectionChanged2();
}

void DesignScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    // An empty selection keeps handles from hiding the object under them.
    const DesignHit hit = DesignLayout(m_document->design()).hitTest(event->scenePos(), m_tolerance, {});
    if (hit.kind == DesignHit::Object) emit objectActivated(m_document->design().bands[hit.band].objects[hit.object].name);
}

void DesignScene::keyPressEvent(QKeyEvent* event)
{
    // All selected objects go in one undo step; the names are copied because the edit's rebuild
    // prunes m_selection.
    if (event->key() == Qt::Key_Delete && !m_selection.isEmpty()) {
        const QStringList names = m_selection;
        m_document->edit(QStringLiteral("Eliminar"), [&](ReportDesign& d) { removeObjects(d, names); });
        return;
    }
    QGraphicsScene::keyPressEvent(event);
}

} // namespace qb::reportdesigner
