// Name lookups over the report model.
#include "reports/ReportModel.h"

namespace qb::reports {

// The non-const lookup reuses the const overload through std::as_const and casts the result back,
// so the search is written once; this object is itself non-const here.
ReportBand* ReportDesign::findBand(const QString& name)
{
    return const_cast<ReportBand*>(std::as_const(*this).findBand(name));
}

const ReportBand* ReportDesign::findBand(const QString& name) const
{
    // A linear scan in print order; if two band names differ only in case, the first one is
    // returned.
    for (const ReportBand& b : bands)
        if (b.name.compare(name, Qt::CaseInsensitive) == 0) return &b;
    return nullptr;
}

ReportObject* ReportDesign::findObject(const QString& name)
{
    return const_cast<ReportObject*>(std::as_const(*this).findObject(name));
}

// Objects are searched band by band in print order, and the first match in the whole report wins.
const ReportObject* ReportDesign::findObject(const QString& name) const
{
    for (const ReportBand& b : bands)
        for (const ReportObject& o : b.objects)
            if (o.name.compare(name, Qt::CaseInsensitive) == 0) return &o;
    return nullptr;
}

const ReportBand* ReportDesign::masterData() const
{
    for (const ReportBand& b : bands)
        if (b.kind == BandKind::MasterData) return &b;
    return nullptr;
}

} // namespace qb::reports
