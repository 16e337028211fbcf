// A tool strip painted with a horizontal colour gradient, from the palette's light colour at
// the left to its button colour at the right (the text display window's top panel).
#pragma once

#include <QFrame>

namespace qb {

class GradientBar : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qb
