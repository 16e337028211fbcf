// quillbrook-cli report: a report file run over a table and written to a PDF, for scripts.
// The table is read in the order of the report's groups when their conditions are plain
// fields (so each group prints once); otherwise in the table's own order.
#include "cli/CliCommands.h"
#include "db/TQuery.h"
#include "db/TTable.h"
#include "printing/PrintError.h"
#include "printing/PrinterSink.h"
#include "reports/Report.h"
#include "util/QuillbrookError.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QRegularExpression>
#include <cstdio>
#include <memory>

namespace qb::cli {

namespace {

// Failures go through commandFailed: the message on stderr and exit 1.
int fail(const QString& message) { return commandFailed(message); }
// A usage error prints this line and exits with 2.
int usageError() { return commandUsage("quillbrook-cli report INFORME.frf TABLA [--database D] --pdf SALIDA.pdf"); }

// The fields the report's group conditions name, outermost first; empty when one is not a
// plain field of the table.
QStringList groupFields(const reports::ReportDesign& design, const QStringList& tableFields)
{
    // Accepts an optional "alias." qualifier, then a field name, optionally in double quotes, with
    // blanks around. For example, ' c."Provincia" ' captures Provincia, while "Provincia + Ciudad"
    // does not match.
    static const QRegularExpression plain(QStringLiteral("^\\s*(?:[\\w]+\\.)?\"?([\\w]+)\"?\\s*$"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    QStringList out;
    for (const reports::ReportBand& b : design.bands) {
        // Only group header bands are read, in the order the design lists them.
        if (b.kind != reports::BandKind::GroupHeader) continue;
        const auto m = plain.match(b.condition);
        // One condition that is not plain, or names no field of the table, empties the whole list.
        // The report is then not sorted by only some of its groups.
        if (!m.hasMatch() || !tableFields.contains(m.captured(1), Qt::CaseInsensitive)) return {};
        out << m.captured(1);
    }
    return out;
}

int runReport(int argc, char** argv)
{
    // The offscreen platform lets the QGuiApplication paint without a display. A platform the
    // caller has already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(2);
    QString reportFile, tableArg, database, pdf;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == u"--database" && i + 1 < args.size()) database = args[++i];
        else if (args[i] == u"--pdf" && i + 1 < args.size()) pdf = args[++i];
        else if (args[i].startsWith(u"--")) return usageError();
        else if (reportFile.isEmpty()) reportFile = args[i];
        else if (tableArg.isEmpty()) tableArg = args[i];
        else return usageError();
    }
    if (reportFile.isEmpty() || tableArg.isEmpty() || pdf.isEmpty()) return usageError();

    reports::Report report;
    if (!report.LoadFromFile(reportFile)) return fail(report.lastError());
    // A load warning is printed but does not stop the report.
    if (const QString warning = report.loadWarning(); !warning.isEmpty())
        std::fprintf(stderr, "quillbrook-cli: %s\n", qPrintable(warning));

    if (database.isEmpty()) database = QFileInfo(tableArg).absolutePath();
    // The table name is only the file name when the database is the table argument's own folder.
    // Otherwise the argument is used as given.
    const QString tableName = database == QFileInfo(tableArg).absolutePath() ? QFileInfo(tableArg).fileName() : tableArg;
    std::unique_ptr<TDataSet> data;
    try {
        auto table = std::make_unique<TTable>();
        table->setDatabaseName(database);
        table->setTableName(tableName);
        table->Open();
        // The table is opened first only to learn its field names, which the group conditions are
        // checked against.
        const QStringList order = groupFields(report.design(), table->FieldNames());
        if (!order.isEmpty()) {
            // The table is closed before the query over the same table is opened.
            table->Close();
            auto query = std::make_unique<TQuery>();
            query->setDatabaseName(database);
            // Groups on Provincia and then Ciudad over "clientes.dbf" give "SELECT * FROM
            // clientes.dbf ORDER BY Provincia, Ciudad". The names are inserted as captured,
            // without quotes.
            query->SQL().append(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(tableName, order.join(QStringLiteral(", "))));
            query->Open();
            data = std::move(query);
        } else {
            data = std::move(table);
        }
    } catch (const QuillbrookError& e) {
        return fail(e.message());
    }
    // The report gets a plain pointer. data owns the dataset and keeps it alive until runReport
    // returns, after PrintReport.
    report.BindDataSet(data.get());
    report.SetVariable(QStringLiteral("Título"), QFileInfo(tableName).completeBaseName());
    report.SetVariable(QStringLiteral("ReportNo"), 0);

    const reports::PageDesign& page = report.design().page;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QFileInfo(pdf).absoluteFilePath());
    // The sheet size, orientation and margins come from the report's page design, all in
    // millimetres.
    printer.setPageLayout(QPageLayout(QPageSize(QSizeF(page.width, page.height), QPageSize::Millimeter),
                                      page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(page.marginLeft, page.marginTop, page.marginRight, page.marginBottom),
                                      QPageLayout::Millimeter, QMarginsF()));
    PrinterSink sink(printer);
    // PrintReport's failure is reported with the report's last error and exit 1.
    if (!report.PrintReport(sink)) return fail(report.lastError());
    return 0;
}

} // namespace

QB_CLI_COMMAND(report, "     quillbrook-cli report INFORME.frf TABLA [--database D] --pdf SALIDA.pdf\n", runReport)

} // namespace qb::cli
