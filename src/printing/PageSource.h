// Pages that can be read back by index: a finished spool, a live spool still growing, a file
// of prepared pages. Viewers and exports read one page at a time through it.
#pragma once

#include "printing/Page.h"
#include "printing/PageSetup.h"

namespace qb {

class PageSource {
public:
    virtual ~PageSource() = default;
    virtual int pageCount() const = 0;
    virtual const PageSetup& setup() const = 0;
    // Page `index` (0-based, below pageCount()); PrintError when it cannot be read.
    virtual Page page(int index) const = 0;
};

} // namespace qb
