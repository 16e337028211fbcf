// Page geometry from a Qt page layout, at the units' resolution.
#include "printing/PageSetup.h"

#include <QPageSize>

namespace qb {

PageSetup PageSetup::fromLayout(QPageLayout layout, bool landscape)
{
    layout.setOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    PageSetup s;
    s.landscape = landscape;
    s.paper = layout.fullRectPixels(UnitsPerInch).size();
    s.printable = layout.paintRectPixels(UnitsPerInch);
    return s;
}

QPageLayout PageSetup::defaultLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

} // namespace qb
