// The pre-renderer as the floor's PageProducer, for the report preview and the exports:
// start, step and cancel answer as that interface says, failures raised as PrintError with
// the run's message. Pages go out as they are made (the preview fills in the page count).
#pragma once

#include "printing/PageProducer.h"
#include "reports/PreRenderer.h"

namespace qb::reports {

class ReportProducer : public PageProducer {
public:
    // `run` is not owned and must outlive the producer.
    explicit ReportProducer(PreRenderer& run, bool pagesAsMade = true) : m_run(run), m_asMade(pagesAsMade) {}

    void start(PageSink& sink) override;
    Step step() override;
    void cancel() override { m_run.cancel(); }

private:
    PreRenderer& m_run;
    bool m_asMade;
};

} // namespace qb::reports
