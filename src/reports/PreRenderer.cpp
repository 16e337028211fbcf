// The pre-renderer's run: the design compiled once (expressions parsed, aggregates given
// their scope), then the master data link walked record by record in slices; groups open
// and close on their conditions, bands go to the page or to the next one, page footers
// close each page, and TOTALPAGES is filled in when the last page is done.
#include "reports/PreRenderer.h"
#include "db/TDataSet.h"
#include "printing/LiveSpool.h"
#include "printing/PrintError.h"
#include "printing/TextMetrics.h"
#include "reports/BandLayout.h"
#include "reports/ExprValues.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QRegularExpression>

namespace qb::reports {

namespace {

// Running state for one aggregate call. Scope decides when it starts over: Report accumulators are
// reset only at compile, Page ones at each newPage, and Group ones when their group level or an
// outer level opens again. count counts every master record the call covers, whatever the
// argument's value.
struct Accumulator {
    const AggregateCall* call = nullptr;
    enum Scope { Report, Page, Group } scope = Report;
    int groupLevel = -1;
    qint64 count = 0;
    // Only non-null argument values are counted here: this is the divisor for AVG and the test for
    // whether SUM saw anything.
    qint64 valueCount = 0;
    QVariant sum, min, max;

    void reset()
    {
        count = valueCount = 0;
        sum = min = max = QVariant();
    }
    // Example: AVG over the argument values 2, null and 4 gives count 3, valueCount 2 and sum 6,
    // so 6 / 2 = 3.0. With no non-null values, SUM gives 0, AVG gives null, and MIN and MAX stay
    // null.
    QVariant value() const
    {
        switch (call->kind) {
        case AggregateCall::Count: return count;
        case AggregateCall::Sum: return valueCount ? sum : QVariant(qint64(0));
        case AggregateCall::Avg: return valueCount ? QVariant(values::toDouble(sum) / double(valueCount)) : QVariant();
        case AggregateCall::Min: return min;
        case AggregateCall::Max: return max;
        }
        return {};
    }
};

// The data set a band walks, with a snapshot of the record being printed (and of the one
// before, for group footers).
struct Link {
    // Stays null when the master band's link has no active data set; records() then ends at once.
    TDataSet* dataSet = nullptr;
    QHash<QString, int> fieldIndex;   // upper-cased names
    // Field values copied from the data set in FieldNames order, so fieldIndex gives their
    // positions. previous holds the record before current.
    QList<QVariant> current, previous;
    // Set only while group footers print, so field references read the record before the one that
    // changed the group.
    bool usePrevious = false;
};

} // namespace

// Holds one run's compiled design and mutable state. It is both the context that expressions call
// back into and the evaluator that BandLayout calls for each object. m_bandName, m_objectName and
// m_exprText follow what is being evaluated, so that where() can say where an error happened.
class PreRendererState : public EvalContext, public BandEvaluator {
public:
    PreRendererState(PreRenderer& owner, PageSink& sink) : r(owner), m_sink(sink), m_layout(owner.m_memoLineHook) {}

    // ---- compile ----
    void compile()
    {
        const ReportDesign& d = r.m_design;
        for (const ReportBand& b : d.bands) {
            m_bandName = b.name;
            m_objectName.clear();
            CompiledBand cb;
            cb.band = &b;
            // Goes through parse(), so blank text gives an empty expression, which never hides the
            // band.
            cb.printIf = parse(b.printIf);
            cb.beforePrint = statements(b.beforePrint);
            if (b.kind == BandKind::GroupHeader) {
                // The header's position among the group headers, in design order. record() treats
                // later headers as nested inside earlier ones.
                cb.groupLevel = int(m_groupHeaders.size());
                cb.condition = parse(b.condition);
            }
            for (const ReportObject& o : b.objects) {
                m_objectName = o.name;
                CompiledObject co;
                co.object = &o;
                if (o.kind == ObjectKind::Memo) {
                    // Set before parsing so that a syntax error reports this memo's text in
                    // where().
                    m_exprText = o.text;
                    try {
                        co.memo = MemoText::parse(o.text);
                    } catch (const ExprError& e) {
                        throw ExprError(e.message(), e.position());
                    }
                    m_usesTotal = m_usesTotal || co.memo.usesTotalPages();
                } else if (o.kind != ObjectKind::Picture || o.pictureFile.isEmpty()) {
                    co.expr = parse(o.text);
                }
                co.printIf = parse(o.printIf);
                co.beforePrint = statements(o.beforePrint);
                cb.objects.push_back(std::move(co));
            }
            m_objectName.clear();
            m_bands.push_back(std::move(cb));
            // The index is taken after push_back, so it points at the band just added.
            if (b.kind == BandKind::GroupHeader) m_groupHeaders << int(m_bands.size() - 1);
        }
        // -1 marks a group with no footer; closeGroups skips it.
        m_groupFooters = QList<int>(m_groupHeaders.size(), -1);
        for (int i = 0; i < int(m_bands.size()); ++i) {
            CompiledBand& cb = m_bands[size_t(i)];
            if (cb.band->kind != BandKind::GroupFooter) continue;
            for (int g = 0; g < m_groupHeaders.size(); ++g)
                if (m_bands[size_t(m_groupHeaders[g])].band->name.compare(cb.band->group, Qt::CaseInsensitive) == 0) {
                    cb.groupLevel = g;
                    m_groupFooters[g] = i;
                }
        }
        for (const ReportVariable& v : d.variables) {
            m_bandName.clear();
            m_objectName = v.name;
            // Keys are upper-cased to match the lookup in variable().
            m_reportVariables.insert(v.name.toUpper(), parse(v.expression));
        }
        m_objectName.clear();
        // Aggregates: where they stand sets what they cover.
        for (const CompiledBand& cb : m_bands) {
            QList<const AggregateCall*> calls;
            for (const CompiledObject& co : cb.objects) {
                calls += co.memo.aggregates();
                calls += co.expr.aggregates();
                calls += co.printIf.aggregates();
                for (const CompiledStatement& s : co.beforePrint) calls += s.expr.aggregates();
            }
            calls += cb.printIf.aggregates();
            for (const CompiledStatement& s : cb.beforePrint) calls += s.expr.aggregates();
            for (const AggregateCall* call : calls) {
                Accumulator a;
                a.call = call;
                if (cb.band->kind == BandKind::GroupFooter || cb.band->kind == BandKind::GroupHeader) {
                    a.scope = Accumulator::Group;
                    // A footer with no matching header may carry a negative level here. Clamping
                    // it to 0 makes its totals reset only when the outermost group opens again.
                    a.groupLevel = qMax(0, cb.groupLevel);
                } else if (cb.band->kind == BandKind::PageFooter || cb.band->kind == BandKind::PageHeader) {
                    a.scope = Accumulator::Page;
                }
                a.reset();
                m_accumulators.insert(call->id, a);
            }
        }
        for (const ReportVariable& v : d.variables) m_usesTotal = m_usesTotal || m_reportVariables.value(v.name.toUpper()).usesTotalPages();
        for (const CompiledBand& cb : m_bands) {
            // The summed heights of the page footers, in layout units. This space is kept free at
            // the bottom of every page.
            if (cb.band->kind == BandKind::PageFooter) m_footerHeight += mmToUnits(cb.band->height);
            // The first master data band drives the record loop.
            if (cb.band->kind == BandKind::MasterData && !m_master) m_master = &cb;
        }
    }

    Expression parse(const QString& text)
    {
        // Blank or whitespace-only text gives an empty Expression without parsing.
        if (text.trimmed().isEmpty()) return {};
        m_exprText = text;
        return Expression::parse(text);
    }

    QList<CompiledStatement> statements(const QStringList& lines)
    {
        QList<CompiledStatement> out;
        // Matches a leading name of word characters or '#' followed by ':='. Example: "Total :=
        // Total + 1" gives assignTo "Total" and parses " Total + 1". Error positions are shifted
        // by the offset, so they point into the whole line.
        static const QRegularExpression assign(QStringLiteral("^\\s*([\\w#]+)\\s*:="), QRegularExpression::UseUnicodePropertiesOption);
        for (const QString& line : lines) {
            if (line.trimmed().isEmpty()) continue;
            CompiledStatement s;
            const auto m = assign.match(line);
            m_exprText = line;
            if (m.hasMatch()) {
                s.assignTo = m.captured(1);
                const int at = int(m.capturedEnd(0));
                try {
                    s.expr = Expression::parse(line.mid(at));
                } catch (const ExprError& e) {
                    throw ExprError(e.message(), e.position() + at);
                }
            } else {
                s.expr = Expression::parse(line);
            }
            out << s;
        }
        return out;
    }

    // ---- run ----
    void begin()
    {
        const PageDesign& p = r.m_design.page;
        QPageLayout layout(QPageSize(QSizeF(p.width, p.height), QPageSize::Millimeter), QPageLayout::Portrait,
                           QMarginsF(p.marginLeft, p.marginTop, p.marginRight, p.marginBottom), QPageLayout::Millimeter);
        // Minimum margins are cleared so the design's margins are taken as given.
        layout.setMinimumMargins(QMarginsF());
        layout.setMargins(QMarginsF(p.marginLeft, p.marginTop, p.marginRight, p.marginBottom));
        m_setup = PageSetup::fromLayout(layout, p.landscape);
        // One shared count is handed to every Page through totalPages. It exists only when a memo
        // or report variable uses TOTALPAGES, and it stays 0 until finish().
        if (m_usesTotal) m_total = std::make_shared<int>(0);
        m_sink.beginDocument(m_setup);
        m_documentOpen = true;
        if (m_master) {
            const QString linkName = m_master->band->dataLink.toUpper();
            // Falls back to the link registered under an empty name.
            m_link.dataSet = r.m_links.value(linkName, r.m_links.value(QString()));
            TDataSet* ds = m_link.dataSet;
            if (ds && ds->Active()) {
                const QStringList names = ds->FieldNames();
                for (int i = 0; i < names.size(); ++i) m_link.fieldIndex.insert(names[i].toUpper(), i);
                // Controls are disabled and the cursor bookmarked so that restoreLink() can return
                // the data set to where it was.
                ds->DisableControls();
                m_controlsDisabled = true;
                m_bookmark = ds->GetBookmark();
                if (m_master->band->range == DataRange::Current) {
                    m_onlyCurrent = true;
                    // Only the current record is printed, so one record is expected unless the
                    // data set is empty (both Eof and Bof).
                    r.m_recordsExpected = ds->Eof() && ds->Bof() ? 0 : 1;
                } else {
                    r.m_recordsExpected = ds->RecordCount();
                    ds->First();
                }
            } else {
                m_link.dataSet = nullptr;
            }
        }
        // The first page also prints the report title bands.
        newPage(true);
    }

    // One slice of records; true when the records are done.
    bool records(int slice)
    {
        TDataSet* ds = m_link.dataSet;
        for (int n = 0; n < slice; ++n) {
            // Stops on any of these: no data set, an earlier stop, end of data, current-only mode
            // after its one record, or current-only mode with RecNo 0.
            if (!ds || m_recordsFinished || ds->Eof() || (m_onlyCurrent && m_recordNo > 0) ||
                (m_onlyCurrent && ds->RecNo() == 0)) {
                m_recordsFinished = true;
                return true;
            }
            ++m_recordNo;
            // The old snapshot becomes previous, so group footers printed for this record can
            // still read the last one.
            m_link.previous = std::move(m_link.current);
            m_link.current.clear();
            const int count = ds->FieldCount();
            m_link.current.reserve(count);
            for (int i = 0; i < count; ++i) m_link.current << ds->fieldValue(i);
            record();
            r.m_recordsDone = m_recordNo;
            // In current-only mode the cursor is not moved; the stop test ends the loop on the
            // next pass.
            if (!m_onlyCurrent) ds->Next();
        }
        return false;
    }

    void record()
    {
        // Group conditions on the new record; the first that changed closes that group and
        // the ones inside it (footers see the previous record) and opens them again.
        QList<QVariant> values;
        for (int g = 0; g < m_groupHeaders.size(); ++g) {
            const CompiledBand& h = m_bands[size_t(m_groupHeaders[g])];
            m_bandName = h.band->name;
            m_objectName.clear();
            m_exprText = h.condition.text();
            // Every group condition is evaluated on the new record before anything prints.
            values << h.condition.evaluate(*this);
        }
        // On the first record, changed starts at 0 so that every header prints. After that it
        // stays -1 until a condition differs.
        int changed = m_recordNo == 1 ? 0 : -1;
        for (int g = 0; changed < 0 && g < values.size(); ++g)
            if (!sameValue(values[g], m_groupValues.value(g))) changed = g;
        if (changed >= 0) {
            // Before the first record there is nothing to close.
            if (m_recordNo > 1) closeGroups(changed);
            m_groupValues = values;
            for (int g = changed; g < m_groupHeaders.size(); ++g) {
                for (Accumulator& a : m_accumulators)
                    if (a.scope == Accumulator::Group && a.groupLevel >= g) a.reset();
                printBand(m_bands[size_t(m_groupHeaders[g])]);
            }
        }
        // Accumulating before the master band prints lets that band's totals include the current
        // record.
        accumulate();
        printBand(*m_master);
    }

    // A null equals only another null. Values that compare cannot handle count as different, so
    // the group opens again.
    static bool sameValue(const QVariant& a, const QVariant& b)
    {
        if (values::isNull(a) || values::isNull(b)) return values::isNull(a) == values::isNull(b);
        try {
            return values::compare(a, b) == 0;
        } catch (const ExprError&) {
            return false;
        }
    }

    // Footers print innermost first, and only down to level `from`, all reading the previous
    // record.
    void closeGroups(int from)
    {
        m_link.usePrevious = true;
        for (int g = int(m_groupHeaders.size()) - 1; g >= from; --g)
            if (m_groupFooters[g] >= 0) printBand(m_bands[size_t(m_groupFooters[g])]);
        m_link.usePrevious = false;
    }

    void accumulate()
    {
        m_bandName = m_master->band->name;
        for (Accumulator& a : m_accumulators) {
            // A call whose second argument names another band skips this band's records
            // altogether, even for its count.
            if (!a.call->band.isEmpty() && a.call->band.compare(m_master->band->name, Qt::CaseInsensitive) != 0) continue;
            ++a.count;
            if (a.call->kind == AggregateCall::Count) continue;
            m_objectName.clear();
            m_exprText = a.call->argument.text();
            const QVariant v = a.call->argument.evaluate(*this);
            if (values::isNull(v)) continue;
            ++a.valueCount;
            switch (a.call->kind) {
            case AggregateCall::Sum:
            case AggregateCall::Avg:
                a.sum = values::isNull(a.sum) ? QVariant(values::number(values::toDouble(v))) : values::arithmetic(u'+', a.sum, v);
                break;
            case AggregateCall::Min:
                // MIN and MAX keep the values' own types. An ExprError from compare here fails the
                // run through guarded().
                if (values::isNull(a.min) || values::compare(v, a.min) < 0) a.min = v;
                break;
            case AggregateCall::Max:
                if (values::isNull(a.max) || values::compare(v, a.max) > 0) a.max = v;
                break;
            default:
                break;
            }
        }
    }

    void finish()
    {
        // Groups are closed only if some record was printed. Summary bands then go on the last
        // page, before its footers.
        if (m_recordNo > 0) closeGroups(0);
        for (const CompiledBand& cb : m_bands)
            if (cb.band->kind == BandKind::Summary) printBand(cb);
        endPage();
        restoreLink();
        // The final page number is the count every page shares.
        if (m_total) *m_total = m_pageNo;
        // Held pages are played back with the count written in.
        if (m_held) {
            // Held pages are replayed in order, with the count written into their texts.
            for (int i = 0; i < m_held->pageCount(); ++i) {
                Page page = m_held->page(i);
                resolveTotals(page);
                m_sink.addPage(std::move(page));
            }
            m_held.reset();
        }
        m_sink.endDocument();
        m_documentOpen = false;
    }

    // Repeated calls do nothing more: restoreLink and the document flag each guard themselves.
    void abort()
    {
        restoreLink();
        m_held.reset();
        if (m_documentOpen) m_sink.abortDocument();
        m_documentOpen = false;
    }

    void restoreLink()
    {
        // Acts only once, and only if begin() disabled controls.
        if (!m_controlsDisabled) return;
        m_controlsDisabled = false;
        TDataSet* ds = m_link.dataSet;
        try {
            // A failure to go back to the bookmark is swallowed, so EnableControls is still
            // reached.
            if (ds->Active() && m_bookmark != kNoBookmark && ds->BookmarkValid(m_bookmark)) ds->GotoBookmark(m_bookmark);
        } catch (const std::exception&) {
        }
        ds->EnableControls();
    }

    // ---- pages ----
    void newPage(bool first)
    {
        // A new page resets the page-scoped totals before any band on it is evaluated. Title bands
        // print only on the first page.
        m_page = Page();
        m_page.totalPages = m_total;
        m_pageOpen = true;
        ++m_pageNo;
        m_y = 0;
        for (Accumulator& a : m_accumulators)
            if (a.scope == Accumulator::Page) a.reset();
        if (first)
            for (const CompiledBand& cb : m_bands)
                if (cb.band->kind == BandKind::ReportTitle) printBand(cb);
        // While this flag is set, printBand places header bands directly, with no page-break
        // check.
        m_inPageHeader = true;
        for (const CompiledBand& cb : m_bands)
            if (cb.band->kind == BandKind::PageHeader) printBand(cb);
        m_inPageHeader = false;
    }

    void endPage()
    {
        if (!m_pageOpen) return;
        // Footers are stacked from the reserved area's top, whatever m_y is. Bands that are hidden
        // or empty take no space.
        int y = m_setup.pageHeight() - m_footerHeight;
        m_inPageFooter = true;
        for (const CompiledBand& cb : m_bands)
            if (cb.band->kind == BandKind::PageFooter) {
                LaidOutBand laid = layOut(cb);
                if (!laid.items.empty() || laid.height) {
                    BandLayout::place(laid, m_page, y);
                    y += laid.height;
                }
            }
        m_inPageFooter = false;
        m_pageOpen = false;
        ++r.m_pagesDone;
        // With m_deliverAsMade set, pages reach the sink even when the count is still 0. The
        // shared totalPages pointer carries the count once finish() sets it.
        if (m_total && !r.m_deliverAsMade) hold(std::move(m_page));
        else m_sink.addPage(std::move(m_page));
        m_page = Page();
    }

    // A page waiting for the page count: the first few hundred stay in memory, later ones go
    // to a temporary file, so a long run keeps its memory flat.
    void hold(Page&& page)
    {
        // The spool is created on the first held page, with the run's page setup.
        if (!m_held) {
            m_held = std::make_unique<LiveSpool>();
            m_held->beginDocument(m_setup);
        }
        m_held->addPage(std::move(page));
    }

    int bottomLimit() const { return m_setup.pageHeight() - m_footerHeight; }

    void printBand(const CompiledBand& cb)
    {
        m_currentBand = &cb;
        LaidOutBand laid = layOut(cb);
        if (laid.height == 0 && laid.items.empty()) return;
        if (m_inPageHeader) {
            BandLayout::place(laid, m_page, m_y);
            m_y += laid.height;
            return;
        }
        // A band that does not fit goes to the next page; one taller than a whole page is
        // cut between lines and continues on the following pages.
        while (m_y + laid.height > bottomLimit()) {
            const int room = bottomLimit() - m_y;
            // Fresh means nothing has been printed below the headers of a page opened here.
            // m_pageBodyTop is 0 until the first such break.
            const bool freshPage = m_y <= m_pageBodyTop;
            if (!freshPage) {
                endPage();
                newPage(false);
                m_pageBodyTop = m_y;
                continue;
            }
            // With no room at all, cutting stops and the band is placed below the limit.
            if (room <= 0) break;
            // cut keeps in laid what fits within room and returns the remainder.
            LaidOutBand rest = BandLayout::cut(laid, room);
            BandLayout::place(laid, m_page, m_y);
            m_y += laid.height;
            laid = std::move(rest);
            endPage();
            newPage(false);
            m_pageBodyTop = m_y;
        }
        BandLayout::place(laid, m_page, m_y);
        m_y += laid.height;
    }

    LaidOutBand layOut(const CompiledBand& cb)
    {
        // The current band is saved and restored because endPage() can lay out footers in the
        // middle of printBand().
        const CompiledBand* saved = m_currentBand;
        m_currentBand = &cb;
        m_bandName = cb.band->name;
        m_objectName.clear();
        // Before-print statements run before printIf, so the condition can read the variables they
        // set.
        run(cb.beforePrint);
        if (!cb.printIf.isEmpty()) {
            m_exprText = cb.printIf.text();
            if (!values::toBool(cb.printIf.evaluate(*this))) {
                m_currentBand = saved;
                return {};
            }
        }
        // Only master bands that pass printIf count as lines.
        if (cb.band->kind == BandKind::MasterData) ++m_lineNo;
        LaidOutBand laid = m_layout.layout(cb, *this);
        m_currentBand = saved;
        return laid;
    }

    void run(const QList<CompiledStatement>& lines)
    {
        for (const CompiledStatement& s : lines) {
            m_exprText = s.expr.text();
            const QVariant v = s.expr.evaluate(*this);
            // Assignments are upper-cased and kept for the whole run. variable() checks them
            // first, so they override host and report variables.
            if (!s.assignTo.isEmpty()) m_assigned.insert(s.assignTo.toUpper(), v);
        }
    }

    void resolveTotals(Page& page)
    {
        TextMetrics& tm = TextMetrics::shared();
        const QString count = QString::number(m_pageNo);
        for (PageItem& item : page.items) {
            auto* t = std::get_if<TextItem>(&item);
            if (!t || !t->text.contains(Page::TotalPagesMark)) continue;
            const PrintFont& font = page.fonts[t->font];
            // The text's width with "000" in place of the mark is compared with the clip edges to
            // detect right or centred alignment.
            const int placeholder = tm.width(font, QString(t->text).replace(Page::TotalPagesMark, QStringLiteral("000")));
            t->text.replace(Page::TotalPagesMark, count);
            const int actual = tm.width(font, t->text);
            // Right-aligned and centred texts keep their alignment with the real count.
            const int pad = mmToUnits(0.5);
            // Example: a placeholder width of 30 and an actual width of 20 move a right-aligned
            // text 10 units right, or a centred one 5. Left-aligned texts stay put.
            if (!t->clip.isNull() && qAbs(t->pos.x() + placeholder - (t->clip.right() + 1 - pad)) <= 1)
                t->pos.rx() += placeholder - actual;
            else if (!t->clip.isNull() && qAbs(t->pos.x() - (t->clip.left() + (t->clip.width() - placeholder) / 2)) <= 1)
                t->pos.rx() += (placeholder - actual) / 2;
        }
    }

    // ---- BandEvaluator ----
    bool beginObject(const CompiledObject& c) override
    {
        // Objects follow the same order as bands: before-print statements first, then printIf.
        m_objectName = c.object->name;
        run(c.beforePrint);
        if (c.printIf.isEmpty()) return true;
        m_exprText = c.printIf.text();
        return values::toBool(c.printIf.evaluate(*this));
    }
    QString memoText(const CompiledObject& c) override
    {
        m_exprText = c.object->text;
        // A memo with no bracketed expressions returns its raw text, and displayFormat is not
        // applied.
        if (c.memo.isConstant()) return c.object->text;
        return c.memo.evaluate(*this, c.object->displayFormat, r.m_locale);
    }
    QVariant value(const CompiledObject& c) override
    {
        m_exprText = c.expr.text();
        return c.expr.evaluate(*this);
    }
    QImage pictureFile(const QString& file) override
    {
        // A relative file is resolved against the base folder. Images are cached by resolved path
        // for the whole run.
        const QString path = QFileInfo(file).isRelative() && !r.m_baseFolder.isEmpty() ? QDir(r.m_baseFolder).filePath(file) : file;
        auto it = m_pictures.find(path);
        if (it == m_pictures.end()) {
            QImage image(path);
            // Raised as an ExprError so that the message carries the band and object.
            if (image.isNull()) throw ExprError(QStringLiteral("No se puede leer la imagen %1").arg(path));
            it = m_pictures.insert(path, image);
        }
        return *it;
    }

    // ---- EvalContext ----
    bool variable(const QString& name, QVariant& value) override
    {
        // Lookup order: assigned names, then host variables from setVariables, then report
        // variables, which are evaluated afresh on each use.
        const QString key = name.toUpper();
        if (auto it = m_assigned.constFind(key); it != m_assigned.constEnd()) {
            value = *it;
            return true;
        }
        if (auto it = r.m_variables.constFind(key); it != r.m_variables.constEnd()) {
            value = *it;
            return true;
        }
        if (auto it = m_reportVariables.constFind(key); it != m_reportVariables.constEnd()) {
            // More than 32 nested report-variable evaluations, as when a variable refers to
            // itself, throw an error. The depth is cleared first.
            if (++m_variableDepth > 32) {
                m_variableDepth = 0;
                throw ExprError(QStringLiteral("La variable %1 se define a sí misma").arg(name));
            }
            value = it->evaluate(*this);
            --m_variableDepth;
            return true;
        }
        return false;
    }

    bool field(const QString& link, const QString& name, QVariant& value) override
    {
        const QString upperLink = link.toUpper();
        const bool master = m_master && m_link.dataSet &&
                            (link.isEmpty() || upperLink == m_master->band->dataLink.toUpper());
        // Master-link fields come from the record snapshot, not the cursor, so footers can read
        // the previous record.
        if (master) {
            const auto it = m_link.fieldIndex.constFind(name.toUpper());
            if (it == m_link.fieldIndex.constEnd()) return false;
            const QList<QVariant>& rec = m_link.usePrevious ? m_link.previous : m_link.current;
            value = rec.value(*it);
            return true;
        }
        // With no link named, this uses the master band's link name. It is reached only when the
        // master has no active data set.
        TDataSet* ds = r.m_links.value(upperLink.isEmpty() && m_master ? m_master->band->dataLink.toUpper() : upperLink);
        if (!ds) return false;
        if (!ds->Active()) {
            value = QVariant();
            return ds->FieldNames().isEmpty() ? false : ds->FieldNames().contains(name, Qt::CaseInsensitive);
        }
        const QStringList names = ds->FieldNames();
        int index = -1;
        for (int i = 0; i < names.size() && index < 0; ++i)
            if (names[i].compare(name, Qt::CaseInsensitive) == 0) index = i;
        if (index < 0) return false;
        // Other links read their data set's current record live; an empty data set gives null.
        value = ds->Eof() && ds->Bof() ? QVariant() : ds->fieldValue(index);
        return true;
    }

    QLocale locale() const override { return r.m_locale; }
    qint64 pageNumber() override { return m_pageNo; }
    QVariant totalPages() override
    {
        // Before finish() sets the count, this returns the mark text, which resolveTotals()
        // replaces later.
        if (m_total && *m_total > 0) return *m_total;
        return QString(Page::TotalPagesMark);
    }
    qint64 lineNumber() override { return qMax<qint64>(1, m_lineNo); }
    QVariant aggregate(const AggregateCall& call) override
    {
        const auto it = m_accumulators.constFind(call.id);
        // Calls not collected at compile time have no accumulator.
        if (it == m_accumulators.constEnd())
            throw ExprError(QStringLiteral("Los totales sólo se pueden usar en las bandas de un informe"));
        return it->value();
    }
    bool userFunction(const QString& name, const QStringList& args, QVariant& result) override
    {
        return r.m_userFunction && r.m_userFunction(name, args, result);
    }

    QString where() const
    {
        // The location prefix for error messages: band, then object and expression text if set,
        // then the 1-based record number once records have started.
        QString s = QStringLiteral("Banda %1").arg(m_bandName);
        if (!m_objectName.isEmpty()) s += QStringLiteral(", objeto %1").arg(m_objectName);
        if (!m_exprText.isEmpty()) s += QStringLiteral(", expresión \"%1\"").arg(m_exprText);
        if (m_recordNo > 0) s += QStringLiteral(", registro %1").arg(m_recordNo);
        return s;
    }

    PreRenderer& r;
    PageSink& m_sink;
    BandLayout m_layout;
    // m_master and m_currentBand point into this vector, so it must not change after compile().
    std::vector<CompiledBand> m_bands;
    // Header indexes into m_bands, in design order. Footer indexes are listed per group level,
    // with -1 where a group has no footer.
    QList<int> m_groupHeaders, m_groupFooters;
    QHash<QString, Expression> m_reportVariables;
    QHash<int, Accumulator> m_accumulators;
    QHash<QString, QVariant> m_assigned;
    QHash<QString, QImage> m_pictures;
    const CompiledBand* m_master = nullptr;
    const CompiledBand* m_currentBand = nullptr;
    Link m_link;
    TBookmark m_bookmark = kNoBookmark;
    bool m_controlsDisabled = false;
    bool m_onlyCurrent = false;
    bool m_recordsFinished = false;
    // The 1-based number of the master record being processed; 0 before the first.
    qint64 m_recordNo = 0;
    qint64 m_lineNo = 0;
    // The condition values from the last time groups opened, one per level.
    QList<QVariant> m_groupValues;
    PageSetup m_setup;
    Page m_page;
    bool m_pageOpen = false;
    bool m_documentOpen = false;
    bool m_inPageHeader = false;
    bool m_inPageFooter = false;
    int m_pageNo = 0;
    int m_y = 0;
    // The y just below the headers of the last page opened by a break in printBand.
    int m_pageBodyTop = 0;
    int m_footerHeight = 0;
    bool m_usesTotal = false;
    std::shared_ptr<int> m_total;
    std::unique_ptr<LiveSpool> m_held;   // pages waiting for the page count
    int m_variableDepth = 0;
    QString m_bandName, m_objectName, m_exprText;
};

PreRenderer::PreRenderer(const ReportDesign& design) : m_design(design) {}
PreRenderer::~PreRenderer()
{
    // A run still going when the renderer is destroyed is aborted, which restores the data set and
    // aborts the sink's document.
    if (m_state && m_status == Status::Running) m_state->abort();
}

// Names are upper-cased. The empty name is the fallback link that begin() uses.
void PreRenderer::setDataLink(const QString& name, TDataSet* dataSet) { m_links.insert(name.toUpper(), dataSet); }

void PreRenderer::setVariables(const QHash<QString, QVariant>& values)
{
    // Replaces all host variables, with upper-cased keys.
    m_variables.clear();
    for (auto it = values.begin(); it != values.end(); ++it) m_variables.insert(it.key().toUpper(), it.value());
}

bool PreRenderer::start(PageSink& sink)
{
    // Every start builds a fresh state, so nothing carries over from an earlier run.
    m_state = std::make_unique<PreRendererState>(*this, sink);
    m_error.clear();
    m_pagesDone = 0;
    m_recordsDone = m_recordsExpected = 0;
    try {
        m_state->compile();
    } catch (const ExprError& e) {
        m_status = Status::Failed;
        // The position is made 1-based for the message.
        m_error = QStringLiteral("%1: error de sintaxis en la posición %2: %3")
                      .arg(m_state->where()).arg(e.position() + 1).arg(e.message());
        return false;
    }
    m_status = Status::Running;
    // Errors in begin() go through guarded(), which records them and aborts.
    return guarded([this] { m_state->begin(); });
}

bool PreRenderer::step()
{
    if (m_status != Status::Running || !m_state) return false;
    bool more = true;
    if (!guarded([&] {
            // Processes m_sliceSize records per call. Returns true while more remains, and false
            // once the run is finished or has failed.
            if (m_state->records(m_sliceSize)) {
                m_state->finish();
                m_status = Status::Finished;
                more = false;
            }
        }))
        return false;
    return more;
}

bool PreRenderer::guarded(const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const ExprError& e) {
        // Expression and other standard errors get the location prefix; PrintError messages are
        // used as they are.
        m_error = QStringLiteral("%1: %2").arg(m_state->where(), e.message());
    } catch (const PrintError& e) {
        m_error = e.message();
    } catch (const std::exception& e) {
        m_error = QStringLiteral("%1: %2").arg(m_state->where(), QString::fromUtf8(e.what()));
    }
    m_status = Status::Failed;
    m_state->abort();
    return false;
}

void PreRenderer::cancel()
{
    // Only a running report can be cancelled.
    if (m_status != Status::Running) return;
    m_state->abort();
    m_status = Status::Cancelled;
    m_error = QStringLiteral("Informe cancelado");
}

bool PreRenderer::run(PageSink& sink)
{
    if (!start(sink)) return false;
    // Steps until the records are done or a step fails.
    while (step()) {
    }
    return m_status == Status::Finished;
}

namespace {

// Evaluation outside a run: variables and the data links' current records.
class IdleContext : public EvalContext {
public:
    // Holds references to the renderer's own tables, so it must not outlive the evaluate() call
    // that makes it.
    IdleContext(const QHash<QString, TDataSet*>& links, const QHash<QString, QVariant>& vars,
                const PreRenderer::UserFunction& fn, const QLocale& locale)
        : m_links(links), m_vars(vars), m_fn(fn), m_locale(locale) {}
    bool variable(const QString& name, QVariant& value) override
    {
        const auto it = m_vars.constFind(name.toUpper());
        if (it == m_vars.constEnd()) return false;
        value = *it;
        return true;
    }
    bool field(const QString& link, const QString& name, QVariant& value) override
    {
        TDataSet* ds = m_links.value(link.toUpper());
        // With no link named and exactly one link registered, that link is used.
        if (!ds && link.isEmpty() && m_links.size() == 1) ds = *m_links.begin();
        // A missing or inactive data set leaves the field unknown.
        if (!ds || !ds->Active()) return false;
        const QStringList names = ds->FieldNames();
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(name, Qt::CaseInsensitive) == 0) {
                value = ds->fieldValue(i);
                return true;
            }
        return false;
    }
    QLocale locale() const override { return m_locale; }
    QVariant aggregate(const AggregateCall&) override
    {
        throw ExprError(QStringLiteral("Los totales sólo se pueden usar en las bandas de un informe"));
    }
    bool userFunction(const QString& name, const QStringList& args, QVariant& result) override
    {
        return m_fn && m_fn(name, args, result);
    }

private:
    const QHash<QString, TDataSet*>& m_links;
    const QHash<QString, QVariant>& m_vars;
    const PreRenderer::UserFunction& m_fn;
    QLocale m_locale;
};

} // namespace

QVariant PreRenderer::evaluate(const QString& text)
{
    const Expression e = Expression::parse(text);
    // During a run, expressions see the live state: assigned variables, snapshots and totals.
    // Otherwise they see only variables and the links' current records. Parse and evaluation
    // errors go to the caller, not to m_error.
    if (m_status == Status::Running && m_state) return e.evaluate(*m_state);
    IdleContext ctx(m_links, m_variables, m_userFunction, m_locale);
    return e.evaluate(ctx);
}

} // namespace qb::reports
