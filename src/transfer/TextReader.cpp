// Records of a delimited text file: encoding, line ends, quoted values (see TextReader.h).
#include "transfer/TextReader.h"

#include <QIODevice>

namespace qb::transfer {

namespace {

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
    if (available <= 0 && !device->isSequential()) return QByteArray();
    return device->read(available > 0 ? std::min(available, kChunk) : kChunk);
}

bool isBreak(QChar c) { return c == QLatin1Char('\n'); }

} // namespace

TextReader::TextReader(QIODevice* device, QChar separator, TextEncoding encoding)
    : m_device(device), m_separator(separator), m_encoding(encoding)
{
}

TextReader::~TextReader() = default;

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
        if (first && chunk.startsWith("\xEF\xBB\xBF")) {
            device->seek(start);
            return TextEncoding::Utf8;
        }
        first = false;
        for (const char ch : chunk) {
            const auto b = static_cast<unsigned char>(ch);
            if (pending > 0) {
                bool ok = (b & 0xC0) == 0x80;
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
            if (b >= 0xC2 && b <= 0xDF) pending = 1;
            else if (b >= 0xE0 && b <= 0xEF) pending = 2;
            else if (b >= 0xF0 && b <= 0xF4) pending = 3;
            else { valid = false; break; }
        }
    }
    device->seek(start);
    return valid && pending == 0 && multiByte ? TextEncoding::Utf8 : TextEncoding::Windows1252;
}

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
                if (j + 1 == n || text[j + 1] == separator) {
                    values << value;
                    i = j + 1;
                    done = true;
                }
                break; // closed, or a quote inside a value written as it is
            }
            if (!done && j >= n && state) {
                *state = SplitState::Open; // the caller may add the next line
                return values;
            }
            if (!done && state && QStringView(text).mid(i, j - i).contains(QLatin1Char('\n'))) {
                *state = SplitState::Broken; // a quote that never closed, across lines
                return values;
            }
        }
        if (!done) {
            qsizetype j = start;
            while (j < n && text[j] != separator) {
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
    if (m_bufferPos > 0 && m_bufferPos >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_bufferPos);
        m_bufferPos = 0;
    }
    const QByteArray chunk = readChunk(m_device);
    if (chunk.isEmpty()) {
        m_eof = true;
        return false;
    }
    m_buffer += chunk;
    return true;
}

TextReader::LineResult TextReader::readLine(QByteArray& line, QByteArray& ending)
{
    qsizetype scanFrom = m_bufferPos;
    bool tooLong = false;
    while (true) {
        const qsizetype nl = m_buffer.indexOf('\n', scanFrom);
        if (nl >= 0) {
            const qint64 length = nl - m_bufferPos;
            m_consumed += length + 1;
            ++m_lineNumber;
            const bool cr = length > 0 && m_buffer[nl - 1] == '\r';
            if (tooLong || length - (cr ? 1 : 0) > kMaxLineBytes) {
                m_bufferPos = nl + 1;
                return LineResult::TooLong;
            }
            line = m_buffer.mid(m_bufferPos, cr ? length - 1 : length);
            ending = cr ? QByteArray("\r\n") : QByteArray("\n");
            m_bufferPos = nl + 1;
            return LineResult::Line;
        }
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
        scanFrom -= before - m_bufferPos; // fill() may drop the consumed bytes
    }
    const qint64 rest = m_buffer.size() - m_bufferPos;
    if (rest == 0 && !tooLong) return LineResult::End;
    ++m_lineNumber;
    m_consumed += rest;
    line = m_buffer.mid(m_bufferPos);
    ending.clear();
    m_buffer.clear();
    m_bufferPos = 0;
    return tooLong ? LineResult::TooLong : LineResult::Line;
}

TextReader::Line TextReader::takeLine()
{
    if (!m_replay.isEmpty()) return m_replay.takeFirst();
    Line l;
    l.result = readLine(l.bytes, l.ending);
    l.number = m_lineNumber;
    return l;
}

bool TextReader::next(TextRecord& record)
{
    if (!m_started) {
        m_started = true;
        if (m_encoding == TextEncoding::Auto) m_encoding = detect(m_device);
        while (m_buffer.size() < 3 && fill()) {}
        if (m_buffer.startsWith("\xEF\xBB\xBF")) {
            m_bufferPos = 3;
            m_consumed = 3;
        }
    }
    record = TextRecord();
    const Line line = takeLine();
    if (line.result == LineResult::End) return false;
    record.line = line.number;
    if (line.result == LineResult::TooLong) {
        record.error = QStringLiteral("la línea supera los %1 MB").arg(kMaxLineBytes >> 20);
        return true;
    }
    const QString first = decode(line.bytes, m_encoding);
    SplitState state = SplitState::Closed;
    record.values = splitState(first, m_separator, &state);
    record.text = first;
    if (state == SplitState::Open) {
        // A quoted value goes on in the next lines until its closing quote.
        QString text = first;
        QList<Line> taken;
        bool resolved = false;
        QByteArray lastEnding = line.ending;
        while (!lastEnding.isEmpty() && text.size() <= kMaxLineBytes) {
            Line more = takeLine();
            if (more.result == LineResult::End) break;
            taken << more;
            if (more.result == LineResult::TooLong) break;
            const QString moreText = decode(more.bytes, m_encoding);
            text += QLatin1String(lastEnding);
            text += moreText;
            lastEnding = more.ending;
            if (!moreText.contains(QLatin1Char('"'))) continue;
            const QStringList values = splitState(text, m_separator, &state);
            if (state == SplitState::Open) continue;
            if (state == SplitState::Closed) {
                record.values = values;
                record.text = text;
                resolved = true;
            }
            break;
        }
        if (!resolved) {
            // Never closed: the first line is read as written and the next lines as records.
            record.values = splitState(first, m_separator, nullptr);
            record.text = first;
            m_replay = taken + m_replay;
        }
    }
    if (record.line == 1 && !m_headerNames.isEmpty() && isHeader(record.text)) return next(record);
    return true;
}

bool TextReader::isHeader(const QString& text) const
{
    if (text.size() < 2 || !text.startsWith(QLatin1Char('[')) || !text.endsWith(QLatin1Char(']'))) return false;
    const QStringList names = text.mid(1, text.size() - 2).split(m_separator);
    for (const QString& name : names) {
        bool known = false;
        for (const QString& n : m_headerNames) known |= n.compare(name.trimmed(), Qt::CaseInsensitive) == 0;
        if (!known) return false;
    }
    return true;
}

} // namespace qb::transfer
