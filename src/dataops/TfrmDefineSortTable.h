// Sort window "Orden de Registros": the user moves columns from the table's list to the
// sort list and orders them; "&Ordenar" replaces the USER_SORT index on them (UserSort.h)
// through the window's query QrySortTable and switches the table to it. Created on first use
// by the main window, which keeps the chosen columns.
#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;

namespace qb {

class TQuery;
class TTable;

class TfrmDefineSortTable : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDefineSortTable(QWidget* parent = nullptr);
    ~TfrmDefineSortTable() override;

    // Shows the window modally on `table` with the remembered column labels. After
    // "&Ordenar" with columns: creates the order ("Error. Ordenamiento no efectuado ..." and
    // the engine's reason on failure), gives the columns and the unique flag back whatever
    // the outcome, and answers whether the table now follows USER_SORT.
    bool ShowSort(TTable& table, QStringList& sortList, bool& unique);
    // The chosen labels, in priority order.
    QStringList chosenLabels() const;

    QLabel* Label1 = nullptr;
    QListWidget* lboxTableFields = nullptr;
    QListWidget* lboxSortFields = nullptr;
    QPushButton *btnAddField = nullptr, *btnRemoveField = nullptr, *btnRemoveAllFields = nullptr;
    QToolButton *bbtnUpPosition = nullptr, *bbtnDownPosition = nullptr;
    QPushButton* btnSortOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QCheckBox* chkUniqueIndex = nullptr; // never shown
    TQuery* QrySortTable() const { return m_query.get(); }

    void btnAddFieldClick();
    void btnRemoveFieldClick();
    void btnRemoveAllFieldsClick();
    void bbtnUpPositionClick();
    void bbtnDownPositionClick();

private:
    std::unique_ptr<TQuery> m_query;
};

} // namespace qb
