// pdfunite, lp and the PDF file of the user.
#include "printing/PdfOutput.h"
#include "printing/PrintError.h"

#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace qb {

namespace {

// Looks the program up on the search path and runs it with a 30-second limit to start and a
// 120-second limit to finish. Each failure becomes a PrintError: a program not found or not
// started names the package to install, a timeout kills the process, and a crash or nonzero exit
// carries its trimmed standard error.
void run(const QString& program, const QStringList& args, const QString& package)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        throw PrintError(QStringLiteral("No es posible ejecutar %1 ...\nInstale el paquete %2.").arg(program, package));
    }
    QProcess process;
    process.start(path, args);
    if (!process.waitForStarted(30000)) {
        throw PrintError(QStringLiteral("No es posible ejecutar %1 ...\nInstale el paquete %2.").arg(program, package));
    }
    if (!process.waitForFinished(120000)) {
        // After a timeout the process is killed and given up to 5 seconds to exit before the error
        // is raised.
        process.kill();
        process.waitForFinished(5000);
        throw PrintError(QStringLiteral("%1 no terminó; se detuvo.").arg(program));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString detail = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        throw PrintError(QStringLiteral("Error de %1: %2").arg(program, detail));
    }
}

} // namespace

void joinPdfs(const QStringList& pdfs, const QString& out)
{
    // The old output is removed first because QFile::copy fails when the target already exists.
    QFile::remove(out);
    if (pdfs.size() == 1) {
        if (!QFile::copy(pdfs.first(), out)) throw PrintError(QStringLiteral("No es posible escribir %1").arg(out));
        return;
    }
    // pdfunite takes the input files in order, with the output file as its last argument.
    run(QStringLiteral("pdfunite"), QStringList(pdfs) << out, QStringLiteral("poppler-utils"));
}

void sendPdfToPrinter(const QString& pdf, const QString& printer)
{
    // -d names the CUPS queue; the PDF goes to lp as its only file argument.
    run(QStringLiteral("lp"), {QStringLiteral("-d"), printer, pdf}, QStringLiteral("cups-client"));
}

void savePdfAs(const QString& pdf, const QString& destination)
{
    QFile in(pdf);
    QSaveFile out(destination);
    // A failed open, a short write or a failed commit all end here. QSaveFile only replaces
    // `destination` on commit, so the earlier file stays.
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) || out.write(in.readAll()) != in.size()
        || !out.commit()) {
        throw PrintError(QStringLiteral("No es posible escribir el archivo %1: %2").arg(destination, out.errorString()));
    }
}

} // namespace qb
