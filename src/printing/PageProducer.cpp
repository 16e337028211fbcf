// Driving a page producer to its end in one go.
#include "printing/PageProducer.h"

namespace qb {

void produceAll(PageProducer& producer, PageSink& sink)
{
    producer.start(sink);
    while (producer.step() == PageProducer::Step::More) {
    }
}

} // namespace qb
