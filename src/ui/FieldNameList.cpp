// Dragging entries out of the field list.
#include "ui/FieldNameList.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

namespace qb {

FieldNameList::FieldNameList(QWidget* parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("lbxFieldNames"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt's built-in drag is turned off; mouseMoveEvent starts drags itself with dragData.
    setDragEnabled(false);  // drags start here, with their own data
}

QMimeData* FieldNameList::dragData(const QString& entry) const
{
    auto* data = new QMimeData;
    // The text form wraps the entry only in placeholder mode, so "Nombre" becomes "<<Nombre>>";
    // the private type always carries the bare entry.
    data->setText(m_placeholder ? QStringLiteral("<<%1>>").arg(entry) : entry);
    data->setData(QString::fromLatin1(kFieldListMimeType), entry.toUtf8());
    return data;
}

void FieldNameList::mousePressEvent(QMouseEvent* event)
{
    QListWidget::mousePressEvent(event);
    // The base handler runs first so the click still selects; a drag is armed only by a left press
    // on an item.
    m_pressed = event->button() == Qt::LeftButton && itemAt(event->position().toPoint());
    m_pressPos = event->position().toPoint();
}

void FieldNameList::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)) {
        QListWidget::mouseMoveEvent(event);
        return;
    }
    // While armed, a move shorter than the drag distance is swallowed. With a distance of 10, a
    // move of (4, 5) has a Manhattan length of 9 and starts nothing.
    if ((event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance()) return;
    // Disarmed before the drag, so one press can start at most one drag.
    m_pressed = false;
    // The item under the press point, not the current item, is the one dragged.
    const QListWidgetItem* item = itemAt(m_pressPos);
    if (!item) return;
    runDrag(dragData(item->text()));
}

void FieldNameList::runDrag(QMimeData* data)
{
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // Blocks until the drop ends; the QDrag, parented to the list, takes ownership of the MIME
    // data.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

} // namespace qb
