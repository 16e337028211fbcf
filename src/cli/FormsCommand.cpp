// quillbrook-cli forms: a user form printed once per record of a table to a PDF, several per
// sheet, for scripts. The same routine as the designer's printing, on an A4 portrait sheet
// whose printable area is the whole page; where the designer would ask (copies off the
// sheet, pictures that cannot be drawn) the command refuses with the reason.
#include "cli/CliCommands.h"
#include "db/TTable.h"
#include "printing/PrintError.h"
#include "userforms/FormPictures.h"
#include "userforms/FormPrinting.h"
#include "userforms/UserForm.h"
#include "util/QuillbrookError.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QRegularExpression>

namespace qb::cli {

namespace {

// The usage line that usageError() prints on any argument error.
const char* const kUsage = "quillbrook-cli forms FORMA.duf TABLA [--database D] [--per-sheet COLSxFILAS] --pdf SALIDA.pdf";

int usageError() { return commandUsage(kUsage); }

int runForms(int argc, char** argv)
{
    // The offscreen platform lets the QGuiApplication paint without a display. A platform the
    // caller has already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(2);
    QString formFile, tableArg, database, pdf;
    FormPrintOptions options;
    options.testOnly = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == u"--database" && i + 1 < args.size()) {
            database = args[++i];
        } else if (args[i] == u"--pdf" && i + 1 < args.size()) {
            pdf = args[++i];
        } else if (args[i] == u"--per-sheet" && i + 1 < args.size()) {
            // Each count has 1 to 6 digits, and the x may be upper or lower case. For example,
            // "3x4" sets across to 3 and down to 4, while "3 x 4" or "3x" is a usage error.
            static const QRegularExpression counts(QStringLiteral("^(\\d{1,6})[xX](\\d{1,6})$"));
            const auto m = counts.match(args[++i]);
            if (!m.hasMatch()) return usageError();
            options.across = m.captured(1).toInt();
            options.down = m.captured(2).toInt();
        } else if (args[i].startsWith(u"--")) {
            return usageError();
        } else if (formFile.isEmpty()) {
            formFile = args[i];
        } else if (tableArg.isEmpty()) {
            tableArg = args[i];
        } else {
            return usageError();
        }
    }
    // The form file, the table and --pdf are all required. Their order on the command line does
    // not matter.
    if (formFile.isEmpty() || tableArg.isEmpty() || pdf.isEmpty()) return usageError();

    UserForm form;
    QString error;
    // LoadForm fills error with the reason when it fails, and that reason is printed as given.
    if (!form.LoadForm(formFile, &error)) return commandFailed(error);

    if (database.isEmpty()) database = QFileInfo(tableArg).absolutePath();
    // The table name is only the file name when the database is the table argument's own folder.
    // Otherwise the argument is used as given: "--database /datos clientes" opens table "clientes"
    // in /datos.
    const QString tableName = database == QFileInfo(tableArg).absolutePath() ? QFileInfo(tableArg).fileName() : tableArg;
    TTable table;
    try {
        table.setDatabaseName(database);
        table.setTableName(tableName);
        table.Open();
    } catch (const QuillbrookError& e) {
        return commandFailed(e.message());
    }
    // The form is checked against the table before any printer is set up. A non-empty refusal ends
    // the run with exit 1.
    if (const QString refusal = formPrintRefusal(form, &table, options); !refusal.isEmpty())
        return commandFailed(refusal);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QFileInfo(pdf).absoluteFilePath());
    // A4 portrait with zero margins makes the printable area the whole sheet, so the sheet fit is
    // measured against the full page.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(),
                                      QPageLayout::Millimeter, QMarginsF()));
    // The fit is worked out for this printer's page. Copies that do not fit the sheet end the run
    // with the fit problem as the message.
    const FormSheetFit fit = formSheetFit(form, printer, options);
    if (!fit.fits) return commandFailed(formSheetFitProblem(fit));
    // Pictures are looked up from the form file's folder. Every picture that cannot be drawn is
    // listed in one message, joined with "; ".
    FormPictures pictures(QFileInfo(formFile).absolutePath());
    if (const QStringList problems = formPictureProblems(form, pictures); !problems.isEmpty())
        return commandFailed(QStringLiteral("No se pueden dibujar estas imágenes del formato: %1")
                                 .arg(problems.join(QStringLiteral("; "))));
    try {
        // Printing errors surface as PrintError and become exit 1. Table errors were caught
        // earlier as QuillbrookError.
        printFormCopies(form, &table, printer, options, pictures);
    } catch (const PrintError& e) {
        return commandFailed(e.message());
    }
    return 0;
}

} // namespace

QB_CLI_COMMAND(forms, "     quillbrook-cli forms FORMA.duf TABLA [--database D] [--per-sheet COLSxFILAS] --pdf SALIDA.pdf\n", runForms)

} // namespace qb::cli
