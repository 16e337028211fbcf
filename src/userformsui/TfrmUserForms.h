// The form designer "Diseñador de Formatos": the page of a user form on a QGraphicsView in
// tenths of a millimetre (zoom kx = logical dpi / 254 x zoom), drawn from the main table's
// current record, the tool palette, mouse and keys, the snap grid, the text view of the
// item rows, files, record navigation, printing and drops from the field list. Every change
// of the form is an undo step. It gets the table session, created once and kept for the run.
#pragma once

#include "userforms/FormPictures.h"
#include "userforms/UserForm.h"
#include "userformsui/FormDesignerGeometry.h"
#include "userformsui/FormSnapshotCommand.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>

class QAction;
class QComboBox;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QTableView;
class QToolButton;
class QUndoStack;

namespace qb {

class FormItemGraphic;
class FormItemsModel;
class FormPageGraphic;
class FormSelectionGraphic;
class IniFile;
class TableSession;
class TDataSet;
class TfrmDataFieldsKv;
class TfrmUserFormGetItem;
class TfrmUserFormPrint;

class TfrmUserForms : public QMainWindow {
    Q_OBJECT
public:
    // settings: where the field list keeps its place (may be null).
    explicit TfrmUserForms(TableSession& session, IniFile* settings = nullptr, QWidget* parent = nullptr);
    ~TfrmUserForms() override;

    // Stores the host variables and shows the window, not modal.
    void ShowDesigner(const QStringList& variables);

    enum class Tool { Pointer, Field, Text, Image, Shape };

    // Commands, as the menu and tool buttons run them.
    void NewFormClick();                  // "Nuevo formato" dialog
    void LoadFormClick();                 // open dialog, then loadFile
    bool SaveFormClick();                 // save dialog, then saveFile; true when written
    void PrintFormClick();
    void DeleteItemClick();
    void EditItemClick();                 // "Editar objeto"
    void AlignItemClick();
    void ResizeFormClick();               // "Tamaño del formato..."
    void GridSizeClick();                 // "Dimensiones de la Grilla"
    void FieldSelectorClick();            // "Selector de Campos"
    void selectNextItem();                // Ctrl+Tab
    bool loadFile(const QString& path);   // messages through the seam; the undo stack cleared
    bool saveFile(const QString& path);
    // Asks "¿Grabar los cambios del formato?" when there are unsaved changes; true when the
    // caller may go on (saved, or the changes given up).
    bool confirmDiscard();
    // Creates a field item from a field list entry at a page pixel, as a drop does; false
    // (with a message) when the name names no field.
    bool dropField(const QString& entry, const QPoint& pagePixel);

    const UserForm& form() const { return m_form; }
    QString fileName() const { return m_fileName; }
    QUndoStack* undoStack() const { return m_undo; }
    double kx() const { return m_kx; }
    double ky() const { return m_ky; }
    GridSteps steps() const { return m_steps; }
    int selectedItem() const { return m_selected; }
    PixelRect selectionRect() const { return m_selRect; }
    Tool tool() const { return m_tool; }
    void setTool(Tool tool);
    QString statusText() const;
    // The scene point of a page pixel (for the view's mapFromScene).
    QPointF scenePoint(const QPoint& pagePixel) const { return {pagePixel.x() / m_kx, pagePixel.y() / m_ky}; }
    // The item graphics in list order (as last redrawn).
    QList<FormItemGraphic*> itemGraphics() const { return m_graphics; }
    TfrmUserFormGetItem* itemEditor() const { return m_getItem; }
    TfrmUserFormPrint* printOptions() const { return m_printOptions; }
    TfrmDataFieldsKv* fieldList() const;  // null until "Selector de Campos"
    // Re-evaluates the field texts and rebuilds the page's items.
    void redraw();

    // Controls, named as the window names them.
    QToolButton *sbtnNewForm, *sbtnLoadForm, *sbtnSaveForm, *sbtnPrintForm;
    QComboBox *cboPreviewSize, *cboShapeType, *cboPenWidth;
    QToolButton *bbtnFirst, *bbtnPrior, *bbtnNext, *bbtnLast;
    QToolButton *sbtnPointer, *sbtnDBTable, *sbtnDBField, *sbtnLabel, *sbtnBitMap, *sbtnShape, *sbtnShapeStyle;
    QToolButton* imgFillColor;
    QAction *mnuNew, *mnuLoad, *mnuSave, *mnuPrint, *mnuExit, *mnuUndo, *mnuRedo, *mnuDelete, *mnuEditItem,
        *mnuAlign, *mnuResize, *mnuTextView, *mnuSnap, *mnuShowGrid, *mnuGridSize, *mnuFieldSelector,
        *mnuFieldNames, *mnuItemAreas;
    QGraphicsView* pgPage;
    QTableView* sgrdPrnItems;
    QLabel* StatusBar;

    QColor currentColor() const { return m_color; }
    void setCurrentColor(const QColor& color);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum class Drag { None, Drawing, Moving, Resizing };

    void createControls();
    void createMenus();
    void connectSession();
    void updateStates();
    void zoomChanged();
    void rebuildPage();               // page size, grid and view transform at the zoom
    void reset();                     // pointer tool, no selection, no drag, redraw
    void select(int item);
    void showFrame();
    TDataSet* dataSet() const;
    FormSnapshot snapshot() const;
    void applySnapshot(const FormSnapshot& s);
    void pushChange(const QString& text, const FormSnapshot& before);
    void editCell(int item, int cell, const QString& text);
    void moveRecord(int how);
    bool askFormSize(const QString& caption, int& width, int& height);
    void clearForNewPage();
    // The content of a field item for a name or label; false with a message if none matches.
    bool fieldContent(const QString& name, QString& content);
    // Reports a formula's parse error of a field item's content once (as it is made or edited).
    void checkItemContent(const FormItem& item);
    int createItem(int kind, const PixelRect& band);
    int textHeight() const;

    // Mouse, keys and drops on the page (TfrmUserFormsPage.cpp).
    QPoint pagePixel(const QPointF& viewportPos) const;
    bool pageMousePress(QMouseEvent* e);
    bool pageMouseMove(QMouseEvent* e);
    bool pageMouseRelease(QMouseEvent* e);
    bool pageKeyPress(QKeyEvent* e);
    bool pageDrop(QEvent* e);

    TableSession& m_session;
    IniFile* m_settings;
    UserForm m_form;
    QString m_fileName;
    FormPictures m_pictures;
    QUndoStack* m_undo;
    QGraphicsScene* m_scene;
    FormPageGraphic* m_page;
    FormSelectionGraphic* m_overlay;
    QList<FormItemGraphic*> m_graphics;
    FormItemsModel* m_model;
    TfrmUserFormGetItem* m_getItem;
    TfrmUserFormPrint* m_printOptions;
    QPointer<TfrmDataFieldsKv> m_fieldList;

    double m_zoom = 1;
    double m_kx = 1;
    double m_ky = 1;
    GridSteps m_steps;
    bool m_snapOn = true;
    Tool m_tool = Tool::Pointer;
    QColor m_color = Qt::black;
    int m_selected = 0;
    PixelRect m_selRect;
    PixelRect m_pressRect;
    Drag m_drag = Drag::None;
    QPoint m_offset;
    QString m_status;
    bool m_redrawQueued = false;
};

} // namespace qb
