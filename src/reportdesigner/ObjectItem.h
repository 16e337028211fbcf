// An object on the design scene, painted as it prints (ObjectPainter), with a light
// outline for its bounds and, when selected, its eight resize handles.
#pragma once

#include "printing/Page.h"
#include "reports/ReportModel.h"

#include <QGraphicsItem>
#include <optional>

namespace qb::reportdesigner {

class ObjectItem : public QGraphicsItem {
public:
    // `bandTop` is the scene y of its band; `handleSize` in mm.
    ObjectItem(const reports::ReportObject& object, double bandTop, const QString& baseFolder, bool selected,
               double handleSize);
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    const QString& name() const { return m_object.name; }

private:
    reports::ReportObject m_object;
    QString m_baseFolder;
    bool m_selected;
    double m_handleSize;
    // Laid out on the first paint and kept for later ones (scrolling, zoom).
    bool m_laidOut = false;
    std::optional<Page> m_page;
};

} // namespace qb::reportdesigner
