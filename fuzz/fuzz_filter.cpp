// Fuzzes the filter language: arbitrary text parsed against a fixed field list (one field of
// each comparable kind plus a binary one) and evaluated on a full record and a null record.
// The first byte picks the filter options; both ways of evaluating must agree.
#include "db/EDBEngineError.h"
#include "db/FilterExpression.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdint>
#include <cstdlib>

using namespace qb;

namespace {

QVector<FieldDef> fuzzFields()
{
    auto f = [](const char* name, TFieldType t) {
        FieldDef d;
        d.name = QString::fromUtf8(name);
        d.type = t;
        return d;
    };
    return {f("A", ftString), f("N", ftInteger), f("F", ftDate), f("S", ftFloat),
            f("B", ftBoolean), f("H", ftTime), f("M", ftDateTime), f("X", ftBlob),
            f("Nombre largo", ftMemo), f("G", ftLargeint)};
}

RecordValues fuzzRecord()
{
    return {QStringLiteral("Loja  "), 18, QDate(2021, 3, 5), 12.5, true, QTime(10, 30),
            QDateTime(QDate(2021, 3, 5), QTime(10, 30)), QByteArray("\0\1", 2),
            QStringLiteral("Ñandú*"), QVariant(qint64(-9007199254740993LL))};
}

void check(const FilterExpression& e, const RecordValues& record)
{
    const bool byFunction = e.matches([&record](int i) { return record.value(i); });
    if (byFunction != e.matches(record))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const QVector<FieldDef> fields = fuzzFields();
    static const RecordValues record = fuzzRecord();
    static const RecordValues nulls(fields.size());
    const TFilterOptions options = TFilterOptions::fromInt(data[0] & 3);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        const auto e = FilterExpression::parse(text, fields, options);
        for (int i : e->referencedFields())
            if (i < 0 || i >= fields.size())
                abort();
        check(*e, record);
        check(*e, nulls);
    } catch (const EDBEngineError& err) {
        if (!err.message().startsWith(QStringLiteral("Filtro no válido en la posición ")))
            abort();
    }
    return 0;
}
