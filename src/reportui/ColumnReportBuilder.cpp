// Building the column report's design and filling it from the window's settings.
#include "reportui/ColumnReportBuilder.h"

namespace qb {

using namespace reports;

namespace {

// printIf text that stops an object from printing. enable() clears it, and
// ColumnReportBuilder::enabled treats an empty printIf as printing.
const QString Disabled = QStringLiteral("False");
constexpr double HeaderLine = 5.0;   // mm per line of the header text (Arial 11)

// Points to millimetres with 1.25 line spacing: 10 pt gives 10 × 25.4 / 72 × 1.25 ≈ 4.41 mm.
double rowHeight(int pointSize) { return pointSize * 25.4 / 72.0 * 1.25; }

// Every template object starts disabled and without word wrap; build turns on only what it fills.
ReportObject memo(const QString& name, const QRectF& rect, const QString& text, const ReportFont& font, HAlign align = HAlign::Left)
{
    ReportObject o;
    o.kind = ObjectKind::Memo;
    o.name = name;
    o.rect = rect;
    o.text = text;
    o.font = font;
    o.hAlign = align;
    o.wordWrap = false;
    o.printIf = Disabled;
    return o;
}

// The name must be one the template creates. build looks objects up by these names, so renaming in
// blankTemplate needs the same change here.
ReportObject& object(ReportDesign& design, const QString& name)
{
    ReportObject* o = design.findObject(name);
    Q_ASSERT(o);
    return *o;
}

void enable(ReportObject& o, bool on) { o.printIf = on ? QString() : Disabled; }

} // namespace

ReportDesign ColumnReportBuilder::blankTemplate()
{
    ReportDesign d;
    d.page.paper = QStringLiteral("Letter");
    // Letter size in millimetres.
    d.page.width = 215.9;
    d.page.height = 279.4;
    d.page.marginLeft = d.page.marginTop = d.page.marginRight = d.page.marginBottom = Margin;
    const ReportFont base;   // Arial 10
    ReportFont bold = base;
    bold.bold = true;
    ReportFont headerFont = bold;
    headerFont.pointSize = 11;

    ReportBand header;
    header.kind = BandKind::PageHeader;
    header.name = QStringLiteral("PageHeader1");
    header.objects.push_back(memo(QStringLiteral("QRMemHeader"), QRectF(0, 0, 120, HeaderLine), QString(), headerFont));
    // Placed at left 120 with width 0; build moves and sizes it.
    header.objects.push_back(memo(QStringLiteral("QRSysDateTime"), QRectF(120, 0, 0, HeaderLine), QStringLiteral("[DATE] [TIME]"),
                                  base, HAlign::Right));
    // Ten slots for each band, numbered 1 to 10. ReportColumn.slot picks the slot by number.
    for (int i = 1; i <= 10; ++i)
        header.objects.push_back(memo(QStringLiteral("QRFieldName%1").arg(i), QRectF(0, HeaderLine + 1, 0, rowHeight(10)), QString(), bold));
    ReportBand detail;
    detail.kind = BandKind::MasterData;
    detail.name = QStringLiteral("MasterData1");
    // The detail band iterates the data set bound under this name. The same name appears in the
    // value and aggregate expressions and in setDataLink.
    detail.dataLink = QString::fromLatin1(ColumnReportLayout::DataLink);
    for (int i = 1; i <= 10; ++i)
        detail.objects.push_back(memo(QStringLiteral("QRDBText%1").arg(i), QRectF(0, 0, 0, rowHeight(10)), QString(), base));
    ReportBand summary;
    summary.kind = BandKind::Summary;
    summary.name = QStringLiteral("Summary1");
    for (int i = 1; i <= 10; ++i)
        summary.objects.push_back(memo(QStringLiteral("QRExpr%1").arg(i), QRectF(0, 1, 0, rowHeight(10)), QString(), bold));
    ReportBand footer;
    footer.kind = BandKind::PageFooter;
    footer.name = QStringLiteral("PageFooter1");
    footer.objects.push_back(memo(QStringLiteral("QRMemFooter"), QRectF(0, 1, 120, HeaderLine), QString(), base));
    // The label and page number start at left 0; build moves them to the right edge.
    footer.objects.push_back(memo(QStringLiteral("QRLabel1"), QRectF(0, 1, 12, HeaderLine), QStringLiteral("Pag. "), base, HAlign::Right));
    footer.objects.push_back(memo(QStringLiteral("QRSysPageNumber"), QRectF(0, 1, 12, HeaderLine), QStringLiteral("[PAGE#]"), base));
    footer.height = HeaderLine + 2;
    // Band order: page header, detail, summary, page footer.
    d.bands = {std::move(header), std::move(detail), std::move(summary), std::move(footer)};
    return d;
}

ReportDesign ColumnReportBuilder::build(const ColumnReportSettings& s)
{
    // Starting from the blank template keeps every slot without a column disabled.
    ReportDesign d = blankTemplate();
    d.page.landscape = s.landscape;
    // Printable width is 190.5 mm in portrait and 254 mm in landscape.
    const double width = TfrmDefineReport::bandWidth(s.landscape);
    ReportFont font;
    font.family = s.fontName;
    font.pointSize = s.fontSize;
    const double row = rowHeight(s.fontSize);

    // Header: its text (one line per memo line), date and time at the right, the titles
    // under the header's place whether or not it prints.
    const int headerLines = qMax(1, int(s.header.size()));
    ReportObject& header = object(d, QStringLiteral("QRMemHeader"));
    header.text = s.header.join(u'\n');
    // The header takes 70% of the width and the date/time the other 30%: 133.35 mm and 57.15 mm in
    // portrait.
    header.rect = QRectF(0, 0, width * 0.7, headerLines * HeaderLine);
    header.wordWrap = true;
    enable(header, !s.header.isEmpty());
    ReportObject& dateTime = object(d, QStringLiteral("QRSysDateTime"));
    dateTime.rect = QRectF(width * 0.7, 0, width * 0.3, HeaderLine);
    enable(dateTime, s.dateTime);
    const double titlesTop = headerLines * HeaderLine + 1;

    for (const ReportColumn& c : s.plan.columns) {
        const QString n = QString::number(c.slot);
        const HAlign align = c.alignRight ? HAlign::Right : HAlign::Left;
        ReportObject& value = object(d, QStringLiteral("QRDBText") + n);
        // The value is a field reference through the data link, such as [qryData."PRICE"].
        value.text = QStringLiteral("[%1.\"%2\"]").arg(QLatin1String(ColumnReportLayout::DataLink), c.field.name);
        value.font = font;
        value.rect = QRectF(c.left, 0, c.width, row);
        value.wordWrap = s.wordWrap;
        value.stretch = s.wordWrap;
        value.hAlign = align;
        enable(value, true);
        ReportObject& title = object(d, QStringLiteral("QRFieldName") + n);
        title.text = c.field.label;
        // Titles keep the template's bold weight; only the family and size change. Totals do the
        // same below.
        title.font.family = font.family;
        title.font.pointSize = font.pointSize;
        title.rect = QRectF(c.left, titlesTop, c.width, row);
        title.hAlign = align;
        enable(title, true);
        ReportObject& total = object(d, QStringLiteral("QRExpr") + n);
        // Without an aggregate the slot's total stays disabled. The value and title above are
        // already enabled.
        if (c.aggregate.isEmpty()) continue;
        total.text = u'[' + c.aggregate + u']';
        total.displayFormat = c.mask;
        total.font.family = font.family;
        total.font.pointSize = font.pointSize;
        total.rect = QRectF(c.left, 1, c.width, row);
        total.hAlign = align;
        enable(total, true);
    }
    // With one header line at 10 pt the height is 6 + 4.41 + 1 ≈ 11.41 mm.
    d.findBand(QStringLiteral("PageHeader1"))->height = titlesTop + row + 1;
    ReportBand* detail = d.findBand(QStringLiteral("MasterData1"));
    detail->height = row;
    // The detail band stretches only with word wrap, so wrapped values can grow the row.
    detail->stretch = s.wordWrap;
    // Totals sit 1 mm down, so the band adds 2 mm to the row.
    d.findBand(QStringLiteral("Summary1"))->height = row + 2;

    ReportObject& footer = object(d, QStringLiteral("QRMemFooter"));
    footer.text = s.footer.join(u'\n');
    footer.rect = QRectF(0, 1, width * 0.7, qMax(1, int(s.footer.size())) * HeaderLine);
    enable(footer, !s.footer.isEmpty());
    // One footer line gives 1 + 5 + 1 = 7 mm.
    d.findBand(QStringLiteral("PageFooter1"))->height = footer.rect.bottom() + 1;
    ReportObject& label = object(d, QStringLiteral("QRLabel1"));
    // The label ends 12 mm before the right edge, and the page number fills the last 12 mm.
    label.rect = QRectF(width - 24, 1, 12, HeaderLine);
    enable(label, true);
    ReportObject& page = object(d, QStringLiteral("QRSysPageNumber"));
    page.rect = QRectF(width - 12, 1, 12, HeaderLine);
    enable(page, true);
    return d;
}

} // namespace qb
