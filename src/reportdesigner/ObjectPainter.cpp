// A one-object band laid out by BandLayout with design-time values and painted by
// renderPage at 254 units per inch (tenths of a millimetre).
#include "reportdesigner/ObjectPainter.h"
#include "printing/PageRenderer.h"
#include "reports/BandLayout.h"

#include <QDir>
#include <QPainter>

namespace qb::reportdesigner {

using namespace reports;

namespace {

// What a design shows in place of values: the memo's own text, a sample for bar codes.
class DesignValues : public BandEvaluator {
public:
    explicit DesignValues(const QString& baseFolder) : m_baseFolder(baseFolder) {}
    bool beginObject(const CompiledObject&) override { return true; }
    QString memoText(const CompiledObject& c) override { return c.object->text; }
    QVariant value(const CompiledObject& c) override
    {
        switch (c.object->kind) {
        case ObjectKind::BarCode: return QStringLiteral("1234567");
        case ObjectKind::CheckBox: return true;
        default: return QVariant();
        }
    }
    QImage pictureFile(const QString& file) override
    {
        return QImage(QDir(m_baseFolder).absoluteFilePath(file));
    }

private:
    QString m_baseFolder;
};

} // namespace

std::optional<Page> layoutDesignObject(const ReportObject& object, const QString& baseFolder)
{
    ReportBand band;
    band.height = 0;
    CompiledBand compiled;
    compiled.band = &band;
    CompiledObject c;
    c.object = &object;
    compiled.objects.push_back(c);
    DesignValues values(baseFolder);
    const PreRenderer::MemoLineHook noHook;
    BandLayout layout(noHook);
    Page page;
    try {
        BandLayout::place(layout.layout(compiled, values), page, 0);
    } catch (const ExprError&) {
        return std::nullopt;
    }
    return page;
}

void paintDesignPage(QPainter& painter, const Page& page)
{
    painter.save();
    painter.scale(0.1, 0.1);
    renderPage(painter, page, 254.0);
    painter.restore();
}

} // namespace qb::reportdesigner
