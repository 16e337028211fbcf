// Navigator buttons over a data source; see the header.
#include "ui/TDBNavigator.h"

#include "ui/DialogService.h"
#include "db/EDBEngineError.h"
#include "ui/Glyphs.h"
#include "db/TQuery.h"
#include "db/TTable.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace qb {

TDBNavigator::TDBNavigator(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Indexed by the Button enum's value, so this order must stay the same as nbFirst through
    // nbRefresh.
    static const Glyph glyphs[] = {Glyph::First, Glyph::Prior, Glyph::Next, Glyph::Last, Glyph::Insert,
                                   Glyph::Delete, Glyph::Edit, Glyph::Post, Glyph::Cancel, Glyph::Refresh};
    for (int i = nbFirst; i <= nbRefresh; ++i) {
        auto* b = new QToolButton(this);
        b->setIcon(glyphIcon(glyphs[i], 16));
        b->setFixedSize(25, 25);
        b->setAutoRaise(false);
        const Button which = Button(i);
        // `which` is captured by value on each pass, so every button calls BtnClick with its own
        // enum.
        connect(b, &QToolButton::clicked, this, [this, which] { BtnClick(which); });
        layout->addWidget(b);
        m_buttons.insert(which, b);
    }
    // All ten start visible; since every button exists by now, a later setVisibleButtons can hide
    // any of them.
    setVisibleButtons({nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh});
    updateButtons();
}

void TDBNavigator::setDataSource(TDataSource* source)
{
    // Drops every connection from the old source to this navigator, so its signals stop updating
    // these buttons.
    if (m_source) disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        connect(source, &TDataSource::dataSetChanged, this, &TDBNavigator::updateButtons);
        connect(source, &TDataSource::dataChanged, this, &TDBNavigator::updateButtons);
        connect(source, &TDataSource::recordChanged, this, &TDBNavigator::updateButtons);
        connect(source, &TDataSource::stateChanged, this, &TDBNavigator::updateButtons);
    }
    updateButtons();
}

void TDBNavigator::setVisibleButtons(const QList<Button>& buttons)
{
    m_visible = buttons;
    for (auto it = m_buttons.begin(); it != m_buttons.end(); ++it) it.value()->setVisible(buttons.contains(it.key()));
}

void TDBNavigator::setHints(const QStringList& hints)
{
    // Hints past the tenth are ignored; with fewer than ten, the remaining tooltips keep what they
    // had.
    for (int i = 0; i < hints.size() && i <= nbRefresh; ++i) m_buttons[Button(i)]->setToolTip(hints[i]);
}

void TDBNavigator::updateButtons()
{
    // A disabled source counts as no data set, which turns every button off.
    TDataSet* ds = m_source && m_source->Enabled() ? m_source->DataSet() : nullptr;
    const bool active = ds && ds->Active();
    // Moves, insert, delete and edit work only in browse state; while editing or inserting, only
    // post, cancel and refresh are enabled.
    const bool browse = active && ds->State() == dsBrowse;
    const bool editing = active && (ds->State() == dsEdit || ds->State() == dsInsert);
    const bool canModify = active && ds->CanModify();
    // A currentRow() below 0 means there is no current record, so delete and edit stay off.
    const bool hasRecord = active && ds->currentRow() >= 0;
    // browse is false whenever ds is null, so the && keeps ds from being dereferenced. First and
    // prior share the Bof test, next and last the Eof test.
    m_buttons[nbFirst]->setEnabled(browse && !ds->Bof());
    m_buttons[nbPrior]->setEnabled(browse && !ds->Bof());
    m_buttons[nbNext]->setEnabled(browse && !ds->Eof());
    m_buttons[nbLast]->setEnabled(browse && !ds->Eof());
    m_buttons[nbInsert]->setEnabled(browse && canModify);
    m_buttons[nbDelete]->setEnabled(browse && canModify && hasRecord);
    m_buttons[nbEdit]->setEnabled(browse && canModify && hasRecord);
    m_buttons[nbPost]->setEnabled(editing);
    m_buttons[nbCancel]->setEnabled(editing);
    m_buttons[nbRefresh]->setEnabled(active);
}

// Unlike updateButtons, this does not test Enabled() or the state, so a direct call acts on any
// active data set; the before-action hook can still veto it. A vetoed action emits nothing.
void TDBNavigator::BtnClick(Button which)
{
    TDataSet* ds = m_source ? m_source->DataSet() : nullptr;
    if (!ds || !ds->Active()) return;
    if (m_beforeAction && !m_beforeAction(which)) return;
    try {
        switch (which) {
        case nbFirst: ds->First(); break;
        case nbPrior: ds->Prior(); break;
        case nbNext: ds->Next(); break;
        case nbLast: ds->Last(); break;
        case nbInsert: ds->Insert(); break;
        case nbDelete:
            // With confirmation on, only an Ok answer deletes; the box defaults to Cancel.
            if (!m_confirmDelete
                || dialogs().messageBox(window(), QMessageBox::Question, window()->windowTitle(),
                       QStringLiteral("¿Eliminar registro?"), QMessageBox::Ok | QMessageBox::Cancel,
                       QMessageBox::Cancel) == QMessageBox::Ok)
                ds->Delete();
            break;
        case nbEdit: ds->Edit(); break;
        case nbPost: ds->Post(); break;
        case nbCancel: ds->Cancel(); break;
        case nbRefresh:
            // Refresh reaches only TTable and TQuery; for other data sets only the button update
            // and signal below happen.
            if (auto* t = qobject_cast<TTable*>(ds)) t->Refresh();
            else if (auto* q = qobject_cast<TQuery*>(ds)) q->Refresh();
            break;
        }
    } catch (const EDBEngineError& e) {
        // An engine error is shown here instead of propagating, and the code below still runs.
        dialogs().showError(window(), e.message());
    }
    // Runs after every action that was not vetoed, successful or not, so the enabled states match
    // the new position and state before the owner hears of the click.
    updateButtons();
    emit clicked(which);
}

} // namespace qb
