// The memo file beside a dBASE table: .DBT (dBASE III: 512-byte blocks ended by 0x1A;
// dBASE IV/5/7: blocks headed by FF FF 08 00 and a length) or .FPT (FoxPro, big-endian,
// any block size). Reads are bounded by the file size and never throw; writes append.
#pragma once

#include "db/MappedFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace qb {

class DbfMemoFile {
public:
    enum class Kind { DbtIII, DbtIV, Fpt };

    // Opens the memo file. Problems that still allow reading go to *warnings; a file that
    // cannot be opened at all returns false with *error set.
    bool open(const QString& path, Kind kind, bool writable, QStringList* warnings, QString* error);
    void close() { m_file.close(); }
    bool isOpen() const { return m_file.isOpen(); }
    bool isWritable() const { return m_file.isWritable(); }
    Kind kind() const { return m_kind; }
    int blockSize() const { return m_blockSize; }
    bool vanished() const { return m_file.vanished(); }
    void releasePages() { m_file.releasePages(); }
    QString path() const { return m_path; }
    void setWriteObserver(FileWriteObserver observer) { m_file.setWriteObserver(std::move(observer)); }

    // Contents of the memo starting at `block`; nullopt when the block number is out of
    // range or the memo runs past the end of the file. *isText: FPT type 1 or any DBT memo.
    std::optional<QByteArray> read(quint32 block, bool* isText = nullptr) const;
    // Appends one memo and moves the header's next-free block past it. Returns the block
    // number, or 0 with *error set.
    quint32 append(const QByteArray& data, bool isText, QString* error);

    // Writes a fresh, empty memo file of this kind (header only) at `path`.
    static bool createEmpty(const QString& path, Kind kind, int blockSize, const QByteArray& tableName,
                            QString* error);
    // The header bytes of an empty memo file of this kind.
    static QByteArray emptyHeader(Kind kind, int blockSize, const QByteArray& tableName);

private:
    quint32 nextFreeBlock() const;

    MappedFile m_file;
    Kind m_kind = Kind::DbtIII;
    int m_blockSize = 512;
    QString m_path;
};

} // namespace qb
