// The builders of the input dialog's controls, one per type letter (each in a file named
// for its control): a builder makes the control of one definition line inside the box,
// sets up what its answer needs in the entry, and tells what the dialog places and whether
// the separate label stays visible. The dialog then positions and sizes what was placed.
#pragma once

#include "dialogs/InputEntry.h"
#include "dialogs/InputLine.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

class QLabel;
class QWidget;

namespace qb {

class TQuery;

struct EntryBuild {
    QWidget* dialog = nullptr;   // watches the controls that need it; owns browse dialogs
    QWidget* box = nullptr;      // parent of the controls
    QFontMetrics fm{QFont()};    // the dialog font
    bool flat = false;           // ioFlat: frameless controls, bold captions
    int index = 0;               // the line number
    const InputLine* line = nullptr;
    QString defaultValue;        // the line's default, or the previous value that replaced it
    QString labelText;           // the label as shown, with its accelerator "&"
    TQuery* dataset = nullptr;   // runs the SELECT lists; may be null
};

struct BuiltControl {
    QWidget* ctrl = nullptr;     // the control answering for the line
    QWidget* placed = nullptr;   // what is positioned (ctrl unless it sits in a holder)
    bool labelVisible = true;    // false when the control shows the caption itself
};

BuiltControl BuildEditEntry(const EntryBuild& b, InputEntry& e);   // E
BuiltControl BuildMemoEntry(const EntryBuild& b, InputEntry& e);   // M, X
BuiltControl BuildCheckEntry(const EntryBuild& b, InputEntry& e);  // B
BuiltControl BuildDateEntry(const EntryBuild& b, InputEntry& e);   // D
BuiltControl BuildTimeEntry(const EntryBuild& b, InputEntry& e);   // T
BuiltControl BuildSpinEntry(const EntryBuild& b, InputEntry& e);   // S
BuiltControl BuildListEntry(const EntryBuild& b, InputEntry& e);   // L
BuiltControl BuildRadioEntry(const EntryBuild& b, InputEntry& e);  // R
BuiltControl BuildGridEntry(const EntryBuild& b, InputEntry& e);   // G
BuiltControl BuildFileEntry(const EntryBuild& b, InputEntry& e);   // F
// C and every other letter: `label` becomes the bold heading (`text` its caption) at
// (left, top) of a row 1.5 text lines high.
void BuildHeadingEntry(const EntryBuild& b, InputEntry& e, QLabel* label, const QString& text, int left, int top);

} // namespace qb
