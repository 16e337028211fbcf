// The chart window "Gráfico de Datos": charts columns of a data set as series of six types,
// in 2-D or 3-D, with zoom, scroll, legend, marks, a value cursor, print, copy and export.
// Created once by its caller and reused: series, type, title and view stay between uses
// and data sets (the series own their values). Questions go through the dialog seam.
#pragma once

#include "charts/ChartModel.h"

#include <QDialog>
#include <QPointer>
#include <QPrinter>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollBar;
class QToolButton;
class QVariantAnimation;

namespace qb {
class TDataSet;
}

namespace qb::charts {

class ChartWidget;

class TfrmChartData : public QDialog {
    Q_OBJECT
public:
    explicit TfrmChartData(QWidget* parent = nullptr);
    ~TfrmChartData() override;

    // Caption, the data set for new series (not owned; may close or go away), modal or not.
    // Series already in the chart stay.
    void ShowChart(const QString& caption, TDataSet* dataSet, bool modal);

    enum class Axis { Top, Bottom, Left, Right };
    void AddSeries();
    void DeleteSeries(int index);
    void ClearSeries();
    void ScrollAxes(Axis axis, double percent);
    void ApplyElevation();

    ChartModel& model() { return m_model; }
    ChartView& view() { return m_view; }
    int chartType() const { return m_chartType; }
    int seriesUnderMouse() const { return m_seriesUnderMouse; }
    int elevation() const { return m_elevation; }
    QPoint cursorPosition() const { return {m_cursorX, m_cursorY}; }
    QColor cursorColor() const { return m_cursorColor; }
    // Where the series popup was last opened, in DBChart's coordinates.
    QPoint lastPopupPosition() const { return m_popupPos; }
    // The printer "&Imprimir" prints on (tests point it at a PDF file).
    QPrinter& printer() { return m_printer; }
    // The picture the chart gives for copy and export, at the widget's size.
    QByteArray svgBytes();
    QByteArray pngBytes();

    // Controls, named as the window's designer named them.
    QComboBox *cboXaxisColName = nullptr, *cboValuesColName = nullptr;
    QToolButton *sbtnAddSerie = nullptr;
    QToolButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *SpeedButton3 = nullptr, *SpeedButton4 = nullptr;
    QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr;
    QScrollBar *ScrollBar2 = nullptr, *ScrollBar3 = nullptr;
    QWidget* SpinButton1 = nullptr;
    QToolButton *SpinButton1Up = nullptr, *SpinButton1Down = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *Button3 = nullptr;
    ChartWidget* DBChart = nullptr;
    QLabel *Label3 = nullptr, *Label4 = nullptr, *lblProgress = nullptr;
    QMenuBar* menuBar = nullptr;
    QAction *mnuSetTitle = nullptr, *mnuAddSerie = nullptr, *mnuClearSeries = nullptr, *mnuPrint = nullptr,
            *mnuSaveImage = nullptr, *mnuClose = nullptr, *mnuCopy = nullptr, *mnuMarks = nullptr, *mnuGrid = nullptr,
            *mnuValueCursor = nullptr, *mnuLegend = nullptr;
    QList<QAction*> mnuChartTypes; // "Lineas" ... "Barras Horizontales"
    QMenu* pmnuSeries = nullptr;
    QAction *mnuSerieName = nullptr, *mnuDeleteSerie = nullptr;

    // Handlers, public so the rules can be driven as the user drives them.
    void mnuChartTypeClick(int type);
    void DBChartClickLegend(Qt::MouseButton button, const QPoint& pos);
    void DBChartClickSeries(int series, Qt::MouseButton button, const QPoint& pos);
    void DBChartMouseMove(const QPoint& pos);
    void Label4Click();
    void SpinButton1UpClick();
    void SpinButton1DownClick();
    void ScrollBar3Change(int position);
    void zoomPercent(double percent);
    void ResetZoomClick();
    void mnuSetTitleClick();
    void mnuSerieNameClick();
    void mnuPrintClick();
    void mnuCopyClick();
    void mnuSaveImageClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void update3DControls();
    void redraw();
    void eraseCursor();
    AxisRanges currentRanges() const;
    void animateTo(const AxisRanges& from);

    ChartModel m_model;
    ChartView m_view;
    QPointer<TDataSet> m_dataSet;
    int m_chartType = 3;
    int m_checkedType = 3;
    int m_seriesUnderMouse = 0;
    int m_cursorX = -1, m_cursorY = -1;
    QColor m_cursorColor = QColor(0xFF, 0xFF, 0x00);
    Qt::PenStyle m_cursorStyle = Qt::SolidLine;
    int m_elevation = 345;
    QPoint m_popupPos;
    bool m_reading = false;
    QPrinter m_printer;
    QVariantAnimation* m_zoomAnimation = nullptr;
};

} // namespace qb::charts
