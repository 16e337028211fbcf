// TextExportFile: the output of one export, written to a temporary file beside the target
// and renamed over it by commit() after a sync to disk. Destroyed without commit (a
// failure, a cancel, an interrupt) it removes the temporary file and the target stays.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>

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
    // The buffer itself, for a writer that builds its text in place: append to it, then call
    // filled(), which writes it out once it holds a megabyte.
    std::string& buffer() { return m_buffer; }
    void filled()
    {
        if (qsizetype(m_buffer.size()) >= kBufferBytes) flush();
    }
    void restart();                        // drops everything written so far
    void commit();                         // sync, keep the old file's permissions, rename into place
    QString temporaryPath() const { return m_tempPath; }

private:
    static constexpr qsizetype kBufferBytes = 1 << 20;
    void flush();
    [[noreturn]] void fail(int err);

    QString m_target;
    QString m_tempPath;
    int m_fd = -1;
    std::string m_buffer;
    bool m_committed = false;
};

} // namespace qb::transfer
