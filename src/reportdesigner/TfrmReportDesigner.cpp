// The designer window: tool bars, the design view, the inspector, and the questions asked
// before unsaved changes are lost.
#include "reportdesigner/TfrmReportDesigner.h"
#include "db/TDataSet.h"
#include "db/TField.h"
#include "reportdesigner/DesignScene.h"
#include "reportdesigner/DesignerHelp.h"
#include "reportdesigner/MemoCheck.h"
#include "reportdesigner/ObjectInspector.h"
#include "reportdesigner/ReportDocument.h"
#include "reportdesigner/TfrmMemoEditor.h"
#include "ui/DialogService.h"

#include <QActionGroup>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGraphicsView>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qb {

using namespace reportdesigner;
using reports::BandKind;
using reports::ObjectKind;

// Returns false without showing the window when the file cannot be read, since openFile has
// already shown why; otherwise it answers wasSaved after the modal session.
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
    setSizeGripEnabled(true);
    resize(1100, 720);
    // showHelp opens the file through this stored function, which starts as
    // QDesktopServices::openUrl.
    m_openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // The document is created first because the scene and the inspector are both built on it.
    m_document = new ReportDocument(this);
    m_scene = new DesignScene(m_document, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolBar = new QToolBar(this);
    objectBar = new QToolBar(this);
    layout->addWidget(toolBar);
    layout->addWidget(objectBar);
    auto* splitter = new QSplitter(this);
    m_view = new QGraphicsView(m_scene, splitter);
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_view->setMouseTracking(true);
    m_inspector = new ObjectInspector(m_document, splitter);
    splitter->addWidget(m_view);
    splitter->addWidget(m_inspector);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({800, 300});
    layout->addWidget(splitter, 1);
    // buildToolBars needs the scene and the undo stack, and it must run before selectionChanged
    // below, which enables actDelete, actEditText and actRemoveBand.
    buildToolBars();
    // Sets the view's transform, so the scene is drawn in millimetres from the start.
    setZoom(1.0);
    // The caption's star follows the undo stack's clean state: an edit, an undo back to the saved
    // step, or a save each flip it.
    connect(m_document->undoStack(), &QUndoStack::cleanChanged, this, [this] { updateCaption(); });
    connect(m_scene, &DesignScene::selectionChanged2, this, &TfrmReportDesigner::selectionChanged);
    connect(m_scene, &DesignScene::objectActivated, this, &TfrmReportDesigner::editObjectText);
    updateCaption();
    selectionChanged();
}

TfrmReportDesigner::~TfrmReportDesigner() = default;

void TfrmReportDesigner::buildToolBars()
{
    actSave = toolBar->addAction(QStringLiteral("Guardar"), this, [this] { save(); });
    actSave->setShortcut(QKeySequence::Save);
    // Fixed captions; the step they undo or redo is in the tool tip.
    QUndoStack* undo = m_document->undoStack();
    actUndo = new QAction(QStringLiteral("Deshacer"), this);
    actUndo->setShortcut(QKeySequence::Undo);
    // Starts disabled because canUndoChanged fires only on a change and the stack begins empty.
    actUndo->setEnabled(false);
    connect(actUndo, &QAction::triggered, undo, &QUndoStack::undo);
    connect(undo, &QUndoStack::canUndoChanged, actUndo, &QAction::setEnabled);
    // The tool tip names the step, for example "Deshacer: Alinear".
    connect(undo, &QUndoStack::undoTextChanged, actUndo, [this](const QString& t) { actUndo->setToolTip(QStringLiteral("Deshacer: %1").arg(t)); });
    actRedo = new QAction(QStringLiteral("Rehacer"), this);
    actRedo->setShortcut(QKeySequence::Redo);
    actRedo->setEnabled(false);
    connect(actRedo, &QAction::triggered, undo, &QUndoStack::redo);
    connect(undo, &QUndoStack::canRedoChanged, actRedo, &QAction::setEnabled);
    connect(undo, &QUndoStack::redoTextChanged, actRedo, [this](const QString& t) { actRedo->setToolTip(QStringLiteral("Rehacer: %1").arg(t)); });
    toolBar->addAction(actUndo);
    toolBar->addAction(actRedo);
    toolBar->addSeparator();

    auto* bandMenu = new QMenu(this);
    for (BandKind kind : {BandKind::ReportTitle, BandKind::PageHeader, BandKind::GroupHeader, BandKind::MasterData,
                          BandKind::GroupFooter, BandKind::PageFooter, BandKind::Summary})
        bandMenu->addAction(bandCaption(kind), this, [this, kind] { addBand(kind); });
    auto* bandButton = new QToolButton(this);
    bandButton->setText(QStringLiteral("Agregar banda"));
    bandButton->setMenu(bandMenu);
    bandButton->setPopupMode(QToolButton::InstantPopup);
    toolBar->addWidget(bandButton);
    actRemoveBand = toolBar->addAction(QStringLiteral("Eliminar banda"), this, [this] { removeCurrentBand(); });
    actDelete = toolBar->addAction(QStringLiteral("Eliminar objeto"), this, [this] {
        // The names are read before the edit; if removing them changes nothing, edit pushes no
        // step.
        const QStringList names = m_scene->selectedObjects();
        m_document->edit(QStringLiteral("Eliminar"), [&](reports::ReportDesign& d) { removeObjects(d, names); });
    });
    actEditText = toolBar->addAction(QStringLiteral("Editar texto"), this, [this] {
        // With several objects selected, only the first one's text is edited.
        if (!m_scene->selectedObjects().isEmpty()) editObjectText(m_scene->selectedObjects().first());
    });

    auto* alignMenu = new QMenu(this);
    const std::pair<Alignment, const char*> aligns[] = {
        {Alignment::Left, "Bordes izquierdos"}, {Alignment::Right, "Bordes derechos"},
        {Alignment::Top, "Bordes superiores"}, {Alignment::Bottom, "Bordes inferiores"},
        {Alignment::CenterHorizontally, "Centros horizontales"}, {Alignment::CenterVertically, "Centros verticales"},
        {Alignment::SameWidth, "Mismo ancho"}, {Alignment::SameHeight, "Mismo alto"}};
    for (const auto& [alignment, caption] : aligns)
        alignMenu->addAction(QString::fromUtf8(caption), this, [this, a = alignment] { alignSelected(a); });
    auto* alignButton = new QToolButton(this);
    alignButton->setText(QStringLiteral("Alinear"));
    alignButton->setMenu(alignMenu);
    alignButton->setPopupMode(QToolButton::InstantPopup);
    toolBar->addWidget(alignButton);
    actGrid = toolBar->addAction(QStringLiteral("Ajustar a la cuadrícula"));
    actGrid->setCheckable(true);
    actGrid->setChecked(m_scene->grid().enabled);
    // The grid flag is set on the scene directly, outside the document, so it makes no undo step
    // and does not mark the report modified.
    connect(actGrid, &QAction::toggled, this, [this](bool on) { m_scene->grid().enabled = on; });
    auto* zoomMenu = new QMenu(this);
    for (int percent : {50, 75, 100, 150, 200})
        zoomMenu->addAction(QStringLiteral("%1 %").arg(percent), this, [this, percent] { setZoom(percent / 100.0); });
    auto* zoomButton = new QToolButton(this);
    zoomButton->setText(QStringLiteral("Zoom"));
    zoomButton->setMenu(zoomMenu);
    zoomButton->setPopupMode(QToolButton::InstantPopup);
    toolBar->addWidget(zoomButton);
    toolBar->addSeparator();
    actHelp = toolBar->addAction(QStringLiteral("Ayuda"), this, [this] { showHelp(); });
    actHelp->setShortcut(QKeySequence::HelpContents);
    toolBar->addAction(QStringLiteral("Cerrar"), this, [this] { close(); });

    // A QActionGroup is exclusive by default, so checking one tool unchecks Seleccionar and the
    // others.
    auto* tools = new QActionGroup(this);
    actSelect = objectBar->addAction(QStringLiteral("Seleccionar"));
    actSelect->setCheckable(true);
    actSelect->setChecked(true);
    tools->addAction(actSelect);
    connect(actSelect, &QAction::triggered, this, [this] { m_scene->setTool(std::nullopt); });
    for (ObjectKind kind : {ObjectKind::Memo, ObjectKind::Line, ObjectKind::Rectangle, ObjectKind::RoundRect,
                            ObjectKind::Ellipse, ObjectKind::Picture, ObjectKind::CheckBox, ObjectKind::BarCode}) {
        QAction* a = objectBar->addAction(objectKindCaption(kind));
        a->setCheckable(true);
        tools->addAction(a);
        actTools.insert(int(kind), a);
        connect(a, &QAction::triggered, this, [this, kind] { m_scene->setTool(kind); });
    }
}

bool TfrmReportDesigner::openFile(const QString& fileName)
{
    QString error;
    if (!m_document->load(fileName, error)) {
        dialogs().showError(this, QStringLiteral("No se puede abrir el reporte.\n%1").arg(error));
        return false;
    }
    // Relative picture paths resolve against the report file's folder, and the scene is rebuilt
    // from the loaded design.
    m_scene->setBaseFolder(QFileInfo(fileName).absolutePath());
    m_scene->rebuild();
    // This is only a warning: the design still opens, and the listed items are dropped on the next
    // save.
    if (!m_document->design().unsupported.isEmpty())
        dialogs().showWarning(this, QStringLiteral("El reporte tiene objetos que este programa no maneja y que se "
                                                   "perderán al guardarlo: %1")
                                        .arg(m_document->design().unsupported.join(QStringLiteral(", "))));
    updateCaption();
    selectionChanged();
    return true;
}

bool TfrmReportDesigner::save()
{
    QString error;
    if (!m_document->save(error)) {
        dialogs().showError(this, QStringLiteral("No se puede guardar el reporte.\n%1").arg(error));
        return false;
    }
    // Once any save succeeds this stays true for the session, even if later edits go unsaved.
    m_saved = true;
    return true;
}

bool TfrmReportDesigner::addBand(BandKind kind)
{
    QString error;
    int added = -1;
    // `added` stays -1 unless the model's addBand succeeds; its refusal message arrives in
    // `error`.
    m_document->edit(QStringLiteral("Agregar banda"), [&](reports::ReportDesign& d) { added = reportdesigner::addBand(d, kind, error); });
    if (added < 0) {
        dialogs().showError(this, error);
        return false;
    }
    // The new band is taken by the index addBand returned, from the design as it stands after the
    // step.
    m_scene->setCurrentBand(m_document->design().bands[added].name);
    return true;
}

void TfrmReportDesigner::removeCurrentBand()
{
    const QString band = m_scene->currentBand();
    if (band.isEmpty()) return;
    m_document->edit(QStringLiteral("Eliminar banda"), [&](reports::ReportDesign& d) {
        // Bands are matched case-insensitively and only the first match is removed; with no match
        // the design is unchanged and no step is pushed.
        for (int i = 0; i < int(d.bands.size()); ++i)
            if (d.bands[i].name.compare(band, Qt::CaseInsensitive) == 0) {
                reportdesigner::removeBand(d, i);
                break;
            }
    });
}

void TfrmReportDesigner::alignSelected(Alignment alignment)
{
    const QStringList names = m_scene->selectedObjects();
    m_document->edit(QStringLiteral("Alinear"), [&](reports::ReportDesign& d) { alignObjects(d, names, alignment); });
}

QStringList TfrmReportDesigner::fieldNames() const
{
    QStringList names;
    if (!m_dataSet) return names;
    // Null fields are skipped; with no data set the list is empty.
    for (int i = 0; i < m_dataSet->FieldCount(); ++i)
        if (TField* f = m_dataSet->Fields(i)) names << f->FieldName();
    return names;
}

void TfrmReportDesigner::editObjectText(const QString& name)
{
    const reports::ReportObject* object = m_document->design().findObject(name);
    if (!object) return;
    // The master data band's link is passed on so the editor can prefix field names that are not
    // plain words.
    const reports::ReportBand* master = m_document->design().masterData();
    TfrmMemoEditor editor(object->text, fieldNames(), master ? master->dataLink : QString(),
                          variableNames(m_document->design()), functionNames(m_userFunctions), this);
    if (editor.exec() != QDialog::Accepted) return;
    const QString text = editor.text();
    m_document->edit(QStringLiteral("Editar texto"), [&](reports::ReportDesign& d) {
        // The object is found again in the copy `d`, because `object` points into the document's
        // current design, not into the copy that edit changes.
        if (reports::ReportObject* o = d.findObject(name)) o->text = text;
    });
}

void TfrmReportDesigner::showHelp()
{
    const QString path = designerHelpFile();
    if (path.isEmpty()) {
        dialogs().showError(this, QStringLiteral("No se encuentra el archivo de ayuda report-expressions.md"));
        return;
    }
    // The error names the path when opening the file fails.
    if (!m_openUrl(QUrl::fromLocalFile(path)))
        dialogs().showError(this, QStringLiteral("No se puede abrir el archivo de ayuda %1").arg(path));
}

void TfrmReportDesigner::setZoom(double zoom)
{
    // At 96 pixels per inch, 100 % gives 96/25.4 ≈ 3.78 pixels per mm. Dividing 4 by that keeps
    // the tolerance at four screen pixels at any zoom: about 1.06 mm at 100 % and 0.53 mm at 200
    // %.
    const double pixelsPerMm = 96.0 / 25.4 * zoom;
    m_view->setTransform(QTransform::fromScale(pixelsPerMm, pixelsPerMm));
    m_scene->setTolerance(4.0 / pixelsPerMm);
    m_scene->rebuild();
}

void TfrmReportDesigner::selectionChanged()
{
    const QStringList& selected = m_scene->selectedObjects();
    // The inspector shows the first selected object, or the current band when nothing is selected.
    m_inspector->showTarget(selected.isEmpty() ? m_scene->currentBand() : selected.first());
    actDelete->setEnabled(!selected.isEmpty());
    actEditText->setEnabled(!selected.isEmpty());
    actRemoveBand->setEnabled(!m_scene->currentBand().isEmpty());
    // Seleccionar is checked again whenever the scene has no tool, so the tool bar matches the
    // scene.
    if (!m_scene->tool()) actSelect->setChecked(true);
}

void TfrmReportDesigner::updateCaption()
{
    const QString name = QFileInfo(m_document->fileName()).fileName();
    setWindowTitle(QStringLiteral("Diseño de reporte - %1%2").arg(name, m_document->isModified() ? QStringLiteral(" *") : QString()));
}

bool TfrmReportDesigner::confirmClose()
{
    if (!m_document->isModified()) return true;
    const auto answer = dialogs().messageBox(this, QMessageBox::Question, windowTitle(),
        QStringLiteral("El reporte %1 tiene cambios sin guardar. ¿Desea guardarlos?").arg(QFileInfo(m_document->fileName()).fileName()),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    // A failed save answers false, so the window stays open with its changes; No closes without
    // saving, and Cancel keeps the window.
    if (answer == QMessageBox::Yes) return save();
    return answer == QMessageBox::No;
}

void TfrmReportDesigner::reject()
{
    // QDialog's close event comes here too.
    if (!confirmClose()) return;
    // The Escape key also arrives here through QDialog.
    QDialog::reject();
}

} // namespace qb
