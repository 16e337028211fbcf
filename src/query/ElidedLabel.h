// A one-line label that never widens its window: a text longer than the room it is given
// is shown cut with "…" at the end, and it asks for no minimum width from its text. text()
// stays the whole text; callers put what must be readable whole into the tooltip.
#pragma once

#include <QLabel>

namespace qb {

class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The text as painted in the current width.
    QString shownText() const;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qb
