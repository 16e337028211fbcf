// TransferObserver: how a transfer run (export, import, table move, statement run) reports
// progress, learns of a cancel, asks the user a question and passes on notices, without
// knowing whether a window or the command-line tool is watching. The default observer is
// silent, never cancels and answers every question with its default answer.
#pragma once

#include <QString>
#include <QStringList>

namespace qb::transfer {

struct TransferQuestion {
    QString caption;
    QString text;
    bool defaultAnswer = false;   // the answer when nobody can be asked
};

class TransferObserver {
public:
    virtual ~TransferObserver() = default;

    // Lines (records) processed so far; called at most every 1000 lines and at the end.
    virtual void progress(qint64 lines);
    // Polled between lines: true stops the run and undoes what it wrote.
    virtual bool cancelled();
    // A yes/no question before a step that loses data (e.g. replacing an existing table).
    virtual bool ask(const TransferQuestion &question);
    // Something the user should read that does not stop the run.
    virtual void notice(const QString &text);
};

// Shared silent observer, for callers that pass none.
TransferObserver &silentObserver();

} // namespace qb::transfer
