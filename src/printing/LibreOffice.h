// LibreOffice (soffice on PATH) as the renderer of letters: one headless call converts a
// batch of documents to PDF (or a .doc template to .odt) into a private folder, with a
// private profile (a LibreOffice the user has open would otherwise take the request) and a
// time limit. Success is the expected output file, not the exit code.
#pragma once

#include <QString>
#include <QStringList>

namespace qb {

class LibreOffice {
public:
    // "soffice" found on PATH; empty when LibreOffice is not installed.
    static QString program();
    // "No es posible ejecutar LibreOffice ..." with the package to install.
    static QString missingMessage();

    // Converts `files` (distinct base names) to `format` ("pdf", "odt") in one call, writing
    // only into `outDir`. Returns the output files in the order of `files`. PrintError when
    // LibreOffice is missing, does not end within the time limit (it is then killed) or an
    // output is missing, empty or not of its kind (the message names `documentName` and holds
    // LibreOffice's own error output).
    static QStringList convert(const QStringList& files, const QString& format, const QString& outDir,
                               const QString& documentName);

    // Time limit of one call in milliseconds: 180 s plus 2 s per file (a first start on a busy machine takes a minute) by default.
    static void setTimeoutForTests(int ms) { s_timeoutMs = ms; }

private:
    static int s_timeoutMs;   // 0: the default
};

} // namespace qb
