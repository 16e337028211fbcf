// Small glyphs drawn with QPainter for the tool bars and the navigator, so the program
// carries no picture files of its own for its buttons. Each is drawn at `size` pixels.
#pragma once

#include <QIcon>

namespace qb {

enum class Glyph {
    Database, Folder, Chart, Form, Sql, Fill, Sort, Search, Filter, Print, PrintForm, Report,
    First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh
};

QIcon glyphIcon(Glyph glyph, int size = 18);

} // namespace qb
