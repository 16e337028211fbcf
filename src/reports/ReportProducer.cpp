// PageProducer over the pre-renderer.
#include "reports/ReportProducer.h"
#include "printing/PrintError.h"

namespace qb::reports {

void ReportProducer::start(PageSink& sink)
{
    // The delivery mode is set before the run starts, so it applies from the first page.
    m_run.setDeliverPagesAsMade(m_asMade);
    if (!m_run.start(sink)) throw PrintError(m_run.error());
}

PageProducer::Step ReportProducer::step()
{
    if (m_run.step()) return Step::More;
    // A false step means the run has ended; only the Failed status becomes an error.
    if (m_run.status() == PreRenderer::Status::Failed) throw PrintError(m_run.error());
    return Step::Done;
}

} // namespace qb::reports
