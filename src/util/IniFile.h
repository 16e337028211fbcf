// The program's INI reader/writer for the settings file and the script file: Windows INI
// text in Windows-1252 with CR LF line ends, section and key names matched without regard
// to case, a written key replaced in place (order and every other line kept). Every call
// reads the file anew and every write goes to the file at once, through a temporary file
// renamed over it, so the file is never left half written.
#pragma once

#include <QString>
#include <QList>
#include <QStringList>
#include <utility>

namespace qb {

class IniFile {
public:
    // Longest value a read returns; longer values are cut.
    static constexpr int MaxValueLength = 2047;
    // Room for the key names of one section listing: each name with a terminating zero,
    // plus a final zero. Keys that do not fit whole are left out of the listing.
    static constexpr int KeyListBufferSize = 16384;

    // Nothing is read or written until the first call; the file need not exist.
    explicit IniFile(const QString& fileName);
    const QString& fileName() const { return m_fileName; }

    // Value of the first entry with that key in the first section with that name: blanks
    // around it removed, one pair of surrounding double quotes removed, cut to
    // MaxValueLength. The default when the file, section or key is missing.
    QString readString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Decimal (or "0x"/"$" hexadecimal) integer; the default when missing or not a number.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    // An integer other than 0 is true; the default when missing or not a number.
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;

    // Replaces the value of an existing key in place (keeping its line's position and
    // key spelling), or adds "key=value" after the last line of the section, or adds the
    // section at the end of the file. Line breaks in the value become blanks. Throws
    // EIniFileException "Unable to write to <file>" when the file cannot be read back or
    // written, and a "Clave no válida" / "Sección no válida" message for a key or section
    // name the format cannot hold (empty key, "=", line breaks, leading "[" or ";", "]" in
    // a section name).
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

    // Key names of the section in file order (duplicates included), within
    // KeyListBufferSize. Empty when the file or section is missing.
    QStringList readSection(const QString& section) const;
    // The keys of readSection, each with its value as readString gives it; one file read.
    QList<std::pair<QString, QString>> readSectionEntries(const QString& section) const;
    // True when the section has at least one entry.
    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;

private:
    struct Document;
    Document load(bool forWrite) const;
    void save(const Document& doc) const;

    QString m_fileName;
};

} // namespace qb
