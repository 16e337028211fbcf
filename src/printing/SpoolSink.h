// The sink behind the preview: pages are written one by one to a temporary file with an
// index; the finished job becomes a Spool that the preview reads a page at a time and that
// can be replayed into a PrinterSink.
#pragma once

#include "printing/PageSink.h"
#include "printing/Spool.h"

#include <QDataStream>
#include <memory>

namespace qb {

class SpoolSink : public PageSink {
public:
    explicit SpoolSink(const QPageLayout& layout) : m_layout(layout) {}

    PageSetup pageSetup(bool landscape) const override { return PageSetup::fromLayout(m_layout, landscape); }
    void beginDocument(const PageSetup& setup) override;
    void addPage(Page&& page) override;
    void endDocument() override;
    void abortDocument() override;

    // The finished job after endDocument (the sink gives it up); null before or after abort.
    std::shared_ptr<Spool> takeSpool() { return std::move(m_spool); }

private:
    QPageLayout m_layout;
    PageSetup m_setup;
    std::unique_ptr<QTemporaryFile> m_file;
    std::unique_ptr<QDataStream> m_out;
    QList<qint64> m_offsets;
    std::shared_ptr<Spool> m_spool;
};

} // namespace qb
