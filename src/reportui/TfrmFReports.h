// The report service of the catalogue reports: catalogues ("description=file") in sections
// of the script file, a new report from the blank template, the designer, choosing and
// running a report (preview, printer), the per-record loop, the global report variables and
// the user functions with their process query and dynamic data set. Created before its
// first use and kept for the program's life by its owner.
#pragma once

#include "reports/Report.h"
#include "reports/ReportUserFunctions.h"
#include "reportui/DataOpsReportAccess.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace qb {

class TDataSet;
class TQuery;
class TScripFile;
class TdlgInputBox;

class TfrmFReports : public QObject {
    Q_OBJECT
public:
    explicit TfrmFReports(QWidget* owner = nullptr);
    ~TfrmFReports() override;

    // Asks for a catalogue entry to edit or a new one (made from "blank.frf" beside the
    // script file, written there first when missing) and opens the designer on it.
    void NewReport(TDataSet* dataSet, TScripFile& script, const QString& section, const QString& title);
    // Asks for a report of the section; when run, runs it (preview as answered). fileName
    // is the chosen file, empty when none. True when a report ran.
    bool SelectReport(TDataSet* dataSet, TScripFile& script, const QString& section, const QString& title,
                      bool run, bool callHook, QString& fileName);
    // Loads and runs one report on dataSet (may be null: no master records). False after a
    // message when it could not be loaded or the run failed.
    bool RunReport(const QString& fileName, const QString& title, bool preview, TDataSet* dataSet, bool callHook);
    // Runs the report once per record of dataSet from the first, "ReportNo" counting from
    // firstNumber. `stop` is asked between records (Esc, the window closed). False when a
    // record failed (after its message) or the loop was stopped.
    bool RunForEachRecord(const QString& fileName, const QString& title, bool preview, TDataSet& dataSet,
                          qint64 firstNumber, const std::function<bool()>& stop);

    void SetGlobalVariable(const QString& name, const QVariant& value);
    void PublishGlobalVariables();

    // Folder of the process query and dynamic data set when the bound data set has none
    // (no table open): the program's data folder.
    void setDataPath(const QString& path) { m_dataPath = path; }
    // The designer (default: the report designer window); tests replace it.
    using Designer = std::function<bool(const QString& fileName, const QStringList& functions, TDataSet* dataSet,
                                        QWidget* parent)>;
    void setDesigner(Designer designer) { m_designer = std::move(designer); }
    // Called with the report after a run when callHook is on; its answer is the run's.
    void setAfterRunHook(std::function<bool(reports::Report&)> hook) { m_afterRunHook = std::move(hook); }
    // Where a non-preview run prints (default: the program's printer).
    void setPrinter(QPrinter* printer) { m_printer = printer; }

    reports::Report& report() { return m_report; }
    reports::ReportUserFunctions& userFunctions() { return m_functions; }
    // The database of the bound data set, or the data folder.
    QString processDatabase(TDataSet* dataSet) const;

private:
    TdlgInputBox& inputBox();
    void bindDataSet(TDataSet* dataSet);
    bool show(bool preview);
    void error(const QString& text) const;

    QPointer<QWidget> m_owner;
    reports::Report m_report;
    reports::ReportUserFunctions m_functions;
    reportui::DataOpsReportAccess m_access;
    std::unique_ptr<TQuery> m_processQuery;
    std::unique_ptr<TQuery> m_dynamicQuery;
    std::unique_ptr<TdlgInputBox> m_inputBox;
    QList<QPair<QString, QVariant>> m_globals;
    QString m_dataPath;
    Designer m_designer;
    std::function<bool(reports::Report&)> m_afterRunHook;
    QPrinter* m_printer = nullptr;
};

// The catalogue's lines split: descriptions in order and their file names.
QStringList CatalogueDescriptions(const QStringList& lines);
QString CatalogueFile(const QStringList& lines, const QString& description);

} // namespace qb
