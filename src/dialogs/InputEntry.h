// One entry of the input dialog as built: its kind, its control and what is placed in the
// dialog for it, its label and suffix, and what its answers need later (the query of a
// list or an extended editor, the value column, whether it is numeric or depends on
// earlier answers).
#pragma once

#include <QChar>
#include <QList>
#include <QString>

class QLabel;
class QRadioButton;
class QWidget;

namespace qb {

enum class InputKind { Edit, Memo, Check, Date, Time, Spin, Combo, ListBox, Radio, Grid, File, Heading };

struct InputEntry {
    int line = 0;
    QChar type;
    InputKind kind = InputKind::Edit;
    QWidget* ctrl = nullptr;     // the control (the edit for F, the label for headings)
    QWidget* frame = nullptr;    // what is placed (the edit and its button for F)
    QLabel* label = nullptr;
    QLabel* suffix = nullptr;
    QList<QRadioButton*> radios;
    QString caption;             // shown label without accelerator
    QString suffixText;
    QString sql;                 // L/X: the query of the list or sub-entries
    bool dependent = false;
    bool ranged = false;
    int valueColumn = 0;
    int rowTop = 0;              // top of the entry's row
};

} // namespace qb
