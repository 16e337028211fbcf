// The list of the field list window: a drag starts once the mouse has moved the platform's
// drag distance from where it was pressed (so a click still selects), carrying text/plain
// ("<<Name>>" in placeholder mode, the entry itself otherwise) and the private type that
// the form designer requires, so it accepts names from this list only.
#pragma once

#include <QListWidget>
#include <QPoint>

class QMimeData;

namespace qb {

// The private MIME type of a dragged entry; its data is the entry in UTF-8.
inline constexpr const char* kFieldListMimeType = "application/x-quillbrook-field-name";

class FieldNameList : public QListWidget {
    Q_OBJECT
public:
    explicit FieldNameList(QWidget* parent = nullptr);

    void setPlaceholderDrag(bool on) { m_placeholder = on; }
    bool placeholderDrag() const { return m_placeholder; }
    // What dragging `entry` carries; the caller owns the result.
    QMimeData* dragData(const QString& entry) const;

protected:
    // Runs the drag of `data` (taking it over); a system drag-and-drop, copy only.
    virtual void runDrag(QMimeData* data);
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint m_pressPos;
    bool m_pressed = false;
    bool m_placeholder = false;
};

} // namespace qb
