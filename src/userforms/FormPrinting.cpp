// The form print job. Geometry follows the printer: px, py pixels per millimetre from its
// resolution, margins and copy sizes rounded to whole pixels, copies at whole-pixel origins
// so every copy of a sheet is drawn alike. Cut lines are dotted and at least 0.1 mm wide.
#include "userforms/FormPrinting.h"
#include "db/TDataSet.h"
#include "printing/PrintError.h"
#include "userforms/FieldItemText.h"
#include "userforms/FormDrawing.h"
#include "userforms/FormPictures.h"
#include "userforms/UserForm.h"
#include "util/QuillbrookError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QSet>
#include <QTemporaryFile>
#include <cmath>
#include <cstdio>
#include <memory>

namespace qb {

namespace {

// Runs a form print job: one test copy, or one copy per record laid out across and down each
// sheet. printFormCopies checks formPrintRefusal, takes the process-wide s_printing flag, opens a
// FormPrinterJob, works out the sheet geometry and draws every copy through DrawForm with one
// FieldItemText and the caller's FormPictures. formSheetFit, its messages and formPictureProblems
// let a caller check the sheet and pictures first. Failures are thrown as PrintError, and the
// job's destructor aborts the printer and removes an unfinished PDF.
bool s_printing = false;

constexpr qint64 kReleaseEvery = 1024; // records between two TDataSet::ReleaseReadPages

// The printer's painter, with a PDF going to a temporary file until commit().
class FormPrinterJob {
public:
    explicit FormPrinterJob(QPrinter& printer) : m_printer(printer)
    {
        // With full page off, the painter's origin is the printable area's corner, where the
        // margins count from.
        m_printer.setFullPage(false);
        if (m_printer.outputFormat() == QPrinter::PdfFormat) {
            m_finalFile = m_printer.outputFileName();
            if (m_finalFile.isEmpty()) throw PrintError(QStringLiteral("No se ha indicado el archivo PDF de destino"));
            const QFileInfo info(m_finalFile);
            // The temporary PDF sits in the target's folder under a dot-prefixed random name, so
            // the target is replaced only by a finished file.
            QTemporaryFile temp(info.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(info.fileName())));
            temp.setAutoRemove(false);
            if (!temp.open()) throw PrintError(cannotWrite());
            m_tempFile = temp.fileName();
            temp.close();
            m_printer.setOutputFileName(m_tempFile);
        }
        if (!m_painter.begin(&m_printer)) {
            // A destructor does not run when the constructor throws, so the temporary file and
            // output name are put back here.
            restore();
            const QString target = m_finalFile.isEmpty() ? m_printer.printerName() : m_finalFile;
            throw PrintError(QStringLiteral("No se puede imprimir en %1").arg(QDir::toNativeSeparators(target)));
        }
    }
    ~FormPrinterJob()
    {
        if (m_painter.isActive()) {
            // A job still open here failed: the printer is aborted, and the painter ended only if
            // abort left it active.
            m_printer.abort();
            if (m_painter.isActive()) m_painter.end();
        }
        restore();
    }

    QPainter& painter() { return m_painter; }

    void newPage(int page)
    {
        if (!m_printer.newPage()) throw PrintError(QStringLiteral("La impresora no acepta la página %1").arg(page));
    }

    void commit()
    {
        // A false end fails the job, and for a PDF also blocks the rename.
        const bool ok = m_painter.end();
        if (m_tempFile.isEmpty()) {
            if (!ok) throw PrintError(QStringLiteral("La impresora no terminó el trabajo"));
            return;
        }
        const bool renamed = ok && std::rename(QFile::encodeName(m_tempFile).constData(),
                                               QFile::encodeName(m_finalFile).constData()) == 0;
        if (!renamed) throw PrintError(cannotWrite());
        // Cleared so the destructor's restore only resets the output name and does not delete the
        // renamed PDF.
        m_tempFile.clear();
    }

private:
    QString cannotWrite() const
    {
        return QStringLiteral("No se puede escribir el archivo %1").arg(QDir::toNativeSeparators(m_finalFile));
    }
    void restore()
    {
        if (!m_tempFile.isEmpty()) QFile::remove(m_tempFile);
        m_tempFile.clear();
        if (!m_finalFile.isEmpty()) m_printer.setOutputFileName(m_finalFile);
    }

    QPrinter& m_printer;
    QPainter m_painter;
    QString m_finalFile;
    QString m_tempFile;
};

struct SheetGeometry {
    double px = 0, py = 0;       // pixels per millimetre
    double left = 0, top = 0;    // pixels
    double copyWidth = 0, copyHeight = 0;
};

SheetGeometry sheetGeometry(const UserForm& form, const QPrinter& printer, const FormPrintOptions& o)
{
    SheetGeometry g;
    // At 600 dpi px is 23.622, so a 10 mm margin is 236 pixels and a 95 mm form 2244.
    g.px = printer.logicalDpiX() / 25.4;
    g.py = printer.logicalDpiY() / 25.4;
    g.left = std::round(o.leftMargin * g.px);
    g.top = std::round(o.topMargin * g.py);
    g.copyWidth = std::round(g.px * form.width());
    g.copyHeight = std::round(g.py * form.height());
    return g;
}

void drawCutLines(QPainter& p, const QRectF& copy, const SheetGeometry& g)
{
    p.save();
    // 0.1 mm rounded up to whole pixels, at least one: 3 pixels at 600 dpi.
    p.setPen(QPen(Qt::black, std::max(1.0, std::ceil(0.1 * g.px)), Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(copy);
    p.restore();
}

QString recordFailure(qint64 record, const QString& reason)
{
    return QStringLiteral("Error al imprimir el registro %1: %2").arg(record).arg(reason);
}

} // namespace

FormSheetFit formSheetFit(const UserForm& form, const QPrinter& printer, const FormPrintOptions& o)
{
    FormSheetFit fit;
    if (!form.hasPage() || form.width() <= 0 || form.height() <= 0) return fit;
    const QRectF area = printer.pageLayout().paintRect(QPageLayout::Millimeter);
    // A hundredth of a millimetre of slack: page sizes in points do not land on whole mm.
    fit.across = std::max(0, int(std::floor((area.width() - o.leftMargin + 0.01) / form.width())));
    fit.down = std::max(0, int(std::floor((area.height() - o.topMargin + 0.01) / form.height())));
    // A test copy needs one place on the sheet, whatever across and down say.
    const int across = o.testOnly ? 1 : o.across;
    const int down = o.testOnly ? 1 : o.down;
    fit.fits = across <= fit.across && down <= fit.down;
    return fit;
}

QString formSheetFitProblem(const FormSheetFit& fit)
{
    return QStringLiteral("Los formatos no caben en la hoja: en el área imprimible caben %1 a lo ancho y %2 a lo alto.")
        .arg(fit.across).arg(fit.down);
}

QString formSheetFitQuestion(const FormSheetFit& fit)
{
    return formSheetFitProblem(fit) + QStringLiteral(" Los que no caben se perderán. ¿Imprimir de todos modos?");
}

QString formPrintRefusal(const UserForm& form, TDataSet* dataSet, const FormPrintOptions& o)
{
    if (!form.hasPage()) return QStringLiteral("No hay un formato que imprimir.");
    if (!o.testOnly && (o.across < 1 || o.down < 1))
        return QStringLiteral("El número de formatos a lo ancho y a lo alto debe ser mayor que 0.");
    // A test copy reads no records, so the data set is not checked.
    if (o.testOnly) return QString();
    if (!dataSet || !dataSet->Active())
        return QStringLiteral("No hay una tabla abierta: no se pueden imprimir los formatos de los registros.");
    try {
        // Reading the table may throw; its message becomes the refusal.
        if (dataSet->IsEmpty()) return QStringLiteral("La tabla no tiene registros que imprimir.");
    } catch (const QuillbrookError& e) {
        return e.message();
    }
    return QString();
}

QStringList formPictureProblems(const UserForm& form, FormPictures& pictures)
{
    QStringList problems;
    QSet<QString> seen;
    for (const FormItem& item : form.items()) {
        if (cellInteger(item[cellKind]) != int(ikImage)) continue;
        const QString& path = item[cellContent];
        // Each distinct stored path is checked once, and the load stays in the caller's
        // FormPictures for the job that follows.
        if (seen.contains(path)) continue;
        seen.insert(path);
        const FormPictures::Result r = pictures.picture(path);
        if (!r.image) problems << QStringLiteral("%1: %2").arg(path.trimmed(), r.reason);
    }
    return problems;
}

int printFormCopies(const UserForm& form, TDataSet* dataSet, QPrinter& printer, const FormPrintOptions& o,
                    FormPictures& pictures)
{
    if (const QString refusal = formPrintRefusal(form, dataSet, o); !refusal.isEmpty()) throw PrintError(refusal);
    // Events are processed during the job, so a second request could arrive; it is refused until
    // the guard clears the flag.
    if (s_printing) throw PrintError(QStringLiteral("Ya se están imprimiendo formatos."));
    s_printing = true;
    // Runs on every exit; controls are re-enabled only after they were disabled, as data stays
    // null until then.
    struct Guard {
        TDataSet* data;
        ~Guard()
        {
            s_printing = false;
            if (data) data->EnableControls();
        }
    } guard{nullptr};

    FormPrinterJob job(printer);
    QPainter& p = job.painter();
    const SheetGeometry g = sheetGeometry(form, printer, o);
    FieldItemText fields(dataSet, form.variables());
    FormDrawContext c;
    // DrawForm takes pixels per tenth of a millimetre, a tenth of px.
    c.kx = g.px / 10;
    c.ky = g.py / 10;
    c.dataSet = dataSet;
    c.fields = &fields;
    c.pictures = &pictures;

    auto drawCopy = [&](double ox, double oy) {
        c.offset = QPointF(ox, oy);
        DrawForm(p, form, c);
        if (o.cutLines) drawCutLines(p, QRectF(ox, oy, g.copyWidth, g.copyHeight), g);
    };

    int pages = 1;
    if (o.testOnly) {
        // The test copy shows the current record as it stands, with no First or Next.
        drawCopy(g.left, g.top);
        job.commit();
        return pages;
    }
    dataSet->DisableControls();
    guard.data = dataSet;
    // The 1-based number of the record being drawn, so a failure names the record in hand.
    qint64 record = 1;
    try {
        dataSet->First();
        while (!dataSet->Eof()) {
            for (int r = 0; r < o.down && !dataSet->Eof(); ++r) {
                for (int col = 0; col < o.across; ++col) {
                    // Margins and copy sizes are whole pixels, so each copy's origin is too and
                    // every copy rounds alike.
                    drawCopy(col * g.copyWidth + g.left, r * g.copyHeight + g.top);
                    dataSet->Next();
                    ++record;
                    // Every 64 records, pending events other than user input are handled, keeping
                    // windows painted.
                    if (record % 64 == 0) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                    // Each copy takes far longer than reading its record again would, so the
                    // table's pages read so far are given back now and then: the job's memory
                    // stays the same for any number of records.
                    if (record % kReleaseEvery == 0) dataSet->ReleaseReadPages();
                    // The last record ends the row early; the outer loops then stop.
                    if (dataSet->Eof()) break;
                }
            }
            // A new page starts only while records remain, so no blank sheet ends the job.
            if (!dataSet->Eof()) job.newPage(++pages);
        }
    } catch (const QuillbrookError& e) {
        throw PrintError(recordFailure(record, e.message()));
    } catch (const PrintError&) {
        // A PrintError, such as a refused page, passes through as it is, not wrapped with the
        // record.
        throw;
    } catch (const std::exception& e) {
        throw PrintError(recordFailure(record, QString::fromUtf8(e.what())));
    }
    // If anything above threw, this is not reached and the job's destructor aborts instead.
    job.commit();
    return pages;
}

} // namespace qb
