// The rich-text writer, the plain-text encoding rule and the save of the text display.
#include "recordwindows/DisplayTextFile.h"

#include "util/Windows1252.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace qb {

namespace {

// One line break, whatever the text used: CR LF, CR or LF.
QStringList splitLines(const QString& text)
{
    // CR LF is replaced before a lone CR, so it counts as one break and not two: "a\r\nb\rc" gives
    // "a", "b" and "c".
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

} // namespace

QByteArray RichTextDocument(const QString& text)
{
    QByteArray out("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern\\fcharset0 Courier New;}}\r\n"
                   "\\uc1\\pard\\f0\\fs20 ");
    const QStringList lines = splitLines(text);
    for (qsizetype l = 0; l < lines.size(); ++l) {
        if (l > 0) out += "\\par\r\n";
        for (const QChar c : lines.at(l)) {
            const ushort u = c.unicode();
            if (u == '\\' || u == '{' || u == '}') {
                out += '\\';
                out += char(u);
            } else if (u == '\t') {
                out += "\\tab ";
            } else if (u >= 32 && u <= 126) {
                out += char(u);
            } else if (u < 32 || u == 127) {
                // other control characters carry nothing printable
            } else if (const int code = cp1252::toCode(c); code >= 128) {
                // The code is written as two lower-case hex digits: code 233 becomes \'e9.
                out += "\\'" + QByteArray::number(code, 16).rightJustified(2, '0');
            } else {
                out += "\\u" + QByteArray::number(int(qint16(u))) + '?';
            }
        }
    }
    out += "\\par\r\n}\r\n";
    return out;
}

QByteArray PlainTextBytes(const QString& text)
{
    const QString crlf = splitLines(text).join(QStringLiteral("\r\n"));
    bool lossless = true;
    // A single character without a Windows-1252 code sends the whole text to UTF-8, not only that
    // character.
    const QByteArray bytes = cp1252::encode(crlf, &lossless);
    if (lossless) return bytes;
    return QByteArray("\xEF\xBB\xBF") + crlf.toUtf8();
}

bool IsRichTextFileName(const QString& path)
{
    // Only the last suffix counts: "a.RTF" is rich text and "a.rtf.txt" is plain.
    return QFileInfo(path).suffix().compare(QLatin1String("rtf"), Qt::CaseInsensitive) == 0;
}

QString SaveDisplayedText(const QString& path, const QString& text)
{
    const QByteArray bytes = IsRichTextFileName(path) ? RichTextDocument(text) : PlainTextBytes(text);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // The reason is read before cancelWriting, so the message names the step that failed. A
        // failed QSaveFile leaves any existing file at path as it was.
        const QString reason = file.errorString();
        file.cancelWriting();
        return QStringLiteral("No se pudo grabar el archivo %1: %2").arg(path, reason);
    }
    return {};
}

QString DefaultSaveFolder()
{
    const QString exeFolder = QCoreApplication::applicationDirPath();
    const QFileInfo info(exeFolder);
    // An empty application path, or a folder that can't be written, falls back to the documents
    // folder.
    if (!exeFolder.isEmpty() && info.isDir() && info.isWritable()) return exeFolder;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace qb
