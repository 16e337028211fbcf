// .duf reading and writing. The reader checks everything before it returns content, so a
// caller applies a file whole or not at all; the writer refuses cells the format cannot
// carry instead of splitting or altering them.
#include "userforms/DufFile.h"
#include "util/Windows1252.h"

#include <cmath>

namespace qb {

namespace {

// Each CR, LF or CR LF ends one line, and a break at the very end adds no empty line. For example,
// "a\r\nb\n\nc" gives "a", "b", "" and "c"; "a\n" gives only "a"; and empty text gives no lines.
QList<QString> splitLines(const QString& text)
{
    QList<QString> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
        lines << text.mid(start, i - start);
        // The LF of a CR LF pair is skipped, so the pair does not also yield an empty line.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    if (start < text.size()) lines << text.mid(start);
    return lines;
}

bool isBlank(const QString& line) { return line.trimmed().isEmpty(); }

std::optional<double> gridValue(const QString& piece)
{
    QString text = piece.trimmed();
    // A comma is read as the decimal point, so "2,5" becomes 2.5.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.isEmpty()) return std::nullopt;
    for (QChar c : text)
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-')
            && c != QLatin1Char('+') && c != QLatin1Char('e') && c != QLatin1Char('E'))
            return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Below 0.005 the two written decimals would read back as 0.
    if (!ok || !std::isfinite(value) || value < 0.005) return std::nullopt;
    return value;
}

DufReadResult failure(int line, const QString& problem)
{
    DufReadResult r;
    r.line = line;
    r.problem = problem;
    return r;
}

} // namespace

DufReadResult readDuf(const QByteArray& bytes)
{
    QString text;
    // The three byte order mark bytes are dropped before the UTF-8 decoding.
    if (bytes.startsWith("\xEF\xBB\xBF")) text = QString::fromUtf8(bytes.mid(3));
    else text = cp1252::decode(bytes);
    const QList<QString> lines = splitLines(text);
    int first = 0;
    while (first < lines.size() && isBlank(lines[first])) ++first;
    if (first == lines.size())
        return failure(1, QStringLiteral("el archivo está vacío"));

    const int headLine = first + 1;
    const QList<QString> head = lines[first].split(QLatin1Char('|'));
    if (head.size() < 2)
        return failure(headLine, QStringLiteral("la primera línea debe empezar por el ancho y el alto separados por \"|\""));
    const auto width = cellInteger(head[0]);
    const auto height = cellInteger(head[1]);
    if (!width || !height)
        return failure(headLine, QStringLiteral("el ancho y el alto deben ser números enteros de milímetros"));
    if (*width < kMinFormSize || *width > kMaxFormSize || *height < kMinFormSize || *height > kMaxFormSize)
        return failure(headLine, QStringLiteral("el tamaño %1 x %2 mm está fuera del rango de %3 a %4 mm")
                                     .arg(*width).arg(*height).arg(kMinFormSize).arg(kMaxFormSize));
    DufContent content;
    content.width = *width;
    content.height = *height;
    // The grid pieces are optional: a head with three pieces sets only gridX, and any pieces after
    // the fourth are ignored. For example, "210|297|5,00|5,00" gives 210 x 297 mm with both grids
    // at 5.
    for (int g = 0; g < 2 && head.size() > 2 + g; ++g) {
        const auto value = gridValue(head[2 + g]);
        if (!value)
            return failure(headLine, QStringLiteral("la rejilla %1 \"%2\" no es un número mayor que 0")
                                         .arg(g == 0 ? QStringLiteral("X") : QStringLiteral("Y"), head[2 + g]));
        (g == 0 ? content.gridX : content.gridY) = value;
    }

    for (int i = first + 1; i < lines.size(); ++i) {
        if (isBlank(lines[i])) continue;
        QList<QString> cells = lines[i].split(QLatin1Char('|'));
        // The line "a|b|" splits into "a", "b" and "", and the last piece is dropped; the size
        // guard keeps the single empty piece of a line that has no "|".
        if (cells.size() > 1 && cells.last().isEmpty()) cells.removeLast();  // the closing "|"
        FormItem item;
        // Cells after kItemCellCount are ignored, and the cells a short line lacks keep FormItem's
        // defaults.
        for (int c = 0; c < kItemCellCount && c < cells.size(); ++c) item[c] = cells[c];
        // The kind cell is the only cell checked, so every other cell is kept as text.
        if (!cellInteger(item[cellKind]))
            return failure(i + 1, QStringLiteral("el tipo de elemento \"%1\" no es un número entero").arg(item[cellKind]));
        content.items << item;
    }
    DufReadResult r;
    r.content = std::move(content);
    return r;
}

QByteArray writeDuf(const DufContent& content, const QString& decimalPoint, QString* refusal)
{
    // A missing grid is written as 5.00; with decimalPoint "," a grid of 2.5 becomes "2,50".
    auto grid = [&](const std::optional<double>& v) {
        return QString::number(v.value_or(5.0), 'f', 2).replace(QLatin1Char('.'), decimalPoint);
    };
    // The head always carries four pieces, even when the content that was read had no grid.
    QString text = QStringLiteral("%1|%2|%3|%4\r\n")
                       .arg(content.width).arg(content.height).arg(grid(content.gridX), grid(content.gridY));
    for (int n = 0; n < content.items.size(); ++n) {
        const FormItem& item = content.items[n];
        // Cells are checked as the text grows, so the first cell that cannot be written ends the
        // write with empty bytes and nothing partial is returned.
        for (int c = 0; c < kItemCellCount; ++c) {
            const QString& cell = item[c];
            QString why;
            if (cell.contains(QLatin1Char('|'))) why = QStringLiteral("contiene \"|\", el separador de celdas");
            else if (cell.contains(QLatin1Char('\r')) || cell.contains(QLatin1Char('\n')))
                why = QStringLiteral("contiene un salto de línea");
            else {
                for (QChar ch : cell)
                    if (cp1252::toCode(ch) < 0) {
                        why = QStringLiteral("contiene el carácter \"%1\", que el archivo no puede guardar").arg(ch);
                        break;
                    }
            }
            if (!why.isEmpty()) {
                if (refusal)
                    *refusal = QStringLiteral("El elemento %1, celda %2, %3").arg(n + 1).arg(itemCellTitle(c), why);
                return {};
            }
            text += cell;
            // Every cell is followed by "|", the last one too, and readDuf drops that closing
            // piece.
            text += QLatin1Char('|');
        }
        text += QLatin1String("\r\n");
    }
    return cp1252::encode(text);
}

} // namespace qb
