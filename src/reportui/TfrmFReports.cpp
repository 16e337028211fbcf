// The catalogue report service: the dialogs go through the input dialog and the dialog seam,
// runs through the report object into the preview window or onto the printer.
#include "reportui/TfrmFReports.h"

#include "db/TQuery.h"
#include "db/TTable.h"
#include "dialogs/MultiInputBox.h"
#include "printing/PrintDestination.h"
#include "printing/PrinterSink.h"
#include "printing/ProgramPrinter.h"
#include "printing/TfrmReportPreview.h"
#include "reportdesigner/TfrmReportDesigner.h"
#include "reports/ReportFile.h"
#include "reports/ReportProducer.h"
#include "ui/DialogService.h"
#include "util/NumberText.h"
#include "util/TScripFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>

namespace qb {

namespace {

// Returns the text before the first '=', so "Ventas=ventas.frf" gives "Ventas"; a line without '='
// gives the whole line as its description.
QString descriptionOf(const QString& line) { return line.section(QLatin1Char('='), 0, 0); }

} // namespace

// Keeps one description per catalogue line in the same order, duplicates included, so index i of
// the result belongs to line i; the input dialogs list them joined by commas.
QStringList CatalogueDescriptions(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines) out << descriptionOf(line);
    return out;
}

QString CatalogueFile(const QStringList& lines, const QString& description)
{
    // The first line whose description matches wins, and everything after its first '=' is the
    // file, so "A=b=c.frf" gives "b=c.frf"; with no match the empty string tells the callers that
    // nothing was chosen.
    for (const QString& line : lines)
        if (descriptionOf(line) == description) return line.section(QLatin1Char('='), 1);
    return QString();
}

TfrmFReports::TfrmFReports(QWidget* owner)
    : QObject(owner), m_owner(owner), m_processQuery(std::make_unique<TQuery>()), m_dynamicQuery(std::make_unique<TQuery>())
{
    // The user functions reach the data through the access object and the two queries owned here,
    // which live as long as this object.
    m_functions.setDataAccess(&m_access);
    m_functions.setProcessQuery(m_processQuery.get());
    m_functions.setDynamicQuery(m_dynamicQuery.get());
    // Each user function call from the report goes to m_functions together with an evaluator that
    // calls back into the same report, so a function can evaluate expression text while that
    // report is running.
    m_report.setUserFunction([this](const QString& name, const QStringList& args, QVariant& result) {
        return m_functions.call(name, args, [this](const QString& t) { return m_report.EvaluateExpression(t); }, result);
    });
    // Used by NewReport until setDesigner replaces it.
    m_designer = [](const QString& file, const QStringList& functions, TDataSet* dataSet, QWidget* parent) {
        return TfrmReportDesigner::Design(file, functions, dataSet, parent);
    };
}

TfrmFReports::~TfrmFReports() = default;

TdlgInputBox& TfrmFReports::inputBox()
{
    // Created on first use with the owner as its parent and then kept, so NewReport and
    // SelectReport reuse the same dialog object.
    if (!m_inputBox) m_inputBox = std::make_unique<TdlgInputBox>(m_owner);
    return *m_inputBox;
}

void TfrmFReports::error(const QString& text) const
{
    dialogs().messageBox(m_owner, QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok, QMessageBox::Ok);
}

QString TfrmFReports::processDatabase(TDataSet* dataSet) const
{
    // qobject_cast gives null for a null or foreign data set, so such a data set, or one that is
    // not active, falls back to the data folder.
    if (auto* table = qobject_cast<TTable*>(dataSet); table && table->Active()) return table->DatabaseName();
    if (auto* query = qobject_cast<TQuery*>(dataSet); query && query->Active()) return query->DatabaseName();
    return m_dataPath;
}

void TfrmFReports::bindDataSet(TDataSet* dataSet)
{
    // The process query and the dynamic data set follow the bound data set's database.
    const QString database = processDatabase(dataSet);
    // Both queries are closed before their database changes, so no result open from an earlier run
    // stays on the previous database.
    for (TQuery* q : {m_processQuery.get(), m_dynamicQuery.get()}) {
        q->Close();
        q->setDatabaseName(database);
    }
    // The master data set may be null; the dynamic query is always bound, under the name
    // "frDynamicDataSet".
    m_report.BindDataSet(dataSet);
    m_report.BindDataSet(m_dynamicQuery.get(), QStringLiteral("frDynamicDataSet"));
}

void TfrmFReports::SetGlobalVariable(const QString& name, const QVariant& value)
{
    // An existing name keeps its place and only its value changes; the report sees the value only
    // after PublishGlobalVariables.
    for (auto& g : m_globals)
        if (g.first == name) {
            g.second = value;
            return;
        }
    m_globals.append({name, value});
}

void TfrmFReports::PublishGlobalVariables()
{
    // m_globals is never cleared here, so every value set earlier is published again on each later
    // run.
    for (const auto& g : m_globals) m_report.SetVariable(g.first, g.second);
}

void TfrmFReports::NewReport(TDataSet* dataSet, TScripFile& script, const QString& section, const QString& title)
{
    QString path;
    // With an empty section there is no dialog and no load: the designer opens the report's
    // current file, and nothing opens when that name is empty.
    if (!section.isEmpty()) {
        QStringList lines;
        script.ReadSectionLines(section, lines);
        TdlgInputBox& box = inputBox();
        // The count of catalogue lines plus one, padded to at least two digits: section "VENTAS"
        // with 3 lines suggests "VENTAS_04", and with 99 lines "VENTAS_100".
        const QString suggested = QStringLiteral("%1_%2").arg(section).arg(lines.size() + 1, 2, 10, QLatin1Char('0'));
        if (!box.Execute(QStringLiteral("Nuevo reporte [%1]").arg(section),
                         {QStringLiteral("Reportes actuales|||l|%1||1").arg(CatalogueDescriptions(lines).join(QLatin1Char(','))),
                          QStringLiteral("Editar reporte seleccionado|False||b"),
                          QStringLiteral("Descripción del reporte|Sin descripción||e|"),
                          QStringLiteral("Nombre del archivo|%1|Nombre sugerido|e|").arg(suggested)},
                         {}, nullptr, 1))
            return;
        const QString folder = QFileInfo(script.FileName()).absolutePath();
        // The checkbox answer counts when it is a nonzero number or true text; the entry chosen in
        // field 0 is then looked up, and an unknown entry ends the call before anything is loaded.
        if (box.GetInput(1).toInt() != 0 || IsTrueText(box.GetInput(1))) {
            path = QDir(folder).filePath(CatalogueFile(lines, box.GetInput(0)));
            if (CatalogueFile(lines, box.GetInput(0)).isEmpty()) return;
        } else {
            const QString description = box.GetInput(2).trimmed();
            const QString name = box.GetInput(3).trimmed();
            // Rejecting separators keeps the new file in the script's folder.
            if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
                error(QStringLiteral("El nombre del archivo [%1] no es válido: no puede estar vacío ni contener \"/\" o \"\\\"").arg(name));
                return;
            }
            // '=' separates description from file in a catalogue line, so a description "a=b"
            // would be read back as "a".
            if (description.isEmpty() || description.contains(QLatin1Char('='))) {
                error(QStringLiteral("La descripción del reporte [%1] no es válida: no puede estar vacía ni contener \"=\"").arg(description));
                return;
            }
            // ".frf" is always appended: a name typed as "x.frf" becomes "x.frf.frf".
            path = QDir(folder).filePath(name + QStringLiteral(".frf"));
            const QString blank = QDir(folder).filePath(reports::ReportFile::blankFileName());
            QString why;
            if (!QFileInfo::exists(blank) && !reports::ReportFile::write(blank, reports::ReportFile::blank(), why)) {
                error(QStringLiteral("No existe formato modelo [%1]").arg(blank));
                return;
            }
            // An existing file is replaced only after an explicit Yes; the default answer is No.
            if (QFileInfo::exists(path)
                && dialogs().messageBox(m_owner, QMessageBox::Question, QStringLiteral("Confirmar"),
                                        QStringLiteral("El archivo [%1] ya existe. ¿Reemplazarlo por un reporte en blanco?").arg(path),
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
                return;
            const QString temp = path + QStringLiteral(".nuevo");
            QFile::remove(temp);
            // The blank is copied to a temporary file first, so a failed copy leaves the existing
            // report untouched; the earlier remove matters because QFile::copy does not overwrite
            // an existing target.
            if (!QFile::copy(blank, temp) || (QFileInfo::exists(path) && !QFile::remove(path)) || !QFile::rename(temp, path)) {
                QFile::remove(temp);
                error(QStringLiteral("No fue posible crear el reporte [%1]").arg(path));
                return;
            }
            // The catalogue line is written only after the file exists, with the file name
            // relative to the script's folder.
            script.WriteValue(section, description, QFileInfo(path).fileName());
        }
        // A load failure ends the call before the designer opens, so the designer is opened only
        // on a file the report could read.
        if (!m_report.LoadFromFile(path)) {
            error(m_report.lastError());
            return;
        }
    }
    bindDataSet(dataSet);
    SetGlobalVariable(QStringLiteral("Título"), title);
    PublishGlobalVariables();
    const QString file = path.isEmpty() ? m_report.FileName() : path;
    if (file.isEmpty()) return;
    // The designer's answer is not used.
    m_designer(file, reports::ReportUserFunctions::names(), dataSet, m_owner);
}

bool TfrmFReports::SelectReport(TDataSet* dataSet, TScripFile& script, const QString& section, const QString& title,
                                bool run, bool callHook, QString& fileName)
{
    // Cleared first so that every early return leaves it empty.
    fileName.clear();
    QStringList lines;
    script.ReadSectionLines(section, lines);
    if (lines.isEmpty()) {
        error(QStringLiteral("No existen reportes predefinidos"));
        return false;
    }
    TdlgInputBox& box = inputBox();
    if (!box.Execute(QStringLiteral("Reportes predefinidos [%1]").arg(section),
                     {QStringLiteral("Reporte||Seleccionar reporte|l|%1||1").arg(CatalogueDescriptions(lines).join(QLatin1Char(','))),
                      QStringLiteral("Vista previa|True||b")},
                     {}, nullptr, 1))
        return false;
    const bool preview = IsTrueText(box.GetInput(1));
    const QString file = CatalogueFile(lines, box.GetInput(0));
    if (file.isEmpty()) return false;
    fileName = QDir(QFileInfo(script.FileName()).absolutePath()).filePath(file);
    // When not asked to run, the caller still receives fileName, but the answer is false because
    // nothing ran.
    if (!run) return false;
    if (dataSet) dataSet->DisableControls();
    // The destructor re-enables the data set's controls on every exit from here, including an
    // exception raised by the run.
    struct Resume {
        TDataSet* d;
        ~Resume()
        {
            if (d) d->EnableControls();
        }
    } resume{dataSet};
    return RunReport(fileName, title, preview, dataSet, callHook);
}

bool TfrmFReports::show(bool preview)
{
    if (preview) {
        // A printer set with setPrinter is used, otherwise the program's printer.
        QPrinter& printer = m_printer ? *m_printer : programPrinter();
        TfrmReportPreview window(printer, m_owner);
        window.setWindowTitle(QStringLiteral("Vista previa"));
        // A run that cannot start returns false at once; after the window closes, any state other
        // than Failed counts as success.
        if (!window.startRun(std::make_unique<reports::ReportProducer>(m_report.prepare()))) return false;
        window.exec();
        return window.runState() != TfrmReportPreview::RunState::Failed;
    }
    QPrinter& printer = m_printer ? *m_printer : programPrinter();
    PrintDestination destination(printer, m_owner);
    // When the destination is not confirmed, the call ends with false and no message.
    if (!destination.ready()) return false;
    PrinterSink sink(printer);
    if (!m_report.PrintReport(sink)) {
        error(m_report.lastError());
        return false;
    }
    return true;
}

bool TfrmFReports::RunReport(const QString& fileName, const QString& title, bool preview, TDataSet* dataSet, bool callHook)
{
    if (!m_report.LoadFromFile(fileName)) {
        error(m_report.lastError());
        return false;
    }
    bindDataSet(dataSet);
    SetGlobalVariable(QStringLiteral("Título"), title);
    PublishGlobalVariables();
    // Set after the globals are published, so these two values replace globals of the same names
    // for this run.
    m_report.SetVariable(QStringLiteral("SysLog_Store"), QStringLiteral("FALSE"));
    m_report.SetVariable(QStringLiteral("ReportNo"), 0);
    m_functions.startRun();
    if (!show(preview)) return false;
    // Only with callHook and a hook set does the hook's answer replace the true result.
    if (callHook && m_afterRunHook) return m_afterRunHook(m_report);
    return true;
}

bool TfrmFReports::RunForEachRecord(const QString& fileName, const QString& title, bool preview, TDataSet& dataSet,
                                    qint64 firstNumber, const std::function<bool()>& stop)
{
    // The report is loaded and bound once; only "ReportNo" changes between records, and the
    // globals are not published here.
    if (!m_report.LoadFromFile(fileName)) {
        error(m_report.lastError());
        return false;
    }
    bindDataSet(&dataSet);
    m_report.SetVariable(QStringLiteral("Título"), title);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    struct Cursor {
        // Restores the busy cursor on every exit from the loop, including early returns.
        ~Cursor() { QApplication::restoreOverrideCursor(); }
    } cursor;
    qint64 number = firstNumber;
    // ReportNo is firstNumber plus the record's index: with firstNumber 100 the third record runs
    // as 102. The data set's cursor stays where the loop ended.
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        m_report.SetVariable(QStringLiteral("ReportNo"), number);
        m_functions.startRun();
        if (!show(preview)) return false;
        // Handles pending events so that Esc or a close request can reach `stop` before the next
        // record.
        QCoreApplication::processEvents();
        // Asked after every record, the last included, so a stop answered after the last record
        // still makes the result false.
        if (stop && stop()) return false;
        ++number;
    }
    return true;
}

} // namespace qb
