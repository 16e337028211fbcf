// The field list window. Moving and sizing go to the window system (startSystemMove and
// startSystemResize work on X11 and Wayland alike); on Wayland the compositor places the
// window, so only its size and colour come back from the settings.
#include "ui/TfrmDataFieldsKv.h"
#include "db/TDataSet.h"
#include "ui/DialogService.h"
#include "ui/FieldListOrder.h"
#include "ui/FieldNameList.h"
#include "ui/WindowLayout.h"
#include "util/IniFile.h"
#include "util/TextEdit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace qb {

namespace {

// Settings section that holds Width, Height, Left, Top and Color for this window.
const QString kSection = QStringLiteral("KvFieldList");
constexpr int kEdge = 10;  // pixels from an end of the strip, or a side of the body, that size the window

bool onWayland()
{
    // Matches any platform name that starts with "wayland", such as "wayland-egl".
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Each line one step darker than the line below it, from the bottom line up.
QPixmap captionGradient(const QColor& color, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    // Keeps the divisor at least 1 for a zero-height pixmap.
    const int h = std::max(1, size.height());
    // The step per line: a component of 128 or more loses half its value over the height, a darker
    // one loses nearly all of it. With h = 20 and red 200 the step is 5, so the top line gets 200
    // - 19*5 = 105.
    auto step = [h](int component) { return component >= 128 ? component / (2.0 * h) : double(component) / h; };
    QPainter p(&image);
    for (int line = 0; line < size.height(); ++line) {
        // k is 0 for the bottom line, which keeps the given colour exactly, and h-1 for the top
        // line.
        const int k = size.height() - 1 - line;  // steps from the bottom line
        const QColor c(std::max(0, int(color.red() - k * step(color.red()))),
                       std::max(0, int(color.green() - k * step(color.green()))),
                       std::max(0, int(color.blue() - k * step(color.blue()))));
        p.setPen(c);
        p.drawLine(0, line, size.width() - 1, line);
    }
    return QPixmap::fromImage(image);
}

QToolButton* captionButton(QWidget* parent, const QString& name, const QString& hint, QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setIcon(parent->style()->standardIcon(icon));
    // Two pixels smaller than the strip so the buttons fit inside it.
    b->setFixedSize(TfrmDataFieldsKv::kCaptionHeight - 2, TfrmDataFieldsKv::kCaptionHeight - 2);
    return b;
}

} // namespace

// A frameless tool window: the caption strip built below stands in for the system title bar, so
// moving, sizing, collapsing and closing all go through this class.
TfrmDataFieldsKv::TfrmDataFieldsKv(IniFile* settings, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), m_settings(settings)
{
    setObjectName(QStringLiteral("frmDataFieldsKv"));
    // Deleted when closed; the destructor then calls writeSettings again, which writes only once.
    setAttribute(Qt::WA_DeleteOnClose);
    // The minimum height equals the caption height, so a collapsed window shows just the strip.
    setMinimumSize(100, kCaptionHeight);
    resize(159, 249);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    panCaption = new QWidget(this);
    panCaption->setObjectName(QStringLiteral("panCaption"));
    panCaption->setFixedHeight(kCaptionHeight);
    imgTopEdge = new QLabel(panCaption);
    imgTopEdge->setObjectName(QStringLiteral("imgTopEdge"));
    // The gradient label sits behind the strip's widgets; paintGradient gives it its width once
    // the strip has a size.
    imgTopEdge->setGeometry(0, 0, 0, kCaptionHeight);
    auto* strip = new QHBoxLayout(panCaption);
    strip->setContentsMargins(3, 0, 1, 0);
    strip->setSpacing(1);
    lblCaption = new QLabel(QStringLiteral("Tool Window"), panCaption);
    lblCaption->setStyleSheet(QStringLiteral("color: white; background: transparent"));
    sbtnMinMax = captionButton(panCaption, QStringLiteral("sbtnMinMax"), QStringLiteral("Colapsar"), QStyle::SP_TitleBarShadeButton);
    sbtnClose = captionButton(panCaption, QStringLiteral("sbtnClose"), QStringLiteral("Cerrar"), QStyle::SP_TitleBarCloseButton);
    strip->addWidget(lblCaption, 1);
    strip->addWidget(sbtnMinMax);
    strip->addWidget(sbtnClose);
    layout->addWidget(panCaption);

    chkSortList = new QCheckBox(QStringLiteral("Ordenado"), this);
    chkSortList->setObjectName(QStringLiteral("chkSortList"));
    chkSortList->setChecked(true);
    lbxFieldNames = new FieldNameList(this);
    // A narrow border of the window's colour around the body: pressed near a side, it sizes.
    auto* body = new QVBoxLayout;
    body->setContentsMargins(4, 1, 4, 4);
    body->setSpacing(1);
    body->addWidget(chkSortList);
    body->addWidget(lbxFieldNames, 1);
    layout->addLayout(body, 1);

    popupMenu = new QMenu(this);
    popupMenu->addAction(QStringLiteral("Color de fondo ..."), this, &TfrmDataFieldsKv::mnuFormBkColorClick)
        ->setObjectName(QStringLiteral("mnuFormBkColor"));
    popupMenu->addAction(QStringLiteral("Cerrar"), this, &QWidget::close)->setObjectName(QStringLiteral("mnuClose"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    // pos is in this window's coordinates and is mapped to the screen so the menu opens at the
    // cursor.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popupMenu->popup(mapToGlobal(pos)); });

    m_animation = new QTimer(this);
    // Collapsing or expanding takes 5 ticks of 25 ms. Going from 300 to 20, the ticks give 244,
    // 188, 132 and 76, and the fifth tick stops the timer at exactly 20.
    m_animation->setInterval(25);
    connect(m_animation, &QTimer::timeout, this, [this] {
        if (++m_animationStep >= 5) {
            m_animation->stop();
            resize(width(), m_animationTo);
            return;
        }
        resize(width(), m_animationFrom + (m_animationTo - m_animationFrom) * m_animationStep / 5);
    });
    connect(sbtnMinMax, &QToolButton::clicked, this, &TfrmDataFieldsKv::sbtnMinMaxClick);
    connect(sbtnClose, &QToolButton::clicked, this, &QWidget::close);
    connect(chkSortList, &QCheckBox::toggled, this, &TfrmDataFieldsKv::chkSortListClick);
    // Both the strip and its label are filtered, so presses, moves and double clicks on either
    // reach eventFilter.
    panCaption->installEventFilter(this);
    lblCaption->installEventFilter(this);
    // Tracking delivers moves with no button held, which eventFilter and mouseMoveEvent use to
    // show the sizing cursors.
    panCaption->setMouseTracking(true);
    lblCaption->setMouseTracking(true);
    setMouseTracking(true);

    if (m_settings) {
        const int w = m_settings->readInteger(kSection, QStringLiteral("Width"), width());
        int h = m_settings->readInteger(kSection, QStringLiteral("Height"), height());
        bool collapse = false;
        // A stored height no taller than the strip means the window was closed collapsed. It
        // reopens collapsed, with 300 as the height to expand back to.
        if (h <= kCaptionHeight) {
            h = 300;
            collapse = true;
        }
        // The width is clamped to at least 100, the minimum width.
        resize(std::max(100, w), h);
        m_expandedHeight = h;
        // Position is read only off Wayland, with negative stored values clamped to 0, and
        // FitToWorkArea is applied to the moved window.
        if (!onWayland()) {
            move(std::max(0, m_settings->readInteger(kSection, QStringLiteral("Left"), x())),
                 std::max(0, m_settings->readInteger(kSection, QStringLiteral("Top"), y())));
            FitToWorkArea(this);
        }
        setColor(TColor(m_settings->readInteger(kSection, QStringLiteral("Color"), int(kDefaultColor))));
        // The shrink comes last, after m_expandedHeight already holds the height to return to.
        if (collapse) resize(width(), kCaptionHeight);
    } else {
        setColor(kDefaultColor);
    }
}

TfrmDataFieldsKv::~TfrmDataFieldsKv()
{
    // Also runs after closeEvent has written; the m_written flag makes this second call a no-op.
    writeSettings();
}

void TfrmDataFieldsKv::ShowFieldList(TDataSet* table, QWidget* windowToHide, bool extraItems, bool placeholderDrag)
{
    QStringList fields;
    // A null or inactive data set gives no field names, only the extra items if asked for.
    if (table && table->Active()) fields = table->FieldNames();
    ShowFieldList(fields, windowToHide, extraItems, placeholderDrag);
}

QString TfrmDataFieldsKv::MimeType()
{
    return QString::fromLatin1(kFieldListMimeType);
}

void TfrmDataFieldsKv::ShowFieldList(const QStringList& fieldNames, QWidget* windowToHide, bool extraItems,
                                     bool placeholderDrag)
{
    // The hidden window is remembered and shown again by closeEvent; passing this window itself is
    // ignored.
    if (windowToHide && windowToHide != this) {
        m_hidden = windowToHide;
        windowToHide->hide();
    }
    // show() and raise() follow, which also matters because changing window flags can hide a
    // visible window.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    m_names.clear();
    if (extraItems) {
        // The extra items are &0 to &4, then &Date and &Time, ahead of the fields; the names are
        // rebuilt on each call.
        for (int i = 0; i < 5; ++i) m_names << QStringLiteral("&%1").arg(i);
        m_names << QStringLiteral("&Date") << QStringLiteral("&Time");
    }
    for (const QString& name : fieldNames) m_names << ProperIdentifier(name);
    lbxFieldNames->setPlaceholderDrag(placeholderDrag);
    fillList();
    show();
    raise();
}

QStringList TfrmDataFieldsKv::shownNames() const
{
    QStringList out;
    for (int i = 0; i < lbxFieldNames->count(); ++i) out << lbxFieldNames->item(i)->text();
    return out;
}

void TfrmDataFieldsKv::fillList()
{
    // The selected name survives a refill: it is looked up by exact text in the new order, and
    // without a match nothing is selected.
    const QString current = lbxFieldNames->currentItem() ? lbxFieldNames->currentItem()->text() : QString();
    lbxFieldNames->clear();
    lbxFieldNames->addItems(FieldListOrder::shown(m_names, chkSortList->isChecked()));
    const auto again = lbxFieldNames->findItems(current, Qt::MatchExactly);
    if (!current.isEmpty() && !again.isEmpty()) lbxFieldNames->setCurrentItem(again.first());
}

void TfrmDataFieldsKv::chkSortListClick()
{
    fillList();
}

void TfrmDataFieldsKv::setColor(TColor color)
{
    m_color = color;
    QPalette pal = palette();
    // The window colour shows through the body's margins, which gives the border around the list;
    // paintGradient then shades the strip from the same colour.
    pal.setColor(QPalette::Window, colorFromTColor(color));
    setPalette(pal);
    setAutoFillBackground(true);
    paintGradient();
}

void TfrmDataFieldsKv::paintGradient()
{
    imgTopEdge->setGeometry(0, 0, panCaption->width(), kCaptionHeight);
    // The pixmap is at least 1 pixel wide before the strip is laid out; lower() keeps it behind
    // the caption's label and buttons.
    imgTopEdge->setPixmap(captionGradient(colorFromTColor(m_color), QSize(std::max(1, panCaption->width()), kCaptionHeight)));
    imgTopEdge->lower();
}

void TfrmDataFieldsKv::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Repainted only when the strip grows past the pixmap; a narrower strip just clips the wider
    // gradient.
    if (panCaption->width() > imgTopEdge->width()) paintGradient();
}

void TfrmDataFieldsKv::mnuFormBkColorClick()
{
    QColor c = colorFromTColor(m_color);
    // The dialog starts at the current colour; a cancel changes nothing, and the choice is stored
    // as $BBGGRR with alpha dropped.
    if (dialogs().chooseColor(this, c)) setColor(tColorFromColor(c));
}

void TfrmDataFieldsKv::sbtnMinMaxClick()
{
    int target;
    // The height to return to is captured just before collapsing, so the window expands to the
    // size it had at that moment.
    if (collapsed()) {
        target = m_expandedHeight;
        sbtnMinMax->setToolTip(QStringLiteral("Colapsar"));
        sbtnMinMax->setIcon(style()->standardIcon(QStyle::SP_TitleBarShadeButton));
    } else {
        m_expandedHeight = height();
        target = kCaptionHeight;
        sbtnMinMax->setToolTip(QStringLiteral("Expandir"));
        sbtnMinMax->setIcon(style()->standardIcon(QStyle::SP_TitleBarUnshadeButton));
    }
    animateTo(target);
}

void TfrmDataFieldsKv::animateTo(int h)
{
    // A running animation is stopped first, so a second click midway starts from the current
    // height instead of competing with the first.
    m_animation->stop();
    if (!m_animated) {
        resize(width(), h);
        return;
    }
    m_animationFrom = height();
    m_animationTo = h;
    m_animationStep = 0;
    m_animation->start();
}

Qt::Edges TfrmDataFieldsKv::stripEdges(int x) const
{
    // Near the left end the strip sizes the top-left corner, near the right end the top-right;
    // between them it moves. On a 200-pixel strip, x 0 to 9 and 190 to 199 size the window.
    if (x < kEdge) return Qt::TopEdge | Qt::LeftEdge;
    if (x >= panCaption->width() - kEdge) return Qt::TopEdge | Qt::RightEdge;
    return {};
}

// The strip: a double click collapses or expands; a press and a move hand the window to the
// window system, to move it or (near an end) size it, so a double click still arrives as one.
bool TfrmDataFieldsKv::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Also clears any pending press, so the double click does not start a move as well.
    if (type == QEvent::MouseButtonDblClick) {
        m_stripPressed = false;
        sbtnMinMaxClick();
        return true;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    auto* me = static_cast<QMouseEvent*>(event);
    // Mapped into strip coordinates because the event may come from the label, whose origin
    // differs.
    const Qt::Edges edges = stripEdges(panCaption->mapFrom(static_cast<QWidget*>(watched), me->position().toPoint()).x());
    if (type == QEvent::MouseButtonPress) {
        // Only a left press arms a move or resize and is consumed; presses of other buttons pass
        // on.
        m_stripPressed = me->button() == Qt::LeftButton;
        m_stripEdges = edges;
        return m_stripPressed;
    }
    if (type == QEvent::MouseButtonRelease) {
        m_stripPressed = false;
        return false;
    }
    // The first move with the left button down hands the drag to the window system, once. The
    // edges captured at the press decide between resize and move.
    if (m_stripPressed && (me->buttons() & Qt::LeftButton)) {
        m_stripPressed = false;
        // With no native window yet nothing starts, but the move is still consumed.
        if (QWindow* handle = windowHandle()) {
            if (m_stripEdges) handle->startSystemResize(m_stripEdges);
            else handle->startSystemMove();
        }
        return true;
    }
    // Hover cursors: diagonal sizers at the two ends, an open hand over the rest of the strip.
    const Qt::CursorShape shape = edges == (Qt::TopEdge | Qt::LeftEdge) ? Qt::SizeFDiagCursor
                                  : edges ? Qt::SizeBDiagCursor
                                          : Qt::OpenHandCursor;
    panCaption->setCursor(shape);
    lblCaption->setCursor(shape);
    return false;
}

void TfrmDataFieldsKv::mousePressEvent(QMouseEvent* event)
{
    // A body press near the left or right side sizes the bottom corner on that side; QWidget still
    // gets the event.
    if (event->button() == Qt::LeftButton && windowHandle()) {
        const int x = event->position().toPoint().x();
        if (x < kEdge) windowHandle()->startSystemResize(Qt::BottomEdge | Qt::LeftEdge);
        else if (x >= width() - kEdge) windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
    }
    QWidget::mousePressEvent(event);
}

void TfrmDataFieldsKv::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    // The cursor matches the bottom-corner sizing started in mousePressEvent.
    setCursor(x < kEdge ? Qt::SizeBDiagCursor : x >= width() - kEdge ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void TfrmDataFieldsKv::closeEvent(QCloseEvent* event)
{
    // A close mid-animation jumps to the target height first, so the stored Height is the intended
    // one and not a frame in between.
    if (m_animation->isActive()) {
        m_animation->stop();
        resize(width(), m_animationTo);
    }
    writeSettings();
    // Stay-on-top holds only while the list is shown; ShowFieldList sets it again.
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    if (m_hidden) m_hidden->show();
    m_hidden = nullptr;
    m_names.clear();
    event->accept();
}

void TfrmDataFieldsKv::writeSettings()
{
    // No settings object means nothing is written; otherwise only the first of closeEvent and the
    // destructor writes.
    if (!m_settings || m_written) return;
    m_written = true;
    try {
        m_settings->writeInteger(kSection, QStringLiteral("Width"), width());
        m_settings->writeInteger(kSection, QStringLiteral("Height"), height());
        // Position is stored only off Wayland, the same case in which the constructor reads it
        // back.
        if (!onWayland()) {
            m_settings->writeInteger(kSection, QStringLiteral("Left"), x());
            m_settings->writeInteger(kSection, QStringLiteral("Top"), y());
        }
        m_settings->writeInteger(kSection, QStringLiteral("Color"), int(m_color));
    } catch (const std::exception&) {
        // A settings file that cannot be written loses the layout, never the program.
    }
}

} // namespace qb
