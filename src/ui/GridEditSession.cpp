// Post-and-cancel editing of a data set in a grid; see the header.
#include "ui/GridEditSession.h"

#include "db/CodePage.h"
#include "db/DataSetModel.h"
#include "ui/DialogService.h"
#include "db/EDBEngineError.h"
#include "ui/FieldEditorDelegate.h"
#include "ui/TDBNavigator.h"
#include "db/TDataSource.h"
#include "db/TTable.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

namespace qb {

GridEditSession::GridEditSession(QTableView* view, DataSetModel* model, TDataSource* source)
    : QObject(view), m_view(view), m_model(model), m_source(source)
{
    m_delegate = new FieldEditorDelegate(view);
    view->setItemDelegate(m_delegate);
    view->installEventFilter(this);
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, &GridEditSession::currentChanged);
    connect(model, &QAbstractItemModel::modelReset, this, [this] { ++m_resets; });
    connect(source, &TDataSource::stateChanged, this, &GridEditSession::stateChanged);
    connect(source, &TDataSource::dataSetChanged, this, &GridEditSession::updateCodePage);
    connect(m_delegate, &FieldEditorDelegate::inputRefused, this, &GridEditSession::inputRefused);
    connect(m_delegate, &FieldEditorDelegate::escapePressed, this, &GridEditSession::cancelRecord);
    connect(m_delegate, &FieldEditorDelegate::editorEdited, this, &GridEditSession::startEditing);
    updateCodePage();
}

void GridEditSession::attachNavigator(TDBNavigator* navigator)
{
    connect(navigator, &TDBNavigator::clicked, this, [this](TDBNavigator::Button button) {
        if (button == TDBNavigator::nbInsert) editNewRecord();
    });
    navigator->setBeforeAction([this](TDBNavigator::Button button) {
        if (button == TDBNavigator::nbCancel) {
            closeOpenEditor();
            m_delegate->clearRefusedText();
            return true;
        }
        return commitOpenEditor();
    });
}

void GridEditSession::updateCodePage()
{
    auto* table = m_source ? qobject_cast<TTable*>(m_source->DataSet()) : nullptr;
    const int number = table && table->Active() ? table->Info().codePage : 0;
    m_delegate->setCodePage(number > 0 ? CodePage::forNumber(number) : nullptr);
}

void GridEditSession::closeOpenEditor()
{
    QWidget* editor = m_delegate->openEditor();
    if (m_view && editor && !m_delegate->committing())
        emit m_delegate->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

bool GridEditSession::commitOpenEditor()
{
    QWidget* editor = m_delegate->openEditor();
    if (!m_view || !editor) return true;
    m_committingOnly = true;
    emit m_delegate->commitData(editor);
    m_committingOnly = false;
    if (m_delegate->hasRefusedText()) {
        // The editor is still open with the text: the user corrects it there.
        m_delegate->clearRefusedText();
        editor->setFocus();
        return false;
    }
    emit m_delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

bool GridEditSession::postRecord()
{
    TDataSet* ds = m_source ? m_source->DataSet() : nullptr;
    if (!ds || !ds->Active()) return true;
    try {
        ds->Post();
        return true;
    } catch (const EDBEngineError& e) {
        dialogs().showError(m_view ? m_view->window() : nullptr, e.message());
        if (m_view) m_view->setFocus();
        return false;
    }
}

void GridEditSession::cancelRecord()
{
    closeOpenEditor();
    m_delegate->clearRefusedText();
    TDataSet* ds = m_source ? m_source->DataSet() : nullptr;
    if (ds && ds->Active()) ds->Cancel();
    if (m_view) m_view->setFocus();
}

bool GridEditSession::resolvePendingEdit(QWidget* parent)
{
    if (!commitOpenEditor()) return false;
    TDataSet* ds = m_source ? m_source->DataSet() : nullptr;
    if (!ds || !ds->Active() || ds->State() == dsBrowse) return true;
    if (!ds->Modified()) {
        ds->Cancel();
        return true;
    }
    const auto answer = dialogs().messageBox(parent, QMessageBox::Question, parent ? parent->windowTitle() : QString(),
                                             QStringLiteral("¿Grabar los cambios del registro?"),
                                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) return postRecord();
    if (answer == QMessageBox::No) {
        ds->Cancel();
        return true;
    }
    if (m_view) m_view->setFocus();
    return false;
}

void GridEditSession::currentChanged(const QModelIndex& current, const QModelIndex&)
{
    TDataSet* ds = m_source ? m_source->DataSet() : nullptr;
    if (m_moving || !m_view || !ds || !ds->Active()) return;
    if (m_delegate->hasRefusedText()) {
        // A refused text goes back into its cell before anything else happens.
        const QPersistentModelIndex back = m_delegate->refusedIndex();
        QMetaObject::invokeMethod(this, [this, back] { reopenEditor(back); }, Qt::QueuedConnection);
        return;
    }
    const int editing = m_model->editingRow();
    if (editing >= 0 && current.row() != editing) {
        const int resets = m_resets;
        bool left = true;
        if (ds->Modified()) {
            left = postRecord();
        } else {
            ds->Cancel();
        }
        if (!left) {
            const QModelIndex back = m_model->index(editing, qMax(0, current.column()));
            m_moving = true;
            m_view->setCurrentIndex(back);
            m_moving = false;
            return;
        }
        if (m_resets != resets) return;  // the rows changed; the owner follows the cursor
    }
    if (ds->State() == dsBrowse && current.isValid() && current.row() != m_model->insertRow()
        && ds->currentRow() != current.row()) {
        try {
            ds->setRecNo(current.row() + 1);
        } catch (const EDBEngineError& e) {
            dialogs().showError(m_view->window(), e.message());
        }
    }
}

void GridEditSession::stateChanged()
{
    // A new record: its row (the last) comes into view. Back in browse state, an editor
    // still open belongs to a record that was posted or reverted elsewhere.
    TDataSet* ds = m_source ? m_source->DataSet() : nullptr;
    if (!m_view || !ds || ds->ControlsDisabled()) return;
    if (ds->State() == dsBrowse) {
        closeOpenEditor();
        return;
    }
    const int row = m_model ? m_model->insertRow() : -1;
    if (row < 0) return;
    const QModelIndex cell = m_model->index(row, qMax(0, m_view->currentIndex().column()));
    m_moving = true;
    m_view->setCurrentIndex(cell);
    m_moving = false;
    m_view->scrollTo(cell);
}

void GridEditSession::editNewRecord()
{
    // "Adicionar registro": the first field of the new row in edit.
    const int row = m_model ? m_model->insertRow() : -1;
    if (row < 0 || !m_view) return;
    const QModelIndex cell = m_model->index(row, 0);
    m_moving = true;
    m_view->setCurrentIndex(cell);
    m_moving = false;
    m_view->scrollTo(cell);
    m_view->setFocus();
    if (m_view->editTriggers() != QAbstractItemView::NoEditTriggers) m_view->edit(cell);
}

void GridEditSession::startEditing(const QModelIndex& index)
{
    // The first change typed into a cell puts its record in edit, so ✓ and ✗ answer while
    // the text is still in the editor.
    TDataSet* ds = m_source ? m_source->DataSet() : nullptr;
    if (!ds || !ds->Active() || ds->State() != dsBrowse || !index.isValid() || m_delegate->committing()) return;
    try {
        if (ds->currentRow() != index.row()) ds->setRecNo(index.row() + 1);
        ds->Edit();
    } catch (const EDBEngineError& e) {
        dialogs().showError(m_view ? m_view->window() : nullptr, e.message());
    }
}

void GridEditSession::inputRefused(const QModelIndex& index, const QString& message)
{
    const QPersistentModelIndex cell(index);
    startEditing(index);  // the refused text is a change waiting in the record
    dialogs().showError(m_view ? m_view->window() : nullptr, message);
    // The message box had the window's activation: take it back, so the keyboard goes on in
    // the editor and, once the cell is accepted, in the grid (without a window manager to
    // hand it back, it stayed nowhere and the arrow keys did nothing).
    if (m_view) m_view->window()->activateWindow();
    if (m_committingOnly) return;  // the editor stays open; commitOpenEditor keeps it
    // The view closes the editor after this: open it again on the same cell with the text.
    QMetaObject::invokeMethod(this, [this, cell] { reopenEditor(cell); }, Qt::QueuedConnection);
}

void GridEditSession::reopenEditor(const QModelIndex& index)
{
    if (!m_view || !index.isValid() || !m_delegate->hasRefusedText()) {
        m_delegate->clearRefusedText();
        return;
    }
    m_moving = true;
    m_view->setCurrentIndex(index);
    m_moving = false;
    m_view->scrollTo(index);
    m_view->setFocus();
    m_view->edit(index);
    if (auto* line = qobject_cast<QLineEdit*>(m_delegate->openEditor())) {
        line->deselect();
        line->end(false);
    } else if (QWidget* editor = m_delegate->openEditor()) {
        editor->setFocus();
    }
    m_delegate->clearRefusedText();
}

bool GridEditSession::eventFilter(QObject* object, QEvent* event)
{
    if (object == m_view && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        TDataSet* ds = m_source ? m_source->DataSet() : nullptr;
        if (ds && ds->Active() && ds->State() != dsBrowse) {
            cancelRecord();
            return true;
        }
    }
    return QObject::eventFilter(object, event);
}

} // namespace qb
