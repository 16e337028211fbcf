// Column printing window "Impresión de Datos": the user picks the columns, their order and
// widths in characters, header and footer lines, the column font, the date and time and the
// orientation, then prints the data set as a listing ("&Imprimir") or looks at it first
// ("Vista previa"). It gets the data set and the printer, never the calling window.
#pragma once

#include "printing/ColumnListing.h"

#include <QDialog>
#include <QStringList>
#include <memory>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace qb {

class FormatPrinter;
class PageSink;
class TDataSet;

class TfrmDefinePrintTable : public QDialog {
    Q_OBJECT
public:
    static constexpr int WidthRows = 10;

    explicit TfrmDefinePrintTable(QWidget* parent = nullptr);
    ~TfrmDefinePrintTable() override;

    // The program's one window, created on first use.
    static TfrmDefinePrintTable& instance();
    // Deletes the one window (the program's end, tests).
    static void releaseInstance();

    // The printer and engine of the next runs (the program's own unless set).
    void setPrinter(QPrinter* printer) { m_printer = printer; }
    void setEngine(FormatPrinter* engine) { m_engine = engine; }

    // The steps of every showing: the "Campos" page in front, the field list refilled with
    // the data set's labels less those of the column list, the print list from the column
    // list. Labels that match no field leave the column list. With `list`, the column list
    // becomes a copy of it first.
    void prepare(TDataSet& dataSet, const QStringList* list);
    // The window's column list (changed by a print run with at least one column).
    const QStringList& columnList() const { return m_columnList; }
    // What a print run would use now.
    ColumnListingOptions options() const;

    // Runs the listing on `sink` with the window's engine; messages through the seam.
    // True when the listing is complete.
    bool runListing(PageSink& sink);

    void btnPrintOkClick();
    void btnPreviewClick();
    void btnCancelClick();
    bool running() const { return m_running; }

    QTabWidget* pages = nullptr;
    QListWidget *lboxTableFields = nullptr, *lboxPrintFields = nullptr;
    QPushButton *btnAddField = nullptr, *btnRemoveField = nullptr, *btnAddAllFields = nullptr,
                *btnRemoveAllFields = nullptr, *bbtnUpPosition = nullptr, *bbtnDownPosition = nullptr;
    QTableWidget* sgrdColWidth = nullptr;
    QPlainTextEdit *memReportHeader = nullptr, *memReportFooter = nullptr;
    QCheckBox* chkDateTime = nullptr;
    QComboBox *cboFontName = nullptr, *cboFontSize = nullptr;
    QRadioButton *rbtnVertical = nullptr, *rbtnHorizontal = nullptr;
    QPushButton *btnPrintOk = nullptr, *btnPreview = nullptr, *btnCancel = nullptr;

    // The family the font box selects at first: "Courier New" when it resolves to a font of
    // fixed pitch, else the system's fixed-pitch font.
    static QString defaultFontFamily();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildUi();
    void fillFonts();
    void moveSelected(QListWidget* from, QListWidget* to);
    void moveAll(QListWidget* from, QListWidget* to);
    void moveVertically(int delta);
    bool takeColumnList();
    void setRunning(bool running);

    TDataSet* m_dataSet = nullptr;
    QStringList m_columnList;
    QPrinter* m_printer = nullptr;
    FormatPrinter* m_engine = nullptr;
    bool m_running = false;
    bool m_cancelRequested = false;
};

// Shows the column printing window modally on `dataSet`. With `list`, the window starts
// from it and, when the window closes, `list` receives the window's column list.
void ShowColumnPrinting(TDataSet& dataSet, QStringList* list, QPrinter& printer, QWidget* parent = nullptr);

} // namespace qb
