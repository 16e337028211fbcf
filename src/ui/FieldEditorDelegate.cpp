// Grid cell editors per field type; see the header.
#include "ui/FieldEditorDelegate.h"

#include "db/DataSetModel.h"
#include "ui/DateFieldEditor.h"
#include "db/FieldInput.h"
#include "db/FieldType.h"
#include "db/GridText.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace qb {

namespace {

// The field definition of the cell's column, or null when the index does not come from a
// DataSetModel; a null result makes each overridden method fall back to the plain Qt delegate.
const FieldDef* defOf(const QModelIndex& index)
{
    auto* model = qobject_cast<const DataSetModel*>(index.model());
    return model ? model->fieldDef(index.column()) : nullptr;
}

} // namespace

FieldEditorDelegate::FieldEditorDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Builds the editor for the field's kind, wires its change signals to editorEdited and records it
// as the current editor, so that only the newest editor and its cell report edits.
QWidget* FieldEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    const FieldDef* def = defOf(index);
    QWidget* editor = nullptr;
    if (!def) {
        editor = QStyledItemDelegate::createEditor(parent, option, index);
    } else if (isMemoType(def->type)) {
        auto* memo = new QPlainTextEdit(parent);
        memo->setObjectName(QStringLiteral("memoEditor"));
        memo->setTabChangesFocus(true);
        memo->setToolTip(QStringLiteral("Intro: nueva línea; Ctrl+Intro: aceptar; Esc: deshacer"));
        // The m_editor check ignores signals from an older editor that has not been destroyed yet;
        // m_settingEditorData keeps setEditorData's own setPlainText from counting as an edit.
        connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] {
            if (!m_settingEditorData && memo == m_editor) emit editorEdited(m_editorIndex);
        });
        editor = memo;
    } else if (def->type == ftDate) {
        editor = new DateFieldEditor(parent);
    } else if (def->type == ftBoolean) {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("logicalEditor"));
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        // The empty first item offers a blank value beside the two logical texts; NoInsert keeps
        // typed text out of the list.
        combo->addItems({QString(), logicalText(true), logicalText(false)});
        // Only user typing (textEdited) and user picks (activated) count, and setEditText emits
        // neither, so this handler needs no m_settingEditorData guard.
        connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this, combo] {
            if (combo == m_editor) emit editorEdited(m_editorIndex);
        });
        connect(combo, &QComboBox::activated, this, [this, combo] {
            if (combo == m_editor) emit editorEdited(m_editorIndex);
        });
        editor = combo;
    } else {
        auto* line = new QLineEdit(parent);
        // Numbers are right-aligned; string fields with a positive size also get a tooltip with
        // their byte limit.
        if (isNumericType(def->type)) {
            line->setObjectName(QStringLiteral("numberEditor"));
            line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        } else {
            line->setObjectName(QStringLiteral("textEditor"));
            if (isStringType(def->type) && def->size > 0)
                line->setToolTip(QStringLiteral("%1: hasta %2 bytes").arg(def->name).arg(def->size));
        }
        editor = line;
    }
    // Every QLineEdit-based editor, DateFieldEditor included, gets the shared change connection
    // here.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // The date editor's calendar sets its text as the user's choice as well.
        const auto edited = qobject_cast<DateFieldEditor*>(line) ? &QLineEdit::textChanged : &QLineEdit::textEdited;
        connect(line, edited, this, [this, line] {
            if (!m_settingEditorData && line == m_editor) emit editorEdited(m_editorIndex);
        });
    }
    // Fills the editor's background so the cell's painted text does not show through it.
    editor->setAutoFillBackground(true);
    // Set from a const method, hence the mutable members; the newest editor replaces any previous
    // one.
    m_editor = editor;
    m_editorIndex = index;
    return editor;
}

// Reads the text according to the widget's kind; for the logical combo the edit text is taken, so
// a typed value that is not in the list is returned too.
QString FieldEditorDelegate::editorText(const QWidget* editor)
{
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(editor)) return memo->toPlainText();
    if (auto* combo = qobject_cast<const QComboBox*>(editor)) return combo->currentText();
    if (auto* line = qobject_cast<const QLineEdit*>(editor)) return line->text();
    return QString();
}

void FieldEditorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const FieldDef* def = defOf(index);
    if (!def) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    QString text;
    // A text refused at the last commit is shown once in place of the record's value and then
    // dropped, so a later opening shows the stored value again.
    if (m_refusedIndex.isValid() && m_refusedIndex == index) {
        text = m_refusedText;
        m_refusedIndex = QPersistentModelIndex();
        m_refusedText.clear();
    } else {
        // Otherwise the model's edit value is formatted for the field and the current locale;
        // setModelData compares against this same formatting to detect an unchanged cell.
        text = qb::editorText(index.data(Qt::EditRole), *def, QLocale());
    }
    // Raised around the programmatic writes, so the textChanged handlers do not emit editorEdited
    // and put the record in edit.
    m_settingEditorData = true;
    if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
        memo->setPlainText(text);
        memo->moveCursor(QTextCursor::End);
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        combo->setEditText(text);
        // A key typed over the cell replaces the word, as in the other line editors.
        combo->lineEdit()->selectAll();
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(text);
    }
    m_settingEditorData = false;
}

// Parses the editor's text, writes it through DataSetModel::setData, and on a parse error or a
// refused write keeps the text and emits inputRefused instead.
void FieldEditorDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const FieldDef* def = defOf(index);
    auto* dataModel = qobject_cast<DataSetModel*>(model);
    if (!def || !dataModel) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const QString text = editorText(editor);
    // An unchanged text leaves the record as it is (nothing to write).
    if (text == qb::editorText(index.data(Qt::EditRole), *def, QLocale())) return;
    // Parsing uses the table's code page, so a text that is too long in bytes comes back with
    // input.error set.
    const FieldInput input = parseFieldInput(text, *def, QLocale(), m_codePage);
    QString message = input.error;
    if (input.ok()) {
        // While the flag is up, committing() is true, and GridEditSession's startEditing and
        // closeOpenEditor leave alone any changes caused by this write.
        m_committing = true;
        if (!dataModel->setData(index, input.value, Qt::EditRole)) message = dataModel->lastError();
        m_committing = false;
    }
    // A parse error or a write failure ends up here: the text is kept for setEditorData to put
    // back, and inputRefused tells the owner why it was refused.
    if (message.isEmpty()) return;
    m_refusedIndex = index;
    m_refusedText = text;
    emit inputRefused(index, message);
}

void FieldEditorDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const
{
    // The base class first places the editor over the cell; the date, logical and memo editors are
    // then widened from that rectangle.
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    if (qobject_cast<DateFieldEditor*>(editor) || qobject_cast<QComboBox*>(editor)) {
        // Room for a whole date (or "Verdadero") beside the button, even in a narrow column.
        const int text = editor->fontMetrics().horizontalAdvance(
            qobject_cast<QComboBox*>(editor) ? logicalText(true) : QStringLiteral("00/00/00000"));
        QRect r = editor->geometry();
        // Example: if the sample date measures 70 px, the editor is at least 110 px wide, and the
        // extra 40 px leave room for the button.
        r.setWidth(qMax(r.width(), text + 40));
        editor->setGeometry(r);
        return;
    }
    if (!qobject_cast<QPlainTextEdit*>(editor)) return;
    // A memo gets room for several lines, inside the grid's viewport.
    QRect r = option.rect;
    // At least 360 px wide and six rows tall, with a minimum of 120 px: a 20 px row gives 120, a
    // 24 px row gives 144.
    r.setWidth(qMax(r.width(), 360));
    r.setHeight(qMax(r.height() * 6, 120));
    if (QWidget* viewport = editor->parentWidget()) {
        const QRect area = viewport->rect();
        // The rectangle is shifted rather than shrunk; right and bottom are checked before left
        // and top, so when it is larger than the viewport its top-left corner stays visible.
        if (r.right() > area.right()) r.moveRight(area.right());
        if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
        if (r.left() < area.left()) r.moveLeft(area.left());
        if (r.top() < area.top()) r.moveTop(area.top());
    }
    editor->setGeometry(r);
}

bool FieldEditorDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The base filter handles Esc first, which reverts the editor; escapePressed then lets the
        // owner cancel the record.
        if (key->key() == Qt::Key_Escape) {
            const bool handled = QStyledItemDelegate::eventFilter(object, event);
            emit escapePressed();
            return handled;
        }
        // Enter accepts the cell at once (a memo takes it as a new line; Ctrl+Enter accepts).
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter in any editor other than the memo, or Ctrl+Enter in the memo, commits and closes
        // the editor; returning true keeps the key from reaching the editor.
        if (enter && (!qobject_cast<QPlainTextEdit*>(editor) || (key->modifiers() & Qt::ControlModifier))) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
            return true;
        }
    }
    if (editor && event->type() == QEvent::FocusOut) {
        // A message box or another window taking the focus does not end the edit: the
        // typed text stays in the editor.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Returning false lets the focus-out reach the editor but skips the base delegate's
        // commit-and-close on focus loss.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
        // An editor the grid is taking away (its row went) leaves the record alone.
        if (editor->isHidden()) return false;
    }
    // All other events, including plain Tab handling and other focus-outs, follow the standard
    // delegate behaviour.
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace qb
