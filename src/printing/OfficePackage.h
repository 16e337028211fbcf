// A .docx or .odt file (a zip package) read and written with libzip: the text parts a merge
// rewrites are read whole; a copy writes them back changed and every other entry unchanged
// (its compressed data copied as it is), with an OpenDocument "mimetype" first and stored.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace qb {

// One entry of a package as stored.
struct OfficeEntry {
    QString name;
    bool stored = false;   // kept without compression
    QByteArray data;       // uncompressed contents
};

class OfficePackage {
public:
    // Every entry of the package at `path`, in package order. PrintError when unreadable.
    static QList<OfficeEntry> entries(const QString& path);

    // Reads the package's entry names and its text parts. PrintError naming the file when it
    // cannot be read or is not a word-processor package.
    explicit OfficePackage(const QString& path);
    // Writes a new package with `entries` in that order (stored ones kept uncompressed).
    // PrintError naming `out` on failure.
    static void create(const QString& out, const QList<OfficeEntry>& entries);

    const QString& path() const { return m_path; }
    bool isOpenDocument() const { return m_openDocument; }
    // Entry names of the text parts, in package order, and their bytes.
    const QStringList& textParts() const { return m_textParts; }
    QByteArray part(const QString& name) const { return m_parts.value(name); }

    // Writes a copy of the package to `out` (replaced when present) with `parts` in place of
    // those entries. PrintError naming `out` on failure (no file is then left there).
    void writeCopy(const QString& out, const QHash<QString, QByteArray>& parts) const;

private:
    QString m_path;
    bool m_openDocument = false;
    QStringList m_textParts;
    QHash<QString, QByteArray> m_parts;
};

} // namespace qb
