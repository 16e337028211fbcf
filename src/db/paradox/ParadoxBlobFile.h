// The .MB file of a Paradox table: blobs longer than their record leader live here, in
// single-blob blocks (type 02) or in 4 KiB blocks shared by up to 64 small blobs (type 03).
// Reads are bounds-checked against the mapped file; writes append single-blob blocks.
#pragma once

#include "db/MappedFile.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace qb::px {

class ParadoxBlobFile {
public:
    static constexpr int kBlockUnit = 4096;

    ParadoxBlobFile() = default;
    ~ParadoxBlobFile();
    ParadoxBlobFile(const ParadoxBlobFile&) = delete;
    ParadoxBlobFile& operator=(const ParadoxBlobFile&) = delete;

    // Opens the file; an encrypted table's .MB is decrypted into memory (and stays read-only).
    // Throws EDBEngineError naming the file.
    void open(const QString& path, bool readOnly, quint32 encryptionKey);
    void close();
    bool isOpen() const { return data() != nullptr; }
    QString path() const { return m_path; }

    // The blob a record's pointer names (offset with the index in its low byte, length);
    // nullopt when the pointer does not lead to a valid blob of that length.
    bool vanished() const { return m_file.vanished(); }
    void releasePages() { m_file.releasePages(); }
    std::optional<QByteArray> read(quint32 offsetAndIndex, quint32 length) const;

    // Appends a type-02 block holding `blob`; returns the pointer word (offset | 0xFF) and
    // sets the modification number stored with it. Throws EDBEngineError on failure.
    quint32 append(const QByteArray& blob, quint16* modNumber);
    // Gives the space of a blob back (the block becomes free, or the slot is cleared).
    void release(quint32 offsetAndIndex);

    // The 4 KiB header block of a new, empty .MB file.
    static QByteArray emptyFileImage();

private:
    // The file's bytes: the decrypted copy of an encrypted file, else the mapped file.
    const uchar* data() const;
    qint64 size() const;
    void writeAt(qint64 pos, const QByteArray& bytes);

    QString m_path;
    MappedFile m_file{MappedFile::InPlaceWrites::SystemCall};
    QByteArray m_decrypted;
    bool m_readOnly = true;
};

} // namespace qb::px
