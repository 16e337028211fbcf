// The benchmark table shared by the benchmarks: BENCH.DBF with N generated records
// (CODIGO, NOMBRE, CIUDAD, SALDO, FECHA, ACTIVO, CUPO, ZONA), made once in a folder, and
// the same rows handed to a callback so other stores (a native SQLite table) get them too.
#pragma once

#include "db/TTable.h"

#include <QDate>
#include <functional>

namespace qb::bench {

inline QVector<FieldDef> benchFields()
{
    return {
        {QStringLiteral("CODIGO"), ftInteger, 9, 0, false, {}},
        {QStringLiteral("NOMBRE"), ftString, 40, 0, false, {}},
        {QStringLiteral("CIUDAD"), ftString, 20, 0, false, {}},
        {QStringLiteral("SALDO"), ftFloat, 14, 2, false, {}},
        {QStringLiteral("FECHA"), ftDate, 0, 0, false, {}},
        {QStringLiteral("ACTIVO"), ftBoolean, 0, 0, false, {}},
        {QStringLiteral("CUPO"), ftInteger, 9, 0, false, {}},
        {QStringLiteral("ZONA"), ftString, 4, 0, false, {}},
    };
}

// Calls `row` with each of the n records, always the same for the same n.
inline void benchRows(qint64 n, const std::function<void(const RecordValues&)>& row)
{
    static const char* const cities[] = {"Quito", "Guayaquil", "Cuenca", "Loja", "Ambato", "Manta",
                                         "Machala", "Ibarra", "Riobamba", "Esmeraldas", "Tena", "Puyo"};
    static const char* const names[] = {"Pérez", "Núñez", "García", "Muñoz", "Andrade", "Zambrano",
                                        "Vásquez", "Ortiz", "Castañeda", "Ibáñez"};
    RecordValues v(8);
    const QDate base(2000, 1, 1);
    quint32 seed = 12345;
    auto rnd = [&seed] { seed = seed * 1103515245u + 12345u; return (seed >> 8) & 0xFFFFFF; };
    for (qint64 i = 0; i < n; ++i) {
        const quint32 r = rnd();
        v[0] = int(i + 1);
        v[1] = QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(names[r % 10]), QString::fromUtf8(names[(r / 10) % 10])).arg(r % 100000);
        v[2] = QLatin1String(cities[(r / 100) % 12]);
        v[3] = double(r % 10000000) / 100.0;
        v[4] = base.addDays(r % 9000);
        v[5] = (r & 1) != 0;
        v[6] = int(r % 50000);
        v[7] = QStringLiteral("Z%1").arg(r % 99, 2, 10, QLatin1Char('0'));
        row(v);
    }
}

// Creates dir/BENCH.DBF with n records unless it exists.
inline void generateBenchTable(const QString& dir, qint64 n)
{
    TTable t;
    t.setDatabaseName(dir);
    t.setTableName(QStringLiteral("BENCH.DBF"));
    if (t.Exists()) return;
    t.CreateTable(benchFields());
    t.Open();
    TableDriver* d = t.Driver();
    d->setBulkMode(true);
    benchRows(n, [d](const RecordValues& v) { d->appendRecord(v); });
    d->setBulkMode(false);
    t.Close();
}

} // namespace qb::bench
