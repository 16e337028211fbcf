// The input dialog's container under the gradient-panel option: painted with a vertical
// gradient from the light colour to the button colour of its palette.
#pragma once

#include <QWidget>

namespace qb {

class GradientPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qb
