// AskParameters: numbered values placed first, then one input dialog in parameter mode for
// the placeholders left, each answer placed inside a quoted literal with its quotes doubled
// or, outside literals, only when it is a plain token.
#include "dialogs/AskParameters.h"

#include "dialogs/MultiInputBox.h"
#include "ui/DialogService.h"
#include "util/SqlValuePlacement.h"

#include <QList>
#include <utility>

namespace qb {

namespace {

// Where each "&...&" placeholder lies: [start, end) including both "&"; a final "&"
// without partner opens none (LIKE '&%' stays as written).
QList<std::pair<int, int>> placeholders(const QString& text)
{
    QList<std::pair<int, int>> spans;
    int p = text.indexOf('&');
    while (p >= 0) {
        const int q = text.indexOf('&', p + 1);
        if (q < 0)
            break;
        spans << std::pair<int, int>(p, q + 1);
        p = text.indexOf('&', q + 1);
    }
    return spans;
}

bool insideLiteral(const QString& text, int pos, const QList<std::pair<int, int>>& skip)
{
    return SqlInsideLiteral(text, pos, skip);
}

// The value as it may stand at a place of the statement (the shared rule, util/SqlValuePlacement.h).
bool safeValue(const QString& value, bool inLiteral, QString& out) { return SqlPlaceValue(value, inLiteral, out); }

} // namespace

TParametersAnswer AskParameters(const QString& text, const QString& caption, const QStringList& numberedValues,
                                TQuery* dataset, QWidget* owner)
{
    // 1. Numbered values, each placed safely for where its placeholder stands.
    QString result = text;
    for (int n = 1; n <= numberedValues.size(); ++n) {
        const QString key = QStringLiteral("&%1&").arg(n);
        int p = result.indexOf(key);
        while (p >= 0) {
            QString placed;
            if (!safeValue(numberedValues[n - 1], insideLiteral(result, p, {}), placed)) {
                dialogs().showError(owner, QStringLiteral("El valor '%1' no puede usarse en la sentencia fuera de comillas")
                                               .arg(numberedValues[n - 1]));
                return {QString(), QString(), true};
            }
            result.replace(p, key.size(), placed);
            p = result.indexOf(key, p + placed.size());
        }
    }
    // 2-3. Placeholders left.
    const QList<std::pair<int, int>> spans = placeholders(result);
    if (spans.isEmpty())
        return {result, QString()};
    QStringList lines;
    for (const auto& [start, end] : spans)
        lines << (end - start >= 2 ? result.mid(start + 1, end - start - 2) : QString());
    // 4. One dialog for all of them.
    TdlgInputBox dlg(owner);
    dlg.setParameterMode(true);
    if (!dlg.Execute(caption, lines, {}, dataset, ioLabelsAbove))
        return {QString(), QString(), true};
    QString out;
    int from = 0;
    for (int j = 0; j < spans.size(); ++j) {
        out += result.mid(from, spans[j].first - from);
        QString placed;
        const QString answer = dlg.GetInput(j).toUpper();
        if (!safeValue(answer, insideLiteral(result, spans[j].first, spans), placed)) {
            dialogs().showError(owner, QStringLiteral("El valor '%1' no puede usarse en la sentencia fuera de comillas")
                                           .arg(dlg.GetInput(j)));
            return {QString(), QString(), true};
        }
        out += placed;
        from = spans[j].second;
    }
    out += result.mid(from);
    return {out, dlg.ValuesSummary()};
}

} // namespace qb
