// The pre-renderer: a report design and its data links turned into floor pages (printing/
// Page.h) handed to a PageSink one by one. It runs in slices on the user-interface thread
// (data sets are not thread-safe): start(), then step() until it answers false; cancel()
// stops it between slices. Errors stop the run and abort the sink's document.
#pragma once

#include "printing/PageSink.h"
#include "reports/EvalContext.h"
#include "reports/ReportModel.h"

#include <QHash>
#include <QLocale>
#include <QVariant>
#include <functional>
#include <memory>

namespace qb {
class TDataSet;
}

namespace qb::reports {

class PreRendererState;

class PreRenderer {
public:
    enum class Status { Idle, Running, Finished, Cancelled, Failed };
    // Unknown functions: name, the argument texts (at most three) and the result. The
    // handler evaluates arguments through evaluate() (the caller's record and variables);
    // answers false when it does not know the name; throws ExprError on a failure.
    using UserFunction = std::function<bool(const QString& name, const QStringList& args, QVariant& result)>;

    // `design` must outlive the run; data sets are not owned.
    explicit PreRenderer(const ReportDesign& design);
    ~PreRenderer();

    // Data links by name (case ignored); a band whose link names no data set prints none.
    void setDataLink(const QString& name, TDataSet* dataSet);
    // Values of variables set from outside ("Título", ...), before the report's own.
    void setVariables(const QHash<QString, QVariant>& values);
    void setUserFunction(UserFunction handler) { m_userFunction = std::move(handler); }
    // Draws a memo line that holds the tab mark ¬ (0xAC): gets the line, the memo's font, the
    // line's rectangle and reading direction and appends the pieces it draws. Without a
    // hook such a line is drawn as it stands.
    using MemoLineHook = std::function<void(const QString& line, const PrintFont& font, const QRect& lineRect,
                                            bool rightToLeft, std::vector<TextItem>& out)>;
    void setMemoLineHook(MemoLineHook hook) { m_memoLineHook = std::move(hook); }
    void setLocale(const QLocale& locale) { m_locale = locale; }
    // Folder against which relative picture files are resolved.
    void setBaseFolder(const QString& folder) { m_baseFolder = folder; }
    // When TOTALPAGES is used, pages are kept until the count is known (past the first few
    // hundred in a temporary file) unless the sink repaints (a preview): then they go out at
    // once and show the count once it is set.
    void setDeliverPagesAsMade(bool asMade) { m_deliverAsMade = asMade; }
    // Records handled per step().
    void setSliceSize(int records) { m_sliceSize = qMax(1, records); }

    // Begins a run on `sink` (beginDocument, the title and the first page header). False
    // with error() set when the design is faulty (a syntax error names band, object,
    // expression and position) or the sink refuses the job.
    bool start(PageSink& sink);
    // Does one slice; false when the run has ended (Finished, Cancelled or Failed).
    bool step();
    void cancel();
    // start() and step() until the end; true when Finished.
    bool run(PageSink& sink);

    Status status() const { return m_status; }
    QString error() const { return m_error; }
    int pagesDone() const { return m_pagesDone; }
    // Records printed so far and the number expected (0 when unknown).
    qint64 recordsDone() const { return m_recordsDone; }
    qint64 recordsExpected() const { return m_recordsExpected; }

    // Evaluates `text` where the run stands now (its record, band and variables) or, when
    // no run is active, with the variables and the data links' current records.
    QVariant evaluate(const QString& text);

private:
    friend class PreRendererState;
    bool guarded(const std::function<void()>& work);
    const ReportDesign& m_design;
    QHash<QString, TDataSet*> m_links;
    QHash<QString, QVariant> m_variables;
    UserFunction m_userFunction;
    MemoLineHook m_memoLineHook;
    QLocale m_locale;
    QString m_baseFolder;
    bool m_deliverAsMade = false;
    int m_sliceSize = 200;
    Status m_status = Status::Idle;
    QString m_error;
    int m_pagesDone = 0;
    qint64 m_recordsDone = 0;
    qint64 m_recordsExpected = 0;
    std::unique_ptr<PreRendererState> m_state;
};

} // namespace qb::reports
