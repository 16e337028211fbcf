// Fuzzes the reader of the input dialog's definition lines. Every line gives eight fields,
// none longer than the line; written back (a field holding "|" or opening with "[" between
// brackets, the others as they are) and read again they are the same; a blank type field
// is an edit, and the label and suffix are the first field split at one of its "%x".
#include "dialogs/InputLine.h"

#include <cstdint>
#include <cstdlib>

using namespace qb;

namespace {

// A field as a definition line holds it; false for one that only a line ending in it can
// hold ("[]": shorter than a bracketed field, yet opening one).
bool written(const QString& field, QString& out)
{
    qsizetype first = 0; // blanks before a "[" are spaces only
    while (first < field.size() && field[first] == QLatin1Char(' ')) ++first;
    const bool opensBracket = first < field.size() && field[first] == QLatin1Char('[');
    if (opensBracket && field.contains(QLatin1Char(']'))) return false;
    out = field.contains(QLatin1Char('|')) || opensBracket ? QLatin1Char('[') + field + QLatin1Char(']') : field;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList fields = SplitInputLine(line);
    if (fields.size() != 8) abort();
    for (const QString& f : fields)
        if (f.size() > line.size()) abort();

    QStringList again;
    for (const QString& f : fields) {
        QString w;
        if (!written(f, w)) break;
        again << w;
    }
    if (again.size() == fields.size() && SplitInputLine(again.join(QLatin1Char('|'))) != fields) abort();

    const InputLine d = ParseInputLine(line);
    if (fields[3].trimmed().isEmpty() && d.type != QLatin1Char('E')) abort();
    if (!(d.label == fields[0] && d.suffix.isEmpty()) && d.label + QStringLiteral("%x") + d.suffix != fields[0]) abort();
    if (d.defaultValue != fields[1] || d.hint != fields[2] || d.extra[3] != fields[7]) abort();
    return 0;
}
