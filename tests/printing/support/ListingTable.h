// A small dBASE table for the printing tests: NOMBRE (20), CIUDAD (15), SALDO (10.2) and a
// memo NOTAS, with n generated records or the given rows.
#pragma once

#include "db/TTable.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace qb::test {

// dir/LISTA.DBF with `count` records: NOMBRE "Cliente <i>", CIUDAD cycling over a few
// cities, SALDO i * 1.5, NOTAS empty. Opened and on its first record.
std::unique_ptr<TTable> listingTable(const QString& dir, int count, const QString& name = QStringLiteral("LISTA.DBF"));
// The same table holding exactly these rows of NOMBRE, CIUDAD and NOTAS.
std::unique_ptr<TTable> listingTableOf(const QString& dir, const QList<QStringList>& rows);

} // namespace qb::test
