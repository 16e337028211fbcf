// Text-table driver: opens a .TXT with its .SCH (or detects the layout of a .TXT without
// one), reads records on demand from an in-memory copy indexed by line starts, and writes
// by appending a line or by rewriting the file through a temporary file and a rename.
#include "db/text/TextDriver.h"

#include "db/CodePage.h"
#include "db/EDBEngineError.h"
#include "db/FileReplace.h"
#include "db/text/TextSchema.h"
#include "db/text/TextSniffer.h"
#include "db/text/TextValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <climits>
#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace qb {

namespace {

// The UTF-8 byte order mark. Record parsing starts after it, and it selects code page 65001 when
// neither the caller nor a schema chose one.
const QByteArray kBom("\xEF\xBB\xBF");
// Every line this driver writes ends with CR LF, whatever line end the file already uses. Reading
// accepts both LF and CR LF.
const QByteArray kEol("\r\n");
// At most this many per-line problems become their own warnings at open. The rest are only counted
// into one summary warning.
constexpr int kMaxLineWarnings = 10;

// Shared wording for every failure during open, so each message names the table even when another
// file, such as the schema, is the one that failed.
QString openError(const QString& path, const QString& problem)
{
    return QStringLiteral("No se puede abrir la tabla %1: %2").arg(path, problem);
}

// Reads a whole file into memory. path is the file read and tablePath the table named in the
// error, so a failed schema read still reports the table. A read error after opening throws
// instead of returning partial data.
QByteArray readWholeFile(const QString& path, const QString& tablePath)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EDBEngineError(openError(tablePath, QStringLiteral("no se puede leer %1 (%2)").arg(path, f.errorString())));
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EDBEngineError(openError(tablePath, QStringLiteral("error al leer %1 (%2)").arg(path, f.errorString())));
    return data;
}

// Valid UTF-8 holding at least one multi-byte sequence (looked at in the first megabyte).
bool looksUtf8(const QByteArray& data, qsizetype from)
{
    // The window is at most 1 MiB from 'from'. When it stops short of the data's end, it is cut
    // back to the last newline inside it. Example: 3 MiB of data read from 0 starts with end at
    // 1048576 and moves to the last '\n' before that.
    qsizetype end = std::min<qsizetype>(data.size(), from + (1 << 20));
    if (end < data.size()) {
        const qsizetype nl = data.lastIndexOf('\n', end - 1);
        // Without a newline past 'from', the window keeps its full megabyte.
        if (nl > from) end = nl;
    }
    const QByteArrayView view(data.constData() + from, end - from);
    // Pure ASCII returns false, so plain ASCII files keep the default code page instead of being
    // labelled UTF-8.
    bool high = false;
    for (char c : view)
        if (static_cast<unsigned char>(c) >= 0x80) {
            high = true;
            break;
        }
    if (!high) return false;
    // The decoded text is discarded; only the decoder's error flag after a single pass over the
    // window decides the result.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder(view);
    return !decoder.hasError();
}

// Maps a requested field type to one a text schema stores: string-like types become ftString,
// small and auto-increment integers become ftInteger, and currency, BCD and 64-bit integers become
// ftFloat. Timestamps become ftDateTime. Any other type passes through, and create() rejects it if
// TextSchema has no name for it.
TFieldType storedType(TFieldType t)
{
    switch (t) {
    case ftFixedChar: case ftWideString: case ftGuid: return ftString;
    case ftWord: case ftAutoInc: return ftInteger;
    case ftCurrency: case ftBCD: case ftFMTBcd: case ftLargeint: return ftFloat;
    case ftTimeStamp: return ftDateTime;
    case ftMemo: case ftFmtMemo: case ftOraClob: return ftString; // memo text becomes a CHAR field
    default: return t;
    }
}

} // namespace

// Returns the members to their closed state. open() calls it first and again on failure, so a
// failed open leaves no half-filled table. m_pending, m_bulk and the code page override are not
// touched here.
void TextDriver::reset()
{
    m_path.clear();
    m_schemaPath.clear();
    m_open = false;
    m_readOnly = true;
    m_hasSchema = false;
    m_fixed = false;
    m_header = false;
    m_singleColumn = false;
    m_separator = ',';
    m_delimiter = '"';
    m_fields.clear();
    m_widths.clear();
    m_offsets.clear();
    m_codePage = nullptr;
    m_info = TableInfo();
    m_warnings.clear();
    m_readOnlyReason.clear();
    m_data.clear();
    m_bodyStart = 0;
    m_firstLineNumber = 1;
    m_lineStart.clear();
    // -1 marks the one-line cache as empty, since record numbers start at 0.
    m_cachedPhys = -1;
    m_cachedValues.clear();
    m_changedLines.clear();
    m_deletedSlots.clear();
    m_bulkWritable = false;
}

// Writes what bulk mode still holds before forgetting the table. A failure is swallowed so close
// never throws; then bulk mode is turned off and all state is reset.
void TextDriver::close()
{
    try {
        flushPending();
    } catch (...) {
        // What was written before stays a consistent file; the lines not written are lost.
    }
    // m_bulk is cleared directly rather than through setBulkMode, which would flush a second time.
    m_bulk = false;
    reset();
}

// Turning bulk mode off first writes the pending appends, changes and deletions. If that throws,
// the base setter is never reached and bulk mode stays on.
void TextDriver::setBulkMode(bool on)
{
    if (!on) flushPending();
    TableDriver::setBulkMode(on);
    m_bulkWritable = false; // appendScanned() asks again
}

qint64 TextDriver::slotOf(qint64 phys) const
{
    if (m_deletedSlots.isEmpty()) return phys;
    // The k-th deleted slot has m_deletedSlots[k] - k records before it; the record's slot is
    // its number plus the deleted slots with no more than phys records before them.
    qsizetype lo = 0, hi = m_deletedSlots.size();
    // Example: deleted slots {1, 3} give values minus index of 1 and 2. For phys 1 only the first
    // is <= 1, so lo is 1 and the slot is 2. For phys 2 both are, so the slot is 4. Slots 0, 2 and
    // 4 hold records 0, 1 and 2.
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (m_deletedSlots[mid] - mid <= phys) lo = mid + 1;
        else hi = mid;
    }
    return phys + lo;
}

// Rebuilds the file bytes. It takes the part before the first record (BOM and header), then each
// slot in order, skipping deleted ones. A changed line is written with CR LF, and an untouched
// line keeps its own line end.
QByteArray TextDriver::contentsWithChanges() const
{
    const qint64 count = slotCount();
    QByteArray out;
    out.reserve(m_data.size() + 1024);
    // With an empty index, all of m_data is copied as the prefix and the loop below does nothing,
    // since slotCount is 0.
    out += QByteArrayView(m_data).first(m_lineStart.isEmpty() ? m_data.size() : m_lineStart.first());
    // m_deletedSlots is ascending, so one iterator walked along with i finds every deleted slot
    // without a search.
    auto deleted = m_deletedSlots.cbegin();
    for (qint64 i = 0; i < count; ++i) {
        if (deleted != m_deletedSlots.cend() && *deleted == i) {
            ++deleted;
            continue;
        }
        const auto it = m_changedLines.constFind(i);
        if (it != m_changedLines.cend()) out += *it + kEol;
        else out += QByteArrayView(m_data).sliced(m_lineStart[i], m_lineStart[i + 1] - m_lineStart[i]);
    }
    // The sentinel entry is the end of the last record's line, so this copies the trailing blank
    // lines unchanged.
    if (!m_lineStart.isEmpty()) out += QByteArrayView(m_data).sliced(m_lineStart.last());
    return out;
}

// Applies bulk changes and deletions to m_data in memory only, so that record numbers index
// m_lineStart directly again. The file itself is not written here.
void TextDriver::foldChangedLines()
{
    if (m_changedLines.isEmpty() && m_deletedSlots.isEmpty()) return;
    m_data = contentsWithChanges();
    m_changedLines.clear();
    m_deletedSlots.clear();
    indexLines();
}

void TextDriver::flushPending()
{
    if (!m_changedLines.isEmpty() || !m_deletedSlots.isEmpty()) {
        // One rewrite for every line changed or deleted in bulk mode (appended lines included).
        // On failure the file is untouched and the changes stay in memory.
        rewrite(contentsWithChanges());
        m_changedLines.clear();
        m_deletedSlots.clear();
        return;
    }
    if (m_pending.isEmpty()) return;
    // The lines are dropped from memory whether or not they reach the file; the buffer's
    // memory is kept for the next lines (resize keeps it, clear would not).
    try {
        appendToFile(m_pending);
    } catch (...) {
        m_pending.resize(0);
        throw;
    }
    m_pending.resize(0);
}

void TextDriver::appendToFile(const QByteArray& bytes)
{
    QFile f(m_path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        throw EDBEngineError(QStringLiteral("No se puede escribir la tabla %1: %2").arg(m_path, f.errorString()));
    // The size before writing is the point to cut back to, so a short or failed write leaves no
    // partial line at the file's end.
    const qint64 before = f.size();
    bool ok = f.write(bytes) == bytes.size() && f.flush();
#ifdef Q_OS_UNIX
    // On Unix the data is also forced to disk. A failed fsync counts as a failed write and is cut
    // back too.
    ok = ok && ::fsync(f.handle()) == 0;
#endif
    if (!ok) {
        // The error text is read before resize, which could replace it.
        const QString why = f.errorString();
        f.resize(before);
        throw EDBEngineError(QStringLiteral("No se puede escribir la tabla %1: %2").arg(m_path, why));
    }
}

void TextDriver::open(const QString& filePath, bool readOnly)
{
    reset();
    QString path = filePath;
    // Falls back to a case-insensitive match when the exact name does not exist.
    if (!QFileInfo::exists(path)) path = resolvePathCaseInsensitive(filePath);
    const QFileInfo fi(path);
    if (!fi.exists()) throw EDBEngineError(openError(filePath, QStringLiteral("el archivo no existe")));
    if (!fi.isFile()) throw EDBEngineError(openError(filePath, QStringLiteral("no es un archivo")));
    try {
        m_path = path;
        m_readOnly = readOnly;
        m_data = readWholeFile(path, path);
        // The schema is the sibling with the same complete base name and a .SCH extension, matched
        // regardless of case. Its mere presence as a file decides which opening path runs.
        const QString sch = resolveFileCaseInsensitive(fi.path(), fi.completeBaseName() + QStringLiteral(".SCH"));
        if (QFileInfo(sch).isFile()) openWithSchema(sch);
        else openWithoutSchema();
        m_info.format = QStringLiteral("Text");
        m_info.codePage = m_codePage->number();
        // -1: the record count is not stored anywhere and comes only from the indexed lines.
        m_info.headerRecordCount = -1;
        m_open = true;
    } catch (...) {
        reset();
        throw;
    }
}

// Priority order: the caller's override, then the schema's declared CHARSET, then a UTF-8 BOM,
// then UTF-8 detection, else 1252. Detection runs only without a schema, so a schema table with no
// CHARSET and no BOM gets 1252 even for UTF-8 bytes.
void TextDriver::chooseCodePage(int declared, const QString& declaredSource)
{
    int number = 1252;
    QString source = QStringLiteral("default");
    if (m_codePageOverride) {
        number = m_codePageOverride;
        source = QStringLiteral("set by caller");
    } else if (declared) {
        number = declared;
        source = declaredSource;
    } else if (m_data.startsWith(kBom)) {
        number = 65001;
        source = QStringLiteral("UTF-8 byte order mark");
    } else if (!m_hasSchema && looksUtf8(m_data, 0)) {
        number = 65001;
        source = QStringLiteral("detected (UTF-8)");
    }
    m_codePage = CodePage::forNumber(number);
    // An unknown number throws, and open() then resets the driver.
    if (!m_codePage)
        throw EDBEngineError(openError(m_path, QStringLiteral("la página de códigos %1 no está disponible").arg(number)));
    m_info.codePageSource = source;
}

void TextDriver::openWithSchema(const QString& schemaPath)
{
    m_schemaPath = schemaPath;
    m_hasSchema = true;
    // Schema warnings go straight into m_warnings, ahead of the line warnings added by
    // validateLines.
    const TextSchema s = TextSchema::parse(readWholeFile(schemaPath, m_path), schemaPath, &m_warnings);
    m_fixed = s.fixed;
    m_separator = s.separator;
    m_delimiter = s.delimiter;
    m_fields = s.fields;
    m_widths = s.widths;
    m_offsets = s.offsets;
    m_readOnlyReason = s.readOnlyReason;
    // A nonzero declared page outranks the BOM. A value of 0 leaves the choice to the later rules.
    chooseCodePage(s.charsetCodePage, QStringLiteral("CHARSET %1").arg(s.charset));
    // Schema tables have no header line here, so records start right after the BOM, if any.
    m_bodyStart = m_data.startsWith(kBom) ? kBom.size() : 0;
    m_info.version = m_fixed ? QStringLiteral("FIXED") : QStringLiteral("VARYING");
    indexLines();
    // Schema lines are fully parsed field by field, so the check is capped. A schemaless table
    // checks every line, because it needs each value's length.
    validateLines(kValidatedLines);
}

void TextDriver::openWithoutSchema()
{
    m_hasSchema = false;
    const qsizetype bom = m_data.startsWith(kBom) ? kBom.size() : 0;
    QVector<QByteArray> sample;
    bool firstLineBlank = false;
    qsizetype firstLineEnd = m_data.size();
    // Samples up to TextSniffer::kSampleLines non-blank lines, without line ends. Blank lines and
    // lines holding only the byte 0x1A are skipped, but the first physical line is still recorded
    // even when blank.
    for (qsizetype pos = bom; pos < m_data.size() && sample.size() < TextSniffer::kSampleLines;) {
        qsizetype nl = m_data.indexOf('\n', pos);
        const qsizetype next = nl < 0 ? m_data.size() : nl + 1;
        if (nl < 0) nl = m_data.size();
        QByteArray line = m_data.mid(pos, nl - pos);
        if (line.endsWith('\r')) line.chop(1);
        // The first line after the BOM is the header candidate. Its end is where the body starts
        // if a header is detected.
        if (pos == bom) {
            firstLineEnd = next;
            firstLineBlank = line.isEmpty();
        }
        if (!line.isEmpty() && line != "\x1a") sample.append(line);
        pos = next;
    }
    TextLayout layout = TextSniffer::detect(sample);
    // A blank first line cannot be a header, whatever the sniffer concluded from the non-blank
    // sample.
    if (firstLineBlank) layout.header = false;
    // Declared 0 with no schema lets chooseCodePage try the BOM and UTF-8 detection.
    chooseCodePage(0, QString());

    m_singleColumn = layout.singleColumn;
    // A single column uses '\n' as separator, which lineBytes has already removed, so each whole
    // line is one field.
    m_separator = layout.singleColumn ? '\n' : layout.separator;
    m_delimiter = '"';
    m_header = layout.header;
    // With a header, the body starts past the first line, so the header never becomes a record,
    // and warning line numbers start at 2.
    m_bodyStart = m_header ? firstLineEnd : bom;
    m_firstLineNumber = m_header ? 2 : 1;

    QSet<QString> used;
    // Every detected field starts as CHAR of size 1. validateLines later widens the sizes to the
    // longest value seen.
    for (int i = 0; i < layout.fieldCount; ++i) {
        FieldDef f;
        f.type = ftString;
        f.nativeType = QStringLiteral("CHAR");
        f.size = 1;
        // Header names are decoded with the chosen code page and trimmed. Missing or empty names
        // become FieldN.
        QString name = m_header ? m_codePage->decode(layout.headerNames.value(i)).trimmed() : QString();
        if (name.isEmpty()) name = QStringLiteral("Field%1").arg(i + 1);
        // Duplicates are compared case-insensitively and renamed FieldN_2, FieldN_3 and so on.
        // Example: headers "A,a" give fields A and Field2_2.
        for (int k = 2; used.contains(name.toUpper()); ++k) name = QStringLiteral("Field%1_%2").arg(i + 1).arg(k);
        used.insert(name.toUpper());
        f.name = name;
        m_fields.append(f);
        m_widths.append(1);
        m_offsets.append(0);
    }
    if (sample.isEmpty())
        m_warnings.append(QStringLiteral("%1 está vacío: se lee con un solo campo Field1").arg(m_path));

    if (m_singleColumn)
        m_info.version = QStringLiteral("sin esquema (una columna)");
    else if (m_separator == '\t')
        m_info.version = QStringLiteral("sin esquema (separador tabulador)");
    else
        m_info.version = QStringLiteral("sin esquema (separador '%1')").arg(QLatin1Char(m_separator));
    indexLines();
    // Every line is validated, since the field sizes must cover all values.
    validateLines(physicalCount());
}

// Records each line start from m_bodyStart, then cuts the list after the last non-blank line and
// appends that line's end as the sentinel. Trailing blank lines are not records, but blank lines
// between records are. Example: body "a\r\n\r\nb\r\n\r\n" gives starts 0, 3, 5 and sentinel 8.
void TextDriver::indexLines()
{
    // Offsets change, so the cached parse is dropped.
    m_cachedPhys = -1;
    m_lineStart.clear();
    const char* d = m_data.constData();
    const qsizetype n = m_data.size();
    qsizetype pos = m_bodyStart;
    // With no non-blank line, the index is just the sentinel m_bodyStart, giving zero records.
    qsizetype keep = 0, sentinel = m_bodyStart;
    while (pos < n) {
        const void* nl = std::memchr(d + pos, '\n', size_t(n - pos));
        const qsizetype contentEnd0 = nl ? static_cast<const char*>(nl) - d : n;
        const qsizetype next = nl ? contentEnd0 + 1 : n;
        qsizetype contentEnd = contentEnd0;
        // Only one CR before the LF is ignored for the blank test. A last line without LF ends at
        // n.
        if (contentEnd > pos && d[contentEnd - 1] == '\r') --contentEnd;
        const bool blank = contentEnd == pos || (contentEnd - pos == 1 && d[pos] == '\x1a');
        m_lineStart.append(pos);
        if (!blank) {
            keep = m_lineStart.size();
            sentinel = next;
        }
        pos = next;
    }
    m_lineStart.resize(keep);
    m_lineStart.append(sentinel);
}

// Maps the record to its slot and prefers a bulk-updated line; otherwise it returns the stored
// line without its LF or CR LF. fromRawData shares m_data's buffer, so the result must not be kept
// across a change to m_data.
QByteArray TextDriver::lineBytes(qint64 phys) const
{
    const qint64 slot = slotOf(phys);
    if (!m_changedLines.isEmpty()) {
        const auto it = m_changedLines.constFind(slot);
        if (it != m_changedLines.cend()) return *it;
    }
    qsizetype b = m_lineStart[slot], e = m_lineStart[slot + 1];
    if (e > b && m_data[e - 1] == '\n') --e;
    if (e > b && m_data[e - 1] == '\r') --e;
    return QByteArray::fromRawData(m_data.constData() + b, e - b);
}

// Fills one value per field; a field that is missing or does not parse is null. When issues is
// given, it collects the split flags, the count of fields found, and the fields whose text did not
// parse.
void TextDriver::parseLine(qint64 phys, RecordValues& out, LineIssues* issues) const
{
    const int nf = int(m_fields.size());
    out.fill(QVariant(), nf);
    const QByteArray line = lineBytes(phys);
    auto convert = [&](int i, const QByteArray& raw) {
        bool bad = false;
        out[i] = textvalues::parse(m_fields[i].type, raw, m_codePage, &bad);
        if (bad && issues)
            issues->badFields.append(QStringLiteral("%1 ('%2')").arg(m_fields[i].name, m_codePage->decode(raw.trimmed()).left(40)));
    };
    if (m_fixed) {
        for (int i = 0; i < nf; ++i) {
            const qsizetype off = m_offsets[i];
            // A line shorter than a field's offset leaves that field null, and a field cut by the
            // line end takes what is there. Example: offset 5, width 10 on an 8-byte line reads 3
            // bytes. Trailing spaces are padding and are dropped.
            if (off >= line.size()) continue;
            qsizetype len = std::min<qsizetype>(m_widths[i], line.size() - off);
            while (len > 0 && line[off + len - 1] == ' ') --len;
            convert(i, QByteArray(line.constData() + off, len));
        }
        // FIXED lines never report missing or extra fields.
        if (issues) issues->fieldsFound = nf;
        return;
    }
    QVector<QByteArray> parts;
    const int problems = textvalues::splitVarying(line.constData(), line.size(), m_separator, m_delimiter, parts);
    // Parts beyond the field count are ignored, and missing ones stay null.
    for (int i = 0; i < nf && i < parts.size(); ++i) convert(i, parts[i]);
    if (issues) {
        issues->fieldsFound = int(parts.size());
        issues->split = problems;
    }
}

QString TextDriver::lineWarning(qint64 fileLine, const QString& problem) const
{
    return QStringLiteral("%1, línea %2: %3").arg(QFileInfo(m_path).fileName()).arg(fileLine).arg(problem);
}

// Checks the first 'limit' records and turns each line's problems into one warning. For schemaless
// tables it also widens each field to its longest value, in bytes for single-byte pages and in
// decoded UTF-16 units otherwise, then copies the sizes into the widths.
void TextDriver::validateLines(qint64 limit)
{
    const qint64 n = std::min(limit, physicalCount());
    const int nf = int(m_fields.size());
    int reported = 0;
    qint64 more = 0;
    RecordValues values;
    QVector<QByteArray> parts;
    const bool singleByte = m_codePage->isSingleByte();
    for (qint64 phys = 0; phys < n; ++phys) {
        LineIssues issues;
        if (m_hasSchema) {
            parseLine(phys, values, &issues);
        } else {
            // Every field is text: only the split and the longest value matter.
            const QByteArray line = lineBytes(phys);
            issues.split = textvalues::splitVarying(line.constData(), line.size(), m_separator, m_delimiter, parts);
            issues.fieldsFound = int(parts.size());
            for (int i = 0; i < nf && i < parts.size(); ++i) {
                const qsizetype len = singleByte ? parts[i].size() : m_codePage->decode(parts[i]).size();
                // Capped at INT_MAX because a field size is an int while lengths are qsizetype.
                m_fields[i].size = int(std::min<qsizetype>(std::max<qsizetype>(m_fields[i].size, len), INT_MAX));
            }
        }
        QStringList problems;
        if (issues.split & textvalues::Unterminated)
            problems.append(QStringLiteral("delimitador sin cerrar"));
        if (issues.split & textvalues::TextAfterDelimiter)
            problems.append(QStringLiteral("texto tras el delimitador de cierre"));
        // Field count checks apply only to VARYING lines.
        if (!m_fixed && issues.fieldsFound < nf)
            problems.append(QStringLiteral("faltan campos (%1 de %2)").arg(issues.fieldsFound).arg(nf));
        else if (!m_fixed && issues.fieldsFound > nf)
            problems.append(QStringLiteral("sobran campos (%1 de %2)").arg(issues.fieldsFound).arg(nf));
        if (!issues.badFields.isEmpty())
            problems.append(QStringLiteral("valor no válido en %1").arg(issues.badFields.join(QStringLiteral(", "))));
        if (problems.isEmpty()) continue;
        if (reported < kMaxLineWarnings) {
            m_warnings.append(lineWarning(m_firstLineNumber + phys, problems.join(QStringLiteral("; "))
                                                                    + QStringLiteral(" (se leen como nulos)")));
            ++reported;
        } else {
            ++more;
        }
    }
    if (more)
        m_warnings.append(QStringLiteral("%1: %2 líneas más con problemas").arg(QFileInfo(m_path).fileName()).arg(more));
    if (!m_hasSchema)
        for (int i = 0; i < nf; ++i) m_widths[i] = m_fields[i].size;
}

// Parses the whole line once and serves the other fields of the same record from m_cachedValues.
// Out-of-range arguments give a null QVariant.
QVariant TextDriver::value(qint64 phys, int field) const
{
    if (phys < 0 || phys >= physicalCount() || field < 0 || field >= m_fields.size()) return {};
    if (m_cachedPhys != phys) {
        // The cache is marked empty before parsing, so an exception inside parseLine cannot leave
        // partial values labelled with phys.
        m_cachedPhys = -1;
        parseLine(phys, m_cachedValues, nullptr);
        m_cachedPhys = phys;
    }
    return m_cachedValues[field];
}

void TextDriver::readRecord(qint64 phys, RecordValues& out) const
{
    // An out-of-range record yields all nulls rather than an exception.
    if (phys < 0 || phys >= physicalCount()) {
        out.fill(QVariant(), m_fields.size());
        return;
    }
    if (m_cachedPhys != phys) {
        m_cachedPhys = -1;
        parseLine(phys, m_cachedValues, nullptr);
        m_cachedPhys = phys;
    }
    out = m_cachedValues;
}

// Reasons are checked in order and the first one wins. The folder must be writable too, because
// rewrites replace the file instead of writing into it.
bool TextDriver::isWritable(QString* reason) const
{
    QString why;
    if (!m_open) why = QStringLiteral("la tabla no está abierta");
    else if (m_readOnly) why = QStringLiteral("la tabla está abierta solo para lectura");
    else if (!m_readOnlyReason.isEmpty()) why = m_readOnlyReason;
    else if (!QFileInfo(m_path).isWritable()) why = QStringLiteral("el archivo %1 no admite escritura").arg(m_path);
    else if (!QFileInfo(QFileInfo(m_path).absolutePath()).isWritable())
        why = QStringLiteral("la carpeta de %1 no admite escritura (hace falta para reemplazar el archivo)").arg(m_path);
    if (reason) *reason = why;
    return why.isEmpty();
}

void TextDriver::requireWritable(const char* operation) const
{
    QString why;
    if (!isWritable(&why))
        throw EDBEngineError(QStringLiteral("No se puede %1 en la tabla %2: %3")
                                 .arg(QString::fromUtf8(operation), m_path.isEmpty() ? QStringLiteral("(ninguna)") : m_path, why));
}

// Turns one record into a line without line end, or throws naming the field that cannot be
// written. Causes are a wrong value count, a value format rejects, a line break, a character the
// code page cannot encode, or a FIXED value wider than its field.
QByteArray TextDriver::encodeRecord(const RecordValues& values) const
{
    const int nf = int(m_fields.size());
    if (values.size() != nf)
        throw EDBEngineError(QStringLiteral("No se puede guardar en la tabla %1: se dieron %2 valores para %3 campos")
                                 .arg(m_path).arg(values.size()).arg(nf));
    auto fail = [&](int i, const QString& why) {
        throw EDBEngineError(QStringLiteral("No se puede guardar en la tabla %1: campo %2: %3").arg(m_path, m_fields[i].name, why));
    };
    QVector<QByteArray> encoded(nf);
    for (int i = 0; i < nf; ++i) {
        const FieldDef& f = m_fields[i];
        QString text, why;
        if (!textvalues::format(f.type, f.decimals, values[i], &text, &why)) fail(i, why);
        if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
            fail(i, QStringLiteral("una tabla de texto no admite saltos de línea en un valor"));
        bool lossless = true;
        encoded[i] = m_codePage->encode(text, &lossless);
        if (!lossless)
            fail(i, QStringLiteral("el texto tiene caracteres que la página de códigos %1 no puede representar").arg(m_codePage->number()));
        if (m_fixed && encoded[i].size() > m_widths[i])
            fail(i, QStringLiteral("el valor '%1' ocupa %2 bytes y el campo tiene %3").arg(text).arg(encoded[i].size()).arg(m_widths[i]));
    }
    // The line is as long as the furthest field end, and fields are copied at their offsets over
    // spaces, so shorter values are right-padded. Example: offsets 0 and 5 with widths 5 and 3
    // give an 8-byte line in which "ab" occupies "ab   ".
    if (m_fixed) {
        qsizetype length = 0;
        for (int i = 0; i < nf; ++i) length = std::max<qsizetype>(length, m_offsets[i] + m_widths[i]);
        QByteArray line(length, ' ');
        for (int i = 0; i < nf; ++i) std::memcpy(line.data() + m_offsets[i], encoded[i].constData(), size_t(encoded[i].size()));
        return line;
    }
    QByteArray line;
    for (int i = 0; i < nf; ++i) {
        if (i) line.append(m_separator);
        const QByteArray& v = encoded[i];
        const bool isText = m_fields[i].type == ftString;
        bool enclose = false;
        // Only non-null text fields are delimited. With a schema, every such field is enclosed;
        // without one, only when empty, when holding the separator or delimiter, or with a leading
        // or trailing space. A null field writes nothing, while an empty string writes two
        // delimiters.
        if (isText && !values[i].isNull() && m_delimiter) {
            enclose = m_hasSchema || v.isEmpty() || v.contains(m_separator) || v.contains(m_delimiter) || v.startsWith(' ')
                || v.endsWith(' ');
        }
        // A value holding the separator is writable only when enclosed. Numbers and dates are
        // never enclosed, so such a value of those types is rejected too.
        if (!enclose && v.contains(m_separator))
            fail(i, QStringLiteral("el valor contiene el separador de campos y la tabla no tiene delimitador"));
        if (enclose) {
            QByteArray doubled = v;
            // Delimiters inside the value are doubled: the value a"b is written as "a""b".
            doubled.replace(QByteArray(1, m_delimiter), QByteArray(2, m_delimiter));
            line.append(m_delimiter).append(doubled).append(m_delimiter);
        } else {
            line.append(v);
        }
    }
    // A lone null text field would write a blank line, which reads as no record at the end.
    if (line.isEmpty() && m_delimiter && m_fields.value(0).type == ftString) line = QByteArray(2, m_delimiter);
    return line;
}

// Replaces the file with the given bytes, then adopts them as m_data and reindexes. If the
// replacement fails, m_data and the index keep their old state.
void TextDriver::rewrite(const QByteArray& contents)
{
    m_pending.clear(); // the whole contents, pending lines included, are written below
    QString err;
    if (!replaceFileContents(m_path, contents, &err))
        throw EDBEngineError(QStringLiteral("No se puede escribir la tabla %1: %2").arg(m_path, err));
    m_data = contents;
    indexLines();
}

// For schemaless tables, widens each written field's size and width to the length of its value as
// a QString. Schema tables keep their declared sizes.
void TextDriver::growSizes(const RecordValues& values)
{
    if (m_hasSchema) return;
    for (int i = 0; i < m_fields.size() && i < values.size(); ++i)
        if (!values[i].isNull()) {
            m_fields[i].size = std::max<int>(m_fields[i].size, int(values[i].toString().size()));
            m_widths[i] = m_fields[i].size;
        }
}

void TextDriver::updateRecord(qint64 phys, const RecordValues& values)
{
    requireWritable("modificar un registro");
    if (phys < 0 || phys >= physicalCount())
        throw EDBEngineError(QStringLiteral("No se puede modificar el registro %1 de la tabla %2: no existe").arg(phys).arg(m_path));
    // The line is encoded before anything changes, so an invalid value throws with the table
    // untouched.
    const QByteArray line = encodeRecord(values);
    if (m_bulk) {
        // Bulk changes are keyed by slot, which stays fixed while later bulk deletions shift
        // record numbers.
        m_changedLines.insert(slotOf(phys), line);
        m_cachedPhys = -1;
        growSizes(values);
        return;
    }
    // The new line gets CR LF, and the rest of the file, trailing blank lines included, is kept
    // around it.
    QByteArray contents = m_data.left(m_lineStart[phys]);
    contents += line;
    contents += kEol;
    contents += QByteArrayView(m_data).sliced(m_lineStart[phys + 1]);
    rewrite(contents);
    growSizes(values);
}

qint64 TextDriver::appendRecord(const RecordValues& values)
{
    requireWritable("añadir un registro");
    const QByteArray line = encodeRecord(values) + kEol;
    // Outside bulk mode, leftover pending work is written first, so the new line lands after it.
    if (!m_bulk) flushPending();
    // end is where the last record's line ends; any bytes past it are trailing blank lines.
    const qsizetype end = m_lineStart.constLast();
    const qsizetype bom = m_data.startsWith(kBom) ? kBom.size() : 0;
    // Bulk changes are folded and flushed first, so the rewrite that drops the blanks also holds
    // them.
    if (end < m_data.size()) {
        // Blank lines after the last record: drop them so that the new line is the last one.
        foldChangedLines();
        flushPending();
        rewrite(m_data.left(end) + line);
    } else {
        // A last line without a line end needs CR LF first, or the new record would join it. Data
        // that is empty or only a BOM needs none.
        const bool fixEnd = m_data.size() > bom && !m_data.endsWith('\n');
        const QByteArray bytes = fixEnd ? kEol + line : line;
        // In bulk mode the bytes wait in m_pending; otherwise they reach the file first,
        // so that a failed write leaves the table as it was.
        if (m_bulk) m_pending += bytes;
        else appendToFile(bytes);
        if (fixEnd) {
            // The line end now closes the last line, which may be the header line.
            if (m_bodyStart == m_data.size()) m_bodyStart += kEol.size();
            // The sentinel moves past the added line end so the last record's span includes it.
            // Example: data "x" with index [0,1] becomes [0,3], then the new record's end is
            // appended.
            m_lineStart.last() += kEol.size();
        }
        m_data += bytes;
        m_lineStart.append(m_data.size());
        m_cachedPhys = -1;
        // Bulk appends are written once they reach 8 MiB, bounding memory.
        if (m_pending.size() >= (8 << 20)) flushPending();
    }
    growSizes(values);
    // The new record is always the last one.
    return physicalCount() - 1;
}

void TextDriver::deleteRecord(qint64 phys)
{
    requireWritable("borrar un registro");
    if (phys < 0 || phys >= physicalCount())
        throw EDBEngineError(QStringLiteral("No se puede borrar el registro %1 de la tabla %2: no existe").arg(phys).arg(m_path));
    if (m_bulk) {
        const qint64 slot = slotOf(phys);
        // upper_bound keeps the list ascending. slotOf maps to a slot not yet deleted, so the same
        // slot is not inserted twice.
        m_deletedSlots.insert(std::upper_bound(m_deletedSlots.begin(), m_deletedSlots.end(), slot), slot);
        // A pending update for that slot is dropped, since the rewrite skips a deleted slot
        // anyway.
        m_changedLines.remove(slot);
        m_cachedPhys = -1;
        return;
    }
    // Outside bulk mode the line is cut out of m_data and the file is rewritten once. Folded bulk
    // changes go into the same rewrite.
    foldChangedLines();
    QByteArray contents = m_data.left(m_lineStart[phys]);
    contents += QByteArrayView(m_data).sliced(m_lineStart[phys + 1]);
    rewrite(contents);
}

// Keeps only the bytes before the first record, so a BOM and a header line survive. Pending bulk
// changes are discarded rather than written.
void TextDriver::emptyTable()
{
    requireWritable("vaciar");
    m_changedLines.clear();
    m_deletedSlots.clear();
    rewrite(m_data.left(m_bodyStart));
}

// Builds a schema from the requested fields, with offsets placing the fields end to end by width.
// It writes the schema and an empty data file, then opens the new table for writing.
void TextDriver::create(const QString& filePath, const QVector<FieldDef>& fields)
{
    // Any open table is closed first, which flushes its bulk data.
    close();
    auto fail = [&](const QString& why) {
        throw EDBEngineError(QStringLiteral("No se puede crear la tabla %1: %2").arg(filePath, why));
    };
    if (fields.isEmpty()) fail(QStringLiteral("no tiene campos"));
    // The code page comes from the caller's override, else 1252. It is only checked here and then
    // passed to the schema writer.
    const int codePage = m_codePageOverride ? m_codePageOverride : 1252;
    if (!CodePage::forNumber(codePage)) fail(QStringLiteral("la página de códigos %1 no está disponible").arg(codePage));

    const QFileInfo fi(filePath);
    TextSchema s;
    s.tableName = fi.completeBaseName();
    QSet<QString> names;
    int offset = 0;
    for (const FieldDef& in : fields) {
        FieldDef f;
        f.name = in.name.trimmed();
        if (f.name.isEmpty()) fail(QStringLiteral("hay un campo sin nombre"));
        if (f.name.contains(QLatin1Char('\n')) || f.name.contains(QLatin1Char('\r')))
            fail(QStringLiteral("el nombre de campo '%1' tiene un salto de línea").arg(f.name));
        if (names.contains(f.name.toUpper())) fail(QStringLiteral("el campo %1 está repetido").arg(f.name));
        names.insert(f.name.toUpper());
        f.type = storedType(in.type);
        f.nativeType = TextSchema::typeNameFor(f.type);
        if (f.nativeType.isEmpty())
            fail(QStringLiteral("el campo %1 es de tipo %2, que una tabla de texto no puede guardar").arg(f.name, fieldTypeName(in.type)));
        int width = TextSchema::defaultWidth(f.type);
        // A requested size counts only for text and numeric types, and memo types always take 255.
        // Other types use TextSchema's default width.
        if ((f.type == ftString || f.type == ftFloat || f.type == ftInteger || f.type == ftSmallint) && in.size > 0)
            width = in.size;
        if (isMemoType(in.type))
            width = 255;
        if (width > 65535) fail(QStringLiteral("el campo %1 mide %2, más de 65535").arg(f.name).arg(width));
        if (f.type == ftFloat) {
            // Decimals are kept within 0..30. Currency with no decimals gets 2, and a 64-bit
            // integer stored as float gets at least 20 characters.
            f.decimals = std::clamp(in.decimals, 0, 30);
            if (in.type == ftCurrency && in.decimals == 0) f.decimals = 2;
            if (in.type == ftLargeint) width = std::max(width, 20);
        }
        // size is the width for text and numeric types and 0 for the others.
        f.size = (f.type == ftString || f.type == ftFloat || f.type == ftInteger || f.type == ftSmallint) ? width : 0;
        s.fields.append(f);
        s.widths.append(width);
        s.offsets.append(offset);
        offset += width;
    }
    const QString suffix = fi.suffix();
    // The schema extension follows the case of the data file's suffix: .sch only for an
    // all-lowercase suffix with letters, else .SCH. Example: "t.txt" gives .sch, while "t.TXT" or
    // "t.123" gives .SCH. An existing file of either case is reused.
    const bool lower = !suffix.isEmpty() && suffix == suffix.toLower() && suffix != suffix.toUpper();
    const QString schPath = resolveFileCaseInsensitive(fi.path(), fi.completeBaseName() + (lower ? QStringLiteral(".sch") : QStringLiteral(".SCH")));

    auto save = [&](const QString& path, const QByteArray& bytes) {
        QString err;
        if (!replaceFileContents(path, bytes, &err))
            fail(QStringLiteral("no se puede escribir %1 (%2)").arg(path, err));
    };
    // The schema is written before the data file so open() finds it. The empty data file replaces
    // any existing contents.
    save(schPath, s.serialize(codePage));
    save(filePath, QByteArray());
    open(filePath, false);
}

} // namespace qb
