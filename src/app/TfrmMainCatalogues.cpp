// The main window's menu "VUV": "CIE 10" shows the diagnosis catalogue's tree in the two
// memos below the grid (hidden until it runs), "Actividades" writes each record's parent id
// into "raiz". The walks themselves are in dataops/CodeCatalogues.
#include "app/TfrmMain.h"

#include "dataops/CodeCatalogues.h"
#include "db/TTable.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>

namespace qb {

// Needs createControls and createMenus to have run first. The row goes into m_desktop's layout,
// below the grid, and the two menu entries must already exist to be connected. The row is the
// memos' parent, which CIE101Click uses later to show it.
void TfrmMain::setUpCatalogueCommands()
{
    auto* row = new QWidget(m_desktop);
    row->setObjectName(QStringLiteral("panHrc"));
    auto* side = new QHBoxLayout(row);
    side->setContentsMargins(0, 0, 0, 0);
    // Both memos are set up alike through the addresses of their member pointers. They are
    // read-only but still selectable, so their text can be copied, and unwrapped, so each tree
    // line stays on one line.
    for (QPlainTextEdit** memo : {&memHrc, &memHrcItems}) {
        *memo = new QPlainTextEdit(row);
        (*memo)->setReadOnly(true);
        (*memo)->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        (*memo)->setLineWrapMode(QPlainTextEdit::NoWrap);
        side->addWidget(*memo);
    }
    memHrc->setObjectName(QStringLiteral("memHrc"));
    memHrcItems->setObjectName(QStringLiteral("memHrcItems"));
    // About a dozen lines: the grid keeps most of the window.
    row->setMaximumHeight(row->fontMetrics().lineSpacing() * 12 + 8);
    row->hide();
    m_desktop->layout()->addWidget(row);
    connect(CIE101, &QAction::triggered, this, [this] { CIE101Click(); });
    connect(Actividades1, &QAction::triggered, this, [this] { Actividades1Click(); });
}

void TfrmMain::CIE101Click()
{
    guarded([this] {
        // Does nothing when no table is open. A record in edit is first written, or the user
        // cancels, before the walk reads the table.
        if (!TblTable->Active() || !postPendingEdit()) return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Cie10Tree tree;
        QString error;
        const bool built = BuildCie10Tree(*TblTable, tree, &error);
        // The cursor is restored before any warning, so the message is not shown under a wait
        // cursor.
        QApplication::restoreOverrideCursor();
        if (!built) {
            dialogs().showWarning(this, error);
            return;
        }
        memHrc->setPlainText(tree.nodes);
        memHrcItems->setPlainText(tree.items);
        memHrc->parentWidget()->show();
    });
}

void TfrmMain::Actividades1Click()
{
    guarded([this] {
        if (!TblTable->Active() || !postPendingEdit()) return;
        QString answer = QStringLiteral("4");
        if (!dialogs().inputQuery(this, QStringLiteral("Asignar raiz"), QStringLiteral("Numero de niveles"), answer)) return;
        // A value that ParseCatalogueLevels turns into zero or less is refused before the table is
        // touched.
        const int levels = ParseCatalogueLevels(answer);
        if (levels <= 0) {
            dialogs().showWarning(this, QStringLiteral("Nivel invalido"));
            return;
        }
        ParentAssignment result;
        QString error;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        bool done = false;
        // An exception from the walk restores the cursor and then passes on to guarded, which
        // shows its message.
        try {
            done = AssignCatalogueParents(*TblTable, levels, result, &error);
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
        if (!done) {
            dialogs().showWarning(this, error);
            return;
        }
        dialogs().showInfo(this, result.summary());
    });
}

} // namespace qb
