// INI text parsing and in-place editing. A section header is a line whose first non-blank
// character is "["; an entry is any other line with "=" (key before the first "=",
// value after it, both trimmed) that does not start with ";". Lines of any other kind are
// kept as they are and ignored when reading.
#include "util/IniFile.h"

#include "util/UtilErrors.h"
#include "util/Windows1252.h"

#include <QFile>
#include <climits>
#include <QSaveFile>

namespace qb {

// lines holds the text split at line ends, without them. utf8Bom makes save write UTF-8 with the
// mark instead of Windows-1252.
struct IniFile::Document {
    QStringList lines;
    bool utf8Bom = false;
};

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// An unclosed bracket takes the rest of the line as the name. Blanks inside the brackets are
// trimmed, so "[ Main ]" is named "Main".
bool parseHeader(const QString& line, QString* name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('['))) return false;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    *name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
    return true;
}

// value may be null when only the key is wanted. The key comes out empty for a line such as "=x".
bool parseEntry(const QString& line, QString* key, QString* value)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('[')) || t.startsWith(QLatin1Char(';'))) return false;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq < 0) return false;
    *key = t.left(eq).trimmed();
    if (value) *value = t.mid(eq + 1).trimmed();
    return true;
}

// Lines [first, end) of the first section named so; first = -1 when there is none.
struct Range {
    // end is one past the section's last line: the next header of any name, or the line count.
    qsizetype header = -1;
    qsizetype end = -1;
};

// Only the first section with the name counts; a later section with the same name is never
// searched.
Range findSection(const QStringList& lines, const QString& section)
{
    const QString wanted = section.trimmed();
    Range r;
    QString name;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!parseHeader(lines[i], &name)) continue;
        // Any header after the match closes the section, whatever its name.
        if (r.header >= 0) {
            r.end = i;
            return r;
        }
        if (cp1252::equalsIgnoreCase(name, wanted)) r.header = i;
    }
    if (r.header >= 0) r.end = lines.size();
    return r;
}

qsizetype findKey(const QStringList& lines, const Range& r, const QString& key, QString* value)
{
    const QString wanted = key.trimmed();
    QString k;
    // The r.header test in the condition turns a missing section into -1. Every parsed entry
    // writes value, so it holds the wanted value only when an index is returned.
    for (qsizetype i = r.header + 1; r.header >= 0 && i < r.end; ++i)
        if (parseEntry(lines[i], &k, value) && cp1252::equalsIgnoreCase(k, wanted)) return i;
    return -1;
}

QString valueAsRead(QString value)
{
    // Quotes come off before the cut, so a quoted value keeps up to MaxValueLength characters of
    // its content. A lone '"' is kept.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    value.truncate(IniFile::MaxValueLength);
    return value;
}

QString singleLine(const QString& text)
{
    QString out = text;
    // CR LF is replaced first so that it becomes one blank, not two.
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

bool parseInteger(const QString& text, int* out)
{
    QString t = text.trimmed();
    bool ok = false;
    qint64 v = 0;
    // Example: "0x1F" and "$1F" both give 31. A sign before the prefix, as in "-0x10", is read as
    // decimal and fails.
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) v = t.mid(2).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1Char('$'))) v = t.mid(1).toLongLong(&ok, 16);
    else v = t.toLongLong(&ok, 10);
    // The text is parsed as 64 bits so that values outside int are refused rather than wrapped.
    if (!ok || v < INT_MIN || v > INT_MAX) return false;
    *out = int(v);
    return true;
}

} // namespace

IniFile::IniFile(const QString& fileName) : m_fileName(fileName) {}

IniFile::Document IniFile::load(bool forWrite) const
{
    Document doc;
    QFile file(m_fileName);
    // A missing file reads as empty, so a write creates it.
    if (!file.exists()) return doc;
    if (!file.open(QIODevice::ReadOnly)) {
        // For a write, an unreadable existing file throws, because going on with an empty document
        // would replace the file with just the new entry. A read falls back to its defaults.
        if (forWrite) throw EIniFileException(QStringLiteral("Unable to write to %1").arg(m_fileName));
        return doc;
    }
    QByteArray bytes = file.readAll();
    QString text;
    if (bytes.startsWith(kUtf8Bom)) {
        doc.utf8Bom = true;
        text = QString::fromUtf8(bytes.mid(kUtf8Bom.size()));
    } else {
        text = cp1252::decode(bytes);
    }
    // Line ends are unified so that CR LF, lone CR and lone LF files all split the same way.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    doc.lines = text.split(QLatin1Char('\n'));
    // The empty piece after a final line end is dropped. Otherwise save, which ends every line
    // with CR LF, would add a blank line on each round trip.
    if (!doc.lines.isEmpty() && doc.lines.last().isEmpty()) doc.lines.removeLast();
    return doc;
}

void IniFile::save(const Document& doc) const
{
    QString text;
    for (const QString& line : doc.lines) text += line + QLatin1String("\r\n");
    const QByteArray bytes = doc.utf8Bom ? kUtf8Bom + text.toUtf8() : cp1252::encode(text);
    // QSaveFile writes a temporary file and replaces the target only on commit, so a failed write
    // leaves the old file as it was.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(m_fileName));
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const Document doc = load(false);
    QString value;
    if (findKey(doc.lines, findSection(doc.lines, section), key, &value) < 0) return defaultValue;
    return valueAsRead(value);
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    int value = 0;
    // An empty default makes a missing key fail to parse, which then yields defaultValue.
    return parseInteger(readString(section, key, QString()), &value) ? value : defaultValue;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    // The default goes in as 1 or 0, so a missing or non-numeric value gives it back unchanged.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    // Names are checked before the file is read, so a bad name never touches the file. A "]"
    // inside a section name would end its header early when read back.
    if (s.contains(QLatin1Char(']')) || s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')))
        throw EIniFileException(QStringLiteral("Sección no válida en %1: \"%2\"").arg(m_fileName, section));
    if (k.isEmpty() || k.contains(QLatin1Char('=')) || k.contains(QLatin1Char('\r'))
        || k.contains(QLatin1Char('\n')) || k.startsWith(QLatin1Char('[')) || k.startsWith(QLatin1Char(';')))
        throw EIniFileException(QStringLiteral("Clave no válida en %1: \"%2\"").arg(m_fileName, key));

    Document doc = load(true);
    const QString v = singleLine(value);
    const Range r = findSection(doc.lines, s);
    if (r.header < 0) {
        // A blank line goes before the new section unless the file is empty or already ends in a
        // blank line.
        if (!doc.lines.isEmpty() && !doc.lines.last().trimmed().isEmpty()) doc.lines << QString();
        doc.lines << QLatin1Char('[') + s + QLatin1Char(']') << k + QLatin1Char('=') + v;
    } else if (const qsizetype at = findKey(doc.lines, r, k, nullptr); at >= 0) {
        QString existing;
        // The key is read again from the line to keep its spelling and case. The leading blanks,
        // the old value and any quotes are replaced.
        parseEntry(doc.lines[at], &existing, nullptr);
        doc.lines[at] = existing + QLatin1Char('=') + v;
    } else {
        qsizetype insertAt = r.header + 1;
        // The entry goes after the section's last non-blank line, so blank lines before the next
        // header stay after it. In a section with only blank lines it goes right after the header.
        for (qsizetype i = r.end - 1; i > r.header; --i) {
            if (!doc.lines[i].trimmed().isEmpty()) {
                insertAt = i + 1;
                break;
            }
        }
        doc.lines.insert(insertAt, k + QLatin1Char('=') + v);
    }
    save(doc);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

namespace {

QStringList keysOf(const QStringList& lines, const Range& r)
{
    QStringList keys;
    // used starts at 1 for the final zero, and each key costs its length plus its own zero. The
    // first key that does not fit ends the listing, so later shorter keys are left out too.
    int used = 1;
    QString key;
    for (qsizetype i = r.header + 1; r.header >= 0 && i < r.end; ++i) {
        if (!parseEntry(lines[i], &key, nullptr) || key.isEmpty()) continue;
        if (used + key.size() + 1 > IniFile::KeyListBufferSize) break;
        used += int(key.size()) + 1;
        keys << key;
    }
    return keys;
}

} // namespace

QStringList IniFile::readSection(const QString& section) const
{
    const Document doc = load(false);
    return keysOf(doc.lines, findSection(doc.lines, section));
}

QList<std::pair<QString, QString>> IniFile::readSectionEntries(const QString& section) const
{
    const Document doc = load(false);
    const Range r = findSection(doc.lines, section);
    QList<std::pair<QString, QString>> entries;
    for (const QString& key : keysOf(doc.lines, r)) {
        QString value;
        // findKey finds the first entry with the key, so repeated keys all get that first entry's
        // value, just as readString gives it.
        findKey(doc.lines, r, key, &value);
        entries.append({key, valueAsRead(value)});
    }
    return entries;
}

bool IniFile::sectionExists(const QString& section) const { return !readSection(section).isEmpty(); }

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    const Document doc = load(false);
    // An entry with an empty value still counts as existing.
    return findKey(doc.lines, findSection(doc.lines, section), key, nullptr) >= 0;
}

} // namespace qb
