// The report designer window: modal, it edits one report file on a scene in millimetres
// with an object inspector beside it, and saves to the file it opened through the report
// file writer. Design() is what the report service calls.
#pragma once

#include "reportdesigner/DesignEdits.h"
#include "reports/ReportModel.h"

#include <QDialog>
#include <QHash>
#include <QStringList>
#include <functional>

class QAction;
class QGraphicsView;
class QToolBar;
class QUrl;

namespace qb {

class TDataSet;

namespace reportdesigner {
class DesignScene;
class ObjectInspector;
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

    // Adds a band of `kind` (a refusal is shown); answers whether it was added.
    bool addBand(reports::BandKind kind);
    void removeCurrentBand();
    void alignSelected(reportdesigner::Alignment alignment);
    // Opens the memo editor on the object `name`; its text is stored when accepted.
    void editObjectText(const QString& name);
    // "Ayuda": the report expressions document handed to the desktop.
    void showHelp();
    // Sets the zoom (1.0: the paper's real size on a 96 dpi screen).
    void setZoom(double zoom);
    // How documents are handed to the desktop (QDesktopServices by default; tests replace it).
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { m_openUrl = std::move(opener); }
    // The fields the memo editor lists.
    QStringList fieldNames() const;

    reportdesigner::ReportDocument* document() const { return m_document; }
    reportdesigner::DesignScene* scene() const { return m_scene; }
    reportdesigner::ObjectInspector* inspector() const { return m_inspector; }
    QGraphicsView* view() const { return m_view; }

    QToolBar* toolBar = nullptr;
    QToolBar* objectBar = nullptr;
    QAction* actSave = nullptr;
    QAction* actUndo = nullptr;
    QAction* actRedo = nullptr;
    QAction* actSelect = nullptr;
    QHash<int, QAction*> actTools;   // by reports::ObjectKind
    QAction* actDelete = nullptr;
    QAction* actEditText = nullptr;
    QAction* actRemoveBand = nullptr;
    QAction* actGrid = nullptr;
    QAction* actHelp = nullptr;

public slots:
    // Closing and Esc: asks about unsaved changes first.
    void reject() override;

private:
    void buildToolBars();
    void updateCaption();
    void selectionChanged();
    // Unsaved changes: asks Sí/No/Cancelar; true when the window may close.
    bool confirmClose();

    reportdesigner::ReportDocument* m_document = nullptr;
    reportdesigner::DesignScene* m_scene = nullptr;
    reportdesigner::ObjectInspector* m_inspector = nullptr;
    QGraphicsView* m_view = nullptr;
    QStringList m_userFunctions;
    TDataSet* m_dataSet = nullptr;
    std::function<bool(const QUrl&)> m_openUrl;
    bool m_saved = false;
};

} // namespace qb
