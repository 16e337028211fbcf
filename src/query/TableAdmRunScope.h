// One statement run or walk of the query window: while it lives the shared CancellableRun
// holds input back and stops the statement (or the walk, which polls it) once the user
// cancelled (button, Esc, closing the window); the run button is disabled, the cancel
// button enabled and the caption reads "Ejecutando consulta...". Restores everything when
// it ends, thrown out of or not. Private to the query window's own files.
#pragma once

#include "dataops/CancellableRun.h"
#include "query/ElidedLabel.h"
#include "query/TableAdm.h"

#include <QPushButton>
#include <QToolButton>

namespace qb {

class TfrmTableAdm::RunScope {
public:
    // `queries`: the queries whose statements run inside (QryData when empty).
    explicit RunScope(TfrmTableAdm* w, std::vector<TQuery*> queries = {})
        : m_w(w), m_run(w, w->btnCancelSQL, queries.empty() ? std::vector<TQuery*>{w->QryData} : queries)
    {
        m_w->m_run = &m_run;
        m_w->sbtnExecSQL->setEnabled(false);
        m_w->btnCancelSQL->setEnabled(true);
        m_w->lblGridCaption->setText(QStringLiteral("Ejecutando consulta..."));
    }
    ~RunScope()
    {
        m_w->btnCancelSQL->setEnabled(false);
        m_w->sbtnExecSQL->setEnabled(true);
        m_w->lblGridCaption->setText(m_w->m_gridCaption);
        m_w->m_run = nullptr;
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
    CancellableRun& run() { return m_run; }

private:
    TfrmTableAdm* m_w;
    CancellableRun m_run;
};

} // namespace qb
