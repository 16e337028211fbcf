// A sink that keeps every page in memory, for tests and short jobs: what a printer would
// have been sent, primitive by primitive.
#pragma once

#include "printing/PageSink.h"

#include <vector>

namespace qb {

class PageRecorder : public PageSink {
public:
    explicit PageRecorder(const QPageLayout& layout = PageSetup::defaultLayout()) : m_layout(layout) {}

    PageSetup pageSetup(bool landscape) const override { return PageSetup::fromLayout(m_layout, landscape); }
    void beginDocument(const PageSetup& setup) override
    {
        m_setup = setup;
        m_pages.clear();
        m_state = State::Open;
    }
    void addPage(Page&& page) override { m_pages.push_back(std::move(page)); }
    void endDocument() override { m_state = State::Ended; }
    void abortDocument() override { m_state = State::Aborted; }

    enum class State { Idle, Open, Ended, Aborted };
    State state() const { return m_state; }
    const PageSetup& setup() const { return m_setup; }
    const std::vector<Page>& pages() const { return m_pages; }

private:
    QPageLayout m_layout;
    PageSetup m_setup;
    std::vector<Page> m_pages;
    State m_state = State::Idle;
};

} // namespace qb
