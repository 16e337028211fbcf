// Accelerator letters and display-width control sizes of the record edit window.
#include "recordwindows/RecordEditLayout.h"

namespace qb {

QString AcceleratedLabel(const QString& label, QString& used)
{
    QString out;
    bool placed = false;
    for (const QChar c : label) {
        const QChar u = c.toUpper();
        const bool candidate = (u >= QLatin1Char('A') && u <= QLatin1Char('Z')) || (u >= QLatin1Char('0') && u <= QLatin1Char('9'));
        // Letters are compared upper-cased, so "a" and "A" count as one. With used "C", "Código"
        // gives "Có&digo": "C" is taken, "ó" upper-cases to a letter outside A-Z, and "D" gets the
        // "&" and joins used.
        if (!placed && candidate && !used.contains(u)) {
            out += QLatin1Char('&');
            used += u;
            placed = true;
        }
        out += c;
        if (c == QLatin1Char('&')) out += QLatin1Char('&');
    }
    return out;
}

int DisplayWidthControlWidth(int displayWidth, int widthW, int widthE, int left, int clientWidth, int margin,
                             bool* anchored)
{
    // Display width 8 with "W" 11 wide gives 88. With left 120, margin 8 and client width 200,
    // that reaches 216, past 200, so the width becomes 72 and anchored is set.
    int width = displayWidth * (displayWidth <= 10 ? widthW : widthE);
    const bool cut = left + width + margin > clientWidth;
    if (cut) width = qMax(1, clientWidth - left - margin);
    if (anchored) *anchored = cut;
    return width;
}

} // namespace qb
