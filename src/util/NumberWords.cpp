// Spanish number words: groups of three digits from the right, each read by its hundreds,
// tens and units, joined from the highest group down with "Mil" and "Millones".
#include "util/NumberWords.h"

#include <QStringList>

namespace qb {

namespace {

const char* const kUnits[20] = {
    "", "Uno", "Dos", "Tres", "Cuatro", "Cinco", "Seis", "Siete", "Ocho", "Nueve", "Diez",
    "Once", "Doce", "Trece", "Catorce", "Quince", "Dieciseis", "Diecisiete", "Dieciocho",
    "Diecinueve"};
const char* const kTens[10] = {"", "Diez", "Veinte", "Treinta", "Cuarenta", "Cincuenta",
                               "Sesenta", "Setenta", "Ochenta", "Noventa"};
const char* const kHundreds[10] = {"", "Ciento", "Doscientos", "Trescientos", "Cuatrocientos",
                                   "Quinientos", "Seiscientos", "Setecientos", "Ochocientos",
                                   "Novecientos"};

// Words of a group value 1..999.
QString groupWords(int value)
{
    // Example: 100 alone is "Cien", but with anything after it the hundred is "Ciento", so 115
    // gives "Ciento Quince".
    const int h = value / 100, t = value / 10 % 10, u = value % 10;
    QStringList parts;
    if (h == 1 && t == 0 && u == 0) parts << QStringLiteral("Cien");
    else if (h > 0) parts << QLatin1String(kHundreds[h]);
    // A tens digit of 1 reads 10 to 19 from kUnits[10 + u]. From 20 up, a nonzero unit joins the
    // tens with " y ".
    if (t == 1) parts << QLatin1String(kUnits[10 + u]);
    else if (t >= 2) parts << (u ? QLatin1String(kTens[t]) + QLatin1String(" y ") + QLatin1String(kUnits[u])
                                 : QString(QLatin1String(kTens[t])));
    else if (u > 0) parts << QLatin1String(kUnits[u]);
    return parts.join(QLatin1Char(' '));
}

} // namespace

QString NumberToWords(qint64 n)
{
    if (n < 0 || n > 999999999999LL) return QString();
    if (n == 0) return QStringLiteral("Cero");
    // g3 counts thousands of millions, g2 millions, g1 thousands and g0 units.
    const int g0 = int(n % 1000), g1 = int(n / 1000 % 1000), g2 = int(n / 1000000 % 1000),
              g3 = int(n / 1000000000);
    const QString mil = QStringLiteral("Mil");
    QStringList words;
    if (g3) words << (g3 == 1 ? mil : groupWords(g3) + QLatin1Char(' ') + mil);
    // Example: 2147000000 gives g3 2 and g2 147, so "Dos Mil Ciento Cuarenta y Siete Millones".
    // When g2 is 0, as in 1000000000, "Millones" alone follows "Mil".
    if (g2 == 1 && !g3) words << QStringLiteral("Un Millon");
    else if (g2) words << groupWords(g2) + QStringLiteral(" Millones");
    else if (g3) words << QStringLiteral("Millones");
    // A single thousand is "Mil", not "Uno Mil", so 1001 gives "Mil Uno".
    if (g1) words << (g1 == 1 ? mil : groupWords(g1) + QLatin1Char(' ') + mil);
    if (g0) words << groupWords(g0);
    return words.join(QLatin1Char(' '));
}

} // namespace qb
