// The field list window: a frameless tool window on top listing a table's field names, to
// be dragged into the form designer or, as "<<Name>>" placeholders, into a document. A
// caption strip with its colour gradient moves and sizes the window through the window
// system and collapses it to the strip. Size, position and colour live in the settings
// section "KvFieldList", written whenever the window closes, whichever way.
#pragma once

#include "ui/TColor.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;

namespace qb {

class FieldNameList;
class IniFile;
class TDataSet;

class TfrmDataFieldsKv : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCaptionHeight = 17;
    static constexpr TColor kDefaultColor = 16744448;

    // settings: the settings file (nullptr: nothing read or written). Reads the size,
    // position and colour at once.
    explicit TfrmDataFieldsKv(IniFile* settings, QWidget* parent = nullptr);
    ~TfrmDataFieldsKv() override;

    // Hides windowToHide (may be null) until this window closes, fills the list with the
    // table's field names (the extra entries "&0".."&4", "&Date", "&Time" first when asked)
    // and shows the window.
    void ShowFieldList(TDataSet* table, QWidget* windowToHide, bool extraItems, bool placeholderDrag);
    // The same from the field names themselves (a closed or missing table: an empty list).
    void ShowFieldList(const QStringList& fieldNames, QWidget* windowToHide, bool extraItems, bool placeholderDrag);
    // The private MIME type every drag from the list carries (its data: the entry, UTF-8);
    // the form designer accepts drops that carry it and no others.
    static QString MimeType();

    // The names as built, in their own order (the list shows them sorted when "Ordenado").
    const QStringList& names() const { return m_names; }
    QStringList shownNames() const;
    bool collapsed() const { return height() <= kCaptionHeight; }
    int expandedHeight() const { return m_expandedHeight; }
    TColor color() const { return m_color; }
    void setColor(TColor color);
    // Collapses or expands; animated in five steps 25 ms apart unless animation is off.
    void sbtnMinMaxClick();
    void setAnimated(bool on) { m_animated = on; }

    QWidget* panCaption;
    QLabel* imgTopEdge;
    QLabel* lblCaption;
    QToolButton* sbtnMinMax;
    QToolButton* sbtnClose;
    QCheckBox* chkSortList;
    FieldNameList* lbxFieldNames;
    QMenu* popupMenu;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void chkSortListClick();
    void mnuFormBkColorClick();

private:
    void fillList();
    void paintGradient();
    void animateTo(int height);
    void writeSettings();
    Qt::Edges stripEdges(int x) const;  // the corner a press at x on the strip sizes from

    IniFile* m_settings;
    QPointer<QWidget> m_hidden;
    QStringList m_names;
    TColor m_color = kDefaultColor;
    int m_expandedHeight = 249;
    bool m_animated = true;
    bool m_written = false;
    QTimer* m_animation;
    int m_animationStep = 0;
    int m_animationFrom = 0;
    int m_animationTo = 0;
    bool m_stripPressed = false;  // left button down on the strip, not yet handed over
    Qt::Edges m_stripEdges;
};

} // namespace qb
