// Code pages of table files: decoding and encoding text stored in dBASE, Paradox and
// text tables, and the mapping between dBASE language-driver bytes and code pages.
// Single-byte pages decode through a 256-entry table; multi-byte pages go through iconv.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

namespace qb {

class CodePage {
public:
    // Shared instance for a Windows code page number (1252, 850, 936, 65001 for UTF-8 ...).
    // Returns nullptr for a code page the system cannot convert. Owned by the registry.
    static const CodePage* forNumber(int codePage);
    // Windows-1252, always available.
    static const CodePage* windows1252();

    int number() const { return m_number; }
    QString name() const;                 // "cp1252", "utf-8"
    bool isSingleByte() const { return m_singleByte; }

    QString decode(const char* data, qsizetype len) const;
    QString decode(const QByteArray& bytes) const { return decode(bytes.constData(), bytes.size()); }
    // Characters the page cannot hold become '?' and *lossless is set false.
    QByteArray encode(const QString& text, bool* lossless = nullptr) const;
    // The bytes encode() gives for `text`, written to dst[0..capacity) without a QByteArray:
    // answers their number, or -1 (dst undefined) when they would not fit, a character is not
    // on the page, or the page is not a single-byte one. Callers take encode() then.
    qsizetype encodeInto(QStringView text, char* dst, qsizetype capacity) const;

    // dBASE language-driver byte (header offset 29) to code page; 0 when unknown or unset.
    static int fromLanguageDriver(unsigned char ldid);
    // Preferred language-driver byte for a code page; 0 when none exists.
    static unsigned char toLanguageDriver(int codePage);
    // Contents of a .cpg side file ("1252", "UTF-8", "ANSI 1251", "88591", "CP850") to code page; 0 if unknown.
    static int fromCpgText(const QString& text);

    ~CodePage();
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;

private:
    CodePage() = default;
    int m_number = 0;
    bool m_singleByte = true;
    char16_t m_toUnicode[256] = {};
    QByteArray m_iconvName;
    struct Reverse;
    std::unique_ptr<Reverse> m_reverse;
    friend struct CodePageRegistry;
};

} // namespace qb
