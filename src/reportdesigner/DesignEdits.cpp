// Adding, removing and aligning bands and objects of a report design.
#include "reportdesigner/DesignEdits.h"

#include <QSizeF>

namespace qb::reportdesigner {

using namespace reports;

namespace {

// Where each kind of band goes in the designer's list.
int rankOf(BandKind kind)
{
    switch (kind) {
    case BandKind::ReportTitle: return 0;
    case BandKind::PageHeader: return 1;
    case BandKind::GroupHeader: return 2;
    case BandKind::MasterData: return 3;
    case BandKind::GroupFooter: return 4;
    case BandKind::PageFooter: return 5;
    case BandKind::Summary: return 6;
    }
    // A value outside the listed kinds is placed with the data band.
    return 3;
}

// Prefixes for generated band names; uniqueName appends a number to them, e.g. "Datos1".
QString bandPrefix(BandKind kind)
{
    switch (kind) {
    case BandKind::ReportTitle: return QStringLiteral("Titulo");
    case BandKind::PageHeader: return QStringLiteral("Cabecera");
    case BandKind::GroupHeader: return QStringLiteral("Grupo");
    case BandKind::MasterData: return QStringLiteral("Datos");
    case BandKind::GroupFooter: return QStringLiteral("PieGrupo");
    case BandKind::PageFooter: return QStringLiteral("Pie");
    case BandKind::Summary: return QStringLiteral("Resumen");
    }
    return QStringLiteral("Banda");
}

QString objectPrefix(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Memo: return QStringLiteral("mem");
    case ObjectKind::Line: return QStringLiteral("lin");
    case ObjectKind::Rectangle: return QStringLiteral("rec");
    case ObjectKind::RoundRect: return QStringLiteral("red");
    case ObjectKind::Ellipse: return QStringLiteral("eli");
    case ObjectKind::Picture: return QStringLiteral("img");
    case ObjectKind::CheckBox: return QStringLiteral("chk");
    case ObjectKind::BarCode: return QStringLiteral("bar");
    }
    return QStringLiteral("obj");
}

// Bands and objects share one set of names, so a new band name may not repeat an object's name,
// and the reverse.
bool nameTaken(const ReportDesign& d, const QString& name)
{
    return d.findBand(name) || d.findObject(name);
}

// Tries prefix1, prefix2 and so on, and answers the first free one. With "mem1" and "mem2" taken,
// it answers "mem3".
QString uniqueName(const ReportDesign& d, const QString& prefix)
{
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!nameTaken(d, name)) return name;
    }
}

} // namespace

// Scans bands in order and answers the first object whose name matches, ignoring case.
ObjectRef locateObject(const ReportDesign& design, const QString& name)
{
    for (int b = 0; b < int(design.bands.size()); ++b)
        for (int o = 0; o < int(design.bands[b].objects.size()); ++o)
            if (design.bands[b].objects[o].name.compare(name, Qt::CaseInsensitive) == 0) return {b, o};
    return {};
}

QString bandCaption(BandKind kind)
{
    switch (kind) {
    case BandKind::ReportTitle: return QStringLiteral("Título del reporte");
    case BandKind::PageHeader: return QStringLiteral("Encabezado de página");
    case BandKind::GroupHeader: return QStringLiteral("Encabezado de grupo");
    case BandKind::MasterData: return QStringLiteral("Datos");
    case BandKind::GroupFooter: return QStringLiteral("Pie de grupo");
    case BandKind::PageFooter: return QStringLiteral("Pie de página");
    case BandKind::Summary: return QStringLiteral("Resumen");
    }
    return {};
}

QString objectKindCaption(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Memo: return QStringLiteral("Texto");
    case ObjectKind::Line: return QStringLiteral("Línea");
    case ObjectKind::Rectangle: return QStringLiteral("Rectángulo");
    case ObjectKind::RoundRect: return QStringLiteral("Rectángulo redondeado");
    case ObjectKind::Ellipse: return QStringLiteral("Elipse");
    case ObjectKind::Picture: return QStringLiteral("Imagen");
    case ObjectKind::CheckBox: return QStringLiteral("Casilla");
    case ObjectKind::BarCode: return QStringLiteral("Código de barras");
    }
    return {};
}

QString uniqueBandName(const ReportDesign& design, BandKind kind) { return uniqueName(design, bandPrefix(kind)); }

QString uniqueObjectName(const ReportDesign& design, ObjectKind kind) { return uniqueName(design, objectPrefix(kind)); }

int addBand(ReportDesign& design, BandKind kind, QString& error)
{
    ReportBand band;
    band.kind = kind;
    band.name = uniqueBandName(design, kind);
    // New data bands start 6 high and every other kind starts 10, in the design's units.
    band.height = kind == BandKind::MasterData ? 6.0 : 10.0;
    if (kind == BandKind::GroupFooter) {
        // The innermost header without a footer; the footer is named after it.
        for (auto it = design.bands.rbegin(); it != design.bands.rend() && band.group.isEmpty(); ++it) {
            if (it->kind != BandKind::GroupHeader) continue;
            bool hasFooter = false;
            for (const ReportBand& f : design.bands)
                if (f.kind == BandKind::GroupFooter && f.group.compare(it->name, Qt::CaseInsensitive) == 0) hasFooter = true;
            if (!hasFooter) band.group = it->name;
        }
        const QString named = QStringLiteral("Pie") + band.group;
        // A header "Grupo1" gives the footer the name "PieGrupo1". If that name is already used,
        // numbered variants "PieGrupo11", "PieGrupo12" and so on are tried.
        if (!band.group.isEmpty()) band.name = nameTaken(design, named) ? uniqueName(design, named) : named;
        // When no header is free, nothing is inserted and the error is returned.
        if (band.group.isEmpty()) {
            error = QStringLiteral("Un pie de grupo necesita un encabezado de grupo que aún no tenga pie.");
            return -1;
        }
    }
    // A second data band is refused.
    if (kind == BandKind::MasterData) {
        for (const ReportBand& b : design.bands)
            if (b.kind == BandKind::MasterData) {
                error = QStringLiteral("El reporte ya tiene una banda de datos.");
                return -1;
            }
    }
    // After the last band of the same or an earlier rank.
    const int rank = rankOf(kind);
    // The new band goes right after the last band whose rank is at or below its own. With Title,
    // PageHeader, Data, PageFooter, a new GroupHeader (rank 2) goes at index 2, just before Data.
    int at = 0;
    for (int i = 0; i < int(design.bands.size()); ++i)
        if (rankOf(design.bands[i].kind) <= rank) at = i + 1;
    design.bands.insert(design.bands.begin() + at, band);
    if (kind != BandKind::GroupFooter) return at;
    // Footers close their groups inside out: the footer of a later (inner) header first.
    auto headerIndex = [&](const ReportBand& f) {
        // Finds the position of the footer's header by name; -1 when it is missing.
        for (int i = 0; i < int(design.bands.size()); ++i)
            if (design.bands[i].name.compare(f.group, Qt::CaseInsensitive) == 0) return i;
        return -1;
    };
    int first = at;
    while (first > 0 && design.bands[first - 1].kind == BandKind::GroupFooter) --first;
    std::vector<ReportBand> footers(design.bands.begin() + first, design.bands.begin() + at + 1);
    std::stable_sort(footers.begin(), footers.end(),
                     [&](const ReportBand& a, const ReportBand& b) { return headerIndex(a) > headerIndex(b); });
    for (size_t i = 0; i < footers.size(); ++i) {
        design.bands[first + int(i)] = footers[i];
        if (footers[i].name == band.name) at = first + int(i);
    }
    return at;
}

void removeBand(ReportDesign& design, int band)
{
    // An out-of-range index is ignored.
    if (band < 0 || band >= int(design.bands.size())) return;
    const ReportBand removed = design.bands[band];
    design.bands.erase(design.bands.begin() + band);
    if (removed.kind != BandKind::GroupHeader) return;
    // Removing a header also removes every footer that names it, so no footer is left pointing at
    // a missing group.
    std::erase_if(design.bands, [&](const ReportBand& b) {
        return b.kind == BandKind::GroupFooter && b.group.compare(removed.name, Qt::CaseInsensitive) == 0;
    });
}

QSizeF defaultObjectSize(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Memo: return {40, 5};
    // A line starts 40 long with no height.
    case ObjectKind::Line: return {40, 0};
    case ObjectKind::CheckBox: return {4, 4};
    case ObjectKind::BarCode: return {40, 12};
    default: return {20, 10};
    }
}

QString addObject(ReportDesign& design, int band, ObjectKind kind, const QRectF& rect)
{
    ReportObject o;
    o.kind = kind;
    o.name = uniqueObjectName(design, kind);
    o.rect = rect;
    if (kind == ObjectKind::Memo) o.text = QString();
    // `band` must be a valid band index; the object goes to the end of that band's list.
    design.bands.at(band).objects.push_back(o);
    return o.name;
}

void removeObjects(ReportDesign& design, const QStringList& names)
{
    for (ReportBand& b : design.bands)
        std::erase_if(b.objects, [&](const ReportObject& o) { return names.contains(o.name, Qt::CaseInsensitive); });
}

void alignObjects(ReportDesign& design, const QStringList& names, Alignment alignment)
{
    // Fewer than two names leaves everything as it is. The first name is the reference, and names
    // not found are skipped.
    if (names.size() < 2) return;
    const ReportObject* first = design.findObject(names.first());
    if (!first) return;
    const QRectF ref = first->rect;
    for (int i = 1; i < names.size(); ++i) {
        ReportObject* o = design.findObject(names[i]);
        if (!o) continue;
        QRectF& r = o->rect;
        switch (alignment) {
        case Alignment::Left: r.moveLeft(ref.left()); break;
        case Alignment::Right: r.moveRight(ref.right()); break;
        case Alignment::Top: r.moveTop(ref.top()); break;
        case Alignment::Bottom: r.moveBottom(ref.bottom()); break;
        // Centres on the reference but keeps the object's own width. With the reference at left 10
        // and width 20, an object 8 wide moves to left 16.
        case Alignment::CenterHorizontally: r.moveLeft(ref.center().x() - r.width() / 2); break;
        case Alignment::CenterVertically: r.moveTop(ref.center().y() - r.height() / 2); break;
        // The Same* cases resize and keep the top-left corner; the other cases move and keep the
        // size.
        case Alignment::SameWidth: r.setWidth(ref.width()); break;
        case Alignment::SameHeight: r.setHeight(ref.height()); break;
        }
        // Moves that would push an object past the band's left or top edge are pulled back to 0.
        if (r.left() < 0) r.moveLeft(0);
        if (r.top() < 0) r.moveTop(0);
    }
}

} // namespace qb::reportdesigner
