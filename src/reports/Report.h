// The report object of the windows and the CLI: load a report file, bind data sets, set
// variables, run it to a sink the caller gives (preview, printer, PDF), evaluate an
// expression and answer unknown functions through the user-function handler. No widgets:
// messages come back as texts for the caller to show.
#pragma once

#include "reports/PreRenderer.h"
#include "reports/ReportModel.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace qb {
class TDataSet;
class PageSink;
}

namespace qb::reports {

class Report {
public:
    Report();
    ~Report();

    // Loads `path`. On failure (missing, unreadable, damaged, newer) answers false with
    // lastError() naming the file and the reason; the design and FileName() stay as they were.
    bool LoadFromFile(const QString& path);
    QString FileName() const { return m_fileName; }
    // The design to run; may be replaced or built in code.
    ReportDesign& design() { return m_design; }
    const ReportDesign& design() const { return m_design; }
    void setDesign(const ReportDesign& design) { m_design = design; }
    // Warnings of the last load (object kinds not built), empty when none.
    QString loadWarning() const;

    // The data set served to the bands whose data link is `link` ("" binds every band
    // whose link has no data set of its own). Not owned; never opened or closed here.
    void BindDataSet(TDataSet* dataSet, const QString& link = QString());
    // A named variable for the next runs (kept until changed).
    void SetVariable(const QString& name, const QVariant& value);
    QVariant Variable(const QString& name) const;
    void setUserFunction(PreRenderer::UserFunction handler) { m_userFunction = std::move(handler); }
    void setLocale(const QLocale& locale) { m_locale = locale; }

    // Prepares the report onto `sink` to the end (preview or export). False with lastError().
    bool ShowReport(PageSink& sink);
    // Prepares and prints on `sink` (a printer): false with lastError() when the run or the
    // printing fails (no printer, a refused job); nothing half-printed is kept.
    bool PrintReport(PageSink& sink);
    // A prepared run for callers that step it themselves (a preview with progress). The
    // pre-renderer lives as long as the report or until the next run.
    PreRenderer& prepare();

    // The value of an expression in report syntax, in the caller's context when a run is
    // evaluating (a user-function handler's arguments), else with the variables only.
    // ExprError on a fault.
    QVariant EvaluateExpression(const QString& text);

    QString lastError() const { return m_lastError; }

private:
    ReportDesign m_design;
    QString m_fileName;
    QHash<QString, TDataSet*> m_dataSets;
    QHash<QString, QVariant> m_variables;   // keys upper-cased; m_variableNames keeps spelling
    QStringList m_variableNames;
    PreRenderer::UserFunction m_userFunction;
    QLocale m_locale;
    QString m_lastError;
    std::unique_ptr<PreRenderer> m_run;
};

} // namespace qb::reports
