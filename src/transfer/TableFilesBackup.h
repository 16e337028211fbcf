// TableFilesBackup: copies of every file of one table (the table file and its companions:
// memo, index, schema) kept beside it while a run empties and refills the table, put back
// whole when the run fails. Removed with the object when the run went well.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace qb::transfer {

class TableFilesBackup {
public:
    // Copies the files; TransferError when a copy cannot be made (nothing changed yet).
    explicit TableFilesBackup(const QString& tablePath);
    // The table must be closed: its files become the copies again, files the run added
    // are removed. Answers the files that could not be put back (the copies are kept then).
    QStringList restore();

private:
    QString m_folder;
    QString m_base;
    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_names;   // file names copied
};

} // namespace qb::transfer
