// Search window "Definición de busqueda": one row per field of the main table for a value;
// "&Buscar" moves the table to the first record matching every value given (partial values
// unless "Valores exactos"). Created on first use by the main window, which keeps the values.
#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QPushButton;
class QTableWidget;

namespace qb {

class TTable;

class TfrmDefineSearch : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDefineSearch(QWidget* parent = nullptr);

    // Shows the window modally on `table` with `values` (one per field) and `exact`. After
    // "&Buscar" with a value, searches ("Error en los parametros de busqueda", "Registro
    // Inexistente ..." through the dialog seam) and gives the grid's values and the check
    // box back. Values shown last time stay only when the window shows the same table again.
    bool ShowSearch(TTable& table, QStringList& values, bool& exact);
    // The grid's values, one per field (what "&Buscar" takes).
    QStringList gridValues() const;

    QTableWidget* sgrdSearchValues = nullptr;
    QCheckBox* chkExactSearch = nullptr;
    QPushButton* btnSearchOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void fillGrid(TTable& table, const QStringList& values);
    QString m_tableKey; // the table the grid was last built for
};

} // namespace qb
