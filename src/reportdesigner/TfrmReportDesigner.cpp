// The designer window: tool bar, design view and the file it edits.
#include "reportdesigner/TfrmReportDesigner.h"
#include "reportdesigner/ReportDocument.h"
#include "ui/DialogService.h"

#include <QFileInfo>
#include <QGraphicsView>
#include <QToolBar>
#include <QVBoxLayout>

namespace qb {

using reportdesigner::ReportDocument;

bool TfrmReportDesigner::Design(const QString& fileName, const QStringList& userFunctionNames, TDataSet* dataSet,
                                QWidget* parent)
{
    TfrmReportDesigner designer(parent);
    designer.setUserFunctionNames(userFunctionNames);
    designer.setDataSet(dataSet);
    if (!designer.openFile(fileName)) return false;
    designer.exec();
    return designer.wasSaved();
}

TfrmReportDesigner::TfrmReportDesigner(QWidget* parent) : QDialog(parent)
{
    setModal(true);
    resize(1000, 700);
    m_document = new ReportDocument(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    toolBar = new QToolBar(this);
    layout->addWidget(toolBar);
    actSave = toolBar->addAction(QStringLiteral("Guardar"), this, [this] { save(); });
    actSave->setShortcut(QKeySequence::Save);
    actUndo = m_document->undoStack()->createUndoAction(this, QStringLiteral("Deshacer"));
    actUndo->setShortcut(QKeySequence::Undo);
    actRedo = m_document->undoStack()->createRedoAction(this, QStringLiteral("Rehacer"));
    actRedo->setShortcut(QKeySequence::Redo);
    toolBar->addAction(actUndo);
    toolBar->addAction(actRedo);
    m_view = new QGraphicsView(this);
    layout->addWidget(m_view, 1);
    connect(m_document->undoStack(), &QUndoStack::cleanChanged, this, [this] { updateCaption(); });
    updateCaption();
}

TfrmReportDesigner::~TfrmReportDesigner() = default;

bool TfrmReportDesigner::openFile(const QString& fileName)
{
    QString error;
    if (!m_document->load(fileName, error)) {
        dialogs().showError(this, QStringLiteral("No se puede abrir el reporte.\n%1").arg(error));
        return false;
    }
    updateCaption();
    return true;
}

bool TfrmReportDesigner::save()
{
    QString error;
    if (!m_document->save(error)) {
        dialogs().showError(this, QStringLiteral("No se puede guardar el reporte.\n%1").arg(error));
        return false;
    }
    m_saved = true;
    return true;
}

void TfrmReportDesigner::updateCaption()
{
    const QString name = QFileInfo(m_document->fileName()).fileName();
    setWindowTitle(QStringLiteral("Diseño de reporte - %1%2").arg(name, m_document->isModified() ? QStringLiteral(" *") : QString()));
}

} // namespace qb
