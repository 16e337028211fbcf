// Layout detection for a text table that has no .SCH beside it: which character separates
// the fields and whether the first line holds field names. Works on the first lines only.
#pragma once

#include <QByteArray>
#include <QVector>

namespace qb {

struct TextLayout {
    char separator = ',';       // '\t', ';', ',' or '|'
    bool singleColumn = true;   // no separator found: one field per line
    bool header = false;        // first line holds the field names
    int fieldCount = 1;
    QVector<QByteArray> headerNames; // raw (undecoded) names when header is true
};

class TextSniffer {
public:
    // Number of lines (from the start) the detection looks at.
    static constexpr int kSampleLines = 50;

    // `lines`: the first lines of the file, without line ends, empty lines left out.
    static TextLayout detect(const QVector<QByteArray>& lines);

    // A value that reads as a number or a date (decides that a line is data, not names).
    static bool looksNumeric(const QByteArray& value);
    // A single word of letters, digits and '_' starting with a letter or '_'.
    static bool looksIdentifier(const QByteArray& value);
};

} // namespace qb
