// A font of the page primitives: family, size in whole points and style set. Comparable and
// hashable, so pages keep a table of the fonts they use and metrics are cached per font.
#pragma once

#include <QFont>
#include <QHashFunctions>
#include <QString>

namespace qb {

struct PrintFont {
    QString family;
    int pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    // The Qt font at `pointSize` points, hinting off (the same outlines at every resolution).
    QFont font() const;
    // The same font sized so that, drawn on a device of `deviceDpi` under a painter scaled
    // by deviceDpi / 300, it has its size in 1/300-inch units.
    QFont fontForUnits(qreal deviceDpi) const;

    friend bool operator==(const PrintFont&, const PrintFont&) = default;
};

size_t qHash(const PrintFont& spec, size_t seed = 0);

} // namespace qb
