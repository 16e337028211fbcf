// The record edit window: building the form for a table, moving values between the controls
// and the record, and the post on moving, on the navigator's post and on closing.
#include "recordwindows/TfrmTableEdit.h"

#include "db/CodePage.h"
#include "db/EDBEngineError.h"
#include "db/FieldInput.h"
#include "db/FieldType.h"
#include "db/GridText.h"
#include "db/TDataSource.h"
#include "db/TField.h"
#include "db/TTable.h"
#include "recordwindows/RecordEditLayout.h"
#include "ui/DateFieldEditor.h"
#include "ui/DialogService.h"
#include "ui/TDBNavigator.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace qb {

namespace {

// One window for the whole program. The QPointer becomes null if that window is deleted, and
// instance() then builds a new one.
QPointer<TfrmTableEdit>& theWindow()
{
    static QPointer<TfrmTableEdit> window;
    return window;
}

// Runs as a post routine at application shutdown. Deleting a null pointer does nothing, so a
// window already gone causes no second delete.
void freeWindow() { delete theWindow().data(); }

bool isPictureType(TFieldType t) { return t == ftBlob || t == ftGraphic; }

// Field kinds shown but never written from this window.
bool isReadOnlyType(TFieldType t)
{
    return t == ftAutoInc || isBinaryType(t) || t == ftUnknown || t == ftCursor || t == ftADT || t == ftArray
           || t == ftReference || t == ftDataSet || t == ftVariant || t == ftInterface || t == ftIDispatch;
}

} // namespace

TfrmTableEdit* TfrmTableEdit::instance()
{
    if (!theWindow()) {
        theWindow() = new TfrmTableEdit(nullptr);
        // Each new window registers freeWindow again. The first run deletes the current window;
        // later runs find the pointer null.
        qAddPostRoutine(freeWindow);
    }
    return theWindow();
}

TfrmTableEdit::TfrmTableEdit(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTableEdit"));
    setWindowTitle(QStringLiteral("Table Edit"));
    DSData = new TDataSource(this);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    panTools = new QFrame(this);
    panTools->setObjectName(QStringLiteral("panTools"));
    panTools->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    auto* th = new QHBoxLayout(panTools);
    th->setContentsMargins(3, 2, 3, 2);
    DBNavigator1 = new TDBNavigator(panTools);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setDataSource(DSData);
    DBNavigator1->setHints({QStringLiteral("Primer registro"), QStringLiteral("Anterior registro"),
                            QStringLiteral("Siguiente registro"), QStringLiteral("Ultimo registro"),
                            QStringLiteral("Insertar registro"), QStringLiteral("Borrar registro"),
                            QStringLiteral("Editar registro"), QStringLiteral("Aceptar cambios"),
                            QStringLiteral("Deshacer cambios"), QStringLiteral("Actualizar datos")});
    th->addWidget(DBNavigator1);
    th->addStretch(1);
    v->addWidget(panTools);

    sboxDBControls = new QScrollArea(this);
    sboxDBControls->setObjectName(QStringLiteral("sboxDBControls"));
    // The content keeps its own size, so the rows scroll. Viewport resizes are watched so that
    // anchored controls can be stretched.
    sboxDBControls->setWidgetResizable(false);
    sboxDBControls->viewport()->installEventFilter(this);
    v->addWidget(sboxDBControls, 1);

    panButtons = new QFrame(this);
    panButtons->setObjectName(QStringLiteral("panButtons"));
    panButtons->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    auto* bh = new QHBoxLayout(panButtons);
    bh->setContentsMargins(3, 3, 3, 3);
    bh->addStretch(1);
    bbtnClose = new QPushButton(QStringLiteral("&Cerrar"), panButtons);
    bbtnClose->setObjectName(QStringLiteral("bbtnClose"));
    bbtnClose->setAutoDefault(false);
    bh->addWidget(bbtnClose);
    v->addWidget(panButtons);
    connect(bbtnClose, &QPushButton::clicked, this, [this] { close(); });

    // The navigator posts the typed values before any move, and its post and cancel act on
    // the controls too.
    DBNavigator1->setBeforeAction([this](TDBNavigator::Button b) {
        // Post commits the controls and posts here, then answers false. Cancel and delete drop the
        // dirty marks, so discarded typing isn't written later. Edit passes untouched. Every other
        // button first posts the typed values, and a failed post answers false.
        switch (b) {
        case TDBNavigator::nbPost:
            PostPendingEdit();
            return false;
        case TDBNavigator::nbCancel:
        case TDBNavigator::nbDelete:
            for (Bound& bd : m_bound) bd.dirty = false;
            return true;
        case TDBNavigator::nbEdit:
            return true;
        default:
            return PostPendingEdit();
        }
    });
    // After each navigator action, the controls show the current record again.
    connect(DBNavigator1, &TDBNavigator::clicked, this, [this] { loadRecord(); });
    resize(346, 348);
}

int TfrmTableEdit::scrollClientWidth() const { return sboxDBControls->viewport()->width(); }

QWidget* TfrmTableEdit::control(const QString& fieldName) const
{
    // Field names are matched without regard to case. The result is null when no data set is shown
    // or no field matches.
    for (const Bound& b : m_bound)
        if (m_dataSet && m_dataSet->Fields(b.field)->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return b.control;
    return nullptr;
}

QLabel* TfrmTableEdit::label(const QString& fieldName) const
{
    for (const Bound& b : m_bound)
        if (m_dataSet && m_dataSet->Fields(b.field)->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return b.label;
    return nullptr;
}

void TfrmTableEdit::ShowRecord(TDataSet* table, const QString& caption, bool modal)
{
    // A visible window is hidden first, so the show or exec below starts over with the new table.
    if (isVisible()) hide();
    setWindowTitle(caption);
    m_dataSet = table;
    DSData->setDataSet(table);
    auto* t = qobject_cast<TTable*>(table);
    // The code page is read only from an active TTable. Other data sets, or a page of 0, give a
    // null code page to parseFieldInput.
    const int page = t && t->Active() ? t->Info().codePage : 0;
    m_codePage = page > 0 ? CodePage::forNumber(page) : nullptr;
    buildControls();
    loadRecord();
    if (modal) {
        exec();
    } else {
        show();
        raise();
        activateWindow();
    }
}

void TfrmTableEdit::clearControls()
{
    m_bound.clear();
    // The bindings go first, then the content widget with every label and control in it, so no
    // binding is left pointing at a deleted control.
    delete sboxDBControls->takeWidget();
    m_content = nullptr;
}

void TfrmTableEdit::buildControls()
{
    clearControls();
    if (!m_dataSet || !m_dataSet->Active()) return;
    // The client size the scroll box has inside this window (the layout may not have run).
    const int clientHeight = height() - panTools->sizeHint().height() - panButtons->sizeHint().height()
                             - 2 * sboxDBControls->frameWidth();
    const int clientWidth = width() - 2 * sboxDBControls->frameWidth();
    // Resizing the viewport now gives scrollClientWidth and the anchored widths this size before
    // the layout has run.
    sboxDBControls->viewport()->resize(clientWidth, clientHeight);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("sboxContent"));
    // "C" starts as taken because the close button's "&Cerrar" uses it.
    QString used = QStringLiteral("C");
    int top = kFirstTop;
    int bottom = kFirstTop;
    for (int i = 0; i < m_dataSet->FieldCount(); ++i) {
        const TField* f = m_dataSet->Fields(i);
        Bound b;
        b.field = i;
        b.label = new QLabel(AcceleratedLabel(f->DisplayLabel(), used), m_content);
        // Labels form a column at kLabelLeft; every control starts at the same x, after the label
        // width and kLabelGap.
        b.label->setGeometry(kLabelLeft, top, kLabelWidth, b.label->sizeHint().height());
        const int left = kLabelLeft + kLabelWidth + kLabelGap;
        b.control = makeControl(i, m_content, &b.writable, &b.anchored, left, clientWidth);
        b.control->move(left, top);
        b.control->setToolTip(f->DisplayLabel());
        b.label->setBuddy(b.control);
        // Rows stack by the control's height: the next row starts kRowGap below the bottom of this
        // one.
        bottom = top + b.control->height();
        top = bottom + kRowGap;
        // index is this binding's place in m_bound, which equals the field number because each
        // field adds one binding. Controls of other kinds get no edit connection here.
        const int index = int(m_bound.size());
        if (auto* e = qobject_cast<QLineEdit*>(b.control))
            connect(e, &QLineEdit::textEdited, this, [this, index] { controlEdited(index); });
        else if (auto* c = qobject_cast<QCheckBox*>(b.control))
            connect(c, &QCheckBox::clicked, this, [this, index] { controlEdited(index); });
        else if (auto* m = qobject_cast<QPlainTextEdit*>(b.control))
            connect(m, &QPlainTextEdit::textChanged, this, [this, index] { controlEdited(index); });
        m_bound << b;
    }
    // The content is as wide as the viewport and as tall as the rows plus kBottomMargin.
    m_content->resize(clientWidth, bottom + kBottomMargin);
    sboxDBControls->setWidget(m_content);
    // The window shrinks to its content; it never grows (the scroll box scrolls instead).
    if (clientHeight > bottom + kBottomMargin)
        resize(width(), panTools->sizeHint().height() + panButtons->sizeHint().height()
                            + 2 * sboxDBControls->frameWidth() + bottom + kBottomMargin);
}

QWidget* TfrmTableEdit::makeControl(int field, QWidget* parent, bool* writable, bool* anchored, int left,
                                    int clientWidth)
{
    const TField* f = m_dataSet->Fields(field);
    const TFieldType type = f->DataType();
    // This is the width from left to the right margin, at least 1, for controls that fill the row.
    const int toMargin = qMax(1, clientWidth - left - kRightMargin);
    const QFontMetrics fm(font());
    // A date-time shows "dd/mm/aaaa hh:mm:ss" and the calendar button.
    const int displayWidth = type == ftDateTime || type == ftTimeStamp ? qMax(f->DisplayWidth(), 22) : f->DisplayWidth();
    // The width comes from the display width and is cut at the right margin, which sets anchored;
    // the height comes from the widget's own size hint. A date-time's width of at least 22 is
    // above 10, so it is measured in "e" widths.
    auto byDisplayWidth = [&](QWidget* w) {
        w->resize(DisplayWidthControlWidth(displayWidth, fm.horizontalAdvance(QLatin1Char('W')),
                                           fm.horizontalAdvance(QLatin1Char('e')), left, clientWidth,
                                           kRightMargin, anchored),
                  w->sizeHint().height());
    };
    *writable = !isReadOnlyType(type) && !isPictureType(type);
    // A check box shows the field's label as its own text too and always stretches to the margin.
    if (type == ftBoolean) {
        auto* c = new QCheckBox(f->DisplayLabel(), parent);
        c->resize(toMargin, c->sizeHint().height());
        *anchored = true;
        return c;
    }
    if (type == ftDate || type == ftDateTime || type == ftTimeStamp) {
        auto* d = new DateFieldEditor(parent);
        byDisplayWidth(d);
        return d;
    }
    // Pictures are 96 high, scaled to fit, and never written from here.
    if (isPictureType(type)) {
        auto* p = new QLabel(parent);
        p->setScaledContents(true);
        p->setFrameStyle(QFrame::Sunken | QFrame::StyledPanel);
        p->resize(toMargin, 96);
        *anchored = true;
        return p;
    }
    // A memo shows four lines plus padding; Tab moves the focus instead of being typed.
    if (isMemoType(type)) {
        auto* m = new QPlainTextEdit(parent);
        m->setTabChangesFocus(true);
        m->resize(toMargin, fm.lineSpacing() * 4 + 10);
        *anchored = true;
        return m;
    }
    auto* e = new QLineEdit(parent);
    // String fields limit typing to the field's size; a size of 0 leaves the editor's default
    // limit.
    if (isStringType(type) && f->Size() > 0) e->setMaxLength(f->Size());
    // Read-only kinds still show their value but can't be typed in.
    e->setReadOnly(!*writable);
    byDisplayWidth(e);
    return e;
}

void TfrmTableEdit::loadRecord()
{
    if (!m_dataSet || !m_dataSet->Active()) return;
    // m_loading keeps the edit signals raised by setText, setChecked and setPlainText from marking
    // fields dirty.
    m_loading = true;
    // An empty table shows blank, disabled controls unless a record is being inserted.
    const bool empty = m_dataSet->IsEmpty() && m_dataSet->State() != dsInsert;
    for (Bound& b : m_bound) {
        b.dirty = false;
        const TField* f = m_dataSet->Fields(b.field);
        const QVariant value = empty ? QVariant() : m_dataSet->fieldValue(b.field);
        if (auto* e = qobject_cast<QLineEdit*>(b.control)) {
            // Binary fields show only a placeholder, or nothing when the value is null.
            e->setText(isBinaryType(f->DataType()) ? (value.isNull() ? QString() : QStringLiteral("< Binary >"))
                                                   : editorText(value, f->Def()));
            e->setCursorPosition(0);
        } else if (auto* c = qobject_cast<QCheckBox*>(b.control)) {
            // A null value shows as unchecked.
            c->setChecked(value.isValid() && value.toBool());
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(b.control)) {
            m->setPlainText(editorText(value, f->Def()));
        } else if (auto* p = qobject_cast<QLabel*>(b.control)) {
            // Field bytes that decode as an image are shown as that image; others show the
            // placeholder text, or nothing when null.
            const QImage img = QImage::fromData(value.toByteArray());
            if (img.isNull()) p->setText(value.isNull() ? QString() : QStringLiteral("< Binary >"));
            else p->setPixmap(QPixmap::fromImage(img));
        }
        b.control->setEnabled(!empty || m_dataSet->State() == dsInsert);
    }
    m_loading = false;
}

void TfrmTableEdit::controlEdited(int bound)
{
    // Signals during loadRecord, out-of-range indexes and read-only controls change nothing.
    if (m_loading || bound < 0 || bound >= m_bound.size() || !m_dataSet) return;
    if (!m_bound[bound].writable) return;
    m_bound[bound].dirty = true;
    // The first keystroke on a browsed record puts the data set into edit state. If that fails,
    // the message is shown, and loadRecord restores the stored values and clears the dirty marks.
    if (m_dataSet->State() == dsBrowse) {
        try {
            m_dataSet->Edit();
        } catch (const EDBEngineError& e) {
            dialogs().showError(this, e.message());
            loadRecord();
        }
    }
}

bool TfrmTableEdit::Pending() const
{
    for (const Bound& b : m_bound)
        if (b.dirty) return true;
    return false;
}

bool TfrmTableEdit::commitControls()
{
    for (Bound& b : m_bound) {
        // Only fields the user changed are written; picture labels are skipped.
        if (!b.dirty) continue;
        const TField* f = m_dataSet->Fields(b.field);
        QString text;
        if (auto* e = qobject_cast<QLineEdit*>(b.control)) text = e->text();
        else if (auto* c = qobject_cast<QCheckBox*>(b.control)) text = logicalText(c->isChecked());
        else if (auto* m = qobject_cast<QPlainTextEdit*>(b.control)) text = m->toPlainText();
        else continue;
        // The text is parsed by the field's definition, the current locale and the table's code
        // page.
        const FieldInput in = parseFieldInput(text, f->Def(), QLocale(), m_codePage);
        // The first bad value stops the loop with the focus on its control. Fields before it are
        // already set in the record but not posted.
        if (!in.ok()) {
            dialogs().showError(this, in.error);
            b.control->setFocus();
            return false;
        }
        m_dataSet->setFieldValue(b.field, in.value);
    }
    return true;
}

bool TfrmTableEdit::PostPendingEdit()
{
    // With no active data set, or with nothing typed and no edit under way, there is nothing to
    // post, which counts as success.
    if (!m_dataSet || !m_dataSet->Active()) return true;
    const bool editing = m_dataSet->State() == dsEdit || m_dataSet->State() == dsInsert;
    if (!Pending() && !editing) return true;
    try {
        // Pending typing on a browsed record starts edit before the values are written.
        if (Pending() && m_dataSet->State() == dsBrowse) m_dataSet->Edit();
        if (!commitControls()) return false;
        if (m_dataSet->State() == dsEdit || m_dataSet->State() == dsInsert) m_dataSet->Post();
    } catch (const EDBEngineError& e) {
        // An engine error from any step in the try is shown, and the answer is false, with the
        // typed values left in the controls.
        dialogs().showError(this, e.message());
        return false;
    }
    // Reloading clears the dirty marks and shows the values as stored.
    loadRecord();
    return true;
}

void TfrmTableEdit::done(int result)
{
    if (!PostPendingEdit()) return;   // the typed values stay for the user to correct
    // The controls are freed here; the next ShowRecord builds them anew.
    clearControls();
    // The height goes back to 350 because buildControls only shrinks the window; without this, a
    // short table would leave the next one small.
    resize(width(), 350);
    QDialog::done(result);
}

bool TfrmTableEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == sboxDBControls->viewport() && event->type() == QEvent::Resize) relayoutAnchored();
    return QDialog::eventFilter(watched, event);
}

void TfrmTableEdit::relayoutAnchored()
{
    // There is nothing to do before the first build or after clearControls.
    if (!m_content) return;
    const int client = scrollClientWidth();
    m_content->resize(client, m_content->height());
    // Anchored controls reach to kRightMargin from the viewport's right edge: a viewport of 300, a
    // control at x 120 and a margin of 8 give 172. Other controls keep their width.
    for (const Bound& b : m_bound)
        if (b.anchored) b.control->resize(qMax(1, client - b.control->x() - kRightMargin), b.control->height());
}

} // namespace qb
