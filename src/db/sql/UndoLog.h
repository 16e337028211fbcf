// Before-images of the bytes a writing SQL statement overwrites in a table's files, kept in
// a journal file beside the table (<table>.qbsql-jnl), so that a statement failing,
// cancelled or killed part-way can put every file back byte for byte: the saved ranges are
// written back (the oldest wins where they overlap, nearby ones in one run) and each file is
// cut to its size before the first change. The journal's start is synced to disk before the
// first changed byte; the next open of a table whose journal was left behind rolls it back
// (recover). Format: docs/formats/locking.md.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace qb::sql {

class UndoLog {
public:
    // `journalPath`: the file created at the first save. `initialSize`: bytes the journal
    // is first given (it grows by doubling).
    explicit UndoLog(const QString& journalPath = QString(), qint64 initialSize = kInitialSize);
    ~UndoLog();
    UndoLog(const UndoLog&) = delete;
    UndoLog& operator=(const UndoLog&) = delete;

    // The journal of the next statement (only while empty).
    void setJournalPath(const QString& path) { m_journalPath = path; }
    QString journalPath() const { return m_journalPath; }
    static QString journalPathFor(const QString& tablePath) { return tablePath + QStringLiteral(".qbsql-jnl"); }

    // Called before `bytes` are written at [offset, offset + length) of `path`, whose current
    // bytes are data[0, size). Keeps what the write changes of the file as it was before the
    // first change: only the span between the first and last differing bytes; the file's
    // first bytes (its header) are kept once, when the file is first seen. False when it
    // could not (the write must not happen then).
    bool save(const QString& path, qint64 offset, const char* bytes, qint64 length, const unsigned char* data,
              qint64 size);
    bool isEmpty() const { return m_files.empty(); }

    // Puts the files back; they must not be open for writing elsewhere. Returns the files
    // that could not be restored (the journal is then kept). Forgets everything afterwards.
    QStringList restore();
    // The statement succeeded: the journal is deleted.
    void clear();

    // Rolls back the journal a process left when it ended mid-statement, then deletes it.
    // Returns the files that could not be restored (the journal is kept then); a journal
    // without a complete start (the process ended before its first change) is just deleted.
    static QStringList recover(const QString& journalPath);

    static constexpr qint64 kInitialSize = 1 << 20;
    static constexpr qint64 kHeadBytes = 4096;

private:
    struct File {
        QString path;
        qint64 originalSize = 0;
        qint64 headKept = 0; // [0, headKept) saved when the file was first seen
    };
    int fileIndex(const QString& path, const unsigned char* data, qint64 size);
    bool append(int kind, int file, qint64 offset, const unsigned char* bytes, qint64 length);
    bool openJournal();
    bool reserve(qint64 more);
    bool syncJournal();
    QStringList writeBack();
    void closeJournal(bool remove);

    QString m_journalPath;
    qint64 m_initialSize;
    bool m_failed = false;
    std::vector<File> m_files;
    int m_fd = -1;
    unsigned char* m_map = nullptr;
    qint64 m_mapLength = 0;
    qint64 m_used = 0;
    std::vector<qint64> m_entries; // starts of the before-image entries, oldest first
};

} // namespace qb::sql
