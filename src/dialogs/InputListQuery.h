// The queries of the input dialog's lists and extended editors, run on the caller's data
// set through the program's statement runner (its error box on failure).
#pragma once

#include <QStringList>

class QWidget;

namespace qb {

class TQuery;

// Every record of the open query as one line, its fields' trimmed texts joined by " : ".
QStringList InputRecordLines(TQuery& query);
// The lines of `sql` run on `query` (closed again afterwards); empty when there is no
// query or the statement fails (the error has then been shown; one raised while reading
// the records is shown over `parent`).
QStringList InputQueryLines(TQuery* query, const QString& sql, QWidget* parent);

} // namespace qb
