// Window layout routines: remembered position and size, the work-area fit and the string
// grid row removal used by the query window, the input dialog and the form designer.
#include "ui/WindowLayout.h"

#include "util/IniFile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTableWidget>
#include <QWidget>

namespace qb {

// An explicit section always wins, so a caller can share one section between windows; otherwise
// the object name is used, and only a window with neither falls back to the class name its
// meta-object reports.
QString layoutSection(const QWidget* window, const QString& section)
{
    if (!section.isEmpty())
        return section;
    if (!window->objectName().isEmpty())
        return window->objectName();
    return QString::fromLatin1(window->metaObject()->className());
}

// Left and Top are read separately, each with its own default, so a section holding only Left
// still places the window at defaultTop.
void RestorePosition(QWidget* window, const IniFile* settings, int defaultLeft, int defaultTop,
                     const QString& section)
{
    if (!settings || !window)
        return;
    const QString s = layoutSection(window, section);
    window->move(settings->readInteger(s, QStringLiteral("Left"), defaultLeft),
                 settings->readInteger(s, QStringLiteral("Top"), defaultTop));
}

void RestoreSize(QWidget* window, const IniFile* settings, const QString& section)
{
    if (!settings || !window)
        return;
    const QString s = layoutSection(window, section);
    // The current width and height are the read defaults, so a missing key leaves that dimension
    // unchanged.
    window->resize(settings->readInteger(s, QStringLiteral("Width"), window->width()),
                   settings->readInteger(s, QStringLiteral("Height"), window->height()));
}

void RestoreLayout(QWidget* window, const IniFile* settings, int defaultLeft, int defaultTop,
                   const QString& section)
{
    RestorePosition(window, settings, defaultLeft, defaultTop, section);
    // Position and then size come first, so the fit below judges the final frame.
    RestoreSize(window, settings, section);
    // A layout saved on another screen arrangement never leaves the window off screen.
    if (settings)
        FitToWorkArea(window);
}

void SavePosition(const QWidget* window, IniFile* settings, const QString& section)
{
    if (!settings || !window)
        return;
    const QString s = layoutSection(window, section);
    settings->writeInteger(s, QStringLiteral("Left"), window->x());
    settings->writeInteger(s, QStringLiteral("Top"), window->y());
}

void SaveLayout(const QWidget* window, IniFile* settings, const QString& section)
{
    SavePosition(window, settings, section);
    // SavePosition checks for null itself; this check guards only the width and height writes.
    if (!settings || !window)
        return;
    const QString s = layoutSection(window, section);
    settings->writeInteger(s, QStringLiteral("Width"), window->width());
    settings->writeInteger(s, QStringLiteral("Height"), window->height());
}

QRect fitRectToArea(const QRect& window, const QRect& area)
{
    // The size is clamped before any move so that the later moves can always make it fit. For
    // example, with area 0..1919 wide, a rectangle at x 1800 and width 400 has right 2199;
    // moveRight(1919) then puts its left at 1520.
    QRect r = window;
    if (r.width() > area.width())
        r.setWidth(area.width());
    if (r.height() > area.height())
        r.setHeight(area.height());
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.top() < area.top())
        r.moveTop(area.top());
    if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    return r;
}

void FitToWorkArea(QWidget* window)
{
    if (!window)
        return;
    // The screen under the window's centre; a window on no screen goes to its own one.
    QScreen* screen = QGuiApplication::screenAt(window->frameGeometry().center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect frame = window->frameGeometry();
    const QRect fitted = fitRectToArea(frame, screen->availableGeometry());
    // resize takes the client size while the frame includes decorations, so only the shrink is
    // subtracted. For example, a frame 1000 tall with a client 970 tall, fitted to 800, gives a
    // client 770 tall.
    if (fitted.size() != frame.size())
        window->resize(window->width() - (frame.width() - fitted.width()),
                       window->height() - (frame.height() - fitted.height()));
    if (fitted.topLeft() != frame.topLeft())
        window->move(fitted.topLeft());
}

bool DeleteGridRow(QTableWidget* grid, int row)
{
    if (!grid || row < 0 || row >= grid->rowCount())
        return true;
    grid->removeRow(row);
    return false;
}

} // namespace qb
