// Lays out one band for the pre-renderer: its objects evaluated for the current record and
// turned into page primitives relative to the band's top-left, stretched memos grown line
// by line; and the cut of a laid-out band between two pages.
#pragma once

#include "printing/Page.h"
#include "reports/Expression.h"
#include "reports/PreRenderer.h"
#include "reports/ReportModel.h"

#include <QHash>
#include <QImage>

namespace qb::reports {

// "Name := expr" or an expression run for its effect, parsed once.
struct CompiledStatement {
    QString assignTo;   // empty: evaluated for its effect
    Expression expr;
};

struct CompiledObject {
    const ReportObject* object = nullptr;
    MemoText memo;        // Memo
    Expression expr;      // Picture (blob), CheckBox, BarCode
    Expression printIf;
    QList<CompiledStatement> beforePrint;
};

struct CompiledBand {
    const ReportBand* band = nullptr;
    Expression printIf;
    Expression condition;   // GroupHeader
    QList<CompiledStatement> beforePrint;
    std::vector<CompiledObject> objects;
    int groupLevel = -1;    // GroupHeader/GroupFooter: 0 for the outermost group
};

// A band laid out: items relative to its top-left, fonts indexing `fonts`.
struct LaidOutBand {
    QList<PrintFont> fonts;
    std::vector<PageItem> items;
    int height = 0;   // 1/300 inch
};

int mmToUnits(double mm);
PrintFont printFontOf(const ReportFont& font);
QColor colorOf(ReportColor color);

// What the layout asks of the run while it evaluates objects.
class BandEvaluator {
public:
    virtual ~BandEvaluator() = default;
    // Runs before-print lines and the print-if of an object; false: leave it out.
    virtual bool beginObject(const CompiledObject& object) = 0;
    virtual QString memoText(const CompiledObject& object) = 0;
    virtual QVariant value(const CompiledObject& object) = 0;
    virtual QImage pictureFile(const QString& file) = 0;
};

class BandLayout {
public:
    explicit BandLayout(const PreRenderer::MemoLineHook& hook) : m_hook(hook) {}
    LaidOutBand layout(const CompiledBand& band, BandEvaluator& evaluator);

    // Splits `band` so that its first part is at most `room` high, cut between text lines;
    // the rest (shifted up) is returned and `band` keeps the first part.
    static LaidOutBand cut(LaidOutBand& band, int room);
    // Places `band` on `page` at `y`.
    static void place(const LaidOutBand& band, Page& page, int y);

private:
    void layoutMemo(const CompiledObject& c, const QString& text, LaidOutBand& out, int& bottom);
    QStringList wrap(const QString& text, const PrintFont& font, int width) const;
    const PreRenderer::MemoLineHook& m_hook;
};

} // namespace qb::reports
