// The design surface: a QGraphicsScene in millimetres showing the report's bands and
// objects, rebuilt from the document whenever it changes. Mouse presses are hit-tested
// (DesignLayout) and turned into drags (DragOperation) whose result goes to the undo stack
// on release; a chosen tool draws a new object with the next drag or click in a band.
#pragma once

#include "reportdesigner/DragOperation.h"
#include "reportdesigner/GridSnap.h"
#include "reports/ReportModel.h"

#include <QGraphicsScene>
#include <optional>

namespace qb::reportdesigner {

class ReportDocument;

class DesignScene : public QGraphicsScene {
    Q_OBJECT
public:
    explicit DesignScene(ReportDocument* document, QObject* parent = nullptr);

    // The next press in a band draws an object of `kind` (std::nullopt: select and move).
    void setTool(std::optional<reports::ObjectKind> kind) { m_tool = kind; }
    std::optional<reports::ObjectKind> tool() const { return m_tool; }

    const QStringList& selectedObjects() const { return m_selection; }
    void selectObjects(const QStringList& names);
    // The band last clicked or holding the first selected object; empty when none.
    QString currentBand() const { return m_currentBand; }
    void setCurrentBand(const QString& name);

    GridSnap& grid() { return m_grid; }
    // The design shown: the document's, or the one a drag in progress makes.
    const reports::ReportDesign& shownDesign() const;
    // Folder of the report file (relative picture files).
    void setBaseFolder(const QString& folder) { m_baseFolder = folder; }
    // The grab distance in mm at the view's zoom (set by the view; 1 mm by default).
    void setTolerance(double mm) { m_tolerance = mm; }

    void rebuild();

signals:
    // The selected objects or the current band changed.
    void selectionChanged2();
    // An object was double-clicked (the window opens its editor).
    void objectActivated(const QString& name);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void documentChanged();

    ReportDocument* m_document;
    std::optional<reports::ObjectKind> m_tool;
    std::optional<DragOperation> m_drag;
    QStringList m_selection;
    QString m_currentBand;
    GridSnap m_grid;
    QString m_baseFolder;
    double m_tolerance = 1.0;
};

} // namespace qb::reportdesigner
