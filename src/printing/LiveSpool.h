// The sink behind the report preview: a spool that grows while a run adds pages and can be
// read at any time. The first MemoryPages pages stay in memory; later ones go to a temporary
// file with an index, so memory stays flat however long the run. Signals tell a viewer of
// each new page and of the run's end.
#pragma once

#include "printing/PageSink.h"
#include "printing/PageSource.h"

#include <QObject>
#include <QTemporaryFile>
#include <memory>
#include <vector>

namespace qb {

class LiveSpool : public QObject, public PageSink, public PageSource {
    Q_OBJECT
public:
    static constexpr int MemoryPages = 200;
    enum class State { Idle, Running, Finished, Aborted };

    explicit LiveSpool(const QPageLayout& layout = PageSetup::defaultLayout(), QObject* parent = nullptr);
    ~LiveSpool() override;

    PageSetup pageSetup(bool landscape) const override { return PageSetup::fromLayout(m_layout, landscape); }
    void beginDocument(const PageSetup& setup) override;
    void addPage(Page&& page) override;
    void endDocument() override;
    void abortDocument() override;

    int pageCount() const override { return m_count; }
    const PageSetup& setup() const override { return m_setup; }
    Page page(int index) const override;

    State state() const { return m_state; }
    int pagesInMemory() const { return int(m_memory.size()); }

signals:
    void pageAdded(int count);
    void finished();
    void aborted();

private:
    QPageLayout m_layout;
    PageSetup m_setup;
    State m_state = State::Idle;
    int m_count = 0;
    std::vector<Page> m_memory;
    std::unique_ptr<QTemporaryFile> m_file;
    QList<qint64> m_offsets;   // of pages MemoryPages.. in the file
    std::shared_ptr<int> m_totalPages;   // the run's page count, set by its producer at the end
};

} // namespace qb
