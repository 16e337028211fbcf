// The report designer window: modal, it edits one report file on a scene in millimetres
// with an object inspector beside it, and saves to the file it opened through the report
// file writer. Design() is what the report service calls.
#pragma once

#include <QDialog>
#include <QStringList>

class QAction;
class QGraphicsView;
class QToolBar;

namespace qb {

class TDataSet;

namespace reportdesigner {
class ReportDocument;
}

class TfrmReportDesigner : public QDialog {
    Q_OBJECT
public:
    // Opens `fileName` in the designer and returns when it is closed; true when the file was
    // saved. A file that cannot be read opens nothing: the reader's reason is shown and the
    // answer is false. `userFunctionNames` are offered by the memo editor beside the
    // built-in functions; the fields of `dataSet` (may be null) are listed there too.
    static bool Design(const QString& fileName, const QStringList& userFunctionNames, TDataSet* dataSet,
                       QWidget* parent);

    explicit TfrmReportDesigner(QWidget* parent = nullptr);
    ~TfrmReportDesigner() override;

    // Reads the file; false with the reason shown through the dialog seam.
    bool openFile(const QString& fileName);
    void setUserFunctionNames(const QStringList& names) { m_userFunctions = names; }
    void setDataSet(TDataSet* dataSet) { m_dataSet = dataSet; }
    // Writes the report to its file; false with the reason shown.
    bool save();
    // True once the file has been written in this session.
    bool wasSaved() const { return m_saved; }

    reportdesigner::ReportDocument* document() const { return m_document; }
    QGraphicsView* view() const { return m_view; }

    QToolBar* toolBar = nullptr;
    QAction* actSave = nullptr;
    QAction* actUndo = nullptr;
    QAction* actRedo = nullptr;

private:
    void updateCaption();

    reportdesigner::ReportDocument* m_document = nullptr;
    QGraphicsView* m_view = nullptr;
    QStringList m_userFunctions;
    TDataSet* m_dataSet = nullptr;
    bool m_saved = false;
};

} // namespace qb
