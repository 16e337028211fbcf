// The white page of the designer in scene units (tenths of a millimetre) with its edge and,
// when "Ver Grilla" is on, the red grid dots at the snapping steps in page pixels; no dots
// when a step is below 3 pixels (0 leaves the axis unsnapped).
#pragma once

#include "userformsui/FormDesignerGeometry.h"

#include <QGraphicsItem>

namespace qb {

class FormPageGraphic : public QGraphicsItem {
public:
    FormPageGraphic();

    // widthMm x heightMm page; steps in page pixels at kx.
    void setPage(int widthMm, int heightMm, double kx, const GridSteps& steps, bool showGrid);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QRectF m_page;
    double m_kx = 1;
    GridSteps m_steps;
    bool m_showGrid = false;
};

} // namespace qb
