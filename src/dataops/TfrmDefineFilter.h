// Filter window: per field an "Igual a" value or "Mayor o igual a" / "Menor o igual a" bounds;
// "&Filtrar" builds the filter expression (FilterText.h) and the options (case, whole
// values). Rows can be moved; each keeps its field. Created on first use by the main window.
#pragma once

#include "db/FilterExpression.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QPushButton;
class QTableWidget;

namespace qb {

class TTable;

class TfrmDefineFilter : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDefineFilter(QWidget* parent = nullptr);

    // Shows the window modally on `table` with the definition list (groups of four texts:
    // field name, equal, at least, at most) and the options. Accepted: the list, the options
    // and the expression are the window's; otherwise the list and options are unchanged
    // and the expression is empty.
    bool ShowFilter(TTable& table, QStringList& definitions, QString& filterText, TFilterOptions& options);
    // What "&Filtrar" gives for the grid and boxes as they are now.
    QString buildFilter(QStringList* definitions, TFilterOptions* options) const;

    QTableWidget* sgrdFilterValues = nullptr;
    QCheckBox* chkCaseSensitive = nullptr;
    QCheckBox* chkExactFilter = nullptr;
    QPushButton* btnFilterOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void clearValues();
    QStringList m_fieldNames;
};

} // namespace qb
