// One step of the designer's undo stack: the form's page size and items before and after a
// change (add, delete, move, resize, align, cell edit, page resize). Undo and redo hand the
// kept state to the designer, which puts it in the form and redraws.
#pragma once

#include "userforms/FormItem.h"

#include <QList>
#include <QUndoCommand>
#include <functional>

namespace qb {

struct FormSnapshot {
    int width = 0;
    int height = 0;
    QList<FormItem> items;
    int selected = 0;  // item number selected after the state is restored, 0 none
};

class FormSnapshotCommand : public QUndoCommand {
public:
    using Apply = std::function<void(const FormSnapshot&)>;
    // The change has been made already: the first redo does nothing.
    FormSnapshotCommand(const QString& text, FormSnapshot before, FormSnapshot after, Apply apply);

    void undo() override;
    void redo() override;

private:
    FormSnapshot m_before;
    FormSnapshot m_after;
    Apply m_apply;
    bool m_done = true;
};

} // namespace qb
