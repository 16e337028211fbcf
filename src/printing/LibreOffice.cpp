// Running soffice: argument list, no shell, own process group so a kill reaches the real
// office process behind the launcher.
#include "printing/LibreOffice.h"
#include "printing/PrintError.h"
#include "printing/RunFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <signal.h>
#include <unistd.h>

namespace qb {

// Zero selects the default limit, which convert computes on each call from the number of files.
int LibreOffice::s_timeoutMs = 0;

QString LibreOffice::program() { return QStandardPaths::findExecutable(QStringLiteral("soffice")); }

QString LibreOffice::missingMessage()
{
    return QStringLiteral("No es posible ejecutar LibreOffice ...\n"
                          "Instale el paquete libreoffice-writer-nogui para imprimir formatos de documento.");
}

namespace {

// The LibreOffice profile folder inside the run folder is created when it is missing and passed as
// a fully encoded file URL to -env:UserInstallation.
QString profileUrl()
{
    const QString dir = QDir(runFolder()).filePath(QStringLiteral("libreoffice-profile"));
    QDir().mkpath(dir);
    return QUrl::fromLocalFile(dir).toString(QUrl::FullyEncoded);
}

// Checks the output's first four bytes: "%PDF" for pdf, the zip local header for odt, and for any
// other format only that the file is not empty. A file that cannot be opened fails the check.
bool validOutput(const QString& file, const QString& format)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(4);
    if (format == QLatin1String("pdf")) return head == "%PDF";
    if (format == QLatin1String("odt")) return head == "PK\x03\x04";
    return !head.isEmpty();
}

} // namespace

QStringList LibreOffice::convert(const QStringList& files, const QString& format, const QString& outDir,
                                 const QString& documentName)
{
    const QString soffice = program();
    if (soffice.isEmpty()) throw PrintError(missingMessage());
    QStringList args = {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                        QStringLiteral("-env:UserInstallation=") + profileUrl(),
                        QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outDir};
    // Absolute paths are passed so the inputs do not depend on soffice's working directory.
    for (const QString& f : files) args.append(QFileInfo(f).absoluteFilePath());

    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // Runs in the child before exec: setpgid(0, 0) makes the child lead its own process group, so
    // its pid is also the group id that is killed on timeout.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(soffice, args);
    if (!process.waitForStarted(30000)) throw PrintError(missingMessage());
    // The default limit is 180000 ms plus 2000 ms per file; e.g. a batch of 50 files gets 280000
    // ms, and the message reports 280 seconds.
    const int timeout = s_timeoutMs > 0 ? s_timeoutMs : 180000 + 2000 * int(files.size());
    if (!process.waitForFinished(timeout)) {
        const qint64 pid = process.processId();
        // A negative pid sends the signal to the whole group, which reaches the processes the
        // launcher started as well as the launcher itself.
        if (pid > 0) ::kill(-pid_t(pid), SIGKILL);
        process.kill();
        // Waiting reaps the killed process before the error is thrown.
        process.waitForFinished(5000);
        throw PrintError(QStringLiteral("LibreOffice no terminó en %1 segundos al convertir %2; se detuvo.")
                             .arg(timeout / 1000).arg(documentName));
    }
    QStringList outputs;
    for (const QString& f : files) {
        // The expected output is the input's complete base name with the format as its suffix in
        // outDir; e.g. "RptOutput.rtf" converted to "pdf" becomes outDir/RptOutput.pdf.
        const QString out = QDir(outDir).filePath(QFileInfo(f).completeBaseName() + u'.' + format);
        if (!validOutput(out, format)) {
            // Standard error is used as the detail, or standard output when stderr is empty; the
            // exit code is never consulted.
            QString detail = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
            if (detail.isEmpty()) detail = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
            throw PrintError(QStringLiteral("LibreOffice no pudo convertir %1.%2")
                                 .arg(documentName, detail.isEmpty() ? QString() : u'\n' + detail));
        }
        outputs.append(out);
    }
    return outputs;
}

} // namespace qb
