// Fuzzes the INI reader and writer of the settings file and the script file. The input up
// to its first NUL byte is the file; the rest names, NUL-separated, a section, a key and a
// value to write (Windows-1252). Properties: every listed key is found with the value the
// listing gave; a write that is accepted reads back as written, leaves the other keys of
// its section and every other section as they were, and the script file lists the same.
#include "util/IniFile.h"
#include "util/TScripFile.h"
#include "util/UtilErrors.h"
#include "util/Windows1252.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace qb;

namespace {

using Entries = QList<std::pair<QString, QString>>;

// Section names as the reader sees them: lines whose first non-blank is "[", up to "]".
QStringList sectionNames(const IniFile& ini)
{
    QFile f(ini.fileName());
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList names;
    for (const QString& raw : cp1252::decode(f.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const QString t = raw.trimmed();
        if (!t.startsWith(QLatin1Char('['))) continue;
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        names << (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
    }
    return names;
}

Entries without(const Entries& entries, const QString& key)
{
    Entries out;
    for (const auto& e : entries)
        if (!cp1252::equalsIgnoreCase(e.first, key.trimmed())) out << e;
    return out;
}

QString expectedRead(const QString& value)
{
    QString v = value;
    v.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    v = v.trimmed();
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) v = v.mid(1, v.size() - 2);
    return v.left(IniFile::MaxValueLength);
}

// Room the key names of a listing take (each with its terminating zero, plus one).
int listed(const Entries& entries)
{
    int used = 1;
    for (const auto& e : entries) used += int(e.first.size()) + 1;
    return used;
}

void checkListing(const IniFile& ini, const QString& section)
{
    const Entries entries = ini.readSectionEntries(section);
    if (entries.size() != ini.readSection(section).size()) abort();
    for (qsizetype i = 0; i < entries.size() && i < 16; ++i) // every call reads the whole file
        if (!ini.valueExists(section, entries[i].first)
            || ini.readString(section, entries[i].first, QStringLiteral("\x01")) != entries[i].second)
            abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype nul = input.indexOf('\0');
    const QString path = dir.filePath(QStringLiteral("Q.INI"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) abort();
        f.write(nul < 0 ? input : input.left(nul));
    }
    QStringList write{QStringLiteral("Opciones"), QStringLiteral("Clave"), QStringLiteral("valor")};
    if (nul >= 0) {
        const QList<QByteArray> parts = input.mid(nul + 1).split('\0');
        for (int i = 0; i < 3 && i < parts.size(); ++i) write[i] = cp1252::decode(parts[i]);
    }
    const QString& section = write[0];
    const QString& key = write[1];
    const QString& value = write[2];

    IniFile ini(path);
    QStringList sections = sectionNames(ini).mid(0, 8);
    sections << section;
    QList<Entries> before;
    for (const QString& s : sections) {
        checkListing(ini, s);
        before << ini.readSectionEntries(s);
    }
    try {
        ini.writeString(section, key, value);
    } catch (const EIniFileException& e) {
        if (!e.message().contains(QStringLiteral("no válida"))) abort();
        return 0;
    }
    if (ini.readString(section, key, QStringLiteral("\x01")) != expectedRead(value)) abort();
    for (int i = 0; i < sections.size(); ++i) {
        const Entries after = ini.readSectionEntries(sections[i]);
        const bool same = cp1252::equalsIgnoreCase(sections[i].trimmed(), section.trimmed());
        // A listing near its buffer size may be cut when a key is added.
        const bool room = listed(before[i]) + key.size() + 1 < IniFile::KeyListBufferSize;
        if (room && (same ? without(after, key) != without(before[i], key) : after != before[i])) abort();
        checkListing(ini, sections[i]);
    }
    TScripFile script(path);
    QStringList lines;
    script.ReadSectionLines(section, lines);
    const Entries entries = ini.readSectionEntries(section);
    if (lines.size() != entries.size()) abort();
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i] != entries[i].first + QLatin1Char('=') + entries[i].second) abort();
    return 0;
}
