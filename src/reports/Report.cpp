// The report object: the loaded design and file name, the bound data sets and variables,
// runs onto the caller's sink and expression evaluation in the running report's context.
#include "reports/Report.h"
#include "reports/ReportFile.h"

#include <QFileInfo>

namespace qb::reports {

Report::Report() = default;
Report::~Report() = default;

bool Report::LoadFromFile(const QString& path)
{
    ReportDesign loaded;
    QString error;
    if (!ReportFile::read(path, loaded, error)) {
        m_lastError = error;
        return false;
    }
    m_run.reset();
    m_design = std::move(loaded);
    m_fileName = path;
    m_lastError.clear();
    return true;
}

QString Report::loadWarning() const
{
    if (m_design.unsupported.isEmpty()) return {};
    return QStringLiteral("El informe %1 contiene objetos que este programa no dibuja: %2")
        .arg(QFileInfo(m_fileName).fileName(), m_design.unsupported.join(QStringLiteral(", ")));
}

void Report::BindDataSet(TDataSet* dataSet, const QString& link) { m_dataSets.insert(link.toUpper(), dataSet); }

void Report::SetVariable(const QString& name, const QVariant& value)
{
    m_variables.insert(name.toUpper(), value);
    if (!m_variableNames.contains(name, Qt::CaseInsensitive)) m_variableNames << name;
}

QVariant Report::Variable(const QString& name) const { return m_variables.value(name.toUpper()); }

PreRenderer& Report::prepare()
{
    m_run = std::make_unique<PreRenderer>(m_design);
    for (auto it = m_dataSets.begin(); it != m_dataSets.end(); ++it) m_run->setDataLink(it.key(), it.value());
    m_run->setVariables(m_variables);
    m_run->setUserFunction(m_userFunction);
    m_run->setLocale(m_locale);
    if (!m_fileName.isEmpty()) m_run->setBaseFolder(QFileInfo(m_fileName).absolutePath());
    return *m_run;
}

bool Report::ShowReport(PageSink& sink)
{
    PreRenderer& run = prepare();
    if (run.run(sink)) {
        m_lastError.clear();
        return true;
    }
    m_lastError = run.error();
    return false;
}

bool Report::PrintReport(PageSink& sink)
{
    // Pages are held until the run is complete when the page count is printed, and a
    // failing printer or job ends the run with its message: no True after a failed print.
    PreRenderer& run = prepare();
    run.setDeliverPagesAsMade(false);
    if (run.run(sink)) {
        m_lastError.clear();
        return true;
    }
    m_lastError = run.error();
    return false;
}

QVariant Report::EvaluateExpression(const QString& text)
{
    if (m_run && m_run->status() == PreRenderer::Status::Running) return m_run->evaluate(text);
    PreRenderer idle(m_design);
    for (auto it = m_dataSets.begin(); it != m_dataSets.end(); ++it) idle.setDataLink(it.key(), it.value());
    idle.setVariables(m_variables);
    idle.setUserFunction(m_userFunction);
    idle.setLocale(m_locale);
    return idle.evaluate(text);
}

} // namespace qb::reports
