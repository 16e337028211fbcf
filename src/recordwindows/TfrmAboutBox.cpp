// The about box: texts from AppInfo, the drawn pictures and the animation's two modes.
#include "recordwindows/TfrmAboutBox.h"

#include "recordwindows/AboutPictures.h"
#include "util/AppInfo.h"
#include "util/TextEdit.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QUrl>

namespace qb {

namespace {

const QString kCredits = QStringLiteral(
    "Administración y explotación de tablas dBASE, Paradox, texto y bases de datos SQL.\n"
    "Escrito en C++ con Qt 6 por el equipo de Quillbrook.");
const QString kWebAddress = QStringLiteral("https://quillbrook.example.org");

} // namespace

TfrmAboutBox::TfrmAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAboutBox"));
    setWindowTitle(QStringLiteral("Acerca de"));
    // A tool window with only a title and a close button.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    // The size is fixed, and every child below is placed at absolute coordinates inside it.
    setFixedSize(380, 230);

    // The default draw; setRandomSource replaces it, and setUrlOpener replaces the opener below.
    m_random = [](int n) { return int(QRandomGenerator::global()->bounded(n)); };
    m_openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setPixmap(AboutLogo(96));
    imgLogo->setGeometry(16, 16, 96, 96);

    lblAppName = new QLabel(AppInfo().AppName, this);
    lblAppName->setObjectName(QStringLiteral("lblAppName"));
    QFont big = lblAppName->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    lblAppName->setFont(big);
    lblAppName->setGeometry(128, 16, 236, 36);

    lblAppInfo0 = new QLabel(QStringLiteral("Versión %1 [%2]")
                                 .arg(AppInfo().Version,
                                      QLocale().toString(AppInfo().ReleaseDate, QLocale::ShortFormat)),
                             this);
    lblAppInfo0->setObjectName(QStringLiteral("lblAppInfo0"));
    lblAppInfo0->setGeometry(128, 56, 236, 20);

    lblCredits = new QLabel(kCredits, this);
    lblCredits->setObjectName(QStringLiteral("lblCredits"));
    lblCredits->setWordWrap(true);
    lblCredits->setGeometry(128, 80, 236, 72);
    lblCredits->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    lblWeb = new QLabel(kWebAddress, this);
    lblWeb->setObjectName(QStringLiteral("lblWeb"));
    QPalette link = lblWeb->palette();
    link.setColor(QPalette::WindowText, QColor(0x1a, 0x4f, 0xa0));
    lblWeb->setPalette(link);
    QFont underlined = lblWeb->font();
    underlined.setUnderline(true);
    lblWeb->setFont(underlined);
    lblWeb->setCursor(Qt::PointingHandCursor);
    lblWeb->setGeometry(16, 160, 250, 20);

    btnOK = new QPushButton(QStringLiteral("Aceptar"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(280, 190, 84, 28);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });

    // The strip is drawn once; drawFrame cuts each frame out of it.
    imgBuff = AboutFramesStrip();
    imgAnim = new QLabel(this);
    imgAnim->setObjectName(QStringLiteral("imgAnim"));
    imgAnim->resize(kAboutFrameWidth, kAboutFrameHeight);
    // The animation stays hidden until the first click in the box.
    imgAnim->hide();

    // Presses on these labels are caught here, so they reach the click handlers instead of being
    // swallowed by the labels.
    for (QLabel* l : {imgLogo, lblAppName, lblAppInfo0, lblCredits, lblWeb, imgAnim}) l->installEventFilter(this);

    tmrAnim = new QTimer(this);
    tmrAnim->setObjectName(QStringLiteral("tmrAnim"));
    tmrAnim->setInterval(250);
    connect(tmrAnim, &QTimer::timeout, this, [this] { tmrAnimTimer(); });

    // The box is centred on the primary screen's available area; with no screen it keeps its
    // position.
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        QRect r = geometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

bool TfrmAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    // Each press on a watched label is consumed (true). The animation handles its own click, the
    // web label opens the address, and any other label passes the press on as a background click.
    if (event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (watched == imgAnim) imgAnimClick();
        else if (watched == lblWeb) lblWebClick();
        else if (auto* w = qobject_cast<QWidget*>(watched)) FormClick(w->mapTo(this, me->position().toPoint()));
        // For a background click, the point is mapped to dialog coordinates, so the animation is
        // centred under the pointer wherever the click landed.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmAboutBox::mousePressEvent(QMouseEvent* event) { FormClick(event->position().toPoint()); }

void TfrmAboutBox::FormClick(const QPoint& pos)
{
    // The frame is centred on the click: a click at (100, 100) puts the 71 by 60 frame's top-left
    // at (65, 71).
    QRect r = imgAnim->geometry();
    r.moveCenter(pos);
    imgAnim->move(r.topLeft());
    // Each click restarts frame mode from the closed frame, even in mid-flight.
    m_flying = false;
    m_frame = 0;
    m_direction = 1;
    drawFrame(0);
    imgAnim->show();
    imgAnim->raise();
    tmrAnim->start(250);
}

void TfrmAboutBox::imgAnimClick()
{
    // In flight, a click makes the book land: frames 9 back to 0, at 250 ms each.
    if (m_flying) {
        m_flying = false;
        m_frame = kAboutFrames - 1;
        m_direction = -1;
        tmrAnim->start(250);
    } else {
        // In frame mode, a click hides the animation and stops the timer.
        stopAnimation();
    }
}

void TfrmAboutBox::lblWebClick()
{
    if (m_openUrl) m_openUrl(QUrl(NormalizeUrl(lblWeb->text())));
}

void TfrmAboutBox::btnOKClick()
{
    // A visible animation is first handled as a click on it; stopAnimation then hides it in every
    // case before the box closes.
    if (imgAnim->isVisible()) imgAnimClick();
    stopAnimation();
    accept();
}

void TfrmAboutBox::drawFrame(int k)
{
    // Frame k starts k × 71 pixels into the strip: frame 3 starts at x 213.
    imgAnim->setPixmap(imgBuff.copy(k * kAboutFrameWidth, 0, kAboutFrameWidth, kAboutFrameHeight));
}

void TfrmAboutBox::tmrAnimTimer()
{
    // Flight keeps the last frame drawn and moves the picture only.
    if (m_flying) {
        tmrAnim->setInterval(100);
        // Every 100 ms the picture moves 3 pixels right and 6 up. Leaving by the top brings it
        // back at the bottom; leaving by the right brings it back from the left.
        QPoint p = imgAnim->pos() + QPoint(3, -6);
        if (p.y() + imgAnim->height() < 0) p.setY(height());
        if (p.x() > width()) p.setX(-imgAnim->width());
        imgAnim->move(p);
        // About one tick in a hundred ends the flight and starts the closing frames.
        if (m_random(100) == 0) {
            m_flying = false;
            m_frame = kAboutFrames - 1;
            m_direction = -1;
            tmrAnim->setInterval(250);
        }
        return;
    }
    // The current frame is drawn first; the lines below then pick the next step and its delay.
    drawFrame(m_frame);
    // The book is fully open while opening, so flight begins after an 800 ms pause.
    if (m_direction > 0 && m_frame == kAboutFrames - 1) {
        m_direction = -1;
        m_flying = true;
        tmrAnim->setInterval(800);
    } else if (m_direction < 0 && m_frame == 0) {
        // The book has closed again: opening restarts after 2 s, and the cycle repeats until a
        // click or the box closing.
        m_direction = 1;
        tmrAnim->setInterval(2000);
    } else {
        // An ordinary step moves one frame in the current direction.
        m_frame += m_direction;
        tmrAnim->setInterval(250);
    }
}

void TfrmAboutBox::stopAnimation()
{
    // The frame and the direction are left as they are; FormClick resets them when the animation
    // next starts.
    tmrAnim->stop();
    imgAnim->hide();
    m_flying = false;
}

void TfrmAboutBox::hideEvent(QHideEvent* event)
{
    // Hiding or closing the box always stops the timer, so no tick runs while the box is not
    // shown.
    stopAnimation();
    QDialog::hideEvent(event);
}

void TfrmAboutBox::done(int result)
{
    // Hiding or closing the box always stops the timer, so no tick runs while the box is not
    // shown.
    stopAnimation();
    QDialog::done(result);
}

} // namespace qb
