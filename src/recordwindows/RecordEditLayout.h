// The layout rules of the record edit window, apart from its widgets: the accelerator letter
// of each label and the width of a control sized by its field's display width.
#pragma once

#include <QString>

namespace qb {

// The label text with "&" before its first character that, upper-cased, is a letter A-Z or a
// digit not yet in `used` (which then receives it); "&" of the label itself is doubled. A
// label without such a character gets no accelerator.
QString AcceleratedLabel(const QString& label, QString& used);

// Width of a control by display width: displayWidth times the width of "W" when the display
// width is 10 or less, times the width of "e" when larger. `anchored` is set when that would
// pass the right margin (left + width + margin beyond clientWidth): the width is then cut to
// clientWidth - left - margin.
int DisplayWidthControlWidth(int displayWidth, int widthW, int widthE, int left, int clientWidth, int margin,
                             bool* anchored);

} // namespace qb
