// Letters from templates for the windows: "Imprimir Formato MS-Word" (the current record)
// and "Impresión de Reportes Personalizados" (every record). They print on the program's
// printer, or ask for a PDF file through the dialog seam when there is no printer queue, and
// show any failure (LibreOffice missing, a template that cannot be read or rendered) there.
#pragma once

#include <QString>

class QWidget;

namespace qb {

class TDataSet;

// Prints the template merged with the current record (currentOnly) or with every record from
// the first (values by TemplateFieldText). Nothing is printed for an empty data set. False
// when nothing was printed because of an error (shown) or a cancelled file dialog.
bool PrintTemplate(TDataSet& dataSet, const QString& templatePath, bool currentOnly, QWidget* parent);
// Every record from the first, values as their plain field text (untrimmed).
bool MergeAllRecords(TDataSet& dataSet, const QString& templatePath, QWidget* parent);

} // namespace qb
