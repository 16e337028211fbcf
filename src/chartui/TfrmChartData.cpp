// TfrmChartData: the window's controls and menus, and ShowChart.
#include "chartui/TfrmChartData.h"

#include "chartui/ChartWidget.h"
#include "db/FieldType.h"
#include "db/TDataSet.h"
#include "db/TField.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qb::charts {

namespace {

QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, const QString& hint = {})
{
    // The object name lets the button be found by name, like the other controls.
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

QLabel* buddyLabel(QWidget* parent, const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text, parent);
    // The buddy sends the label's & mnemonic to the given control.
    l->setBuddy(buddy);
    return l;
}

} // namespace

TfrmChartData::TfrmChartData(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmChartData"));
    setWindowTitle(QStringLiteral("Gráfico de Datos"));
    // Matches the legend menu entry, which buildMenus creates checked.
    m_view.legend = true;
    // buildControls must run first, because it creates menuBar and CheckBox1, which buildMenus and
    // update3DControls use.
    buildControls();
    buildMenus();
    update3DControls();
    resize(760, 520);
}

TfrmChartData::~TfrmChartData() = default;

void TfrmChartData::buildControls()
{
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    menuBar = new QMenuBar(this);
    // The menu bar goes on the layout's menu bar slot, so it stays above the toolbars.
    top->setMenuBar(menuBar);

    auto* tools = new QHBoxLayout;
    cboXaxisColName = new QComboBox(this);
    cboXaxisColName->setObjectName(QStringLiteral("cboXaxisColName"));
    cboXaxisColName->setToolTip(QStringLiteral("Columna a usar como eje X"));
    cboValuesColName = new QComboBox(this);
    cboValuesColName->setObjectName(QStringLiteral("cboValuesColName"));
    cboValuesColName->setToolTip(QStringLiteral("Caolumna de valores"));
    sbtnAddSerie = toolButton(this, "sbtnAddSerie", QStringLiteral("+"), QStringLiteral("Añade una serie de datos al gráfico"));
    tools->addWidget(buddyLabel(this, QStringLiteral("&Referencia :"), cboXaxisColName));
    tools->addWidget(cboXaxisColName, 1);
    tools->addWidget(buddyLabel(this, QStringLiteral("&Valores :"), cboValuesColName));
    tools->addWidget(cboValuesColName, 1);
    tools->addWidget(sbtnAddSerie);
    SpeedButton1 = toolButton(this, "SpeedButton1", QStringLiteral("◀"));
    SpeedButton2 = toolButton(this, "SpeedButton2", QStringLiteral("▲"));
    SpeedButton3 = toolButton(this, "SpeedButton3", QStringLiteral("▼"));
    SpeedButton4 = toolButton(this, "SpeedButton4", QStringLiteral("▶"));
    // The four arrow buttons scroll the axes. Their handlers are connected further down.
    for (QToolButton* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4}) tools->addWidget(b);
    top->addLayout(tools);

    auto* view3d = new QHBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("3&D:"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // Checked before its toggled handler is connected, so this does not change m_view.view3D.
    CheckBox1->setChecked(true);
    ScrollBar3 = new QScrollBar(Qt::Horizontal, this);
    ScrollBar3->setObjectName(QStringLiteral("ScrollBar3"));
    // Rotation runs from 270 to 360. For pie charts, ScrollBar3Change uses the same bar for
    // elevation instead.
    ScrollBar3->setRange(270, 360);
    ScrollBar3->setValue(360);
    // A plain widget with two stacked tool buttons acts as the elevation spinner. update3DControls
    // enables or disables it as a whole.
    SpinButton1 = new QWidget(this);
    SpinButton1->setObjectName(QStringLiteral("SpinButton1"));
    auto* spin = new QVBoxLayout(SpinButton1);
    spin->setContentsMargins(0, 0, 0, 0);
    spin->setSpacing(0);
    SpinButton1Up = toolButton(SpinButton1, "SpinButton1Up", QStringLiteral("▴"));
    SpinButton1Down = toolButton(SpinButton1, "SpinButton1Down", QStringLiteral("▾"));
    spin->addWidget(SpinButton1Up);
    spin->addWidget(SpinButton1Down);
    ScrollBar2 = new QScrollBar(Qt::Horizontal, this);
    ScrollBar2->setObjectName(QStringLiteral("ScrollBar2"));
    // Depth percentage of the 3-D view, 1 to 100. The initial 15 is set before the handler is
    // connected, so m_view.depthPercent is not touched here.
    ScrollBar2->setRange(1, 100);
    ScrollBar2->setValue(15);
    BitBtn1 = new QPushButton(QStringLiteral("Acercar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("Alejar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    Button3 = new QPushButton(QStringLiteral("Reset Zoom"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    // Stays disabled until zoomPercent first changes the zoom.
    Button3->setEnabled(false);
    CheckBox2 = new QCheckBox(QStringLiteral("&Zoom Animado !"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    view3d->addWidget(CheckBox1);
    view3d->addWidget(buddyLabel(this, QStringLiteral("Ro&tación :"), ScrollBar3));
    view3d->addWidget(ScrollBar3, 1);
    view3d->addWidget(buddyLabel(this, QStringLiteral("E&levación :"), SpinButton1Up));
    view3d->addWidget(SpinButton1);
    view3d->addWidget(new QLabel(QStringLiteral("2D"), this));
    view3d->addWidget(ScrollBar2, 1);
    view3d->addWidget(new QLabel(QStringLiteral("3D"), this));
    view3d->addWidget(BitBtn1);
    view3d->addWidget(BitBtn2);
    view3d->addWidget(Button3);
    view3d->addWidget(CheckBox2);
    top->addLayout(view3d);

    // The widget holds references to m_model and m_view and reads them on each render, so any
    // change to them needs redraw().
    DBChart = new ChartWidget(m_model, m_view, this);
    DBChart->setObjectName(QStringLiteral("DBChart"));
    // Both labels are children of DBChart, so they sit over the chart at fixed spots. They stay
    // hidden until the value cursor is turned on.
    Label4 = new QLabel(QStringLiteral("X,Y:"), DBChart);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->move(8, 8);
    // The filter turns a click on this label into Label4Click, the cursor colour chooser.
    Label4->installEventFilter(this);
    Label3 = new QLabel(QStringLiteral("0,0"), DBChart);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->move(40, 8);
    Label3->setMinimumWidth(300);
    Label3->hide();
    Label4->hide();
    top->addWidget(DBChart, 1);
    lblProgress = new QLabel(this);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    top->addWidget(lblProgress);

    connect(sbtnAddSerie, &QToolButton::clicked, this, &TfrmChartData::AddSeries);
    // The top and bottom axes are one axis here, as are the left and right ones.
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { ScrollAxes(Axis::Bottom, 10); });
    // Opposite signs scroll the same axis the other way. ScrollAxes decides which range this
    // moves.
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { ScrollAxes(Axis::Bottom, -10); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { ScrollAxes(Axis::Left, 10); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { ScrollAxes(Axis::Left, -10); });
    // Turning 3-D off also disables the rotation, depth and elevation controls.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        m_view.view3D = on;
        update3DControls();
        redraw();
    });
    connect(ScrollBar3, &QScrollBar::valueChanged, this, &TfrmChartData::ScrollBar3Change);
    connect(SpinButton1Up, &QToolButton::clicked, this, &TfrmChartData::SpinButton1UpClick);
    connect(SpinButton1Down, &QToolButton::clicked, this, &TfrmChartData::SpinButton1DownClick);
    connect(ScrollBar2, &QScrollBar::valueChanged, this, [this](int v) {
        m_view.depthPercent = v;
        redraw();
    });
    // 120 zooms in and 80 zooms out.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { zoomPercent(120); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { zoomPercent(80); });
    connect(Button3, &QPushButton::clicked, this, &TfrmChartData::ResetZoomClick);
    // The legend is tested before the series, so a press there never selects a series beneath it.
    // A press on neither does nothing.
    connect(DBChart, &ChartWidget::mousePressed, this, [this](QMouseEvent* e) {
        const QPoint pos = e->position().toPoint();
        const ChartHits& hits = DBChart->hits();
        // An empty legend rectangle from the last drawing means no legend hit.
        if (!hits.legendRect.isEmpty() && hits.legendRect.contains(pos)) {
            DBChartClickLegend(e->button(), pos);
            return;
        }
        // seriesAt gives a negative index when no series lies under the point.
        const int s = hits.seriesAt(pos);
        if (s >= 0) DBChartClickSeries(s, e->button(), pos);
    });
    connect(DBChart, &ChartWidget::mouseMoved, this, [this](QMouseEvent* e) { DBChartMouseMove(e->position().toPoint()); });
    // Leaving the chart removes the cursor lines.
    connect(DBChart, &ChartWidget::mouseLeft, this, &TfrmChartData::eraseCursor);

    // The popup opens on right clicks on the legend or a series. Its entries act on
    // m_seriesUnderMouse, which the click handlers set before opening it.
    pmnuSeries = new QMenu(this);
    pmnuSeries->setObjectName(QStringLiteral("pmnuSeries"));
    mnuSerieName = pmnuSeries->addAction(QStringLiteral("Rotular"), this, &TfrmChartData::mnuSerieNameClick);
    mnuSerieName->setObjectName(QStringLiteral("mnuSerieName"));
    mnuSerieName->setToolTip(QStringLiteral("Cambiar rotulo"));
    // The lambda reads m_seriesUnderMouse when the entry is triggered, not when it is built.
    mnuDeleteSerie = pmnuSeries->addAction(QStringLiteral("Eliminar serie"), this, [this] { DeleteSeries(m_seriesUnderMouse); });
    mnuDeleteSerie->setObjectName(QStringLiteral("mnuDeleteSerie"));
}

void TfrmChartData::buildMenus()
{
    // Uses menuBar, so buildControls must run first.
    QMenu* chart = menuBar->addMenu(QStringLiteral("Gráfico"));
    mnuSetTitle = chart->addAction(QStringLiteral("&Fijar titulo ..."), this, &TfrmChartData::mnuSetTitleClick);
    mnuSetTitle->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    mnuAddSerie = chart->addAction(QStringLiteral("&Añadir serie"), this, &TfrmChartData::AddSeries);
    mnuAddSerie->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Insert));
    mnuClearSeries = chart->addAction(QStringLiteral("&Clarear todas las series"), this, &TfrmChartData::ClearSeries);
    mnuClearSeries->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    QMenu* types = chart->addMenu(QStringLiteral("&Tipo de gráfico"));
    // A name's position is its type index. mnuChartTypeClick and AddSeries use that index as the
    // ChartType, and m_checkedType starts at 3, "Barras".
    const QStringList names{QStringLiteral("Lineas"), QStringLiteral("Areas"), QStringLiteral("Puntos"),
                            QStringLiteral("Barras"), QStringLiteral("Pastel"), QStringLiteral("Barras Horizontales")};
    for (int i = 0; i < names.size(); ++i) {
        QAction* a = types->addAction(names[i]);
        a->setCheckable(true);
        a->setChecked(i == m_checkedType);
        // Captures the index by value, so each entry reports its own type.
        connect(a, &QAction::triggered, this, [this, i] { mnuChartTypeClick(i); });
        mnuChartTypes << a;
    }
    // The last type, "Barras Horizontales", cannot be chosen from the menu.
    mnuChartTypes.last()->setEnabled(false);
    mnuPrint = chart->addAction(QStringLiteral("&Imprimir"), this, &TfrmChartData::mnuPrintClick);
    mnuSaveImage = chart->addAction(QStringLiteral("Guardar como imagen ..."), this, &TfrmChartData::mnuSaveImageClick);
    mnuClose = chart->addAction(QStringLiteral("&Cerrar"), this, &QDialog::close);
    QMenu* edit = menuBar->addMenu(QStringLiteral("&Edición"));
    mnuCopy = edit->addAction(QStringLiteral("&Copiar"), this, &TfrmChartData::mnuCopyClick);
    mnuCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    QMenu* see = menuBar->addMenu(QStringLiteral("Ver"));
    // No handler is connected. AddSeries reads the checked state only when it adds a series, so
    // series already shown keep their marks setting.
    mnuMarks = see->addAction(QStringLiteral("Etiqueta de valores"));
    mnuMarks->setCheckable(true);
    mnuMarks->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    mnuGrid = see->addAction(QStringLiteral("Grilla"));
    mnuGrid->setCheckable(true);
    // Checked before the toggled connection, so the handler does not run here.
    mnuGrid->setChecked(true);
    connect(mnuGrid, &QAction::toggled, this, [this](bool on) {
        m_view.grid = on;
        redraw();
    });
    mnuValueCursor = see->addAction(QStringLiteral("Cursor de valores"));
    mnuValueCursor->setCheckable(true);
    connect(mnuValueCursor, &QAction::toggled, this, [this](bool on) {
        // The cross cursor and the coordinate labels show whether the value cursor is on. Turning
        // it off also removes lines already drawn.
        DBChart->setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
        Label3->setVisible(on);
        Label4->setVisible(on);
        if (!on) eraseCursor();
    });
    mnuLegend = see->addAction(QStringLiteral("Leyenda"));
    mnuLegend->setCheckable(true);
    mnuLegend->setChecked(true);
    mnuLegend->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(mnuLegend, &QAction::toggled, this, [this](bool on) {
        m_view.legend = on;
        redraw();
    });
    // The same actions are added to the dialog as well, so their shortcuts belong to this window.
    for (QAction* a : {mnuSetTitle, mnuAddSerie, mnuClearSeries, mnuCopy, mnuMarks, mnuLegend}) addAction(a);
}

void TfrmChartData::ShowChart(const QString& caption, TDataSet* dataSet, bool modal)
{
    setWindowTitle(caption);
    // QPointer turns null if the data set object is destroyed, and AddSeries then builds an empty
    // series.
    m_dataSet = dataSet;
    // Both lists are refilled on every call. Series already in the model stay, even when they came
    // from another data set.
    cboXaxisColName->clear();
    cboValuesColName->clear();
    if (dataSet) {
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            const TField* f = dataSet->Fields(i);
            // Any field can label the reference axis.
            cboXaxisColName->addItem(f->FieldName());
            switch (f->DataType()) {
            // Only these numeric types go into the values list. Its positions therefore differ
            // from field indices, and AddSeries looks fields up by name.
            case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency:
            case ftAutoInc: case ftLargeint: case ftBCD: case ftFMTBcd:
                cboValuesColName->addItem(f->FieldName());
                break;
            default: break;
            }
        }
    }
    // Selects the first field, or none when the list is empty. AddSeries treats -1 as no field.
    cboXaxisColName->setCurrentIndex(cboXaxisColName->count() > 0 ? 0 : -1);
    cboValuesColName->setCurrentIndex(cboValuesColName->count() > 0 ? 0 : -1);
    if (modal) {
        // exec blocks until the window closes.
        exec();
    } else {
        // Clears any modal flag left set before, so show() opens a modeless window.
        setModal(false);
        show();
        raise();
        activateWindow();
    }
}

bool TfrmChartData::eventFilter(QObject* watched, QEvent* event)
{
    // The press is consumed, so the label itself never handles it.
    if (watched == Label4 && event->type() == QEvent::MouseButtonPress) {
        Label4Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmChartData::keyPressEvent(QKeyEvent* event)
{
    // Esc belongs to a running read, never closes the window in the middle of one.
    if (m_reading && event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

void TfrmChartData::update3DControls()
{
    // The depth bar, rotation bar and elevation spinner only work in 3-D.
    const bool on = CheckBox1->isChecked();
    ScrollBar2->setEnabled(on);
    ScrollBar3->setEnabled(on);
    SpinButton1->setEnabled(on);
}

void TfrmChartData::redraw()
{
    // The chart draws again on its next paint.
    DBChart->invalidate();
}

} // namespace qb::charts
