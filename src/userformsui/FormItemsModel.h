// The designer's text view sgrdPrnItems as a model over the form's own rows: one row per
// item, the eleven cells as columns titled TIPO, CONTENIDO, ... Every cell but the kind is
// editable; an edit goes to the designer (undo step and redraw) through the edit callback.
#pragma once

#include "userforms/UserForm.h"

#include <QAbstractTableModel>
#include <functional>

namespace qb {

class FormItemsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // edit(item number, cell, text) makes the change.
    using Edit = std::function<void(int, int, const QString&)>;
    FormItemsModel(const UserForm& form, Edit edit, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The form's rows changed as a whole.
    void reload();

private:
    const UserForm& m_form;
    Edit m_edit;
    int m_rows = 0;  // rows the views know of
};

} // namespace qb
