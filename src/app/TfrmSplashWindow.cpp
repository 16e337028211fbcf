// The notice window; see the header. "Procesar" dismisses it (the window has no other
// close control, and it stays on top).
#include "app/TfrmSplashWindow.h"

#include "app/SplashPicture.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace qb {

TfrmSplashWindow::TfrmSplashWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplashWindow"));
    // The size is fixed before centring, because the move below uses rect().center(). On a
    // 1920×1040 screen the centre (959, 519) minus (156, 103) puts the window at (803, 416).
    setFixedSize(313, 208);
    auto* outer = new QVBoxLayout(this);
    // Zero margins let the bevelled panel fill the whole frameless window, so the panel's frame
    // serves as the window's border.
    outer->setContentsMargins(0, 0, 0, 0);
    panBevel = new QFrame(this);
    panBevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panBevel->setLineWidth(3);
    outer->addWidget(panBevel);
    auto* layout = new QVBoxLayout(panBevel);
    imgPicture = new QLabel(panBevel);
    imgPicture->setPixmap(noticePicture());
    imgPicture->setAlignment(Qt::AlignCenter);
    layout->addWidget(imgPicture);
    lblTitle = new QLabel(QStringLiteral("Quillbrook - DB Manager"), panBevel);
    QFont f = lblTitle->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    lblTitle->setFont(f);
    lblTitle->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblTitle);
    pbarLoading = new QProgressBar(panBevel);
    pbarLoading->setObjectName(QStringLiteral("pbarLoading"));
    // With the header's kStep of 5, twenty steps take the bar from 0 to 100; this class does not
    // advance it itself.
    pbarLoading->setRange(0, 100);
    layout->addWidget(pbarLoading);
    btnProcess = new QPushButton(QStringLiteral("Procesar"), panBevel);
    btnProcess->setObjectName(QStringLiteral("btnProcess"));
    // Hidden until a caller shows it. Once clicked, it closes this window through QWidget::close.
    btnProcess->hide();
    layout->addWidget(btnProcess, 0, Qt::AlignHCenter);
    connect(btnProcess, &QPushButton::clicked, this, &QWidget::close);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace qb
