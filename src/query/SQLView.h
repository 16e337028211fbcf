// The SQL view window TfrmSQLView: a plain grid and a navigator over the main window's
// work query, where typed SELECT statements asked for as a simple view are shown. Its
// "Grabar como tabla" button copies the result into a new table file (transfer core).
#pragma once

#include <QWidget>

class QFrame;
class QTableView;
class QToolButton;

namespace qb {

class DataSetModel;
class TDataSource;
class TDBNavigator;

class TfrmSQLView : public QWidget {
    Q_OBJECT
public:
    // `source`: the data source both the navigator and the grid show (not owned).
    explicit TfrmSQLView(TDataSource* source, QWidget* owner = nullptr);

    QFrame* Panel1 = nullptr;
    TDBNavigator* DBNavigator1 = nullptr;
    QToolButton* sbtnSaveQueryData = nullptr;
    QTableView* DBGrid1 = nullptr;
    DataSetModel* model() const { return m_model; }
    // "Grabar como tabla": the save dialog, then the result copied into that table file
    // (replaced when it exists); a failure is shown and leaves an old file as it was.
    void sbtnSaveQueryDataClick();

private:
    void syncGridToCursor();
    TDataSource* m_source = nullptr;
    DataSetModel* m_model = nullptr;
    bool m_syncing = false;
};

} // namespace qb
