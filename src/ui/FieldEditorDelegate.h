// Cell editors of data grids, one per kind of field: numbers and other values in a line
// editor read by parseFieldInput (nothing is rounded or reinterpreted), dates in
// DateFieldEditor, logical values as "Verdadero"/"Falso", texts checked against the field's
// bytes in the table's code page (a longer text stays in the editor to be shortened), memos
// in a multi-line editor (Enter adds a line, Ctrl+Enter accepts). A refused text is
// reported with inputRefused and kept for the cell.
#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

namespace qb {

class CodePage;

class FieldEditorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit FieldEditorDelegate(QObject* parent = nullptr);

    // Code page of the table's texts (nullptr: characters are counted); not owned.
    void setCodePage(const CodePage* codePage) { m_codePage = codePage; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The editor now open (nullptr when none) and the cell it edits.
    QWidget* openEditor() const { return m_editor && !m_editor->isHidden() ? m_editor.data() : nullptr; }
    QModelIndex openIndex() const { return m_editorIndex; }
    // The text of an editor as the user typed it.
    static QString editorText(const QWidget* editor);

    // Whether a cell's text is being written into the record now.
    bool committing() const { return m_committing; }

    // A refused text waits here until the cell's editor opens again with it.
    bool hasRefusedText() const { return m_refusedIndex.isValid(); }
    QModelIndex refusedIndex() const { return m_refusedIndex; }
    void clearRefusedText() { m_refusedIndex = QPersistentModelIndex(); m_refusedText.clear(); }

signals:
    // The text typed into `index` was refused; `message` says why.
    void inputRefused(const QModelIndex& index, const QString& message) const;
    // Esc was pressed in an editor: the cell is reverted, and the owner reverts the record.
    void escapePressed() const;
    // The user changed the text of the editor of `index` (typed, pasted or picked a value).
    void editorEdited(const QModelIndex& index) const;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    const CodePage* m_codePage = nullptr;
    mutable QPointer<QWidget> m_editor;
    mutable QPersistentModelIndex m_editorIndex;
    mutable QPersistentModelIndex m_refusedIndex;
    mutable QString m_refusedText;
    mutable bool m_committing = false;
    mutable bool m_settingEditorData = false;
};

} // namespace qb
