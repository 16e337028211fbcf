// Where laid-out pages go. A job is beginDocument, addPage for each finished page (the sink
// owns it from then on and may drop it once painted or stored), then endDocument, or
// abortDocument after an error or a cancel. Sinks raise PrintError when they cannot go on.
#pragma once

#include "printing/Page.h"
#include "printing/PageSetup.h"

namespace qb {

class PageSink {
public:
    virtual ~PageSink() = default;
    // The geometry a job in that orientation gets on this sink.
    virtual PageSetup pageSetup(bool landscape) const = 0;
    virtual void beginDocument(const PageSetup& setup) = 0;
    virtual void addPage(Page&& page) = 0;
    virtual void endDocument() = 0;
    // Ends a job without its result: nothing printed, no file left. Never throws.
    virtual void abortDocument() = 0;
};

} // namespace qb
