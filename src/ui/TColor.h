// Colours written as the platform's colour values: $BBGGRR integers with red in the low
// byte ($CCFFCC is a light green), and the system colours $80000000 + index that stand for
// a palette role (clHighlight, clWindow ...).
#pragma once

#include <QColor>
#include <QPalette>

namespace qb {

using TColor = quint32;

constexpr TColor clHighlight = 0x8000000D;
constexpr TColor clHighlightText = 0x8000000E;
constexpr TColor clWindow = 0x80000005;
constexpr TColor clWindowText = 0x80000008;
constexpr TColor clBtnFace = 0x8000000F;

// $00BBGGRR to a colour; a system colour is looked up in `palette` (an unknown index gives
// the palette's window colour).
QColor colorFromTColor(TColor value, const QPalette& palette = QPalette());
// A colour to $00BBGGRR (alpha dropped).
TColor tColorFromColor(const QColor& color);

} // namespace qb
