// Qt fonts of a PrintFont: hinting off so the reference metrics and every device agree.
#include "printing/PrintFont.h"

namespace qb {

QFont PrintFont::font() const
{
    QFont f(family);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikeOut);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont PrintFont::fontForUnits(qreal deviceDpi) const
{
    QFont f = font();
    f.setPointSizeF(pointSize * 300.0 / deviceDpi);
    return f;
}

size_t qHash(const PrintFont& s, size_t seed)
{
    return qHashMulti(seed, s.family, s.pointSize,
                      int(s.bold) | int(s.italic) << 1 | int(s.underline) << 2 | int(s.strikeOut) << 3);
}

} // namespace qb
