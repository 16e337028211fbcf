// The page area of the print preview: one page drawn as paper on a grey desk at a given
// scale; the page is rendered once per page and scale and kept as an image.
#pragma once

#include "printing/Page.h"
#include "printing/PageSetup.h"

#include <QImage>
#include <QWidget>

namespace qb {

class PreviewPageView : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPageView(QWidget* parent = nullptr);

    // The page to show and its geometry; `pixelsPerInch` is the paper's scale on screen.
    void setPage(Page page, const PageSetup& setup, qreal pixelsPerInch);
    // The paper with the page painted on it, `pixelsPerInch` on paper.
    static QImage paperImage(const Page& page, const PageSetup& setup, qreal pixelsPerInch);

    const QImage& image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};

} // namespace qb
