// The program's pictures drawn at run time: the splash picture, the small picture of the
// notice window and the tile of the main window's empty client area.
#pragma once

#include <QPixmap>

namespace qb {

QPixmap splashPicture();        // 400 x 200
QPixmap noticePicture();        // 64 x 64
QPixmap desktopTilePicture();   // 48 x 48, seamless when tiled

} // namespace qb
