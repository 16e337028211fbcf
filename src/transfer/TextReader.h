// TextReader: the records of a delimited text file as the import, the update from text and
// the parametrised statements read them. A byte-order mark, or content that is valid UTF-8
// with multi-byte sequences, means UTF-8 (unless forced); anything else is Windows-1252.
// Lines end in CR LF or LF; a last line without an end counts. A value starting with '"'
// is quoted when a '"' closes it right before a separator or a line end: quotes doubled
// inside, line breaks kept, so it may span lines; otherwise it is read as written. A line
// longer than kMaxLineBytes is an error of its own and is skipped without being held.
// Format: docs/formats/text-files.md.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <vector>

class QIODevice;

namespace qb::transfer {

enum class TextEncoding { Auto, Utf8, Windows1252 };

struct TextRecord {
    qint64 line = 0;       // file line where the record starts (1-based)
    QStringList values;    // in file order, unquoted
    QString text;          // the record as read (line breaks of spanning values kept)
    QString error;         // why the record could not be read (values are empty then)
};

// A record as views into the reader's own buffers: valid until the reader's next call. The
// same values and text as TextRecord, without a string per value (the import's loop).
struct TextRecordView {
    qint64 line = 0;
    std::vector<QStringView> values;
    QStringView text;
    QString error;
};

class TextReader {
public:
    static constexpr qint64 kMaxLineBytes = qint64(16) << 20;

    // Reads from `device` (open for reading, seekable for Auto detection).
    TextReader(QIODevice* device, QChar separator, TextEncoding encoding = TextEncoding::Auto);
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // Skips a first line "[A|B|...]" whose names (trimmed, any case) are all in `names`:
    // the header an export writes.
    void setHeaderNames(const QStringList& names) { m_headerNames = names; }
    // The encoding the file is read in (after detection).
    TextEncoding encoding() const { return m_encoding; }
    // The next record; false at the end of the file.
    bool next(TextRecord& record);
    // The same record as views (see TextRecordView); false at the end of the file.
    bool next(TextRecordView& record);
    // Bytes consumed so far.
    qint64 position() const { return m_consumed; }

    // Splits one record's text (no line end) by the rules above; `closed` is false when a
    // quoted value was still open at the end of the text.
    static QStringList split(const QString& text, QChar separator, bool* closed = nullptr);
    // Text from the file's bytes in an encoding.
    static QString decode(const QByteArray& bytes, TextEncoding encoding);
    // The encoding Auto stands for, judged on the whole content of `device` (then rewound).
    static TextEncoding detect(QIODevice* device);

private:
    enum class LineResult { Line, TooLong, End };
    enum class SplitState { Closed, Open, Broken };
    struct Line {
        QByteArray bytes;
        QByteArray ending;     // "\r\n", "\n" or empty at the end of the file
        LineResult result = LineResult::End;
        qint64 number = 0;
    };
    void start();
    Line takeLine();
    LineResult readLine(const char** data, qsizetype* size, int* endLength);
    bool fill();
    void decodeInto(QString& out, const char* data, qsizetype size);
    void readQuoted(TextRecord& record, const Line& line, const QString& first);
    bool isHeader(QStringView text) const;
    static QStringList splitState(const QString& text, QChar separator, SplitState* state);

    QIODevice* m_device;
    QChar m_separator;
    TextEncoding m_encoding;
    QStringList m_headerNames;
    QByteArray m_buffer;
    qint64 m_bufferPos = 0;
    qint64 m_consumed = 0;
    qint64 m_lineNumber = 0;
    bool m_eof = false;
    bool m_started = false;
    QList<Line> m_replay;   // lines read ahead for a quoted value that never closed
    QString m_text;         // the current line decoded (its capacity kept from line to line)
    TextRecord m_held;      // the current record when it took the general path (quotes)
    TextRecordView m_view;  // next(TextRecord&) reads through it
    QStringDecoder m_utf8{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
};

} // namespace qb::transfer
