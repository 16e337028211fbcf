// TextRunReport: what a window shows after a text import, an update from text or a
// parametrised statement run: the status line, and the error and notice list for the text
// display window with its caption (none when the run was clean). Widget-free.
#pragma once

#include "transfer/TextImport.h"

namespace qb::transferui {

enum class TextRunKind { Import, Update, ParamSql };

struct TextRunReport {
    QString status;        // for the status label
    QString caption;       // of the list window; empty: no list to show
    QStringList lines;     // the list, one display line each (entries split at their line breaks)
};

TextRunReport textRunReport(TextRunKind kind, const transfer::TextRunResult& result);

} // namespace qb::transferui
