// The column report window "Generación de Reportes": up to ten columns of the table with
// widths in characters and a summary each, header and footer texts, date and time, column
// font and size, orientation and word wrap; "&Vista Previa" lays the columns out and hands
// the report to the preview runner. It gets the data set, never the calling window; the
// data set's cursor is left where it was.
#pragma once

#include "reportui/ColumnReportLayout.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace qb {

class TDataSet;

// What "&Vista Previa" hands to the report: the laid-out columns and the print options.
struct ColumnReportSettings {
    ColumnReportPlan plan;
    QStringList header, footer;   // lines; empty: the band's text is left out
    bool dateTime = true;
    QString fontName;
    int fontSize = 10;
    bool landscape = false;
    bool wordWrap = true;
};

class TfrmDefineReport : public QDialog {
    Q_OBJECT
public:
    static constexpr int MaxColumns = 10;
    // Letter paper with 12.7 mm margins: the band width in each orientation, in mm.
    static double bandWidth(bool landscape);
    // Builds and shows the report; answers false after a message when it cannot.
    using PreviewRunner = std::function<bool(TDataSet& dataSet, const ColumnReportSettings& settings, QWidget* parent)>;

    explicit TfrmDefineReport(QWidget* parent = nullptr);
    ~TfrmDefineReport() override;

    // The program's one window, created on first use; releaseInstance deletes it.
    static TfrmDefineReport& instance();
    static void releaseInstance();

    void setPreviewRunner(PreviewRunner runner) { m_runner = std::move(runner); }
    bool hasPreviewRunner() const { return bool(m_runner); }
    void setPrinter(QPrinter* printer) { m_printer = printer; }
    QPrinter* printer() const { return m_printer; }

    // The steps of every showing: "Campos" in front, the field list refilled with the data
    // set's labels less those of `list` (first equal label each), the grid from `list`.
    void prepare(TDataSet& dataSet, const QStringList& list);
    // The list built by the last "&Vista Previa".
    const QStringList& columnList() const { return m_columnList; }
    // The grid's rows as entries, label|width|operation.
    QStringList gridEntries() const;
    // What a preview would get now (without the checks of "&Vista Previa").
    ColumnReportSettings settings(const QStringList& entries) const;

    void addField(const QString& label);
    void btnAddFieldClick();
    void btnRemoveFieldClick();
    void btnAddAllFieldsClick();
    void btnRemoveAllFieldsClick();
    void moveRow(int delta);          // bbtnUpPosition -1, bbtnDownPosition +1
    void setOperation(int row, int comboIndex);
    // True when the report was handed to the preview runner and it showed it.
    bool btnPreviewReportClick();

    QTabWidget* pages = nullptr;
    QListWidget* lboxTableFields = nullptr;
    QPushButton *btnAddField = nullptr, *btnRemoveField = nullptr, *btnAddAllFields = nullptr,
                *btnRemoveAllFields = nullptr, *bbtnUpPosition = nullptr, *bbtnDownPosition = nullptr;
    QTableWidget* sgrdColSettings = nullptr;
    QSpinBox* UpDown = nullptr;
    QComboBox* cboExpresion = nullptr;
    QPlainTextEdit *memReportHeader = nullptr, *memReportFooter = nullptr;
    QCheckBox *chkDateTime = nullptr, *chkFieldWordWrap = nullptr;
    QComboBox *cboFontName = nullptr, *cboFontSize = nullptr;
    QRadioButton *rbtnVertical = nullptr, *rbtnHorizontal = nullptr;
    QPushButton *btnPreviewReport = nullptr, *btnClose = nullptr;

    bool gridEmpty() const { return m_empty; }

private:
    void buildUi();
    void cellEntered(int row, int column);
    void hideEditors();
    void setGridEmpty();
    int appendRow();
    int fieldWidthOf(const QString& label) const;

    TDataSet* m_dataSet = nullptr;
    QList<ReportField> m_fields;
    QStringList m_columnList;
    PreviewRunner m_runner;
    QPrinter* m_printer = nullptr;
    bool m_empty = true;
    bool m_filling = false;
};

// Shows the window modally on `dataSet` starting from `list`; when it closes, `list`
// receives the window's column list.
void ShowColumnReport(TDataSet& dataSet, QStringList& list, QWidget* parent = nullptr);

} // namespace qb
