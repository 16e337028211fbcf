// Editing a data set in a grid the way users of table grids expect: cell edits go into the
// data set's edit buffer; the record is posted when the user moves to another record or
// presses the navigator's post button, and reverted by its cancel button or Esc; a new
// record shows as the grid's last row with its first field in edit. A refused value keeps
// its text in the cell's editor and the focus in the grid.
#pragma once

#include <QObject>
#include <QPointer>

class QModelIndex;
class QTableView;
class QWidget;

namespace qb {

class DataSetModel;
class FieldEditorDelegate;
class TDataSource;
class TDBNavigator;

class GridEditSession : public QObject {
    Q_OBJECT
public:
    // Installs its cell editors on `view`, which shows `model` over `source`. The view's
    // edit triggers stay the owner's choice.
    GridEditSession(QTableView* view, DataSetModel* model, TDataSource* source);

    // The navigator's post, cancel and moves first end the cell editor that is open.
    void attachNavigator(TDBNavigator* navigator);
    FieldEditorDelegate* delegate() const { return m_delegate; }

    // Before the table closes or the window goes: a record with changes asks
    // "¿Grabar los cambios del registro?"; Sí posts it, No reverts it, Cancelar keeps it.
    // True when the caller may go on (nothing pending, posted or reverted).
    bool resolvePendingEdit(QWidget* parent);
    // Puts the text of an open cell editor into the edit buffer; false when it was refused
    // (the message was shown and the text stays in the editor).
    bool commitOpenEditor();
    // Posts the record in edit; false (message shown) when the engine refuses it.
    bool postRecord();
    // Reverts the record in edit (a new record disappears) and closes any cell editor.
    void cancelRecord();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous);
    void stateChanged();
    void editNewRecord();
    void inputRefused(const QModelIndex& index, const QString& message);
    void startEditing(const QModelIndex& index);
    void reopenEditor(const QModelIndex& index);
    void closeOpenEditor();
    void updateCodePage();

    QPointer<QTableView> m_view;
    QPointer<DataSetModel> m_model;
    QPointer<TDataSource> m_source;
    FieldEditorDelegate* m_delegate = nullptr;
    int m_resets = 0;
    bool m_moving = false;
    bool m_committingOnly = false;
};

} // namespace qb
