// The splash window; see the header.
#include "app/TfrmSplashBMP.h"

#include "util/AppInfo.h"
#include "app/SplashPicture.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace qb {

// The labels are only created here. They are sized and placed in showSplash, because the version
// text and the window size are only known there.
TfrmSplashBMP::TfrmSplashBMP(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplashBMP"));
    setAttribute(Qt::WA_TranslucentBackground);
    imgSplash = new QLabel(this);
    imgSplash->setObjectName(QStringLiteral("imgSplash"));
    imgSplash->setPixmap(splashPicture());
    imgSplash->move(0, 0);
    imgSplash->adjustSize();
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(10);
    f.setBold(true);
    // lblVerInfoBk is the white copy, drawn one pixel lower right as a shadow behind the black
    // lblVerInfo.
    lblVerInfoBk = new QLabel(this);
    lblVerInfoBk->setObjectName(QStringLiteral("lblVerInfoBk"));
    lblVerInfoBk->setFont(f);
    lblVerInfoBk->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    lblVerInfo = new QLabel(this);
    lblVerInfo->setObjectName(QStringLiteral("lblVerInfo"));
    lblVerInfo->setFont(f);
    lblVerInfo->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
}

void TfrmSplashBMP::showSplash()
{
    const QString text = QStringLiteral("Version %1").arg(AppInfo().Version);
    lblVerInfo->setText(text);
    lblVerInfoBk->setText(text);
    lblVerInfo->adjustSize();
    lblVerInfoBk->adjustSize();
    const QSize pic = imgSplash->pixmap().size();
    // The window adds a strip below the picture for the label. For a 400×300 picture and a
    // 16-pixel label, the window is 400×316, the label sits at (8, 299) and its shadow at (9,
    // 300).
    setFixedSize(pic.width(), pic.height() + lblVerInfo->height());
    lblVerInfo->move(8, height() - lblVerInfo->height() - 1);
    lblVerInfoBk->move(lblVerInfo->x() + 1, lblVerInfo->y() + 1);
    // raise keeps the black text above its white copy whatever the creation order.
    lblVerInfo->raise();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    // repaint paints at once instead of waiting for the event loop, which is not running yet while
    // start-up continues.
    repaint();
}

} // namespace qb
