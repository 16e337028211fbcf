// The designer's overlay on the page: the selection frame (2 pixels, yellow) with its
// fuchsia 5 x 5 pixel handle, the rubber band of a new item, or the 1-pixel outline of a
// new shape. Given in page pixels at kx and drawn with cosmetic pens above every item.
#pragma once

#include "userformsui/FormDesignerGeometry.h"

#include <QGraphicsItem>

namespace qb {

class FormSelectionGraphic : public QGraphicsItem {
public:
    enum class Mode { Hidden, Band, Frame, Shape };
    FormSelectionGraphic();

    // shapeStyle: 0 rectangle, 1 rounded corners, 2 ellipse (Mode::Shape).
    void show(Mode mode, const PixelRect& r, double kx, int shapeStyle = 0);
    void hideOverlay() { show(Mode::Hidden, {}, m_kx); }
    Mode mode() const { return m_mode; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QRectF pixelsToScene(double x1, double y1, double x2, double y2) const;

    Mode m_mode = Mode::Hidden;
    PixelRect m_rect;
    double m_kx = 1;
    int m_shapeStyle = 0;
};

} // namespace qb
