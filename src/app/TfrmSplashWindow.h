// The notice window shown after an autoload: borderless, 313 by 208 pixels, centred, a
// bevelled panel with a picture, the title "Quillbrook - DB Manager", the progress bar
// pbarLoading (0 to 100, step 5) and the button "Procesar" (hidden until asked for).
#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace qb {

class TfrmSplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSplashWindow(QWidget* parent = nullptr);

    QFrame* panBevel = nullptr;
    QLabel* imgPicture = nullptr;
    QLabel* lblTitle = nullptr;
    QProgressBar* pbarLoading = nullptr;
    QPushButton* btnProcess = nullptr;
    static constexpr int kStep = 5;
};

} // namespace qb
