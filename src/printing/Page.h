// One laid-out page: primitives in 1/300-inch units with the origin at the top-left of the
// printable area. Text sits with its top at `pos` in a font of the page's font table and may
// be clipped; lines, boxes, ellipses, pictures and bar codes (as filled rectangles) serve
// the reports and forms. Pages stream through a QDataStream for the spool.
#pragma once

#include "printing/PrintFont.h"

#include <QColor>
#include <QDataStream>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <atomic>
#include <memory>
#include <variant>
#include <vector>

namespace qb {

struct TextItem {
    QPoint pos;     // top-left of the text
    QString text;   // may hold Page::TotalPagesMark, shown as the page count
    int font = 0;   // index into Page::fonts
    QRect clip;     // null: not clipped
    QColor color = Qt::black;
};

struct LineItem {
    QPoint from, to;
    int penWidth = 1;
    QColor color = Qt::black;
};

// A rectangle, an ellipse or a rectangle with corners of `radius` inside `rect`; penWidth 0
// draws no outline, an invalid fill none.
struct BoxItem {
    enum Shape : quint8 { Rectangle, Ellipse, RoundedRectangle };
    Shape shape = Rectangle;
    QRect rect;
    int penWidth = 1;
    QColor pen = Qt::black;
    QColor fill;
    int radius = 0;
};

struct ImageItem {
    QRect rect;
    QImage image;
};

// A bar code drawn as filled bars.
struct BarsItem {
    QList<QRect> bars;
    QColor color = Qt::black;
};

using PageItem = std::variant<TextItem, LineItem, BoxItem, ImageItem, BarsItem>;

// Counts the Page objects alive, so tests can check that long jobs keep few in memory.
class PageLiveCount {
public:
    PageLiveCount() noexcept { ++s_alive; }
    PageLiveCount(const PageLiveCount&) noexcept { ++s_alive; }
    PageLiveCount& operator=(const PageLiveCount&) noexcept { return *this; }
    ~PageLiveCount() { --s_alive; }
    static int alive() noexcept { return s_alive.load(); }

private:
    static inline std::atomic<int> s_alive{0};
};

struct Page {
    // In a text, stands for the number of pages of the job, known only when the job ends.
    static constexpr QChar TotalPagesMark = QChar(0xE000);

    QList<PrintFont> fonts;
    std::vector<PageItem> items;
    // The job's page count, shared by its pages and set by the producer when known (0 until
    // then); null when no text of the page holds the mark. The stream form keeps the mark and
    // the count known when written; a page read back while it was unknown gets a counter of
    // 0 that whoever knows the final count sets (a spool once its job has ended).
    std::shared_ptr<int> totalPages;
    PageLiveCount liveCount;   // Page::alive() pages exist now

    static int alive() noexcept { return PageLiveCount::alive(); }

    // A text with the mark replaced by the count ("?" while unknown).
    QString resolvedText(const QString& text) const;

    // Index of `font` in the table, added when missing.
    int fontIndex(const PrintFont& font);
    // The texts of the page in order, marks resolved (tests and searches).
    QStringList texts() const;
    const TextItem* findText(const QString& text) const;  // first with exactly that text

    friend bool operator==(const Page& a, const Page& b);
};

QDataStream& operator<<(QDataStream& out, const Page& page);
QDataStream& operator>>(QDataStream& in, Page& page);

} // namespace qb
