// GS1-128 text for Code 128 fonts. Works on a digit text in which "xx" stands for FNC1,
// one symbol per pair of characters.
#include "util/Barcode.h"

#include "util/TextEdit.h"
#include "util/Windows1252.h"

namespace qb {

namespace {

constexpr int kFnc1 = 102;

int pairValue(QChar a, QChar b)
{
    if (a == QLatin1Char('x') && b == QLatin1Char('x')) return kFnc1;
    auto digit = [](QChar c) { return c == QLatin1Char('x') ? 0 : c.unicode() - '0'; };
    return digit(a) * 10 + digit(b);
}

QChar symbol(int value)
{
    return cp1252::fromCode(static_cast<unsigned char>(value <= 94 ? value + 32 : value + 100));
}

void removeOpeningOf(QString& t, const QString& identifier)
{
    const qsizetype at = t.indexOf(identifier);
    if (at >= 0) t.remove(at, 1);
}

} // namespace

QString EncodeBarcodeGS1(const QString& text)
{
    QString t = QStringLiteral("xx") + text;
    removeOpeningOf(t, QStringLiteral("(415)"));
    removeOpeningOf(t, QStringLiteral("(8020)"));
    // The leading FNC1 already opens the first identifier: a second one would read as an
    // empty field at the start of the data.
    qsizetype first = 2;
    while (first < t.size() && t[first] == QLatin1Char(' ')) ++first;
    if (first < t.size() && t[first] == QLatin1Char('(')) t.remove(first, 1);
    t.replace(QLatin1Char('('), QLatin1String("xx"));
    t = FilterChars(t, QStringLiteral("0123456789x"), QString());

    const qsizetype pairs = t.size() / 2;
    qint64 sum = 105;
    for (qsizetype i = 0; i < pairs; ++i)
        sum = (sum + (i + 1) % 103 * pairValue(t[2 * i], t[2 * i + 1])) % 103;
    const int check = int(sum);

    QString out;
    out.append(cp1252::fromCode(205)).append(cp1252::fromCode(202));
    for (qsizetype i = 1; i < pairs; ++i) out.append(symbol(pairValue(t[2 * i], t[2 * i + 1])));
    out.append(symbol(check)).append(cp1252::fromCode(206));
    return out;
}

} // namespace qb
