// The about box's pictures, drawn by the program: the logo (a quill over an open book) and
// the animation strip, ten frames of 71 by 60 pixels side by side in which a book opens its
// covers like wings (frame 0 closed, frame 9 wide open).
#pragma once

#include <QPixmap>

namespace qb {

constexpr int kAboutFrameWidth = 71;
constexpr int kAboutFrameHeight = 60;
constexpr int kAboutFrames = 10;

QPixmap AboutLogo(int size);
QPixmap AboutFramesStrip();

} // namespace qb
