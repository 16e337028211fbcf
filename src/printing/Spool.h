// A finished spooled job: pages in a temporary file (deleted with the spool) and an index
// of where each starts, so a viewer reads one page at a time and memory stays flat however
// long the job.
#pragma once

#include "printing/PageSource.h"

#include <QList>
#include <QTemporaryFile>
#include <memory>

namespace qb {

class Spool : public PageSource {
public:
    Spool(std::unique_ptr<QTemporaryFile> file, QList<qint64> offsets, const PageSetup& setup);

    int pageCount() const override { return int(m_offsets.size()); }
    const PageSetup& setup() const override { return m_setup; }
    // Page `index` (0-based) read from the file; PrintError when the file cannot be read.
    Page page(int index) const override;

private:
    std::unique_ptr<QTemporaryFile> m_file;
    QList<qint64> m_offsets;
    PageSetup m_setup;
};

} // namespace qb
