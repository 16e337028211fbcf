// The record navigator: a row of buttons (first, prior, next, last, insert, delete, edit,
// post, cancel, refresh) acting on the data set of a TDataSource. Which buttons show is
// set with setVisibleButtons; their enabled state follows the data set's cursor and state.
#pragma once

#include "db/TDataSource.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

class QToolButton;

namespace qb {

class TDBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
    Q_ENUM(Button)

    explicit TDBNavigator(QWidget* parent = nullptr);

    TDataSource* DataSource() const { return m_source; }
    void setDataSource(TDataSource* source);

    QList<Button> VisibleButtons() const { return m_visible; }
    void setVisibleButtons(const QList<Button>& buttons);
    // Hint texts in button order (ten entries).
    void setHints(const QStringList& hints);
    // Ask before deleting (through the dialog service); on by default.
    void setConfirmDelete(bool confirm) { m_confirmDelete = confirm; }

    // Runs before every action; an answer of false stops it (e.g. a cell editor whose text
    // was refused must be corrected first).
    void setBeforeAction(std::function<bool(Button)> hook) { m_beforeAction = std::move(hook); }

    QToolButton* button(Button which) const { return m_buttons.value(which); }
    // Runs a button's action as a click would; errors of the engine go to the dialog service.
    void BtnClick(Button which);

signals:
    // After any action, with the button; lets the owner refresh what depends on the data.
    void clicked(qb::TDBNavigator::Button which);

public slots:
    void updateButtons();

private:
    QPointer<TDataSource> m_source;
    QHash<Button, QToolButton*> m_buttons;
    QList<Button> m_visible;
    bool m_confirmDelete = true;
    std::function<bool(Button)> m_beforeAction;
};

} // namespace qb
