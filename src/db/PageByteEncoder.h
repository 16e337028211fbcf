// UTF-8 text to the bytes of a single-byte code page without a QString on the way: the
// writers' counterpart of Utf8ByteTable. Built from the page's own encoder, so a text it
// converts gets exactly the bytes that encoder gives; characters the table does not know
// (not on the page, or only reached by a fallback of the encoder) are refused, and the
// caller takes its general path for them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <string>
#include <utility>
#include <vector>

namespace qb {

class PageByteEncoder {
public:
    // decodeByte(b): the page's decoding of the single byte b (a QString);
    // encodeText(s, &lossless): the page's encoding of s (a QByteArray).
    template <typename Decode, typename Encode>
    void build(Decode decodeByte, Encode encodeText)
    {
        std::vector<char16_t> candidates;
        for (int c = 0; c < 0x80; ++c) candidates.push_back(char16_t(c));
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            const QString s = decodeByte(&byte);
            if (s.size() == 1) candidates.push_back(s.at(0).unicode());
        }
        std::vector<std::pair<char16_t, uchar>> found;
        for (char16_t c : candidates) {
            bool lossless = true;
            const QByteArray e = encodeText(QString(QChar(c)), &lossless);
            if (lossless && e.size() == 1) found.emplace_back(c, uchar(e[0]));
        }
        setMap(found);
    }
    bool built() const { return m_built; }

    // Appends the page bytes of the UTF-8 text to `out`; false (out as it was) when a
    // character is not in the table or the UTF-8 is not well formed.
    bool encode(const char* utf8, qsizetype n, std::string& out) const;
    // As encode(), with each `quote` byte written twice (a delimited field of a text line);
    // false also for a text holding a line break (CR or LF).
    bool encodeQuoted(const char* utf8, qsizetype n, char quote, std::string& out) const;
    // Same into a fixed place of `capacity` bytes; *written gets the length. False also when
    // the text needs more than `capacity` bytes.
    bool encodeInto(const char* utf8, qsizetype n, char* dest, qsizetype capacity, qsizetype* written) const;

private:
    void setMap(const std::vector<std::pair<char16_t, uchar>>& map);
    // The byte of a code point, -1 when it has none here.
    int byteOf(char32_t c) const;

    bool m_built = false;
    bool m_asciiSame = true;                     // every ASCII character is its own byte
    qint16 m_low[0x800] = {};                    // code points below U+0800: byte + 1, 0 none
    std::vector<std::pair<char16_t, uchar>> m_high; // U+0800 and above, sorted
};

} // namespace qb
