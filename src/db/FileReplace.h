// Replacing a table file's contents whole: the bytes go to a temporary file beside it, which
// is synced to disk and then renamed over the file, so that a failure at any step (a full
// disk, an I/O error) leaves the old file as it was and is reported. QSaveFile alone is not
// enough: it ignores a failed sync, and a failed write of data it had buffered.
#pragma once

#include <QByteArray>
#include <QString>

namespace qb {

// Writes `bytes` as the new contents of `path` (created when missing; an existing file keeps
// its permissions). On failure returns false with the reason in *error and `path` unchanged.
bool replaceFileContents(const QString& path, const QByteArray& bytes, QString* error);
// The reason of a failed file operation from its errno ("no queda espacio en el disco" ...).
QString fileErrorText(int err);

} // namespace qb
