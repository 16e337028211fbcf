// A run that makes pages in slices on the user-interface thread (data sets are not
// thread-safe), so a window can show the first pages while later ones are made and can stop
// the run. The report pre-renderer implements it; the report preview and the exports drive it.
//
// Contract:
//  - start(sink) calls sink.beginDocument once with the run's geometry; it may raise
//    PrintError (nothing then is open on the sink).
//  - step() does one bounded slice of work (a few records, some milliseconds), hands every
//    page finished in it to sink.addPage at once and answers More; the slice that ends the
//    run calls sink.endDocument and answers Done. Pages are final when handed out, except
//    for the total page count, which a renderer fills in from the final count.
//  - A failing slice calls sink.abortDocument and raises PrintError with a message naming
//    what failed; the run is then over.
//  - cancel() stops a started run that has not ended: sink.abortDocument, no more pages.
//    It never throws and does nothing on a run that has ended. step() is not called after
//    Done, an error or cancel().
#pragma once

#include "printing/PageSink.h"

namespace qb {

class PageProducer {
public:
    enum class Step { More, Done };

    virtual ~PageProducer() = default;
    virtual void start(PageSink& sink) = 0;
    virtual Step step() = 0;
    virtual void cancel() = 0;
};

// Runs `producer` from start to end on `sink` (printing and exports without a preview).
// PrintError from the producer or the sink passes through; the sink is then aborted.
void produceAll(PageProducer& producer, PageSink& sink);

} // namespace qb
