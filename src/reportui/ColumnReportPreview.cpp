// The column report's run into the preview window.
#include "reportui/ColumnReportPreview.h"
#include "printing/TfrmReportPreview.h"
#include "reports/PreRenderer.h"
#include "reports/ReportProducer.h"
#include "reportui/ColumnReportBuilder.h"

namespace qb {

// If startRun fails, false comes back without showing the preview. After the modal preview closes,
// the result is false only when the run failed.
bool previewColumnReport(TDataSet& dataSet, const ColumnReportSettings& settings, QPrinter& printer, QWidget* parent)
{
    const reports::ReportDesign design = ColumnReportBuilder::build(settings);
    reports::PreRenderer run(design);
    // This name must match the data link the design's bands and expressions use.
    run.setDataLink(QString::fromLatin1(ColumnReportLayout::DataLink), &dataSet);
    TfrmReportPreview preview(printer, parent);
    preview.setWindowTitle(QStringLiteral("Generación de Reportes - Vista previa"));
    if (!preview.startRun(std::make_unique<reports::ReportProducer>(run))) return false;
    preview.exec();
    return preview.runState() != TfrmReportPreview::RunState::Failed;
}

} // namespace qb
