// Cutting RTF bytes into tokens that cover the input without gaps: groups, control words
// and symbols, visible characters (plain bytes, \'xx, \uN with its fallback, \\ \{ \}) and
// line breaks of the file; \bin data is one token and never read as text. The group state
// (\ucN, the document's \ansicpg, destinations whose text is not printed) is followed.
#pragma once

#include <QByteArray>
#include <QList>

namespace qb {

class CodePage;

struct RtfToken {
    enum Kind : quint8 {
        GroupOpen,
        GroupClose,
        Word,      // control word (with \bin: its data too)
        Symbol,    // control symbol other than \' \\ \{ \} (\~ \- \_ \* ...), a raw tab
        Char,      // a visible character
        Newline,   // CR or LF of the file, ignored by readers
    };
    Kind kind = Char;
    qsizetype begin = 0;      // byte range in the input, end exclusive
    qsizetype end = 0;
    QByteArray word;          // Word: the name; Symbol: the character
    int param = 0;
    bool hasParam = false;
    char16_t ch = 0;          // Char: the UTF-16 unit it stands for
    int skip = 1;             // the \ucN in force at the token
    bool hidden = false;      // inside a destination whose text is not printed
    bool destination = false; // Word: starts a destination; GroupClose: ends one
};

class RtfTokenizer {
public:
    explicit RtfTokenizer(const QByteArray& data);
    // The next token; false at the end of the input.
    bool next(RtfToken& token);
    // The document's code page (\ansicpg; 1252 until one is seen).
    int codePage() const { return m_codePage; }

    static QList<RtfToken> tokenize(const QByteArray& data);

private:
    struct GroupState {
        int skip = 1;
        bool hidden = false;
        bool destination = false;
    };
    void readWord(RtfToken& token);
    void skipFallback(int count);
    char16_t decodeByte(unsigned char byte) const;

    const QByteArray& m_data;
    qsizetype m_pos = 0;
    QList<GroupState> m_groups;
    GroupState m_state;
    bool m_groupStart = false;   // the last token opened a group
    int m_codePage = 1252;
    const CodePage* m_page = nullptr;
};

} // namespace qb
