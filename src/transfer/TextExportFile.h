// TextExportFile: the output of one export, written to a temporary file beside the target
// and renamed over it by commit() after a sync to disk. Destroyed without commit (a
// failure, a cancel, an interrupt) it removes the temporary file and the target stays.
#pragma once

#include <QByteArray>
#include <QString>

namespace qb::transfer {

class TextExportFile {
public:
    // Raises TransferError when the folder does not take a new file.
    explicit TextExportFile(const QString& target);
    ~TextExportFile();
    TextExportFile(const TextExportFile&) = delete;
    TextExportFile& operator=(const TextExportFile&) = delete;

    void write(const QByteArray& bytes);   // buffered; TransferError on a write failure
    void write(const char* data, qsizetype size);
    void restart();                        // drops everything written so far
    void commit();                         // sync, keep the old file's permissions, rename into place
    QString temporaryPath() const { return m_tempPath; }

private:
    void flush();
    [[noreturn]] void fail(int err);

    QString m_target;
    QString m_tempPath;
    int m_fd = -1;
    QByteArray m_buffer;
    bool m_committed = false;
};

} // namespace qb::transfer
