// The about box TfrmAboutBox: the program's name, version line, credits and web address, a
// logo and a small animation started by a click in the box (a book that opens, flies across
// the box and, now and then, lands to close again). Its timer stops with the box.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class QUrl;

namespace qb {

class TfrmAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAboutBox(QWidget* parent = nullptr);

    // The draw behind the 1-in-100 return to frame mode: answers a number in [0, n).
    // QRandomGenerator by default; tests install their own.
    void setRandomSource(std::function<int(int)> random) { m_random = std::move(random); }
    // How the web address is handed to the desktop (QDesktopServices by default).
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { m_openUrl = std::move(opener); }

    // Event handlers (callable by tests as the user's actions and the timer run them).
    void FormClick(const QPoint& pos);   // a click on the background, logo or labels
    void imgAnimClick();
    void lblWebClick();
    void btnOKClick();
    void tmrAnimTimer();

    bool flying() const { return m_flying; }
    int frame() const { return m_frame; }
    int direction() const { return m_direction; }

    QLabel* imgLogo = nullptr;
    QLabel* lblAppName = nullptr;
    QLabel* lblAppInfo0 = nullptr;
    QLabel* lblCredits = nullptr;
    QLabel* lblWeb = nullptr;
    QPushButton* btnOK = nullptr;
    QLabel* imgAnim = nullptr;
    QPixmap imgBuff;
    QTimer* tmrAnim = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void done(int result) override;

private:
    void drawFrame(int k);
    void stopAnimation();

    std::function<int(int)> m_random;
    std::function<bool(const QUrl&)> m_openUrl;
    bool m_flying = false;
    int m_frame = 0;
    int m_direction = 1;
};

} // namespace qb
