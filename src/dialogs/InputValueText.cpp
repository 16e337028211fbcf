// Text rules of the input dialog's answers; see InputValueText.h.
#include "dialogs/InputValueText.h"

#include "util/TextEdit.h"
#include "util/TextTokens.h"

#include <QLocale>

namespace qb {

bool InputToNumber(const QString& text, double& value)
{
    const QString t = text.trimmed();
    bool ok = false;
    // The locale form is tried first. Text the locale rejects is retried in the C form.
    value = QLocale().toDouble(t, &ok);
    if (!ok)
        value = t.toDouble(&ok);
    return ok;
}

bool InputToInt(const QString& text, int& value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

bool InputHasDigit(const QString& text)
{
    // True when at least one decimal digit is present, so a date mask holding only blanks and
    // separators counts as empty.
    return !FilterChars(text, QStringLiteral("0123456789"), QString()).isEmpty();
}

QString InputByColumn(const QString& text, int column)
{
    // Column k reads field k-1 counted from zero, so column 2 of "7 : Red : x" gives "Red".
    if (column > 0)
        return DelimitedField(column - 1, text, ':').trimmed();
    const QString t = text.trimmed();
    // Text of blanks only comes back unchanged rather than empty.
    return t.isEmpty() ? text : t;
}

QStringList InputCommaItems(const QString& text)
{
    QStringList items;
    QString rest = text;
    // Each pass consumes up to the next comma, so "a,b," yields "a" and "b", and the loop ends
    // when nothing is left.
    while (!rest.isEmpty())
        items << TakeToken(rest, QStringLiteral(","));
    return items;
}

bool InputIsSelect(const QString& text)
{
    // The blank after SELECT is required, so "SELECTION,OTHER" stays a comma list.
    return text.trimmed().startsWith(QStringLiteral("SELECT "), Qt::CaseInsensitive);
}

// Stored values use CR LF and the editor uses LF. InputFromMemo turns each LF back into CR LF.
QString InputToMemo(const QString& value) { return QString(value).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
QString InputFromMemo(const QString& text) { return QString(text).replace('\n', QStringLiteral("\r\n")); }

} // namespace qb
