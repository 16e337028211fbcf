// Records of a delimited text file: encoding, line ends, quoted values (see TextReader.h).
#include "transfer/TextReader.h"

#include <QIODevice>

#include <cstring>

namespace qb::transfer {

namespace {

// Bytes asked of the device per read (1 MiB), both while detecting the encoding and while filling
// the line buffer.
constexpr qint64 kChunk = 1 << 20;

// Windows-1252's 0x80-0x9F; the five unassigned bytes keep their own code point.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Lines joined while a quoted value spans them always meet at a '\n'.
// Up to a chunk, without reserving a whole chunk for a short rest.
QByteArray readChunk(QIODevice* device)
{
    const qint64 available = device->bytesAvailable();
    // A random-access device that reports nothing left is at its end. A sequential one may report
    // zero before its data arrives, so it is still asked for a whole chunk. Every caller takes an
    // empty result as the end of the data.
    if (available <= 0 && !device->isSequential()) return QByteArray();
    return device->read(available > 0 ? std::min(available, kChunk) : kChunk);
}

// Only '\n' counts as a break, since a CR LF ending brings its '\n' into the joined text. It is
// used by splitState's plain scan of a value that opened with a quote but did not close.
bool isBreak(QChar c) { return c == QLatin1Char('\n'); }

} // namespace

TextReader::TextReader(QIODevice* device, QChar separator, TextEncoding encoding)
    : m_device(device), m_separator(separator), m_encoding(encoding)
{
}

TextReader::~TextReader() = default;

// Windows-1252 turns each byte into exactly one character, so the string is allocated at
// bytes.size() and filled in place. Bytes 0x80–0x9F go through kCp1252High, and every other byte
// keeps its own value (0xE9 becomes U+00E9).
QString TextReader::decode(const QByteArray& bytes, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8) return QString::fromUtf8(bytes);
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        *d++ = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

// Checks UTF-8 across chunk boundaries: pending, seen and lead carry over from one chunk to the
// next, so a sequence split between two reads still validates. The device is sought back to where
// it started on both exits.
TextEncoding TextReader::detect(QIODevice* device)
{
    const qint64 start = device->pos();
    bool multiByte = false;
    bool valid = true;
    int pending = 0; // continuation bytes still expected
    int seen = 0;    // lead byte's first continuation constraints
    unsigned char lead = 0;
    bool first = true;
    while (valid) {
        const QByteArray chunk = readChunk(device);
        if (chunk.isEmpty()) break;
        // The byte-order mark is looked for only at the position where detection began.
        if (first && chunk.startsWith("\xEF\xBB\xBF")) {
            device->seek(start);
            return TextEncoding::Utf8;
        }
        first = false;
        const qsizetype n = chunk.size();
        const char* bytes = chunk.constData();
        for (qsizetype i = 0; i < n; ++i) {
            // Outside a sequence, eight bytes with no high bit are skipped at once: i += 7 plus
            // the loop's ++i moves past all eight.
            if (pending == 0 && i + 8 <= n) { // plain ASCII eight bytes at a time
                quint64 word;
                std::memcpy(&word, bytes + i, 8);
                if ((word & 0x8080808080808080ULL) == 0) {
                    i += 7;
                    continue;
                }
            }
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (pending > 0) {
                bool ok = (b & 0xC0) == 0x80;
                // Only the first continuation after these leads has a narrower range. E0 needs
                // A0–BF, ED needs 80–9F, F0 needs at least 90, and F4 needs less than 90.
                if (ok && seen == 0) { // overlong forms, surrogates and values past U+10FFFF
                    if (lead == 0xE0) ok = b >= 0xA0;
                    else if (lead == 0xED) ok = b < 0xA0;
                    else if (lead == 0xF0) ok = b >= 0x90;
                    else if (lead == 0xF4) ok = b < 0x90;
                }
                if (!ok) { valid = false; break; }
                ++seen;
                --pending;
                continue;
            }
            if (b < 0x80) continue;
            multiByte = true;
            lead = b;
            seen = 0;
            // C0, C1, F5–FF and a continuation byte with no lead fall through to the else and make
            // the whole content invalid.
            if (b >= 0xC2 && b <= 0xDF) pending = 1;
            else if (b >= 0xE0 && b <= 0xEF) pending = 2;
            else if (b >= 0xF0 && b <= 0xF4) pending = 3;
            else { valid = false; break; }
        }
    }
    device->seek(start);
    // Pure ASCII, or content that ends inside a sequence, is read as Windows-1252.
    return valid && pending == 0 && multiByte ? TextEncoding::Utf8 : TextEncoding::Windows1252;
}

// With `closed` null, splitState gets no state, so an open quote is read as written. For example,
// "\"a,b" gives ["\"a", "b"]; with a state it stops at the open value and gives [] with Open.
QStringList TextReader::split(const QString& text, QChar separator, bool* closed)
{
    SplitState state = SplitState::Closed;
    QStringList values = splitState(text, separator, closed ? &state : nullptr);
    if (closed) *closed = state == SplitState::Closed;
    return values;
}

// `state` null: one line read on its own, where an open quote is read as written.
QStringList TextReader::splitState(const QString& text, QChar separator, SplitState* state)
{
    QStringList values;
    if (state) *state = SplitState::Closed;
    const qsizetype n = text.size();
    const QChar quote = QLatin1Char('"');
    qsizetype i = 0;
    while (true) {
        const qsizetype start = i;
        bool done = false;
        // A quoted value is collected piece by piece: the text up to each quote, with a doubled
        // quote becoming one quote.
        if (i < n && text[i] == quote) {
            QString value;
            qsizetype j = i + 1;
            while (j < n) {
                const qsizetype q = text.indexOf(quote, j);
                if (q < 0) {
                    j = n;
                    break;
                }
                value += QStringView(text).mid(j, q - j);
                j = q;
                if (j + 1 < n && text[j + 1] == quote) {
                    value += quote;
                    j += 2;
                    continue;
                }
                // A quote closes the value only right before the end of the text or a separator.
                // In "\"a\"b,c" the quote before 'b' does not close, so the first value falls to
                // the plain scan and is read as "\"a\"b".
                if (j + 1 == n || text[j + 1] == separator) {
                    values << value;
                    i = j + 1;
                    done = true;
                }
                break; // closed, or a quote inside a value written as it is
            }
            // The text ended inside the quote. Only the values before this one are returned, and
            // the caller joins the next line and splits the whole record again.
            if (!done && j >= n && state) {
                *state = SplitState::Open; // the caller may add the next line
                return values;
            }
            // The quote did not close properly, and the part read so far crosses a line break.
            // Joined lines can no longer form a valid value.
            if (!done && state && QStringView(text).mid(i, j - i).contains(QLatin1Char('\n'))) {
                *state = SplitState::Broken; // a quote that never closed, across lines
                return values;
            }
        }
        if (!done) {
            qsizetype j = start;
            while (j < n && text[j] != separator) {
                // The same case seen from the plain scan: a value that began with a quote reaches
                // a line break before any separator.
                if (state && text[start] == quote && isBreak(text[j])) {
                    *state = SplitState::Broken; // a quote that never closed, across lines
                    return values;
                }
                ++j;
            }
            values << text.mid(start, j - start);
            i = j;
        }
        if (i >= n) break;
        // A separator at the very end adds a final empty value, so "a," gives ["a", ""]. Empty
        // text gives [""].
        ++i; // the separator
        if (i == n) {
            values << QString();
            break;
        }
    }
    return values;
}

bool TextReader::fill()
{
    if (m_eof) return false;
    // The buffer is compacted only once the consumed part is at least half of it, which keeps the
    // cost of moving bytes low. Because of this, readLine must rebase its scan position after each
    // fill.
    if (m_bufferPos > 0 && m_bufferPos >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_bufferPos);
        m_bufferPos = 0;
    }
    const QByteArray chunk = readChunk(m_device);
    if (chunk.isEmpty()) {
        // The end is latched, so later calls return false without reading the device again.
        m_eof = true;
        return false;
    }
    m_buffer += chunk;
    return true;
}

// The next line of the file as bytes in the buffer (valid until the next read): its end
// (CR LF or LF) not included, *endLength its length (0 at the end of the file).
TextReader::LineResult TextReader::readLine(const char** data, qsizetype* size, int* endLength)
{
    // After each fill, scanFrom points past the bytes already searched, so each byte is scanned
    // for '\n' only once.
    qsizetype scanFrom = m_bufferPos;
    bool tooLong = false;
    while (true) {
        const qsizetype nl = m_buffer.indexOf('\n', scanFrom);
        if (nl >= 0) {
            const qint64 length = nl - m_bufferPos;
            // The consumed count includes the '\n' and any CR before it.
            m_consumed += length + 1;
            ++m_lineNumber;
            const bool cr = length > 0 && m_buffer.at(nl - 1) == '\r';
            // The limit applies to the content without its CR. tooLong also marks a line whose
            // first bytes were already dropped.
            if (tooLong || length - (cr ? 1 : 0) > kMaxLineBytes) {
                m_bufferPos = nl + 1;
                return LineResult::TooLong;
            }
            *data = m_buffer.constData() + m_bufferPos;
            *size = cr ? length - 1 : length;
            *endLength = cr ? 2 : 1;
            m_bufferPos = nl + 1;
            return LineResult::Line;
        }
        // With no '\n' in more than kMaxLineBytes + 1 bytes, the line is too long whatever
        // follows. The +1 leaves room for a CR before the '\n'.
        if (m_buffer.size() - m_bufferPos > kMaxLineBytes + 1) {
            // Never held: the line's bytes are dropped as they arrive.
            tooLong = true;
            m_consumed += m_buffer.size() - m_bufferPos;
            m_buffer.clear();
            m_bufferPos = 0;
        }
        scanFrom = m_buffer.size();
        const qint64 before = m_bufferPos;
        if (!fill()) break;
        // For example, if before is 600000 and fill drops those bytes, bufferPos becomes 0 and
        // scanFrom moves down by 600000.
        scanFrom -= before - m_bufferPos; // fill() may drop the consumed bytes
    }
    // At the end of the file, the bytes left over are a last line without an ending.
    const qint64 rest = m_buffer.size() - m_bufferPos;
    // End is returned only when nothing is left and no dropped long line is still waiting to be
    // reported.
    if (rest == 0 && !tooLong) return LineResult::End;
    ++m_lineNumber;
    m_consumed += rest;
    // The rest stays in the buffer until the next read finds the end of the file again.
    *data = m_buffer.constData() + m_bufferPos;
    *size = rest;
    *endLength = 0;
    m_bufferPos = m_buffer.size();
    return tooLong ? LineResult::TooLong : LineResult::Line;
}

TextReader::Line TextReader::takeLine()
{
    // Lines read ahead and given back come before any new line from the file, and they keep their
    // own numbers.
    if (!m_replay.isEmpty()) return m_replay.takeFirst();
    Line l;
    const char* data = nullptr;
    qsizetype size = 0;
    int endLength = 0;
    l.result = readLine(&data, &size, &endLength);
    l.number = m_lineNumber;
    if (l.result == LineResult::Line) {
        // The bytes are copied because readLine's pointer is valid only until the next read.
        l.bytes = QByteArray(data, size);
        // The last endLength characters of "\r\n": 2 gives "\r\n", 1 gives "\n", and 0 gives an
        // empty ending.
        l.ending = QByteArray("\r\n").right(endLength);
    }
    return l;
}

void TextReader::decodeInto(QString& out, const char* data, qsizetype size)
{
    if (m_encoding == TextEncoding::Utf8) {
        // requiredSpace is an upper bound, so the string is then cut to the characters actually
        // written. m_text keeps its capacity from line to line.
        out.resize(m_utf8.requiredSpace(size));
        QChar* end = m_utf8.appendToBuffer(out.data(), QByteArrayView(data, size));
        out.resize(end - out.constData());
        return;
    }
    out.resize(size);
    QChar* d = out.data();
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char b = in[i];
        d[i] = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
}

void TextReader::start()
{
    // This runs once, on the first next(). Detection comes before any fill because detect reads
    // the device and seeks it back.
    if (m_started) return;
    m_started = true;
    if (m_encoding == TextEncoding::Auto) m_encoding = detect(m_device);
    // At least three bytes are needed, or the end of the file, to check for a byte-order mark.
    while (m_buffer.size() < 3 && fill()) {}
    // The mark is skipped whatever the encoding, and it still counts in position().
    if (m_buffer.startsWith("\xEF\xBB\xBF")) {
        m_bufferPos = 3;
        m_consumed = 3;
    }
}

bool TextReader::next(TextRecord& record)
{
    // This reads through the view version and then copies. The views point into m_text or m_held,
    // which the next call overwrites.
    if (!next(m_view)) {
        record = TextRecord();
        return false;
    }
    record.line = m_view.line;
    record.error = m_view.error;
    record.text = m_view.text.toString();
    record.values.clear();
    record.values.reserve(qsizetype(m_view.values.size()));
    for (const QStringView v : m_view.values) record.values << v.toString();
    return true;
}

bool TextReader::next(TextRecordView& record)
{
    start();
    // The loop repeats only when a header line has been skipped.
    while (true) {
        record.values.clear();
        record.text = QStringView();
        record.error.clear();
        Line line;
        if (m_replay.isEmpty()) {
            const char* data = nullptr;
            qsizetype size = 0;
            int endLength = 0;
            const LineResult result = readLine(&data, &size, &endLength);
            if (result == LineResult::End) return false;
            record.line = m_lineNumber;
            // A line that is too long becomes a record with its error and no values.
            if (result == LineResult::TooLong) {
                record.error = QStringLiteral("la línea supera los %1 MB").arg(kMaxLineBytes >> 20);
                return true;
            }
            decodeInto(m_text, data, size);
            // Without a quote, the values are views into m_text, and no string is built per value.
            if (!m_text.contains(QLatin1Char('"'))) {
                // No quote: the values are the pieces between separators.
                const QStringView text(m_text);
                qsizetype from = 0;
                while (true) {
                    const qsizetype at = text.indexOf(m_separator, from);
                    if (at < 0) {
                        record.values.push_back(text.mid(from));
                        break;
                    }
                    record.values.push_back(text.mid(from, at - from));
                    from = at + 1;
                    if (from == text.size()) {
                        record.values.push_back(QStringView());
                        break;
                    }
                }
                record.text = text;
                if (record.line == 1 && !m_headerNames.isEmpty() && isHeader(text)) continue;
                return true;
            }
            line.result = LineResult::Line;
            line.number = m_lineNumber;
            line.bytes = QByteArray(data, size);
            // An empty ending (the last line) tells readQuoted that no next line can continue a
            // value.
            line.ending = QByteArray("\r\n").right(endLength);
        } else {
            line = m_replay.takeFirst();
            record.line = line.number;
            if (line.result == LineResult::TooLong) {
                record.error = QStringLiteral("la línea supera los %1 MB").arg(kMaxLineBytes >> 20);
                return true;
            }
            decodeInto(m_text, line.bytes.constData(), line.bytes.size());
        }
        // Values of a quoted record live in m_held, and the views point into it.
        readQuoted(m_held, line, m_text);
        for (const QString& v : std::as_const(m_held.values)) record.values.push_back(v);
        record.text = m_held.text;
        if (record.line == 1 && !m_headerNames.isEmpty() && isHeader(record.text)) continue;
        return true;
    }
}

// A record whose first line holds a quote: a quoted value may go on in the next lines.
void TextReader::readQuoted(TextRecord& record, const Line& line, const QString& first)
{
    record = TextRecord();
    record.line = line.number;
    SplitState state = SplitState::Closed;
    record.values = splitState(first, m_separator, &state);
    record.text = first;
    // Only an open quote makes the record read further lines.
    if (state != SplitState::Open) return;
    // A quoted value goes on in the next lines until its closing quote.
    QString text = first;
    QList<Line> taken;
    QByteArray lastEnding = line.ending;
    // Reading stops when the last line had no ending (the end of the file) or when the joined text
    // grows past kMaxLineBytes characters.
    while (!lastEnding.isEmpty() && text.size() <= kMaxLineBytes) {
        Line more = takeLine();
        if (more.result == LineResult::End) break;
        taken << more;
        if (more.result == LineResult::TooLong) break;
        // decode is used, not decodeInto, because `first` is m_text itself and must stay intact
        // for the fallback below.
        const QString moreText = decode(more.bytes, m_encoding);
        // Each line is joined with the previous line's own ending, so a CR LF inside a value is
        // kept.
        text += QLatin1String(lastEnding);
        text += moreText;
        lastEnding = more.ending;
        // A line without a quote cannot close the value, which saves splitting the whole record
        // again.
        if (!moreText.contains(QLatin1Char('"'))) continue;
        // The record is split from its start each time, with all lines joined so far.
        const QStringList values = splitState(text, m_separator, &state);
        if (state == SplitState::Open) continue;
        if (state == SplitState::Closed) {
            record.values = values;
            record.text = text;
            return;
        }
        break;
    }
    // Never closed: the first line is read as written and the next lines as records.
    record.values = splitState(first, m_separator, nullptr);
    record.text = first;
    // The lines read ahead go in front of any already queued. They come back as records in file
    // order, under their own line numbers.
    m_replay = taken + m_replay;
}

bool TextReader::isHeader(QStringView text) const
{
    // The names are split by the reader's separator, and each trimmed name must be one of
    // m_headerNames, in any case.
    if (text.size() < 2 || !text.startsWith(QLatin1Char('[')) || !text.endsWith(QLatin1Char(']'))) return false;
    const auto names = text.mid(1, text.size() - 2).split(m_separator);
    for (const QStringView name : names) {
        bool known = false;
        for (const QString& n : m_headerNames) known |= n.compare(name.trimmed(), Qt::CaseInsensitive) == 0;
        if (!known) return false;
    }
    return true;
}

} // namespace qb::transfer
