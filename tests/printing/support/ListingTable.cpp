// Building the printing tests' table through the engine's driver.
#include "ListingTable.h"
#include "db/TableDriver.h"

namespace qb::test {

namespace {

// Creates the table in dir with four fixed fields: NOMBRE string 20, CIUDAD string 15, SALDO float
// 10.2 and the memo NOTAS. It then lets fill append records through the driver, and closes and
// reopens the table, so the caller gets it opened over what was written.
std::unique_ptr<TTable> create(const QString& dir, const QString& name, const std::function<void(TableDriver&)>& fill)
{
    auto t = std::make_unique<TTable>();
    t->setDatabaseName(dir);
    t->setTableName(name);
    t->CreateTable({{"NOMBRE", ftString, 20, 0, false, {}},
                    {"CIUDAD", ftString, 15, 0, false, {}},
                    {"SALDO", ftFloat, 10, 2, false, {}},
                    {"NOTAS", ftMemo, 0, 0, false, {}}});
    t->Open();
    TableDriver* d = t->Driver();
    // Bulk mode is on only while fill runs and is switched off again before Close.
    d->setBulkMode(true);
    fill(*d);
    d->setBulkMode(false);
    t->Close();
    t->Open();
    return t;
}

} // namespace

std::unique_ptr<TTable> listingTable(const QString& dir, int count, const QString& name)
{
    static const char* const cities[] = {"Quito", "Cuenca", "Loja", "Ambato"};
    return create(dir, name, [&](TableDriver& d) {
        // CIUDAD is cities[i % 4], so record 1 gets "Cuenca", 3 "Ambato" and 4 "Quito"; SALDO for
        // record 3 is 4.5.
        for (int i = 1; i <= count; ++i)
            d.appendRecord({QStringLiteral("Cliente %1").arg(i), QString::fromLatin1(cities[i % 4]), i * 1.5, QVariant()});
    });
}

std::unique_ptr<TTable> listingTableOf(const QString& dir, const QList<QStringList>& rows)
{
    return create(dir, QStringLiteral("LISTA.DBF"), [&](TableDriver& d) {
        // QStringList::value gives an empty string for a missing column, and an empty third entry
        // stores a null QVariant in NOTAS; SALDO is 1.0 in every row.
        for (const QStringList& r : rows)
            d.appendRecord({r.value(0), r.value(1), 1.0, r.value(2).isEmpty() ? QVariant() : QVariant(r.value(2))});
    });
}

} // namespace qb::test
