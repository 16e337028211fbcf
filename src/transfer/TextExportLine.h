// The export's lines built in bytes from scanned values: the same text as exportValueText()
// and the quoting of TextExportValues, written as UTF-8 without a QString per value, and
// the line turned into Windows-1252 when the file is in that page.
#pragma once

#include "db/RecordScan.h"
#include "db/TableDriver.h"

#include <QLocale>
#include <string>

namespace qb::transfer {

class TextExportLine {
public:
    TextExportLine(QChar separator, bool plain, const QString& lineBreak, const QLocale& locale = QLocale());

    // How the values of one field are written, worked out once per field: the form its
    // type asks for, and whether that form's text can never hold the separator, a line
    // break or a leading quote (then it goes on the line as it is, without the quoting scan).
    struct Column {
        enum Form : quint8 { Text, Integer, Number, Date, Time, Logical, Binary, Other };
        Form form = Other;
        bool direct = false;
        int decimals = 0;
    };
    Column column(const FieldDef& def) const;

    // Appends one value as placed on its line (quoted or plain) in UTF-8.
    void appendValue(std::string& line, const ScanValue& value, const FieldDef& def) const
    {
        appendValue(line, value, def, column(def));
    }
    void appendValue(std::string& line, const ScanValue& value, const FieldDef& def, const Column& column) const;
    void appendSeparator(std::string& line) const
    {
        if (m_asciiSeparator) line.push_back(char(m_separator.unicode()));
        else line += m_separatorUtf8;
    }

private:
    // The value's export text in UTF-8 (before quoting); false when only exportValueText can say.
    bool appendText(std::string& out, const ScanValue& value, const FieldDef& def) const;
    bool appendNumber(std::string& out, double value, int decimals) const;
    void appendDate(std::string& out, qint64 julianDay) const;
    bool appendDirect(std::string& line, const ScanValue& value, const Column& column) const;
    void place(std::string& line, const char* text, size_t size) const;
    void appendGeneral(std::string& line, const ScanValue& value, const FieldDef& def) const;

    QChar m_separator;
    std::string m_separatorUtf8;
    bool m_asciiSeparator = true;
    bool m_plain = false;
    QString m_lineBreak;
    std::string m_lineBreakUtf8;
    QLocale m_locale;
    // The locale's number form when it uses ASCII digits: decimal mark and minus sign.
    bool m_plainDigits = false;
    std::string m_decimalPoint;
    std::string m_minus;
    // The short date format as pieces: 'd', 'D' (dd), 'm', 'M' (MM), 'y' (yyyy), or text.
    bool m_simpleDates = false;
    std::string m_datePieces;
    std::vector<std::string> m_dateTexts;
    mutable std::string m_text;
};

// UTF-8 to Windows-1252, appended to out; false when a character has no byte in the page.
bool appendWindows1252(std::string& out, const char* utf8, size_t size);
// The same in place on text[from, end): the bytes after `from` are turned into Windows-1252
// (never longer than their UTF-8) and the string is cut to the new length.
bool toWindows1252(std::string& text, size_t from);

} // namespace qb::transfer
