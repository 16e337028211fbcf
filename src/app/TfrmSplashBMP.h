// The start-up splash window: the splash picture with the version text ("Version %s")
// drawn in black bold over a white copy one pixel lower right. Borderless and centred.
#pragma once

#include <QWidget>

class QLabel;

namespace qb {

class TfrmSplashBMP : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSplashBMP(QWidget* parent = nullptr);

    // Sizes the window to the picture plus the version label, sets both labels to
    // "Version <AppInfo.Version>", centres it on the screen, shows and repaints it.
    void showSplash();

    QLabel* imgSplash = nullptr;
    QLabel* lblVerInfoBk = nullptr;
    QLabel* lblVerInfo = nullptr;
};

} // namespace qb
