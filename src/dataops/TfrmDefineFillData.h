// Fill window "Valores a llenar en la tabla": per field a constant, "<CLR>" or a field
// reference "<Nombre_Campo>"; "&Llenar" fills every record the main table shows, all or
// none (FillPlan, TTable::ChangeRecords). Created on first use by the main window. The texts
// stay for the next use on the same table and are cleared for another table.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace qb {

class TTable;

class TfrmDefineFillData : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDefineFillData(QWidget* parent = nullptr);

    // Shows the window modally; after "&Llenar" with a text that is not blank, fills the
    // table (wait cursor; `progress` every 1,000 records) and answers the records changed.
    // 0 when cancelled or every text was blank. EDBEngineError (nothing written) when a text
    // is refused or a record cannot be written.
    qint64 ShowFillData(TTable& table, const std::function<void(qint64 done, qint64 total)>& progress = {});
    // The fill texts, one per field.
    QStringList fillTexts() const;

    QTableWidget* sgrdFillDataValues = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* btnFillDataOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    QString m_tableKey; // the table the texts were typed for
};

} // namespace qb
