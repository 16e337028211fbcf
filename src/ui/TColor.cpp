// Conversion between the platform's $BBGGRR colour values (and its system colours) and
// QColor.
#include "ui/TColor.h"

namespace qb {

QColor colorFromTColor(TColor value, const QPalette& palette)
{
    // The high bit marks a system colour; any other value is read as $00BBGGRR.
    if (value & 0x80000000u) {
        switch (value) {
        case clHighlight: return palette.color(QPalette::Highlight);
        case clHighlightText: return palette.color(QPalette::HighlightedText);
        case clWindowText: return palette.color(QPalette::WindowText);
        case clBtnFace: return palette.color(QPalette::Button);
        // Any other system colour, clWindow included, gives the palette's Base colour.
        default: return palette.color(QPalette::Base);
        }
    }
    // Red is the low byte: $CCFFCC gives red $CC, green $FF, blue $CC; the top byte is ignored.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

TColor tColorFromColor(const QColor& color)
{
    return TColor(color.red()) | (TColor(color.green()) << 8) | (TColor(color.blue()) << 16);
}

} // namespace qb
