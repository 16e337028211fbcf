// Window layout routines: a window's position and size remembered in a settings file
// (keys Left, Top, Width, Height of a section), a window kept inside the screen's work area,
// and a row removed from a string grid. Positions are screen pixels of the window frame's
// top-left corner; sizes are the window's own (client) width and height.
#pragma once

#include <QRect>
#include <QString>

class QTableWidget;
class QWidget;

namespace qb {

class IniFile;

// Section used when the caller gives none: the window's object name, or its class name
// when the window has no object name.
QString layoutSection(const QWidget* window, const QString& section);

// Each routine does nothing when settings is nullptr.
void RestorePosition(QWidget* window, const IniFile* settings, int defaultLeft, int defaultTop,
                     const QString& section = QString());
// Width and height default to the window's current ones.
void RestoreSize(QWidget* window, const IniFile* settings, const QString& section = QString());
// RestorePosition and RestoreSize, then FitToWorkArea: a restored window is always wholly
// on a screen.
void RestoreLayout(QWidget* window, const IniFile* settings, int defaultLeft, int defaultTop,
                   const QString& section = QString());
void SavePosition(const QWidget* window, IniFile* settings, const QString& section = QString());
void SaveLayout(const QWidget* window, IniFile* settings, const QString& section = QString());

// The rectangle `window` moved (and shrunk first when larger) to lie wholly inside `area`:
// too wide or tall gets the area's size; left/top of the area moves right/down to its edge;
// beyond its right/bottom edge moves back until the edges touch.
QRect fitRectToArea(const QRect& window, const QRect& area);
// Applies fitRectToArea to the window's frame against the available geometry of the
// screen under its centre (its own screen, or the primary one, when it lies on none).
void FitToWorkArea(QWidget* window);

// Removes row `row` (0-based): the rows after it move up one and the row count drops by
// one; answers false. A row outside the grid (negative, or at or beyond the row count)
// leaves the grid as it is and answers true.
bool DeleteGridRow(QTableWidget* grid, int row);

} // namespace qb
