// Before-images of the bytes a writing SQL statement overwrites in a table's files, so that
// a statement failing or cancelled part-way can put every file back byte for byte: the
// saved ranges are written back newest first and each file is cut to its size before the
// first change. Kept in memory; past a few tens of MB, older parts move to a temporary file.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

class QTemporaryFile;

namespace qb::sql {

class UndoLog {
public:
    // `memoryLimit`: in-memory bytes past which the log moves to a temporary file.
    explicit UndoLog(qint64 memoryLimit = kMemoryLimit);
    ~UndoLog();
    UndoLog(const UndoLog&) = delete;
    UndoLog& operator=(const UndoLog&) = delete;

    // Called before `bytes` are written at [offset, offset + length) of `path`, whose current
    // bytes are data[0, size). Keeps what the write changes of the file as it was before the
    // first change: only the span between the first and last differing bytes; the file's
    // first bytes (its header) are kept once, when the file is first seen. False when it
    // could not.
    bool save(const QString& path, qint64 offset, const char* bytes, qint64 length, const unsigned char* data,
              qint64 size);
    bool isEmpty() const { return m_files.empty(); }
    // Bytes held in memory and in the temporary file.

    // Puts the files back; they must not be open for writing elsewhere. Returns the files
    // that could not be restored. Forgets everything afterwards.
    QStringList restore();
    void clear();

    static constexpr qint64 kMemoryLimit = 32 << 20;
    static constexpr qint64 kHeadBytes = 4096;

private:
    struct File {
        QString path;
        qint64 originalSize = 0;
        qint64 headKept = 0; // [0, headKept) saved when the file was first seen
    };
    int fileIndex(const QString& path, const unsigned char* data, qint64 size);
    void append(int file, qint64 offset, const unsigned char* bytes, qint64 length);
    bool spill();

    qint64 m_memoryLimit;
    std::vector<File> m_files;
    std::string m_buffer;                   // entries: Entry header, then its bytes
    std::unique_ptr<QTemporaryFile> m_spill;
    std::vector<qint64> m_chunks;           // sizes of the chunks moved to m_spill, in order
    qint64 m_spilled = 0;
};

} // namespace qb::sql
