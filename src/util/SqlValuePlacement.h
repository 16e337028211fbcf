// Where a value may stand in an SQL text: inside a quoted literal with its quotes doubled,
// or outside literals only as a plain token (letters, digits and . , : / + - _, no "--").
// The rule of AskParameters' placeholders and of the parametrised statements run from text
// files, kept below the widgets so the command-line tool shares it.
#pragma once

#include <QList>
#include <QString>
#include <utility>

namespace qb {

// Whether position `pos` of text lies inside a quoted literal ('...' or "..."), the given
// spans [start, end) (placeholders) not counting as text.
bool SqlInsideLiteral(const QString& text, int pos, const QList<std::pair<int, int>>& skip = {});
// Letters, digits and . , : / + - _ only, without "--".
bool SqlPlainToken(const QString& value);
// The value as it may stand at a place of the statement; false when it cannot stand there.
bool SqlPlaceValue(const QString& value, bool inLiteral, QString& out);

} // namespace qb
