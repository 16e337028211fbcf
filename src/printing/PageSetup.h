// The geometry of a print job in 1/300-inch units: the paper and, inside it, the printable
// area (paper less margins, orientation applied). Page primitives are relative to the
// printable area's top-left corner; its width and height are PageWidth and PageHeight.
#pragma once

#include <QPageLayout>
#include <QRect>
#include <QSize>

namespace qb {

struct PageSetup {
    static constexpr int UnitsPerInch = 300;

    QSize paper;
    QRect printable;   // inside the paper
    bool landscape = false;

    int pageWidth() const { return printable.width(); }
    int pageHeight() const { return printable.height(); }

    // The layout's paper and margins, turned to landscape or portrait.
    static PageSetup fromLayout(QPageLayout layout, bool landscape);
    // A4 with 10 mm margins.
    static QPageLayout defaultLayout();

    friend bool operator==(const PageSetup&, const PageSetup&) = default;
};

} // namespace qb
