// The designer's page under the mouse and keys: drawing new items with the tools, selecting
// by hit-test from the top item down, moving, resizing by the handle, snapping in page
// pixels (Ctrl inverts it), Delete and Ctrl+Tab while the page has focus, drops from the
// field list, and "Editar objeto" through the item editor. Each change is one undo step.
#include "userformsui/TfrmUserForms.h"
#include "db/TDataSet.h"
#include "ui/DialogService.h"
#include "ui/TColor.h"
#include "ui/TfrmDataFieldsKv.h"
#include "userforms/TfrmUserFormGetItem.h"
#include "userformsui/FormItemsModel.h"
#include "userformsui/FormSelectionGraphic.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace qb {

namespace {

// Inclusive hit test that takes the corners in either order, because a drag up or to the left
// leaves x2 below x1 or y2 below y1.
bool contains(const PixelRect& r, const QPoint& p)
{
    return p.x() >= std::min(r.x1, r.x2) && p.x() <= std::max(r.x1, r.x2) && p.y() >= std::min(r.y1, r.y2) &&
           p.y() <= std::max(r.y1, r.y2);
}

// Maps each drawing tool to its item kind. The pointer gives 0, which createItem refuses.
int kindOf(TfrmUserForms::Tool tool)
{
    switch (tool) {
    case TfrmUserForms::Tool::Field: return ikField;
    case TfrmUserForms::Tool::Text: return ikText;
    case TfrmUserForms::Tool::Image: return ikImage;
    case TfrmUserForms::Tool::Shape: return ikShape;
    default: return 0;
    }
}

} // namespace

// Goes from viewport to scene through the view's transform, then to page pixels through the zoom
// factors. For example, scene x 10.5 at m_kx 2 gives pixel 21.
QPoint TfrmUserForms::pagePixel(const QPointF& viewportPos) const
{
    const QPointF s = pgPage->mapToScene(viewportPos.toPoint());
    // Pixels of the page picture; the small term keeps a pixel's own corner from rounding down.
    return {int(std::floor(s.x() * m_kx + 1e-6)), int(std::floor(s.y() * m_ky + 1e-6))};
}

// With m_ky 0.5, 10 points is 10/72 x 254 = 35.28 tenths, giving 17.64 and a result of 18. The
// result is never below 1 pixel.
int TfrmUserForms::textHeight() const
{
    // The height of "H" at 10 points on the page picture.
    return std::max(1, int(roundHalfEven(10.0 / 72.0 * 254.0 * m_ky)));
}

// Mouse and drag events of the view's viewport, and key presses on the view itself, go to the page
// handlers. Returning true keeps the view from handling them as well. Every other event goes to
// the base filter.
bool TfrmUserForms::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pgPage->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: return pageMousePress(static_cast<QMouseEvent*>(event));
        case QEvent::MouseMove: return pageMouseMove(static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease: return pageMouseRelease(static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonDblClick:
            // A double click opens the editor for whatever the press and release before it
            // selected. With no selection it is simply eaten.
            if (m_selected > 0) EditItemClick();
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: return pageDrop(event);
        default: break;
        }
    } else if (watched == pgPage && event->type() == QEvent::KeyPress) {
        return pageKeyPress(static_cast<QKeyEvent*>(event));
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TfrmUserForms::pageMousePress(QMouseEvent* e)
{
    // Only the left button acts; other presses are eaten without effect. With no page, nothing is
    // done.
    if (!m_form.hasPage() || e->button() != Qt::LeftButton) return true;
    pgPage->setFocus(Qt::MouseFocusReason);
    const QPoint raw = pagePixel(e->position());
    // raw is kept for hit tests against the selection, while p, snapped to the grid (Ctrl inverts
    // snapping), places the band or the move.
    const QPoint p = snapPoint(raw, m_steps, m_snapOn, e->modifiers() & Qt::ControlModifier);
    // Any drawing tool starts a zero-size band at the snapped point. The release turns it into an
    // item.
    if (m_tool != Tool::Pointer) {
        m_drag = Drag::Drawing;
        m_selRect = {p.x(), p.y(), p.x(), p.y()};
        m_offset = p;
        // The shape tool previews the shape type chosen in the combo box; the other tools show a
        // plain band.
        if (m_tool == Tool::Shape)
            m_overlay->show(FormSelectionGraphic::Mode::Shape, m_selRect, m_kx, cboShapeType->currentIndex());
        else
            m_overlay->show(FormSelectionGraphic::Mode::Band, m_selRect, m_kx);
        return true;
    }
    // With the pointer tool, a press only starts a move or resize of the current selection, or
    // drops the selection when it misses. Choosing an item happens on release.
    if (m_selected > 0) {
        if (contains(m_selRect, raw)) {
            const int right = std::max(m_selRect.x1, m_selRect.x2), bottom = std::max(m_selRect.y1, m_selRect.y2);
            // Remembers the starting rectangle, so a release with no movement can be told apart
            // from a real change.
            m_pressRect = m_selRect;
            // The resize handle is the last 4 pixels up to the bottom-right corner. With right 100
            // and bottom 40, a press at (97,38) resizes, while (90,38) moves.
            if (raw.x() > right - 5 && raw.y() > bottom - 5) {
                m_drag = Drag::Resizing;
            } else {
                m_drag = Drag::Moving;
                // Keeps the grab point fixed on the item. With top-left (40,20) and a press at
                // (55,30), the offset is (15,10), so a later cursor at (75,50) puts the top-left
                // at (60,40).
                m_offset = p - QPoint(m_selRect.x1, m_selRect.y1);
            }
        } else {
            reset();
        }
    }
    return true;
}

bool TfrmUserForms::pageMouseMove(QMouseEvent* e)
{
    if (!m_form.hasPage()) return true;
    const QPoint raw = pagePixel(e->position());
    const QPoint p = snapPoint(raw, m_steps, m_snapOn, e->modifiers() & Qt::ControlModifier);
    QString status;
    // Each drag state updates m_selRect and the status text. With no drag, the cursor and the
    // position readout are updated.
    switch (m_drag) {
    case Drag::Drawing:
        m_selRect.x2 = p.x();
        m_selRect.y2 = p.y();
        // The overlay keeps the mode chosen at the press, band or shape, while the band grows.
        m_overlay->show(m_overlay->mode(), m_selRect, m_kx, cboShapeType->currentIndex());
        status = drawingStatus({m_selRect.x1, m_selRect.y1}, p, m_kx);
        break;
    case Drag::Moving: {
        // Width and height are taken signed, so a move keeps the size and the corner order of the
        // rectangle.
        const int w = m_selRect.x2 - m_selRect.x1, h = m_selRect.y2 - m_selRect.y1;
        m_selRect.x1 = p.x() - m_offset.x();
        m_selRect.y1 = p.y() - m_offset.y();
        m_selRect.x2 = m_selRect.x1 + w;
        m_selRect.y2 = m_selRect.y1 + h;
        showFrame();
        status = movingStatus({m_selRect.x1, m_selRect.y1}, m_kx);
        break;
    }
    // Resizing moves only the x2/y2 corner; the top-left stays where it was.
    case Drag::Resizing:
        m_selRect.x2 = p.x();
        m_selRect.y2 = p.y();
        showFrame();
        status = resizingStatus(m_selRect.x2 - m_selRect.x1, m_selRect.y2 - m_selRect.y1, m_kx);
        break;
    case Drag::None: {
        bool onHandle = false;
        // The resize arrow is shown only for the pointer tool with a selection, near its
        // bottom-right corner.
        if (m_tool == Tool::Pointer && m_selected > 0) {
            const int right = std::max(m_selRect.x1, m_selRect.x2), bottom = std::max(m_selRect.y1, m_selRect.y2);
            onHandle = raw.x() >= right - 5 && raw.x() <= right && raw.y() >= bottom - 5 && raw.y() <= bottom;
        }
        if (onHandle) pgPage->viewport()->setCursor(Qt::SizeFDiagCursor);
        else pgPage->viewport()->unsetCursor();
        status = positionStatus(p, m_kx);
        break;
    }
    }
    // The status is rewritten on every move, even with no button held.
    StatusBar->setText(status);
    return true;
}

bool TfrmUserForms::pageMouseRelease(QMouseEvent* e)
{
    if (!m_form.hasPage() || e->button() != Qt::LeftButton) return true;
    const QPoint raw = pagePixel(e->position());
    const QPoint p = snapPoint(raw, m_steps, m_snapOn, e->modifiers() & Qt::ControlModifier);
    // The drag state is cleared before handling, so every path below ends with no drag.
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (drag == Drag::Drawing) {
        // The band ends at the release point, not at the last move.
        PixelRect band = m_selRect;
        band.x2 = p.x();
        band.y2 = p.y();
        m_overlay->hideOverlay();
        const int kind = kindOf(m_tool);
        // A plain click leaves a zero-width or zero-height band, so a default band for the kind is
        // placed at the click, within the page. Page size comes from millimetres x 10 x zoom
        // factor: 90 mm at m_kx 0.5 gives 450 pixels.
        if (band.x1 == band.x2 || band.y1 == band.y2) {
            const int pageWidth = int(roundHalfEven(m_form.width() * 10 * m_kx));
            const int pageHeight = int(roundHalfEven(m_form.height() * 10 * m_ky));
            band = defaultBand(kind, {band.x1, band.y1}, pageWidth, pageHeight, textHeight());
        }
        // createItem returns 0 when the editor is cancelled or a field name matches nothing. reset
        // returns to the pointer tool either way, and only a real item gets selected.
        const int item = createItem(kind, band);
        reset();
        if (item > 0) select(item);
        return true;
    }
    if (drag == Drag::Moving || drag == Drag::Resizing) {
        const int item = m_selected;
        if (drag == Drag::Moving) {
            StatusBar->setText(movedStatus(p, m_kx));
        } else {
            StatusBar->setText(resizedStatus(m_selRect.x2 - m_selRect.x1, m_selRect.y2 - m_selRect.y1, m_kx));
        }
        // A press and release without a move changes nothing (the cells would only round again).
        if (m_selRect == m_pressRect) {
            showFrame();
            return true;
        }
        // The snapshot is taken before the cells change, so undo restores the old position and
        // size.
        const FormSnapshot before = snapshot();
        FormItem cells = m_form.item(item);
        // Converts the pixel rectangle back to the item's cells. Only the four geometry cells are
        // copied back into the form.
        storeRect(cells, m_selRect, drag == Drag::Resizing, m_steps, m_kx, m_ky);
        for (int c : {cellLeft, cellTop, cellWidth, cellHeight}) m_form.setCell(item, c, cells[c]);
        // reset and select redraw the selection from the stored cells, so the frame shows the
        // rounded position.
        reset();
        select(item);
        pushChange(drag == Drag::Moving ? QStringLiteral("Mover") : QStringLiteral("Cambiar tamaño"), before);
        return true;
    }
    // A plain click selects the item on top at that point, searching from the last item down. A
    // click on empty page leaves nothing selected.
    if (m_tool == Tool::Pointer) {
        for (int n = m_form.itemCount(); n >= 1; --n) {
            const PixelRect r = itemPixelRect(m_form.item(n), m_kx, m_ky);
            if (raw.x() >= r.x1 && raw.x() <= r.x2 && raw.y() >= r.y1 && raw.y() <= r.y2) {
                select(n);
                break;
            }
        }
    }
    return true;
}

int TfrmUserForms::createItem(int kind, const PixelRect& band)
{
    FormItem cells;
    cells[cellKind] = QString::number(kind);
    TfrmUserFormGetItem& editor = *m_getItem;
    // Fields, texts and images open the item editor first; cancelling it creates nothing.
    if (kind == ikField || kind == ikText || kind == ikImage) {
        if (!editor.EditItem(kind, dataSet())) return 0;
    }
    if (kind == ikField || kind == ikText) {
        QString text = editor.text();
        // The content is kept on one line: returns and line feeds are removed before trimming.
        text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        text = text.trimmed();
        // For a field, the typed name or label is replaced by the content fieldContent finds. With
        // no match, a message is shown and no item is made.
        if (kind == ikField && !fieldContent(text, text)) return 0;
        cells[cellContent] = text;
        cells[cellFont] = editor.fontName();
        cells[cellPoints] = QString::number(editor.fontSize());
        // Style bits are bold 1, italic 2 and underline 4, so bold with underline stores 5.
        // EditItemClick reads them back with the same masks.
        cells[cellStyle] = QString::number(int(editor.bold()) + 2 * int(editor.italic()) + 4 * int(editor.underline()));
        cells[cellColor] = QString::number(qint32(tColorFromColor(m_color)));
        cells[cellAlignment] = QString::number(editor.alignment());
    } else if (kind == ikImage) {
        cells[cellContent] = editor.text();
    } else if (kind == ikShape) {
        cells[cellContent] = cboShapeType->currentText();
        // Pen widths start at 1, so combo index 0 stores width 1.
        cells[cellPoints] = QString::number(cboPenWidth->currentIndex() + 1);
        cells[cellStyle] = QString::number(cboShapeType->currentIndex());
        // The current colour is stored only when the shape style button is checked; otherwise the
        // colour cell is "-1".
        cells[cellColor] = sbtnShapeStyle->isChecked() ? QString::number(qint32(tColorFromColor(m_color)))
                                                       : QStringLiteral("-1");
    } else {
        // Kind 0, from the pointer tool, makes no item.
        return 0;
    }
    // Passing true writes the size cells as well as the position from the band.
    storeRect(cells, band, true, m_steps, m_kx, m_ky);
    // A formula error is only reported; the item is still added.
    checkItemContent(cells);
    // The snapshot is taken after the editor closes and just before AddItem, so the undo step
    // holds only the addition.
    const FormSnapshot before = snapshot();
    const int n = m_form.AddItem(cells);
    pushChange(QStringLiteral("Agregar objeto"), before);
    return n;
}

bool TfrmUserForms::dropField(const QString& entry, const QPoint& pagePixel)
{
    if (!m_form.hasPage()) return false;
    QString content;
    if (!fieldContent(entry, content)) return false;
    // A drop carries no modifiers here, so the grid setting is used without Ctrl's inversion.
    const QPoint p = snapPoint(pagePixel, m_steps, m_snapOn, false);
    const TfrmUserFormGetItem& editor = *m_getItem;
    // A dropped field skips the editor. It takes the editor's last font, size, style and
    // alignment, and the current colour.
    FormItem cells;
    cells[cellKind] = QString::number(ikField);
    cells[cellContent] = content;
    cells[cellFont] = editor.fontName();
    cells[cellPoints] = QString::number(editor.fontSize());
    cells[cellStyle] = QString::number(int(editor.bold()) + 2 * int(editor.italic()) + 4 * int(editor.underline()));
    cells[cellColor] = QString::number(qint32(tColorFromColor(m_color)));
    cells[cellAlignment] = QString::number(editor.alignment());
    // The new field gets a fixed 50 x 25 pixel box at the drop point, so its size in tenths
    // depends on the zoom.
    storeRect(cells, {p.x(), p.y(), p.x() + 50, p.y() + 25}, true, m_steps, m_kx, m_ky);
    checkItemContent(cells);
    const FormSnapshot before = snapshot();
    const int n = m_form.AddItem(cells);
    reset();
    select(n);
    pushChange(QStringLiteral("Agregar campo"), before);
    return true;
}

// DragEnter and DragMove only accept or refuse; only the Drop event creates an item.
bool TfrmUserForms::pageDrop(QEvent* event)
{
    auto* drop = static_cast<QDropEvent*>(event);
    const QMimeData* mime = drop->mimeData();
    // Only entries of the field list: other text dragged in is refused.
    if (!m_form.hasPage() || !mime || !mime->hasFormat(TfrmDataFieldsKv::MimeType())) {
        drop->ignore();
        return true;
    }
    // A copy action, so the entry stays in the field list.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (event->type() == QEvent::Drop) {
        const QString entry = QString::fromUtf8(mime->data(TfrmDataFieldsKv::MimeType()));
        dropField(entry, pagePixel(drop->position()));
    }
    return true;
}

bool TfrmUserForms::pageKeyPress(QKeyEvent* e)
{
    // Escape cancels a band being drawn; reset drops the band and returns to the pointer tool.
    if (e->key() == Qt::Key_Escape && m_drag == Drag::Drawing) {
        reset();
        return true;
    }
    // While drawing, other keys are passed on, so Delete cannot remove the selection in the middle
    // of a drag.
    if (m_drag == Drag::Drawing) return false;
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
        DeleteItemClick();
        return true;
    }
    if (e->key() == Qt::Key_Tab && (e->modifiers() & Qt::ControlModifier)) {
        selectNextItem();
        return true;
    }
    return false;
}

void TfrmUserForms::EditItemClick()
{
    if (m_selected < 1) return;
    const int item = m_selected;
    FormItem cells = m_form.item(item);
    const int kind = cellInteger(cells[cellKind]).value_or(0);
    TfrmUserFormGetItem& editor = *m_getItem;
    if (kind == ikField || kind == ikText) {
        editor.prepare(kind, dataSet());
        editor.memText->setPlainText(cells[cellContent]);
        // A field whose content starts with "=" is shown as an expression.
        if (kind == ikField) editor.chkExpression->setChecked(cells[cellContent].startsWith(QLatin1Char('=')));
        const QString font = cells[cellFont].trimmed();
        // A font name missing from the list is added, so it stays selected and is written back
        // unchanged.
        if (editor.cboFontName->findText(font) < 0 && !font.isEmpty()) editor.cboFontName->addItem(font);
        editor.cboFontName->setCurrentText(font);
        editor.cboFontSize->setCurrentText(QString::number(drawingValue(cells, cellPoints)));
        const int style = drawingValue(cells, cellStyle);
        editor.chkFontBold->setChecked(style & 1);
        editor.chkFontItalic->setChecked(style & 2);
        editor.chkFontUnderline->setChecked(style & 4);
        // The alignment is kept within the combo's three entries, 0 to 2.
        editor.cboTextAlignment->setCurrentIndex(std::clamp(drawingValue(cells, cellAlignment), 0, 2));
        // The dialog must be accepted and the editor must report accepted; otherwise the item
        // stays as it is.
        if (editor.exec() != QDialog::Accepted || !editor.accepted()) return;
        QString text = editor.text();
        text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        text = text.trimmed();
        // With no matching field the item is left unchanged, after fieldContent's message.
        if (kind == ikField && !fieldContent(text, text)) return;
        cells[cellContent] = text;
        cells[cellFont] = editor.fontName();
        cells[cellPoints] = QString::number(editor.fontSize());
        cells[cellStyle] = QString::number(int(editor.bold()) + 2 * int(editor.italic()) + 4 * int(editor.underline()));
        cells[cellAlignment] = QString::number(editor.alignment());
    } else if (kind == ikImage) {
        if (!editor.EditItem(ikImage, dataSet())) return;
        cells[cellContent] = editor.text();
    } else {
        // Shapes (and other kinds) are edited in the text view, on their row.
        mnuTextView->setChecked(true);
        // Model rows start at 0 and items at 1, so item 3 is row 2.
        sgrdPrnItems->setCurrentIndex(m_model->index(item - 1, cellContent));
        sgrdPrnItems->setFocus();
        return;
    }
    checkItemContent(cells);
    const FormSnapshot before = snapshot();
    // Every cell from cellContent up to kItemCellCount is written back from the edited copy. The
    // colour cell of a field or text keeps its old value, because only the edited cells were
    // replaced.
    for (int c = cellContent; c < kItemCellCount; ++c) m_form.setCell(item, c, cells[c]);
    reset();
    select(item);
    pushChange(QStringLiteral("Editar objeto"), before);
}

} // namespace qb
